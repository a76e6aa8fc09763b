// The whole import job on delimited inputs: reading both lists, the join, the preview and the
// output file, written fresh each time. The supplier count doubles between the two sizes, the
// accounts with it.

#include "BenchInputs.h"
#include "TempDir.h"

#include "zarnik/importer/Worker.h"

#include <cstdint>
#include <filesystem>
#include <sstream>

#include <benchmark/benchmark.h>

namespace zarnik::bench {
namespace {

void BM_ImportJob(benchmark::State& state) {
    const auto suppliers = static_cast<std::size_t>(state.range(0));
    const test::TempDir folder;
    // The job needs no folder of the user's; a scratch home keeps the real one out all the same.
    const test::TempDir home;
    const test::ScopedEnv scopedHome("HOME", home.path().string());
    const auto supplierFile = test::writeFile(folder / "leveranciers.csv", supplierCsv(suppliers));
    const auto accountFile =
        test::writeFile(folder / "ibanbic.csv", ibanBicCsv(suppliers, suppliers * 3 / 2));
    const std::filesystem::path output = folder / "multipress.tsv";
    for (auto _ : state) {
        // Each run writes a fresh file: no earlier file to compare with and keep.
        state.PauseTiming();
        std::filesystem::remove(output);
        std::filesystem::remove(folder / "multipress.previous.tsv");
        state.ResumeTiming();
        std::ostringstream console;
        importer::Worker(supplierFile, accountFile, output, console).run();
        benchmark::DoNotOptimize(console.str().size());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(suppliers));
}
BENCHMARK(BM_ImportJob)->Arg(2'000)->Arg(4'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zarnik::bench
