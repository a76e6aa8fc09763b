#pragma once

#include "zarnik/core/Error.h"
#include "zarnik/core/MemoryBudget.h"
#include "zarnik/core/OrderedMap.h"
#include "zarnik/spreadsheet/Sheet.h"
#include "zarnik/spreadsheet/decoder/SpreadsheetDecoder.h"

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

namespace zarnik::fuzz {

/// Aborts (so the fuzzer records the input) when a condition that must always hold is false.
inline void require(bool condition, std::string_view what) {
    if (!condition) {
        std::cerr << "invariant violated: " << what << '\n';
        std::abort();
    }
}

/// What every normalised sheet promises: one row length, a style per cell, and no cell with a
/// tab, carriage return or line feed.
inline void checkSheet(const spreadsheet::Sheet& sheet) {
    const auto& data = sheet.toRows();
    const auto& style = sheet.toStyleRows();
    require(style.size() >= data.size(), "a style row per data row");
    for (std::size_t i = 0; i < data.size(); ++i) {
        require(data[i].size() == sheet.getColumnCount(), "all rows have one length");
        require(style[i].size() == data[i].size(), "a style per cell");
        for (const auto& cell : data[i]) {
            require(cell.find_first_of("\t\r\n") == std::string::npos,
                    "no tab, CR or LF in a cell");
        }
    }
}

/// Limits small enough for a fuzzing process under AddressSanitizer.
inline spreadsheet::DecoderLimits fuzzLimits() {
    spreadsheet::DecoderLimits limits;
    limits.zip.maxEntrySize = std::uint64_t{64} << 20;
    limits.maxCells = 1'000'000;
    limits.maxMemoryBytes = std::uint64_t{256} << 20;
    return limits;
}

/// Decodes a workbook as the spreadsheet reader does, row by row into its sheets, and checks
/// every sheet; the system's own errors are an accepted outcome.
inline void decodeAndCheck(std::string bytes) {
    const spreadsheet::DecoderLimits limits = fuzzLimits();
    core::MemoryBudget budget = limits.newBudget();
    try {
        const core::TextMap<spreadsheet::Sheet> sheets =
            spreadsheet::SpreadsheetDecoder::decodeSheets(std::move(bytes), limits, budget);
        for (const auto& [name, sheet] : sheets) {
            checkSheet(sheet);
        }
    } catch (const core::Error&) {
    }
}

}  // namespace zarnik::fuzz
