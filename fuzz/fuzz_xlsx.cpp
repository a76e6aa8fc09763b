// The xlsx decoder on arbitrary package parts. The input holds the parts one after the other,
// separated by NUL bytes, in the order of kParts; they are packed as stored entries, so every
// mutation reaches the XML parser and the decoder. A part the input does not reach is absent.
#include "FuzzInvariants.h"
#include "StoredZip.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::array<std::string_view, 6> kParts = {
    "xl/workbook.xml",      "xl/_rels/workbook.xml.rels", "xl/styles.xml",
    "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml",   "xl/worksheets/sheet2.xml"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string_view> pieces = zarnik::fuzz::splitParts(input);
    std::vector<std::pair<std::string_view, std::string_view>> entries;
    for (std::size_t i = 0; i < pieces.size() && i < kParts.size(); ++i) {
        entries.emplace_back(kParts[i], pieces[i]);
    }
    zarnik::fuzz::decodeAndCheck(zarnik::fuzz::storedZip(entries));
    return 0;
}
