#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zarnik::core {

class MemoryBudget;

/// The whole file as bytes; throws std::filesystem::filesystem_error naming the path, and
/// UnsupportedError "FILE: not a regular file" for anything else (a device, a FIFO, a folder,
/// also behind a symbolic link), which is neither waited for nor read. At most the size the
/// file has when it is opened is read, charged to budget first when there is one.
[[nodiscard]] std::string readBytes(const std::filesystem::path& file,
                                    MemoryBudget* budget = nullptr);

/// The line breaks (CR or LF) of a text, found left to right with memchr. Where the next CR
/// stands is remembered, so a text without CR is searched for one once, not once per line.
class LineBreaks {
public:
    explicit LineBreaks(std::string_view text) noexcept : text_(text) {}

    /// The first CR or LF from position from on, or npos.
    std::size_t next(std::size_t from) noexcept {
        if (from >= text_.size()) {
            return std::string_view::npos;
        }
        if (!crSearched_ || (cr_ != std::string_view::npos && cr_ < from)) {
            cr_ = find('\r', from, text_.size());
            crSearched_ = true;
        }
        const std::size_t lf = find('\n', from, std::min(cr_, text_.size()));
        return lf != std::string_view::npos ? lf : cr_;
    }

    /// Where the line that ends at the break at position at is followed by the next: after a
    /// CR LF, a CR or an LF.
    [[nodiscard]] std::size_t after(std::size_t at) const noexcept {
        return at + (text_[at] == '\r' && at + 1 < text_.size() && text_[at + 1] == '\n' ? 2 : 1);
    }

private:
    /// The first c in [from, to), or npos.
    [[nodiscard]] std::size_t find(char c, std::size_t from, std::size_t to) const noexcept {
        const void* at = std::memchr(text_.data() + from, c, to - from);
        return at == nullptr ? std::string_view::npos
                             : static_cast<std::size_t>(static_cast<const char*>(at) - text_.data());
    }

    std::string_view text_;
    std::size_t cr_ = std::string_view::npos;
    bool crSearched_ = false;
};

/// Splits text into lines at "\r\n", "\n" and "\r"; line ends are dropped and a line end at the
/// very end adds no empty line. The lines are views into text, charged to budget (the views,
/// not the text, which the caller holds) before they are made.
[[nodiscard]] std::vector<std::string_view> lineViews(std::string_view text,
                                                      MemoryBudget* budget = nullptr);

/// The lines of lineViews, each a string of its own.
[[nodiscard]] std::vector<std::string> splitLines(std::string_view text);

/// The file's lines decoded as strict UTF-8 with a leading byte-order mark skipped;
/// DecodingError for malformed bytes.
[[nodiscard]] std::vector<std::string> readUtf8Lines(const std::filesystem::path& file);

/// The file's lines with every byte taken as the Latin-1 code point of the same value.
[[nodiscard]] std::vector<std::string> readLatin1Lines(const std::filesystem::path& file);

/// The text of a text file's bytes, as UTF-8: strict UTF-32 of the order its byte-order mark
/// (FF FE 00 00 or 00 00 FE FF) gives, or strict UTF-16 of the order its mark (FF FE or FE FF)
/// gives, mark dropped; otherwise strict UTF-8, or Windows-1252 (Utf8::fromWindows1252) when the
/// bytes are not UTF-8, a leading UTF-8 mark (EF BB BF) dropped in either case. Throws
/// DecodingError for malformed UTF-16 or UTF-32.
[[nodiscard]] std::string decodeText(std::string bytes);

/// The bytes of the text decodeText makes of bytes, found without making it: what the text it
/// returns holds, and for bytes it refuses at least what it makes before it throws. A text it
/// decodes into a new string is made with exactly this room.
[[nodiscard]] std::uint64_t decodedTextSize(std::string_view bytes) noexcept;

/// Replaces the file's whole content: writes a temporary file in the same folder, flushes it to
/// disk and renames it over the target, so the target is always either the old or the new
/// content. On failure the temporary file is removed and the target is left as it was.
void writeFileAtomically(const std::filesystem::path& file, std::string_view content);

/// Writes one piece of a file; throws std::filesystem::filesystem_error when it cannot.
using FileWriter = std::function<void(std::string_view)>;

/// The same for content that produce hands to the writer it is given piece by piece, so that
/// the content is never held whole. A failure of produce is one of the write: the temporary
/// file goes and the target stays as it was.
void writeFileAtomically(const std::filesystem::path& file,
                         const std::function<void(const FileWriter&)>& produce);

}  // namespace zarnik::core
