// The delimited-text parser on arbitrary lines, charging a budget as the reader does: the first
// byte picks the dialect. The reader of the whole text, which the spreadsheet reader uses, must
// give exactly the rows and the error of the line-by-line parse.
#include "zarnik/core/Error.h"
#include "zarnik/core/MemoryBudget.h"
#include "zarnik/core/TextFile.h"
#include "zarnik/spreadsheet/CSV.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using zarnik::spreadsheet::CSV;

/// The rows as fields, then the error's message if there was one.
std::vector<std::vector<std::string>> lineRows(const CSV& dialect, std::string_view text) {
    std::vector<std::vector<std::string>> out;
    zarnik::core::MemoryBudget budget;
    try {
        const auto lines = zarnik::core::lineViews(text, &budget);
        auto rows = dialect.parseLines(lines, &budget);
        while (auto row = rows.next()) {
            out.push_back(std::move(*row));
        }
    } catch (const zarnik::core::Error& error) {
        out.push_back({"error", error.what()});
    }
    return out;
}

std::vector<std::vector<std::string>> readerRows(const CSV& dialect, std::string_view text) {
    std::vector<std::vector<std::string>> out;
    zarnik::core::MemoryBudget budget;
    try {
        CSV::Reader reader(dialect, text, &budget);
        while (const auto row = reader.next()) {
            std::vector<std::string>& fields = out.emplace_back();
            for (const CSV::Field& field : *row) {
                if (field.noBreaks && field.text.find_first_of("\t\r\n") != std::string_view::npos) {
                    std::abort();
                }
                fields.emplace_back(field.text);
            }
        }
    } catch (const zarnik::core::Error& error) {
        out.push_back({"error", error.what()});
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const CSV* dialects[] = {&CSV::comma(), &CSV::semicolon(), &CSV::tab(), &CSV::quotedTab()};
    const CSV& dialect = *dialects[data[0] % 4];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (lineRows(dialect, text) != readerRows(dialect, text)) {
        std::abort();
    }
    try {
        (void)dialect.parseIncompleteRow(text);
    } catch (const zarnik::core::Error&) {
    }
    return 0;
}
