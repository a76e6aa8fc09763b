#pragma once

#include "zarnik/spreadsheet/decoder/SpreadsheetTable.h"

#include <cstdint>
#include <string>

/// What the spreadsheet reader charges its memory budget (core::MemoryBudget) for what it keeps
/// while it reads a file: the one list of the reader's costs. A sheet charges its own buffers
/// exactly (Sheet::Builder); the costs here are for what is held on the way to it.
///
/// The sizes are those of the objects as this build lays them out (sizeof), so they follow the
/// compiler and the standard library: on GCC 12 / x86-64 a cell is 40 + 8 bytes, a row 24 + 24, a
/// text 32. Where a container grows by appending, a cost says how much room the growth takes.
namespace zarnik::spreadsheet::cost {

/// A decoded cell besides its text: its value and its style.
inline constexpr std::uint64_t kCellBytes = sizeof(CellValue) + sizeof(const CellStyle*);
/// A decoded row besides its cells: its value list and its style list.
inline constexpr std::uint64_t kRowBytes = sizeof(ValueRow) + sizeof(CellStyleRow);
/// A shared string besides its text: its entry in the list, which takes up to twice its room
/// while it grows.
inline constexpr std::uint64_t kSharedStringBytes = 2 * sizeof(std::string);
/// A field of a delimited row while it is parsed, besides its text.
inline constexpr std::uint64_t kFieldBytes = sizeof(std::string);
/// UTF-8 bytes that one byte of a Windows-1252 or UTF-16 file can give at most (the euro sign,
/// the curly quotes), held while the file is decoded into UTF-8.
inline constexpr std::uint64_t kDecodedBytesPerByte = 3;
/// The largest share of the budget one cell's text may take: the text is held again while its
/// sheet is made.
inline constexpr std::uint64_t kBudgetPerLargestText = 4;

}  // namespace zarnik::spreadsheet::cost
