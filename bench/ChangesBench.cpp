// The comparison of an earlier import file with the new rows: 100,000 suppliers, one in a
// hundred changed (every tenth of those in its IBAN), some added and removed, one number on
// several lines. Memory is the earlier file's text plus a view and an index entry per line.

#include "zarnik/core/TextRows.h"
#include "zarnik/importer/ImportChanges.h"
#include "zarnik/importer/MultipressField.h"

#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace zarnik::bench {
namespace {

using importer::MultipressField;
using Rows = std::vector<std::vector<std::string>>;

constexpr auto column(MultipressField field) { return static_cast<std::size_t>(field); }

/// Suppliers firstNumber, firstNumber + 1, ...; every text follows from the number, so the same
/// supplier reads the same in both files. The last number of each 50,000 repeats the one before.
Rows supplierRows(std::size_t count, std::size_t firstNumber) {
    Rows rows;
    rows.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t n = firstNumber + i - (i % 50'000 == 49'999 ? 1 : 0);
        const std::string number = std::to_string(n);
        std::vector<std::string> cells(importer::multipressFieldCount);
        cells[column(MultipressField::Zoekcode)] = number;
        cells[column(MultipressField::Leverancier)] = "Leverancier " + number + " BV";
        cells[column(MultipressField::Adres)] = "Industrieweg " + std::to_string(n % 300);
        cells[column(MultipressField::Plaats)] = "Amsterdam";
        cells[column(MultipressField::Telefoon)] = "020-555" + std::to_string(n % 10'000);
        cells[column(MultipressField::IBAN_Nummer_1)] = "NL91ABNA04171" + std::to_string(100'000 + n);
        cells[column(MultipressField::BIC_Code_1)] = "ABNANL2A";
        cells[column(MultipressField::Bankrekening_1)] = std::to_string(100'000'000 + n);
        cells[column(MultipressField::Rekening_nummer)] = std::to_string(100'000'000 + n);
        rows.push_back(std::move(cells));
    }
    return rows;
}

std::string fileText(const Rows& rows) {
    std::string text = importer::MultipressFieldExtension::header() + "\n";
    for (const auto& cells : rows) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i > 0) {
                text += '\t';
            }
            text += cells[i];
        }
        text += '\n';
    }
    return text;
}

void BM_CompareImports(benchmark::State& state) {
    const auto suppliers = static_cast<std::size_t>(state.range(0));
    const Rows earlier = supplierRows(suppliers, 20'000);
    const std::string earlierText = fileText(earlier);
    // The new file: shifted by 100 numbers (100 removed, 100 added), one in a hundred changed.
    Rows rows = supplierRows(suppliers, 20'100);
    for (std::size_t i = 0; i < rows.size(); i += 100) {
        rows[i][column(MultipressField::Telefoon)] = "06-12345678";
        if (i % 1'000 == 0) {
            rows[i][column(MultipressField::IBAN_Nummer_1)] = "NL69INGB0123456789";
        }
    }
    const core::TextRows lines(rows);
    std::size_t entries = 0;
    for (auto _ : state) {
        const auto changes = importer::compareImports(earlierText, lines);
        entries = changes.entries.size();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["earlier_bytes"] = static_cast<double>(earlierText.size());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(suppliers));
}
BENCHMARK(BM_CompareImports)->Arg(50'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zarnik::bench
