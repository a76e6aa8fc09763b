#include "SheetDump.h"

#include "zarnik/core/FileExtension.h"
#include "zarnik/core/LargePageHeap.h"

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // The dump reads the one file it is given: it needs no folder of the user's, and creates
    // none in the home folder.
    zarnik::core::FileExtension::useWithoutStandardLocations();
    zarnik::core::useLargePageHeap(argv);
    // A reader that goes away (as "| head" does) shows as a failed write, which ends the dump
    // quietly, not as a signal.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> args(argv, argv + argc);
    return zarnik::cli::SheetDump::run(args, std::cout, std::cerr);
}
