// The benchmarks run with the heap the tools run with (see LargePageHeap.h), so that their
// figures are those of the commands users start.
#include "LargePageHeap.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    zarnik::apps::useLargePageHeap(argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
