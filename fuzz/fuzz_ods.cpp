// The ods decoder on an arbitrary content part, packed with the OpenDocument spreadsheet
// "mimetype" as stored entries so that every mutation reaches the XML parser and the decoder.
#include "FuzzInvariants.h"
#include "StoredZip.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    zarnik::fuzz::decodeAndCheck(
        zarnik::fuzz::storedZip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                                 {"content.xml", content}}));
    return 0;
}
