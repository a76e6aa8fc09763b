#include "zarnik/core/Error.h"

#include <string>

namespace zarnik::core {
namespace {

template <class Kind>
void rethrowAs(const Error& error, const std::string& message) {
    if (dynamic_cast<const Kind*>(&error) != nullptr) {
        throw Kind(message);
    }
}

}  // namespace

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

void rethrowNamingFile(const Error& error, std::string_view file) {
    const std::string prefix = std::string(file) + ": ";
    const std::string_view what = error.what();
    const std::string message = what.starts_with(prefix) ? std::string(what) : prefix + std::string(what);
    rethrowAs<TypeError>(error, message);
    rethrowAs<RangeError>(error, message);
    rethrowAs<StateError>(error, message);
    rethrowAs<FormatError>(error, message);
    rethrowAs<UnsupportedError>(error, message);
    rethrowAs<XmlError>(error, message);
    rethrowAs<ZipError>(error, message);
    rethrowAs<DecodingError>(error, message);
    rethrowAs<LimitError>(error, message);
    throw Error(message);
}

}  // namespace zarnik::core
