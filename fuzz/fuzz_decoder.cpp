// Workbook decoding of arbitrary bytes, under limits small enough for a fuzzing process.
#include <cstddef>
#include <cstdint>
#include <string>

#include "zarnik/core/Error.h"
#include "zarnik/spreadsheet/decoder/SpreadsheetDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zarnik::spreadsheet::DecoderLimits limits;
    limits.zip.maxEntrySize = std::uint64_t{64} << 20;
    limits.maxCells = 1'000'000;
    try {
        const auto decoder = zarnik::spreadsheet::SpreadsheetDecoder::decodeBytes(
            std::string(reinterpret_cast<const char*>(data), size), limits);
        for (const auto& [name, table] : decoder->tables()) {
            if (table.rows.size() != table.styleRows.size()) {
                __builtin_trap();
            }
        }
    } catch (const zarnik::core::Error&) {
    }
    return 0;
}
