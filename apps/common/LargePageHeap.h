#pragma once

namespace zarnik::apps {

/// Reading a big delimited file, and the job's records, still make millions of small allocations
/// (a string per line, a row of strings per line, a text per field), and on the machines this
/// runs on the first touch of every fresh 4 KiB page costs more than the reading itself. A
/// program that calls this first thing in main is started again, once, with the C library's
/// allocator told (GLIBC_TUNABLES) to back its heap with transparent huge pages, to grow it in
/// large steps and to keep what it has until the program ends. Results are the same; a 100 MB
/// csv reads in less than half the time, the job in two thirds (workbooks, whose sheets are a
/// few large buffers, no longer gain). When GLIBC_TUNABLES is set already (the caller's own
/// settings, or this second start) or the new start fails, the program simply goes on as it is.
void useLargePageHeap(char** argv) noexcept;

}  // namespace zarnik::apps
