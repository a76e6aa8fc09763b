// The delimited-text parser, sheet normalisation and the two text outputs of a sheet. Each runs
// at two sizes, one double the other: a rate that holds between them shows a linear path.

#include "BenchInputs.h"

#include "zarnik/core/TextFile.h"
#include "zarnik/core/TextTable.h"
#include "zarnik/spreadsheet/CSV.h"
#include "zarnik/spreadsheet/Sheet.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

namespace zarnik::bench {
namespace {

using spreadsheet::CSV;

// The text is built before the loop from the dialect's own separator, quote and line-break rule,
// so only parsing is timed and the parser meets the dialect it expects.
void parseDelimited(benchmark::State& state, const CSV& dialect) {
    const Shape shape{static_cast<std::size_t>(state.range(0)), 20};
    const std::string text =
        delimitedText(shape, dialect.separator(), dialect.quote(), dialect.multiLine());
    for (auto _ : state) {
        // The reader the spreadsheet reader uses: fields as views of the text.
        std::size_t bytes = 0;
        // A reader is used up by one pass over the text, so each iteration makes its own.
        CSV::Reader reader(dialect, text);
        while (const auto row = reader.next()) {
            for (const CSV::Field& field : *row) {
                // Adding up the sizes makes the loop visit every field, and DoNotOptimize below
                // keeps the compiler from dropping that work.
                bytes += field.text.size();
            }
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_CsvComma(benchmark::State& state) { parseDelimited(state, CSV::comma()); }
void BM_CsvSemicolon(benchmark::State& state) { parseDelimited(state, CSV::semicolon()); }
void BM_CsvTab(benchmark::State& state) { parseDelimited(state, CSV::tab()); }
BENCHMARK(BM_CsvComma)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvSemicolon)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvTab)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

void BM_SplitLines(benchmark::State& state) {
    // Quoted line breaks are on, so there are more lines than rows. At 10,000 rows, 2,500 rows
    // have a break in each of their 4 filled columns, which with the header makes 20,001 line
    // feeds.
    const std::string text =
        delimitedText({static_cast<std::size_t>(state.range(0)), 20}, ',', '"', true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(core::lineViews(text));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_SplitLines)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

void BM_SheetNormalise(benchmark::State& state) {
    const Shape shape{static_cast<std::size_t>(state.range(0)), 20};
    const std::vector<spreadsheet::Row> rows = rawRows(shape);
    for (auto _ : state) {
        // The sheet takes its rows by move, so each pass needs a fresh copy, made while the clock
        // is stopped.
        state.PauseTiming();
        std::vector<spreadsheet::Row> copy = rows;
        state.ResumeTiming();
        const spreadsheet::Sheet sheet(std::move(copy));
        benchmark::DoNotOptimize(sheet.cell(0, 0).data());
    }
    // The two extra cells rawRows puts at the end of a row count too: 10,000 rows make 220,000
    // cells a pass.
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(shape.rows * (shape.columns + 2)));
}
BENCHMARK(BM_SheetNormalise)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

// For the output benchmarks, which call it before their loop so that normalising stays out of
// their time.
spreadsheet::Sheet normalisedSheet(std::size_t rowCount) {
    return spreadsheet::Sheet(rawRows({rowCount, 20}));
}

// The rate is over the bytes written, which are known only once the text exists, so they are added
// up per pass.
void BM_SheetTsv(benchmark::State& state) {
    const spreadsheet::Sheet sheet = normalisedSheet(static_cast<std::size_t>(state.range(0)));
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const std::string text = sheet.toString();
        bytes += static_cast<std::int64_t>(text.size());
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_SheetTsv)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

// The rows are taken out of the sheet before the loop, so only the formatting is timed. The rate
// is again over the output, padding included.
void BM_TextTablePreview(benchmark::State& state) {
    const std::vector<spreadsheet::Row> rows =
        normalisedSheet(static_cast<std::size_t>(state.range(0))).toRows();
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const std::string text = core::formatTextTable(rows);
        bytes += static_cast<std::int64_t>(text.size());
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_TextTablePreview)->Arg(5'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zarnik::bench
