#pragma once

#include <cstdint>
#include <string>

#include "zarnik/core/OrderedMap.h"

namespace zarnik::spreadsheet {

/// Row and column lookup of a sheet.
struct Index {
    /// Text of a row's first cell to that row's number (from 0, header row included).
    core::TextMap<std::int64_t> rowIndex;
    /// Text of a header cell to that column's number (from 0).
    core::TextMap<std::int64_t> columnIndex;

    void clear() noexcept {
        rowIndex.clear();
        columnIndex.clear();
    }
};

}  // namespace zarnik::spreadsheet
