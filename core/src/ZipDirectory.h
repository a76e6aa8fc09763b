#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace zarnik::core::detail {

/// Where the data of one entry lies in the archive, as its headers place it.
struct EntrySpan {
    std::uint64_t dataStart = 0;
    std::uint64_t compressedSize = 0;
};



/// The data spans of the archive's entries, in the order of its central directory, read from
/// the headers themselves. Throws ZipError when a span does not lie inside the archive before
/// its central directory, or when the data of two entries overlap: an entry then claims bytes
/// it does not have, or many entries inflate the same bytes again and again.
[[nodiscard]] std::vector<EntrySpan> entrySpans(std::string_view archive);

/// The memory the archive's directory will take once opened, from its end record alone, before
/// anything of it is read; 0 when there is no directory to be found (the archive is refused).
[[nodiscard]] std::uint64_t directoryMemory(std::string_view archive);

}  // namespace zarnik::core::detail
