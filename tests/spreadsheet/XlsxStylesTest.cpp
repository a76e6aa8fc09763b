#include "XlsxPackage.h"

#include "zarnik/core/Error.h"
#include "zarnik/spreadsheet/decoder/SpreadsheetDecoder.h"
#include "zarnik/spreadsheet/decoder/XlsxDecoder.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zarnik::spreadsheet {
namespace {

using namespace std::string_literals;
using ::testing::ElementsAre;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

/// One text cell per style index 0..count-1, in columns A, B, ...
std::string styledCells(int count) {
    std::string cells = R"(<row r="1">)";
    for (int index = 0; index < count; ++index) {
        const char column = static_cast<char>('A' + index);
        cells +=
            "<c r=\""s + column + "1\" s=\"" + std::to_string(index) + "\" t=\"str\"><v>x</v></c>";
    }
    return cells + "</row>";
}

/// "foreground/background" of each cell of the single row, "-" for a cell without style, when
/// every cell format of the styles content is used once.
std::vector<std::string> stylesOf(std::string_view styles, int cellCount) {
    const auto decoder = SpreadsheetDecoder::decodeBytes(
        test::xlsxPackage({.rows = styledCells(cellCount), .styles = test::stylesXml(styles)}));
    std::vector<std::string> texts;
    for (const CellStyle* style : decoder->tables().front().second.styleRows.at(0)) {
        texts.push_back(style == nullptr ? "-" : style->foreground + "/" + style->background);
    }
    return texts;
}

/// Cell formats that each take one fill by fillId, with the given fills and palette.
std::string fillStyles(std::string_view fills, std::string_view fillIds,
                       std::string_view palette = "") {
    std::string xfs;
    for (const char id : fillIds) {
        xfs += "<xf fillId=\""s + id + "\"/>";
    }
    return "<fills>" + std::string(fills) + "</fills><cellStyleXfs><xf/></cellStyleXfs><cellXfs>" +
           xfs + "</cellXfs>" + std::string(palette);
}

std::string paletteOf(int count, std::string_view firstColor) {
    std::string colors =
        R"(<colors><indexedColors><rgbColor rgb=")" + std::string(firstColor) + R"("/>)";
    for (int index = 1; index < count; ++index) {
        colors += R"(<rgbColor rgb="FF0000)" + std::string(index < 16 ? "0" : "") + [&] {
            constexpr std::string_view kHex = "0123456789ABCDEF";
            std::string hex;
            for (int value = index; value > 0; value /= 16) {
                hex.insert(hex.begin(), kHex[static_cast<std::size_t>(value % 16)]);
            }
            return hex;
        }() + R"("/>)";
    }
    return colors + "</indexedColors></colors>";
}

std::string bgFill(std::string_view attributes) {
    return R"(<fill><patternFill patternType="solid"><fgColor rgb="FFFFFF00"/><bgColor )" +
           std::string(attributes) + "/></patternFill></fill>";
}

TEST(XlsxStylesTest, BackgroundComesFromTheFillsBgColor) {
    const std::string fills =
        // 0 and 1: fills without children give their pattern type.
        R"(<fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill>)" +
        // 2: rgb wins over indexed; 3: palette index; 4: index 64 beyond the built-in palette.
        bgFill(R"(rgb="FF112233" indexed="2")") + bgFill(R"(indexed="2")") +
        bgFill(R"(indexed="64")") +
        // 5: theme colour only; 6: a patternFill without type or children.
        bgFill(R"(theme="4")") + "<fill><patternFill/></fill>";
    EXPECT_THAT(
        stylesOf(fillStyles(fills, "0123456"), 7),
        ElementsAre("FF000000/FFFFFFFF", "FF000000/gray125", "FF000000/FF112233",
                    "FF000000/FFFF0000", "FF000000/FFFFFFFF", "FF000000/null", "FF000000/null"));
}

TEST(XlsxStylesTest, FillIndexesShiftAndFallBackToThePalette) {
    const std::string fills =
        // A gradient fill adds no entry and a fill with fgColor only adds none either,
        // so the fill at position 3 takes index 1 of the backgrounds.
        R"(<fill><patternFill patternType="none"/></fill><fill><gradientFill/></fill>)"
        R"(<fill><patternFill patternType="solid"><fgColor rgb="FFFFFF00"/></patternFill></fill>)" +
        bgFill(R"(rgb="FF445566")");
    // Indexes 3 and 7 lie beyond the two backgrounds and take the palette entry of that index.
    EXPECT_THAT(stylesOf(fillStyles(fills, "0137"), 4),
                ElementsAre("FF000000/FFFFFFFF", "FF000000/FF445566", "FF000000/FF00FF00",
                            "FF000000/FF00FFFF"));
}

TEST(XlsxStylesTest, ReadsFillIdLeniently) {
    const std::string fills = R"(<fill><patternFill patternType="none"/></fill>)" +
                              bgFill(R"(rgb="FF00AA00")") + bgFill(R"(rgb="FF0000BB")");
    const std::string styles =
        "<fills>" + fills +
        "</fills><cellStyleXfs/><cellXfs>"
        R"(<xf fillId="TRUE"/><xf fillId="true "/><xf fillId="yes"/><xf/><xf fillId=" 2 "/>)"
        R"(<xf fillId="-1"/><xf fillId="200"/></cellXfs>)";
    EXPECT_THAT(stylesOf(styles, 7),
                ElementsAre("FF000000/FF00AA00", "FF000000/FF00AA00", "FF000000/FFFFFFFF",
                            "FF000000/FFFFFFFF", "FF000000/FF0000BB", "FF000000/FFFFFFFF",
                            "FF000000/FFFFFFFF"));
}

TEST(XlsxStylesTest, PaletteMergesWithTheBuiltInOne) {
    struct Case {
        const char* name;
        std::string palette;
        std::vector<std::string> expected;
    };
    // Fills use the indexes 2, 63, 64, 73 and 74.
    const std::string fills = bgFill(R"(indexed="2")") + bgFill(R"(indexed="63")") +
                              bgFill(R"(indexed="64")") + bgFill(R"(indexed="73")") +
                              bgFill(R"(indexed="74")");
    // clang-format off
    const std::vector<Case> cases = {
        // Ten colours follow the 64 built-in ones.
        {"ten colours",  paletteOf(10, "FFABCDEF"), {"FF000000/FFFF0000", "FF000000/FF333333", "FF000000/FFABCDEF", "FF000000/FF000009", "FF000000/FFFFFFFF"}},
        // Sixty-four colours replace the built-in palette.
        {"64 colours",   paletteOf(64, "FFABCDEF"), {"FF000000/FF000002", "FF000000/FF00003F", "FF000000/FFFFFFFF", "FF000000/FFFFFFFF", "FF000000/FFFFFFFF"}},
        {"no palette",   "",                        {"FF000000/FFFF0000", "FF000000/FF333333", "FF000000/FFFFFFFF", "FF000000/FFFFFFFF", "FF000000/FFFFFFFF"}},
        // A prefixed palette is no palette.
        {"prefixed",     R"(<x:colors xmlns:x="x"><x:indexedColors><x:rgbColor rgb="FFABCDEF"/></x:indexedColors></x:colors>)",
                                                    {"FF000000/FFFF0000", "FF000000/FF333333", "FF000000/FFFFFFFF", "FF000000/FFFFFFFF", "FF000000/FFFFFFFF"}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(stylesOf(fillStyles(fills, "01234", c.palette), 5),
                    ::testing::ElementsAreArray(c.expected));
    }
}

TEST(XlsxStylesTest, ForegroundIsTheFontsRgbColour) {
    const std::string styles =
        R"(<fonts><font><color rgb="FFFF0000"/></font><font><color theme="1"/></font>)"
        R"(<font><color indexed="2"/></font><font><b/></font><font><color rgb="ff00ff00"/><color rgb="FF0000FF"/></font></fonts>)"
        R"(<cellStyleXfs/><cellXfs><xf fontId="0"/><xf fontId="1"/><xf fontId="2"/><xf fontId="3"/>)"
        R"(<xf fontId="4"/><xf fontId="5"/><xf fontId="true"/></cellXfs>)";
    // Without fills, fill 0 is palette entry 0 (black), which is neither "none" nor a number.
    EXPECT_THAT(stylesOf(styles, 7),
                ElementsAre("FFFF0000/FF000000", "FF000000/FF000000", "FF000000/FF000000",
                            "FF000000/FF000000", "ff00ff00/FF000000", "FF000000/FF000000",
                            "FF000000/FF000000"));
}

TEST(XlsxStylesTest, ReadsEveryShapeInItsOwnOrder) {
    struct Case {
        const char* name;
        std::string styles;
        int cells;
        std::vector<std::string> expected;
    };
    // clang-format off
    const std::vector<Case> cases = {
        // The formats come first and the palette last: fill 1 is palette entry 64.
        {"formats before fonts, fills and palette",
         R"(<cellXfs><xf fontId="1" fillId="1"/><xf/></cellXfs><fonts><font/><font><color rgb="FF0000AA"/></font></fonts>)"
         R"(<fills><fill><patternFill patternType="none"/></fill>)" + bgFill(R"(indexed="64")") + "</fills><cellStyleXfs/>" +
         paletteOf(1, "FFABCDEF"),
         2, {"FF0000AA/FFABCDEF", "FF000000/FFFFFFFF"}},
        // A fill's backgrounds come before those of the fills that begin inside it.
        {"nested fills",
         fillStyles(R"(<fill><patternFill patternType="solid"><bgColor rgb="FF0000A1"/><patternFill patternType="gray125"/>)"
                    R"(<bgColor rgb="FF0000A3"/></patternFill></fill>)"
                    R"(<fill><patternFill><patternFill><bgColor rgb="FF0000B2"/></patternFill></patternFill></fill>)", "0123"),
         4, {"FF000000/FF0000A1", "FF000000/FF0000A3", "FF000000/gray125", "FF000000/FF0000B2"}},
        // White space and a comment are child nodes: those fills give no entry, so fill 1 is
        // palette entry 1.
        {"fills with text or a comment",
         fillStyles(R"(<fill><patternFill patternType="solid"> </patternFill></fill>)"
                    R"(<fill><patternFill patternType="darkGray"><!-- x --></patternFill></fill>)"
                    R"(<fill><patternFill patternType="lightGray"/></fill>)", "01"),
         2, {"FF000000/lightGray", "FF000000/FFFFFFFF"}},
        // Only the "xf" children of the first "cellXfs" are formats.
        {"first cellXfs only",
         R"(<cellStyleXfs/><cellXfs><xf fillId="1"><xf fillId="2"/></xf><cellXfs><xf fillId="2"/></cellXfs>)"
         R"(<xf fillId="0"/></cellXfs><cellXfs><xf fillId="2"/></cellXfs>)",
         2, {"FF000000/FFFFFFFF", "FF000000/FF000000"}},
        // A font's colour is its first "color" child, rgb or not; a font inside a font is the
        // next font.
        {"first colour of each font",
         R"(<fonts><font><color theme="1"/><color rgb="FF0000AA"/></font><font><b/><font><color rgb="FF0000BB"/></font>)"
         R"(<color rgb="FF0000CC"/></font></fonts><cellStyleXfs/><cellXfs><xf fontId="0"/><xf fontId="1"/><xf fontId="2"/></cellXfs>)",
         3, {"FF000000/FF000000", "FF0000CC/FF000000", "FF0000BB/FF000000"}},
        // "cellStyleXfs" after the formats still gives them colours.
        {"cellStyleXfs last",
         R"(<cellXfs><xf fillId="2"/></cellXfs><cellStyleXfs><xf/></cellStyleXfs>)",
         1, {"FF000000/FFFF0000"}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(stylesOf(c.styles, c.cells), ::testing::ElementsAreArray(c.expected));
    }
}

TEST(XlsxStylesTest, CellStylesNeedCellStyleXfs) {
    // Number formats still apply; the cells get no style of their own.
    const auto decoder = SpreadsheetDecoder::decodeBytes(test::xlsxPackage(
        {.rows = R"(<row r="1"><c r="A1" s="0"><v>44805</v></c><c r="B1"><v>1</v></c></row>)",
         .styles = test::stylesXml(R"(<cellXfs><xf numFmtId="14"/></cellXfs>)")}));
    const auto& table = decoder->tables().front().second;
    EXPECT_EQ(table.rows, (std::vector<ValueRow>{{"2022-09-01T00:00:00.000"s, std::int64_t{1}}}));
    EXPECT_THAT(table.styleRows.at(0), ElementsAre(nullptr, &defaultCellStyle()));
}

TEST(XlsxStylesTest, WorkbookWithoutStylesGivesDefaultAndNoStyles) {
    const auto decoder = SpreadsheetDecoder::decodeBytes(test::xlsxPackage(
        {.rows = R"(<row r="1"><c r="A1" t="str"><v>a</v></c><c r="B1" s="0" t="str"><v>b</v></c>)"
                 R"(<c r="C1" s="-4" t="str"><v>c</v></c></row>)"}));
    EXPECT_THAT(decoder->tables().front().second.styleRows.at(0),
                ElementsAre(&defaultCellStyle(), nullptr, &defaultCellStyle()));
}

TEST(XlsxStylesTest, LaterNumberFormatWithTheSameIdWins) {
    const auto valueWith = [](std::string_view numFmts) {
        const auto decoder = SpreadsheetDecoder::decodeBytes(test::xlsxPackage(
            {.rows = R"(<row r="1"><c r="A1" s="0"><v>44805</v></c></row>)",
             .styles = test::stylesXml("<numFmts>" + std::string(numFmts) +
                                       R"(</numFmts><cellXfs><xf numFmtId="164"/></cellXfs>)")}));
        return decoder->tables().front().second.rows.at(0).at(0);
    };
    EXPECT_EQ(
        valueWith(
            R"(<numFmt numFmtId="164" formatCode="@"/><numFmt numFmtId="164" formatCode="dd/mm/yyyy"/>)"),
        CellValue{"2022-09-01T00:00:00.000"s});
    // Without formatCode the code is the text "null", which falls through to the id.
    EXPECT_EQ(valueWith(R"(<numFmt numFmtId="164" formatCode="@"/><numFmt numFmtId="164"/>)"),
              CellValue{std::int64_t{44805}});
    // A numFmt without id is skipped.
    EXPECT_EQ(
        valueWith(R"(<numFmt numFmtId="164" formatCode="@"/><numFmt formatCode="dd/mm/yyyy"/>)"),
        CellValue{"44805"s});
}

TEST(XlsxStylesTest, OnlyTheFirstNumFmtsDefinesFormats) {
    const auto decoder = SpreadsheetDecoder::decodeBytes(test::xlsxPackage(
        {.rows =
             R"(<row r="1"><c r="A1" s="0"><v>44805</v></c><c r="B1" s="1"><v>44805</v></c></row>)",
         .styles = test::stylesXml(
             R"(<numFmts><numFmt numFmtId="164" formatCode="dd/mm/yyyy"/><x><numFmt numFmtId="165" formatCode="dd/mm/yyyy"/></x>)"
             R"(</numFmts><numFmts><numFmt numFmtId="164" formatCode="@"/></numFmts>)"
             R"(<cellXfs><xf numFmtId="164"/><xf numFmtId="165"/></cellXfs>)")}));
    EXPECT_EQ(decoder->tables().front().second.rows.at(0),
              (ValueRow{"2022-09-01T00:00:00.000"s, std::int64_t{44805}}));
}

TEST(XlsxStylesTest, WorkbookWhoseStylesPartIsMissingHasNoFormats) {
    // The relationship names a styles part the archive does not hold.
    test::ZipBuilder zip;
    zip.add("xl/workbook.xml", test::workbookXml(R"(<sheet name="S" sheetId="1" r:id="rId1"/>)"));
    zip.add("xl/worksheets/sheet1.xml",
            test::worksheetXml(R"(<row r="1"><c r="A1" s="0"><v>44805</v></c></row>)"));
    zip.add("xl/_rels/workbook.xml.rels",
            test::relationsXml(test::relationXml("rId1", "worksheet", "worksheets/sheet1.xml") +
                               test::relationXml("rId2", "styles", "styles.xml")));
    const auto decoder = SpreadsheetDecoder::decodeBytes(zip.build());
    const auto& table = decoder->tables().front().second;
    EXPECT_EQ(table.rows, (std::vector<ValueRow>{{std::int64_t{44805}}}));
    EXPECT_THAT(table.styleRows.at(0), ElementsAre(nullptr));
}

TEST(XlsxStylesTest, RejectsStylesPartsItCannotRead) {
    struct Case {
        const char* name;
        std::string styles;
        std::string message;
    };
    // clang-format off
    const std::vector<Case> formatErrors = {
        {"format id",             test::stylesXml(R"(<cellXfs><xf numFmtId="x"/></cellXfs>)"), "not an integer: 'x'"},
        {"number format id",      test::stylesXml(R"(<numFmts><numFmt numFmtId="1.5" formatCode="@"/></numFmts><cellXfs/>)"),
                                  "not an integer: '1.5'"},
        // The cell formats' error comes first wherever it stands.
        {"both, formats last",    test::stylesXml(R"(<numFmts><numFmt numFmtId="a" formatCode="@"/></numFmts><cellXfs><xf numFmtId="b"/><xf numFmtId="c"/></cellXfs>)"),
                                  "not an integer: 'b'"},
    };
    const std::vector<Case> xmlErrors = {
        {"empty",                 "", "xml parse error at byte offset 0: no element found"},
        // A part that is not well-formed fails as such, before a malformed id in it.
        {"unclosed",              R"(<styleSheet><cellXfs><xf numFmtId="x"/></cellXfs>)", "xml parse error at byte offset 49: unclosed element"},
        {"nesting error",         R"(<styleSheet><cellXfs></styleSheet>)", "xml parse error at byte offset 21: mismatched tag"},
    };
    // clang-format on
    const auto decodeStyles = [](const std::string& styles) {
        return [styles] {
            (void)SpreadsheetDecoder::decodeBytes(
                test::xlsxPackage({.rows = "", .styles = styles}));
        };
    };
    for (const auto& c : formatErrors) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(decodeStyles(c.styles), ThrowsMessage<core::FormatError>(StrEq(c.message)));
    }
    for (const auto& c : xmlErrors) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(decodeStyles(c.styles), ThrowsMessage<core::XmlError>(StrEq(c.message)));
    }
    EXPECT_THAT(decodeStyles(R"(<!DOCTYPE s [<!ENTITY e "x">]><styleSheet/>)"),
                ThrowsMessage<core::Error>(
                    StrEq("part 'xl/styles.xml' has a DOCTYPE, which workbook parts never have")));
}

}  // namespace
}  // namespace zarnik::spreadsheet
