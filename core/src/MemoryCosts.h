#pragma once

#include <cstdint>

/// What core's readers charge the memory budget (MemoryBudget) for what they keep while a file is
/// read, besides the texts and buffers they charge as they are: the one list of core's costs.
/// The spreadsheet reader keeps its own (zarnik/spreadsheet/ReadCosts.h).
namespace zarnik::core::cost {

/// What an opened zip directory takes per entry and per byte of its central records (names and
/// extra fields, held by the archive library and by the name index). Generous rather than
/// exact: a million empty entries cost about half a gigabyte.
inline constexpr std::uint64_t kZipEntryBytes = 512;
inline constexpr std::uint64_t kZipDirectoryBytesPerByte = 3;

/// What an XML namespace declaration takes besides its text, on a 64-bit build: the map node of
/// a new prefix (the key string, the vector of its bindings, the link and the kept hash: some 80
/// bytes with the allocator's header) and its bucket, the binding (a 40-byte string and flag, in
/// a vector of its own) and its entry in the list of declarations (40 bytes). Measured as the
/// growth of mallinfo2().uordblks over a million declarations of short distinct prefixes on one
/// element: 140 bytes each; the vectors and the bucket array grow by doubling, so just after
/// they have grown it is nearer 200.
inline constexpr std::uint64_t kXmlDeclarationBytes = 256;

}  // namespace zarnik::core::cost
