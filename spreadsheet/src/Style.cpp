/*
 * Keeps one shared copy of each distinct style, so that equal styles can be told by address alone.
 * Interning finds a style in a process-wide pool through the hash defined at the end, and adds a
 * copy only when no equal one is there.
 */
#include "zarnik/spreadsheet/Style.h"

#include <functional>
#include <mutex>
#include <string_view>
#include <unordered_set>

namespace zarnik::spreadsheet {
namespace {

std::string_view boolText(bool value) { return value ? "true" : "false"; }

/// The pool behind Style::intern. Its nodes never move, so the pointers handed out stay valid.
struct StylePool {
    std::mutex mutex;
    std::unordered_set<Style> styles;
};

StylePool& stylePool() {
    // Never destroyed: sheets held by other statics may still point into it at exit.
    static auto* pool = new StylePool();
    return *pool;
}

}  // namespace

std::string Style::toString() const {
    std::string text = "Style(align=";
    text.append(align)
        .append(", fontColor=")
        .append(fontColor)
        .append(", backgroundColor=")
        .append(backgroundColor)
        .append(", bold=")
        .append(boolText(bold))
        .append(", italic=")
        .append(boolText(italic))
        .append(")");
    return text;
}

const Style& Style::intern(const Style& style) {
    StylePool& pool = stylePool();
    // Held for lookup and insertion together; the reference outlives the lock because entries are
    // never erased.
    const std::lock_guard lock(pool.mutex);
    return *pool.styles.insert(style).first;
}

const Style& defaultStyle() {
    // Interned, so a caller can recognise any default-valued interned style by comparing pointers,
    // as toSheet does to drop trailing cells.
    static const Style& style = Style::intern(Style{});
    return style;
}

}  // namespace zarnik::spreadsheet

std::size_t std::hash<zarnik::spreadsheet::Style>::operator()(
    const zarnik::spreadsheet::Style& style) const noexcept {
    const std::hash<std::string> hashText;
    std::size_t seed = hashText(style.align);
    // Depends on order, so swapping the font and background colours normally changes the hash.
    const auto combine = [&seed](std::size_t value) {
        seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6U) + (seed >> 2U);
    };
    combine(hashText(style.fontColor));
    combine(hashText(style.backgroundColor));
    // Each flag has its own bit: bold gives 1, italic 2, both 3.
    combine(static_cast<std::size_t>(style.bold) | (static_cast<std::size_t>(style.italic) << 1U));
    return seed;
}
