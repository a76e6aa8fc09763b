#include "ImportCommand.h"

#include "LargePageHeap.h"

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    zarnik::apps::useLargePageHeap(argv);
    // A reader of the preview that goes away shows as a failed write, which gives up the
    // preview and still writes the file, not as a signal that ends the job.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> args(argv, argv + argc);
    return zarnik::cli::ImportCommand::run(args, std::cout, std::cerr);
}
