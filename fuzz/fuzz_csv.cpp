// The delimited-text parser on arbitrary lines, charging a budget as the reader does: the first
// byte picks the dialect.
#include "zarnik/core/Error.h"
#include "zarnik/core/MemoryBudget.h"
#include "zarnik/core/TextFile.h"
#include "zarnik/spreadsheet/CSV.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using zarnik::spreadsheet::CSV;
    if (size == 0) {
        return 0;
    }
    const CSV* dialects[] = {&CSV::comma(), &CSV::semicolon(), &CSV::tab(), &CSV::quotedTab()};
    const CSV& dialect = *dialects[data[0] % 4];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    zarnik::core::MemoryBudget budget;
    try {
        const auto lines = zarnik::core::lineViews(text, &budget);
        auto rows = dialect.parseLines(lines, &budget);
        while (rows.next()) {
        }
    } catch (const zarnik::core::Error&) {
    }
    try {
        (void)dialect.parseIncompleteRow(text);
    } catch (const zarnik::core::Error&) {
    }
    return 0;
}
