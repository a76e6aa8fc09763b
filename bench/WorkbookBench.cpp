// The ZIP and XML layers and the two workbook decoders on workbooks built in memory, each at two
// sizes one double the other.

#include "BenchInputs.h"

#include "zarnik/core/XmlEvents.h"
#include "zarnik/core/XmlScanner.h"
#include "zarnik/core/ZipArchive.h"
#include "zarnik/core/MemoryBudget.h"
#include "zarnik/spreadsheet/decoder/SpreadsheetDecoder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include <benchmark/benchmark.h>

namespace zarnik::bench {
namespace {

// Four rounds of the five cell kinds, so each kind fills the same number of columns.
constexpr std::size_t kColumns = 20;

// Call it after the loop, when the iterations have been run. A pass over 10,000 rows counts as
// 200,000 cells.
std::int64_t cellsOf(const benchmark::State& state) {
    return state.iterations() * state.range(0) * static_cast<std::int64_t>(kColumns);
}

/// The inflated worksheet of an in-memory xlsx of the benchmark's size.
std::string worksheetXml(const benchmark::State& state) {
    // The archive ends with this function, so the part is copied into a string that can outlive
    // it.
    auto archive =
        core::ZipArchive::open(xlsxWorkbook({static_cast<std::size_t>(state.range(0)), kColumns}));
    return std::string(archive.read("xl/worksheets/sheet1.xml").value());
}

// The workbook is built outside the loop, but opening the archive is timed along with the
// inflating. The rate is over the inflated bytes, not the packed ones.
void BM_ZipInflateWorksheet(benchmark::State& state) {
    const std::string bytes = xlsxWorkbook({static_cast<std::size_t>(state.range(0)), kColumns});
    std::int64_t inflated = 0;
    for (auto _ : state) {
        // Opened anew each time, so no pass can profit from what an earlier one read.
        auto archive = core::ZipArchive::open(bytes);
        inflated += static_cast<std::int64_t>(archive.read("xl/worksheets/sheet1.xml")->size());
    }
    state.SetBytesProcessed(inflated);
}
BENCHMARK(BM_ZipInflateWorksheet)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

/// Events that only count, so a benchmark measures the parser itself.
class CountingEvents : public core::XmlEvents {
public:
    std::size_t count = 0;
    void startElement(std::string_view, const core::XmlAttributes&) override { ++count; }
    void endElement() override { ++count; }
    void text(std::string_view) override { ++count; }
    void otherNode(core::XmlNodeKind, std::string_view) override { ++count; }
};

/// The worksheet parsed as events in 64 KiB pieces, as an inflating part arrives.
template <class Parser>
void streamWorksheet(benchmark::State& state) {
    // Both parsers get the same text in the same pieces, so their rates can be compared.
    const std::string xml = worksheetXml(state);
    constexpr std::size_t kPiece = 64 * 1024;
    for (auto _ : state) {
        // The counter and the parser start afresh in each pass, since finish() ends the document
        // for the parser.
        CountingEvents events;
        Parser parser(events);
        // The scanner may hand a document over to the stream, which would time nothing.
        bool handedOver = false;
        // Pieces are cut by size alone, so one may end in the middle of a tag and the parser has
        // to carry the rest over. The last is shorter: 150,000 bytes arrive as 65,536, 65,536 and
        // 18,928.
        for (std::size_t at = 0; at < xml.size(); at += kPiece) {
            const std::string_view piece = std::string_view(xml).substr(at, kPiece);
            // Only the scanner reports a hand-over, so the check is compiled in for it alone, and
            // for the stream parser handedOver stays false.
            if constexpr (std::is_same_v<Parser, core::XmlScanner>) {
                // The order of the || matters: once the document is handed over, neither feed nor
                // finish is called again.
                handedOver = handedOver || parser.feed(piece) == core::XmlScan::HandedOver;
            } else {
                parser.feed(piece);
            }
        }
        if constexpr (std::is_same_v<Parser, core::XmlScanner>) {
            handedOver = handedOver || parser.finish() == core::XmlScan::HandedOver;
        } else {
            parser.finish();
        }
        // A hand-over means the scanner did not parse the whole text, so the run is reported as an
        // error instead of as a rate. SkipWithError does not leave the loop by itself, hence the
        // break.
        if (handedOver) {
            state.SkipWithError("the scanner handed the worksheet over");
            break;
        }
        benchmark::DoNotOptimize(events.count);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(xml.size()));
}

void BM_XmlStreamWorksheet(benchmark::State& state) {
    streamWorksheet<core::XmlStreamParser>(state);
}
BENCHMARK(BM_XmlStreamWorksheet)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

void BM_XmlScanWorksheet(benchmark::State& state) { streamWorksheet<core::XmlScanner>(state); }
BENCHMARK(BM_XmlScanWorksheet)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

// The caller builds the workbook as the argument, before the loop starts. The decoder goes out of
// scope inside the loop, so releasing it is part of the measured time.
void decodeWorkbook(benchmark::State& state, const std::string& bytes) {
    for (auto _ : state) {
        const auto decoder = spreadsheet::SpreadsheetDecoder::decodeBytes(bytes);
        benchmark::DoNotOptimize(decoder->tables().size());
    }
    state.SetItemsProcessed(cellsOf(state));
}

void BM_XlsxDecode(benchmark::State& state) {
    decodeWorkbook(state, xlsxWorkbook({static_cast<std::size_t>(state.range(0)), kColumns}));
}
BENCHMARK(BM_XlsxDecode)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

// Has the same shape and cell kinds as the xlsx benchmark, so the two formats can be set side by
// side per cell.
void BM_OdsDecode(benchmark::State& state) {
    decodeWorkbook(state, odsWorkbook({static_cast<std::size_t>(state.range(0)), kColumns}));
}
BENCHMARK(BM_OdsDecode)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

/// The reader's road: every row goes into its sheet as it is decoded.
void decodeSheets(benchmark::State& state, const std::string& bytes) {
    const spreadsheet::DecoderLimits limits;
    for (auto _ : state) {
        // A new budget for each pass, so what one pass draws from it cannot limit the next.
        core::MemoryBudget budget = limits.newBudget();
        const auto sheets = spreadsheet::SpreadsheetDecoder::decodeSheets(bytes, limits, budget);
        benchmark::DoNotOptimize(sheets.size());
    }
    state.SetItemsProcessed(cellsOf(state));
}

// Uses the same workbook sizes as BM_XlsxDecode, so the difference between the two is that of the
// road taken.
void BM_XlsxDecodeSheets(benchmark::State& state) {
    decodeSheets(state, xlsxWorkbook({static_cast<std::size_t>(state.range(0)), kColumns}));
}
BENCHMARK(BM_XlsxDecodeSheets)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

void BM_OdsDecodeSheets(benchmark::State& state) {
    decodeSheets(state, odsWorkbook({static_cast<std::size_t>(state.range(0)), kColumns}));
}
BENCHMARK(BM_OdsDecodeSheets)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zarnik::bench
