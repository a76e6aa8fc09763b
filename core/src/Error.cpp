#include "zarnik/core/Error.h"

namespace zarnik::core {

std::string quoted(std::string_view text) {
    if (text.size() <= kQuotedTextBytes) {
        return "'" + std::string(text) + "'";
    }
    // Back off continuation bytes so that no UTF-8 sequence is cut in two.
    std::size_t end = kQuotedTextBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0U) == 0x80U) {
        --end;
    }
    return "'" + std::string(text.substr(0, end)) + "...'";
}

}  // namespace zarnik::core
