// Sheet normalisation on arbitrary grids: rows split at 0x1E, cells at 0x1F.
#include "FuzzInvariants.h"

#include "zarnik/core/Utf8.h"
#include "zarnik/spreadsheet/Sheet.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Every reader hands the sheet valid UTF-8.
    if (!zarnik::core::Utf8::isValid(text)) {
        return 0;
    }
    std::vector<zarnik::spreadsheet::Row> rows(1);
    std::string cell;
    for (const char c : text) {
        if (c == '\x1e') {
            rows.back().push_back(std::move(cell));
            cell.clear();
            rows.emplace_back();
        } else if (c == '\x1f') {
            rows.back().push_back(std::move(cell));
            cell.clear();
        } else {
            cell.push_back(c);
        }
    }
    rows.back().push_back(std::move(cell));
    const zarnik::spreadsheet::Sheet sheet(std::move(rows));
    zarnik::fuzz::checkSheet(sheet);
    (void)sheet.getHeaders();
    (void)sheet.toString();
    return 0;
}
