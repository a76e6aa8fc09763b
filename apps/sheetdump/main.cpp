#include "SheetDump.h"

#include "zarnik/core/LargePageHeap.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    zarnik::core::useLargePageHeap(argv);
    const std::vector<std::string> args(argv, argv + argc);
    return zarnik::cli::SheetDump::run(args, std::cout, std::cerr);
}
