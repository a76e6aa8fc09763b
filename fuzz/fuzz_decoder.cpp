// Workbook decoding of arbitrary file bytes, as read from disk: the ZIP layer and then the
// decoders, under limits small enough for a fuzzing process.
#include "FuzzInvariants.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zarnik::fuzz::decodeAndCheck(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
