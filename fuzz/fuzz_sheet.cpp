// Sheet normalisation on arbitrary grids, built row by row as every reader builds its sheets:
// rows split at 0x1E, cells at 0x1F.
#include "FuzzInvariants.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/MemoryBudget.h"
#include "zarnik/core/Utf8.h"
#include "zarnik/spreadsheet/Sheet.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Every reader hands the sheet valid UTF-8.
    if (!zarnik::core::Utf8::isValid(text)) {
        return 0;
    }
    zarnik::core::MemoryBudget budget = zarnik::fuzz::fuzzLimits().newBudget();
    try {
        zarnik::spreadsheet::Sheet::Builder builder(&budget, "the rows");
        std::size_t start = 0;
        for (std::size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == '\x1e' || text[i] == '\x1f') {
                builder.add(text.substr(start, i - start), nullptr);
                if (i == text.size() || text[i] == '\x1e') {
                    builder.endRow();
                }
                start = i + 1;
            }
        }
        const zarnik::spreadsheet::Sheet sheet = std::move(builder).make();
        zarnik::fuzz::checkSheet(sheet);
        (void)sheet.getHeaders();
        (void)sheet.toString();
    } catch (const zarnik::core::Error&) {
    }
    return 0;
}
