#!/usr/bin/env bash
# Builds the project and runs the whole test suite: first a short fuzz smoke run, then the suite
# in a debug build with warnings as errors, then the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer; last, the shared libraries used by a separate project and the
# Debian packages made from a clean checkout.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
export CTEST_PARALLEL_LEVEL=$jobs
export QT_QPA_PLATFORM=offscreen

# ---- Fuzz smoke run ----
# Builds only the libFuzzer targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer) and runs
# each for a short while over its saved inputs, with a fixed seed so that a run can be repeated;
# any crash, leak, sanitizer report or timeout fails. New inputs go to a scratch folder in the
# build tree, so the saved corpus stays as committed.
# The targets are those fuzz/CMakeLists.txt defines, listed by it in the build tree.
echo "== fuzz: configure and build"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" --target fuzz_targets
mapfile -t fuzz_targets <build/fuzz/fuzz/targets.txt
for target in "${fuzz_targets[@]}"; do
    echo "== fuzz: $target"
    scratch="build/fuzz/smoke/$target"
    rm -rf "$scratch" && mkdir -p "$scratch"
    inputs=("fuzz/corpus/$target")
    [[ -d "tests/data/fuzz/$target" ]] && inputs+=("tests/data/fuzz/$target")
    options=(-seed=1 -max_total_time="${ZARNIK_FUZZ_SECONDS:-30}" -rss_limit_mb=2048 -timeout=10
             -print_final_stats=1 -artifact_prefix="$scratch/")
    dict="fuzz/${target#fuzz_}.dict"
    [[ -f "$dict" ]] && options+=(-dict="$dict")
    "build/fuzz/fuzz/$target" "${options[@]}" "$scratch" "${inputs[@]}" 2>"$scratch.log" ||
        { tail -n 50 "$scratch.log"; exit 1; }
    grep -E '^stat::number_of_executed_units|^Done' "$scratch.log" || true
done

# The suite as the workflow presets of CMakePresets.json define it: "ci" in the debug build, "asan"
# under the sanitizers.
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs
for workflow in ci asan; do
    echo "== $workflow: configure, build and test"
    cmake --workflow --preset "$workflow"
done

# ---- Installed libraries and Debian packages ----
# The debug suite above used the static libraries from a separate project; the shared variant
# builds only the two libraries.
echo "== shared: configure and build the libraries"
cmake --preset shared >/dev/null
cmake --build --preset shared -j "$jobs"
echo "== shared: consumer"
bash tests/install/check-consumer.sh build/shared build/shared/consumer
echo "== package: cpack -G DEB from a clean checkout"
bash tests/install/check-package.sh build/package-check
