#pragma once

namespace zarnik::apps {

/// Reading a big file fills a few large buffers (a delimited file's text, a sheet's cells) and,
/// for workbooks and the job, still makes many small allocations; on the machines this runs on
/// the first touch of every fresh 4 KiB page costs more than the reading done in it. A program
/// that calls this first thing in main is started again, once, with the C library's allocator
/// told (GLIBC_TUNABLES) to back its heap with transparent huge pages, to grow it in large steps
/// and to keep what it has until the program ends. Results are the same; measured with and
/// without it (paired runs, median CPU time), a 100 MB csv takes 0.63 of the time, a 200,000-row
/// workbook 0.85 to 0.90, the job 0.76, at up to a third more peak memory. When GLIBC_TUNABLES is
/// set already (the caller's own settings, or this second start) or the new start fails, the
/// program simply goes on as it is.
void useLargePageHeap(char** argv) noexcept;

}  // namespace zarnik::apps
