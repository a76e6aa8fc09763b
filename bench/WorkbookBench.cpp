// The ZIP and XML layers and the two workbook decoders on workbooks built in memory, each at two
// sizes one double the other.

#include "BenchInputs.h"

#include "zarnik/core/Xml.h"
#include "zarnik/core/ZipArchive.h"
#include "zarnik/spreadsheet/TableToSheet.h"
#include "zarnik/spreadsheet/decoder/SpreadsheetDecoder.h"

#include <cstdint>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

namespace zarnik::bench {
namespace {

constexpr std::size_t kColumns = 20;

std::int64_t cellsOf(const benchmark::State& state) {
    return state.iterations() * state.range(0) * static_cast<std::int64_t>(kColumns);
}

/// The inflated worksheet of an in-memory xlsx of the benchmark's size.
std::string worksheetXml(const benchmark::State& state) {
    auto archive =
        core::ZipArchive::open(xlsxWorkbook({static_cast<std::size_t>(state.range(0)), kColumns}));
    return std::string(archive.read("xl/worksheets/sheet1.xml").value());
}

void BM_ZipInflateWorksheet(benchmark::State& state) {
    const std::string bytes = xlsxWorkbook({static_cast<std::size_t>(state.range(0)), kColumns});
    std::int64_t inflated = 0;
    for (auto _ : state) {
        auto archive = core::ZipArchive::open(bytes);
        inflated += static_cast<std::int64_t>(archive.read("xl/worksheets/sheet1.xml")->size());
    }
    state.SetBytesProcessed(inflated);
}
BENCHMARK(BM_ZipInflateWorksheet)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

void BM_XmlParseWorksheet(benchmark::State& state) {
    const std::string xml = worksheetXml(state);
    for (auto _ : state) {
        const auto document = core::XmlDocument::parse(xml);
        benchmark::DoNotOptimize(document.root());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(xml.size()));
}
BENCHMARK(BM_XmlParseWorksheet)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

void BM_XmlDescendants(benchmark::State& state) {
    const auto document = core::XmlDocument::parse(worksheetXml(state));
    for (auto _ : state) {
        benchmark::DoNotOptimize(document.root().descendants("c").size());
    }
    state.SetItemsProcessed(cellsOf(state));
}
BENCHMARK(BM_XmlDescendants)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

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

void BM_OdsDecode(benchmark::State& state) {
    decodeWorkbook(state, odsWorkbook({static_cast<std::size_t>(state.range(0)), kColumns}));
}
BENCHMARK(BM_OdsDecode)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

void BM_TableToSheet(benchmark::State& state) {
    const auto decoder = spreadsheet::SpreadsheetDecoder::decodeBytes(
        xlsxWorkbook({static_cast<std::size_t>(state.range(0)), kColumns}));
    const auto& table = decoder->tables().front().second;
    for (auto _ : state) {
        const spreadsheet::Sheet sheet = spreadsheet::tableToSheet(table);
        benchmark::DoNotOptimize(sheet.data().data());
    }
    state.SetItemsProcessed(cellsOf(state));
}
BENCHMARK(BM_TableToSheet)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zarnik::bench
