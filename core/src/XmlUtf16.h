#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace zarnik::core::detail {

/// How a document in UTF-16 begins: its byte order and the length of its byte-order mark.
struct XmlUtf16Start {
    bool bigEndian = false;
    std::size_t markLength = 0;
};

/// Bytes needed to tell a UTF-16 document from any other.
inline constexpr std::size_t kXmlUtf16Probe = 4;

/// The UTF-16 form of a document that begins with a UTF-16 byte-order mark, or without a mark
/// with "<?" in UTF-16 (as XML 1.0 Appendix F detects it); nothing for any other beginning,
/// which is then read as UTF-8.
inline std::optional<XmlUtf16Start> xmlUtf16Start(std::string_view bytes) noexcept {
    const auto starts = [&](std::string_view prefix) { return bytes.starts_with(prefix); };
    using namespace std::string_view_literals;
    if (starts("\xFF\xFE"sv)) {
        return XmlUtf16Start{false, 2};
    }
    if (starts("\xFE\xFF"sv)) {
        return XmlUtf16Start{true, 2};
    }
    if (starts("<\0?\0"sv)) {
        return XmlUtf16Start{false, 0};
    }
    if (starts("\0<\0?"sv)) {
        return XmlUtf16Start{true, 0};
    }
    return std::nullopt;
}

}  // namespace zarnik::core::detail
