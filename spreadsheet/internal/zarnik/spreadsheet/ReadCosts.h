#pragma once

#include "zarnik/spreadsheet/decoder/SpreadsheetTable.h"

#include <cstdint>
#include <string>

/// What the spreadsheet reader charges its memory budget (core::MemoryBudget) for what it keeps
/// while it reads a file: the one list of the reader's costs. A sheet charges its own buffers
/// exactly (Sheet::Builder); the costs here are for what is held on the way to it.
///
/// Measured with glibc's count of what it has handed out (mallinfo2().uordblks + hblkhd, taken
/// after every step) while a few thousand of each were built as the decoders build them, GCC 12
/// on x86-64; ReadCostsTest measures the same again and checks that the charges are not below
/// it. A list grown by appending holds up to twice its elements' room, and every allocated text
/// (one of more than 15 bytes) takes up to 24 bytes besides its length: its terminating zero,
/// the rounding to 16 bytes and the allocator's header.
namespace zarnik::spreadsheet::cost {

/// A decoded cell besides its text: its value (40 bytes) and its style (8) in their lists of the
/// row. Measured: up to 94 bytes a cell in rows of 5 to 33 cells (just past a doubling), 48 in
/// rows of thousands; with the 24 bytes of an allocated text, at most 118.
inline constexpr std::uint64_t kCellBytes = 128;
static_assert(kCellBytes >= 2 * (sizeof(CellValue) + sizeof(const CellStyle*)) + 24);
/// A decoded row besides its cells: its value list and its style list (24 bytes each) in the
/// lists of a table. Measured: up to 98 bytes a row, 1025 rows (just past a doubling).
inline constexpr std::uint64_t kRowBytes = 112;
static_assert(kRowBytes >= 2 * (sizeof(ValueRow) + sizeof(CellStyleRow)));
/// A shared string besides its text: its entry in the list (32 bytes) and the allocation of its
/// text. Measured: up to 88 bytes, 1025 texts of 24 to 40 bytes (just past a doubling).
inline constexpr std::uint64_t kSharedStringBytes = 96;
/// A field of a delimited row while it is parsed, besides its text: its entry in the row (32
/// bytes) and the allocation of its text, charged twice for the growth of the row. Measured: up
/// to 88 bytes a field, twice this cost being 96.
inline constexpr std::uint64_t kFieldBytes = 48;
/// An entry of a map of texts (a part's relationships by id) besides its texts: the node, the
/// hash bucket and the two string headers.
inline constexpr std::uint64_t kMapEntryBytes = 128;
/// The largest share of the budget one cell's text may take: the text is held again while its
/// sheet is made.
inline constexpr std::uint64_t kBudgetPerLargestText = 4;

}  // namespace zarnik::spreadsheet::cost
