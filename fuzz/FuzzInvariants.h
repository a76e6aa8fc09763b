#pragma once

#include <cstdlib>
#include <iostream>
#include <string_view>

#include "zarnik/spreadsheet/Sheet.h"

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
    const auto& data = sheet.data();
    const auto& style = sheet.style();
    require(style.size() >= data.size(), "a style row per data row");
    for (std::size_t i = 0; i < data.size(); ++i) {
        require(data[i].size() == sheet.getColumnCount(), "all rows have one length");
        require(style[i].size() == data[i].size(), "a style per cell");
        for (const auto& cell : data[i]) {
            require(cell.find_first_of("\t\r\n") == std::string::npos, "no tab, CR or LF in a cell");
        }
    }
}

}  // namespace zarnik::fuzz
