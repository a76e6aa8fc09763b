#pragma once

#include <cstddef>
#include <string>

namespace zarnik::spreadsheet {

/// Immutable presentation of one cell. Cells share instances: see Style::intern.
struct Style {
    std::string align = "left";
    std::string fontColor = "FF000000";
    std::string backgroundColor = "FFFFFFFF";
    bool bold = false;
    bool italic = false;

    friend bool operator==(const Style&, const Style&) = default;

    /// "Style(align=left, fontColor=FF000000, backgroundColor=FFFFFFFF, bold=false, italic=false)".
    [[nodiscard]] std::string toString() const;

    /// The one shared instance equal to style; instances live for the whole process, so a grid
    /// of millions of cells holds pointers to a handful of styles.
    [[nodiscard]] static const Style& intern(const Style& style);
};

/// The shared default style (all five defaults).
[[nodiscard]] const Style& defaultStyle();

}  // namespace zarnik::spreadsheet

template <>
struct std::hash<zarnik::spreadsheet::Style> {
    std::size_t operator()(const zarnik::spreadsheet::Style& style) const noexcept;
};
