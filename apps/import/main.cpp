#include "ImportCommand.h"

#include "LargePageHeap.h"

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char** argv) {
    zarnik::apps::useLargePageHeap(argv);
#if defined(__GLIBC__)
    // The job's records and lines grow in blocks of a mebibyte. The allocator would map each
    // such block apart, in small pages that are faulted in one by one; from the heap they come
    // in the large pages the heap is given, and blocks given back are used again.
    constexpr int kMappedBlockBytes = 32 << 20;
    (void)mallopt(M_MMAP_THRESHOLD, kMappedBlockBytes);
#endif
    // A reader of the preview that goes away shows as a failed write, which gives up the
    // preview and still writes the file, not as a signal that ends the job.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> args(argv, argv + argc);
    return zarnik::cli::ImportCommand::run(args, std::cout, std::cerr);
}
