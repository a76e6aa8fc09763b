#include "LargePageHeap.h"

#include <cstdlib>

#include <unistd.h>

namespace zarnik::apps {
namespace {

// Huge pages for the heap, 64 MiB more each time it grows, and never trimmed while running.
constexpr const char* kTunables =
    "glibc.malloc.hugetlb=1:glibc.malloc.top_pad=67108864:glibc.malloc.trim_threshold=4294967295";

}  // namespace

void useLargePageHeap(char** argv) noexcept {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    if (argv == nullptr || std::getenv("GLIBC_TUNABLES") != nullptr) {
        return;
    }
    if (::setenv("GLIBC_TUNABLES", kTunables, 1) != 0) {
        return;
    }
    ::execv("/proc/self/exe", argv);
    // Still here: the new start failed, so go on with the allocator as it is.
    ::unsetenv("GLIBC_TUNABLES");
#else
    static_cast<void>(argv);
#endif
}

}  // namespace zarnik::apps
