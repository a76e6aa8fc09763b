#include "SheetDump.h"

#include "LargePageHeap.h"

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    zarnik::apps::useLargePageHeap(argv);
    // A reader that goes away (as "| head" does) shows as a failed write, which ends the dump
    // quietly, not as a signal.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> args(argv, argv + argc);
    return zarnik::cli::SheetDump::run(args, std::cout, std::cerr);
}
