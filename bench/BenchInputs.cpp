/*
 * Builds the benchmark inputs in memory by arithmetic alone, without a random source, so a given
 * shape gives the same cells on each run. The column alone decides a cell's kind, and row * 31 +
 * column decides its value. The delimited, raw and ods forms dress up the text of plainCell, while
 * the xlsx form writes string numbers and date serials for its texts and dates. The supplier and
 * account lists take their header from the importer's field lists and fill the rows from a running
 * number. Nothing is kept between calls.
 */
#include "BenchInputs.h"

#include "ZipBuilder.h"

#include "zarnik/importer/IbanBicField.h"
#include "zarnik/importer/LeverancierField.h"

#include <string>
#include <string_view>
#include <vector>

namespace zarnik::bench {
namespace {

// Both the length of the shared string table and the modulus of the numbers that point into it, so
// a number always falls inside the table.
constexpr std::size_t kDistinctTexts = 997;

// The non-ASCII words make some cells longer in bytes than in characters. None holds a separator,
// a quote or a markup character, so callers may put the texts into CSV or XML without escaping.
constexpr std::string_view kWords[] = {"Drukkerij", "Straße", "Überweisung", "papier",
                                       "Café",      "offset", "Ålesund",     "karton"};

/// A text that repeats every kDistinctTexts cells, so a workbook shares most of its strings.
std::string wordText(std::size_t n) {
    // The reduced key picks the word and is also its suffix, so equal keys give equal texts and
    // different keys different ones: n = 1000 gives key 3 and "papier 3", the same as n = 3.
    const std::size_t key = n % kDistinctTexts;
    return std::string(kWords[key % std::size(kWords)]) + " " + std::to_string(key);
}

/// What a cell of the column holds; the columns cycle through these kinds.
enum class Kind { Text, Integer, Decimal, Date, Filled };

// Depends on the column only, so a column keeps one kind in every row: 0 is Text, 1 Integer, 2
// Decimal, 3 Date, 4 Filled, and 5 is Text again. The order of the enumerators fixes this, and the
// 5 must equal their number.
Kind kindOf(std::size_t column) { return static_cast<Kind>(column % 5); }

// Turns a zero-based column into its spreadsheet letters: 0 is "A", 25 is "Z", 26 is "AA".
std::string columnLetters(std::size_t column) {
    std::string letters;
    // There is no digit for zero in this numbering, hence the n - 1 in both steps. Column 27
    // starts at n = 28: 27 % 26 gives B, n becomes 27 / 26 = 1, which gives A in front, and n = 0
    // ends the loop with "AB".
    for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    }
    return letters;
}

// The undressed text of a cell, from which the delimited, raw and ods forms start. xlsxCell
// computes the same n, so its texts and integers match these.
std::string plainCell(std::size_t row, std::size_t column) {
    const std::size_t n = row * 31 + column;
    switch (kindOf(column)) {
        case Kind::Text:
        case Kind::Filled:
            return wordText(n);
        case Kind::Integer:
            return std::to_string(n * 7);
        case Kind::Decimal:
            return std::to_string(n % 100000) + ".25";
        case Kind::Date:
            // The month stays within 01 to 09 and the day within 10 to 19, so each date exists and
            // has two digits in both places. Row 1, column 3 has n = 34 and gives 2024-08-14.
            return "2024-0" + std::to_string(1 + n % 9) + "-1" + std::to_string(n % 10);
    }
    return {};
}

// Leaves every kind but Filled as it is. Those other texts go out unquoted, which works as long as
// the separator does not occur in them.
std::string delimitedField(std::string text, std::size_t row, std::size_t column, char separator,
                           char quote, bool multiLine) {
    if (kindOf(column) != Kind::Filled) {
        return text;
    }
    // Every fifth column is quoted: it holds the separator, a doubled quote and, in multi-line
    // dialects, a line break.
    const std::string q(1, quote);
    // The quotes around x are doubled, as a quote inside a quoted field must be. With a comma and
    // a double quote, row 1, column 4 becomes "papier 35, ""x""" once the outer quotes are on.
    std::string inner = text + separator + " " + q + q + "x" + q + q;
    // Only rows 0, 4, 8 and so on get the break, so one record in four spans several lines.
    if (multiLine && row % 4 == 0) {
        inner += "\nline two";
    }
    return q + inner + q;
}

// Cells refer to other parts of the package by position: t="s" makes the value an index into the
// shared strings, and s is an index into the cellXfs of kXlsxStyles. A change of order there
// changes what these cells mean.
std::string xlsxCell(std::size_t row, std::size_t column) {
    // References count rows from 1, so row 0, column 0 is "A1".
    const std::string reference = columnLetters(column) + std::to_string(row + 1);
    const std::size_t n = row * 31 + column;
    switch (kindOf(column)) {
        case Kind::Text:
            return "<c r=\"" + reference + "\" t=\"s\"><v>" + std::to_string(n % kDistinctTexts) +
                   "</v></c>";
        case Kind::Filled:
            return "<c r=\"" + reference + "\" s=\"2\" t=\"s\"><v>" +
                   std::to_string(n % kDistinctTexts) + "</v></c>";
        case Kind::Integer:
            return "<c r=\"" + reference + "\"><v>" + std::to_string(n * 7) + "</v></c>";
        case Kind::Decimal:
            return "<c r=\"" + reference + "\"><v>" + plainCell(row, column) + "</v></c>";
        case Kind::Date:
            // A date is stored as a serial day number that only the date style marks as a date.
            // The range is 40000 to 48999, so these days differ from the ones plainCell writes:
            // row 1, column 3 is 40034.
            return "<c r=\"" + reference + "\" s=\"1\"><v>" + std::to_string(40000 + n % 9000) +
                   "</v></c>";
    }
    return {};
}

// Writes the value twice for numbers and dates, once as the typed attribute and once as the
// displayed paragraph. The date text can serve as both because plainCell gives it in ISO form. The
// style name ce1 must match the one odsWorkbook declares.
std::string odsCell(std::size_t row, std::size_t column) {
    const std::string text = plainCell(row, column);
    switch (kindOf(column)) {
        case Kind::Text:
            return "<table:table-cell office:value-type=\"string\"><text:p>" + text +
                   "</text:p></table:table-cell>";
        case Kind::Filled:
            return "<table:table-cell table:style-name=\"ce1\" office:value-type=\"string\">"
                   "<text:p>" +
                   text + "</text:p></table:table-cell>";
        case Kind::Integer:
        case Kind::Decimal:
            return "<table:table-cell office:value-type=\"float\" office:value=\"" + text +
                   "\"><text:p>" + text + "</text:p></table:table-cell>";
        case Kind::Date:
            return "<table:table-cell office:value-type=\"date\" office:date-value=\"" + text +
                   "\"><text:p>" + text + "</text:p></table:table-cell>";
    }
    return {};
}

// The cellXfs entries are addressed by position: 0 is plain, 1 has the built-in date format 14,
// and 2 has the solid yellow fill. That fill is number 2 because the first two places are by
// convention taken by none and gray125.
constexpr std::string_view kXlsxStyles =
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<fonts count="1"><font><color rgb="FF000000"/></font></fonts>)"
    R"(<fills count="3"><fill><patternFill patternType="none"/></fill>)"
    R"(<fill><patternFill patternType="gray125"/></fill>)"
    R"(<fill><patternFill patternType="solid"><fgColor rgb="FFFFFF00"/><bgColor indexed="64"/>)"
    R"(</patternFill></fill></fills>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="3"><xf numFmtId="0" fontId="0" fillId="0" xfId="0"/>)"
    R"(<xf numFmtId="14" fontId="0" fillId="0" xfId="0" applyNumberFormat="1"/>)"
    R"(<xf numFmtId="0" fontId="0" fillId="2" xfId="0" applyFill="1"/></cellXfs>)"
    R"(</styleSheet>)";

constexpr std::string_view kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Serves both as the namespace of the r: prefix in the workbook and as the start of each
// relationship type.
constexpr std::string_view kRelations =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

std::string relation(std::string_view id, std::string_view type, std::string_view target) {
    return "<Relationship Id=\"" + std::string(id) + "\" Type=\"" + std::string(kRelations) + "/" +
           std::string(type) + "\" Target=\"" + std::string(target) + "\"/>";
}

// Adds no quoting of its own, so a field that needs it must arrive quoted. The line ends in a bare
// line feed, also when there are no fields.
std::string joined(const std::vector<std::string>& fields, char separator) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            line += separator;
        }
        line += fields[i];
    }
    return line + "\n";
}

}  // namespace

// One field vector serves the header and then each row, since every column is overwritten before
// it is joined. With no rows the text is just the header line.
std::string delimitedText(Shape shape, char separator, char quote, bool multiLine) {
    std::string text;
    std::vector<std::string> fields(shape.columns);
    for (std::size_t column = 0; column < shape.columns; ++column) {
        fields[column] = "Column " + std::to_string(column + 1);
    }
    text += joined(fields, separator);
    for (std::size_t row = 0; row < shape.rows; ++row) {
        for (std::size_t column = 0; column < shape.columns; ++column) {
            fields[column] =
                delimitedField(plainCell(row, column), row, column, separator, quote, multiLine);
        }
        text += joined(fields, separator);
    }
    return text;
}

// Each row is two cells wider than the shape: an empty one and one with a single blank at the end.
// Code that counts cells must add these two.
std::vector<std::vector<std::string>> rawRows(Shape shape) {
    std::vector<std::vector<std::string>> rows(shape.rows);
    for (std::size_t row = 0; row < shape.rows; ++row) {
        rows[row].reserve(shape.columns + 2);
        for (std::size_t column = 0; column < shape.columns; ++column) {
            std::string text = plainCell(row, column);
            if (kindOf(column) == Kind::Filled) {
                // Surrounds the text with blanks, a tab and a line break, so there is something to
                // strip at both ends.
                text = "  " + text + "\t\r\n ";
            }
            rows[row].push_back(std::move(text));
        }
        rows[row].emplace_back();
        rows[row].emplace_back(" ");
    }
    return rows;
}

// Builds the sheet rows first, then the string table, and ties the parts together through the
// relationships.
std::string xlsxWorkbook(Shape shape) {
    std::string rows;
    for (std::size_t row = 0; row < shape.rows; ++row) {
        rows += "<row r=\"" + std::to_string(row + 1) + "\">";
        for (std::size_t column = 0; column < shape.columns; ++column) {
            rows += xlsxCell(row, column);
        }
        rows += "</row>";
    }
    std::string strings;
    // The table is written whole and in order, even for a small shape, so entry k is wordText(k),
    // the text plainCell gives for the same cell.
    for (std::size_t n = 0; n < kDistinctTexts; ++n) {
        strings += "<si><t>" + wordText(n) + "</t></si>";
    }
    const std::string open = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    // The sheet finds its part through rId1, so the id in the workbook and in the relationships
    // must stay the same. The targets are relative to the xl folder.
    return test::ZipBuilder()
        .add(
            "xl/workbook.xml",
            open + "<workbook xmlns=\"" + std::string(kMain) + "\" xmlns:r=\"" +
                std::string(kRelations) +
                "\"><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>")
        .add("xl/_rels/workbook.xml.rels",
             open +
                 "<Relationships "
                 "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                 relation("rId1", "worksheet", "worksheets/sheet1.xml") +
                 relation("rId2", "styles", "styles.xml") +
                 relation("rId3", "sharedStrings", "sharedStrings.xml") + "</Relationships>")
        .add("xl/styles.xml", open + std::string(kXlsxStyles))
        .add("xl/sharedStrings.xml",
             open + "<sst xmlns=\"" + std::string(kMain) + "\">" + strings + "</sst>")
        .add("xl/worksheets/sheet1.xml", open + "<worksheet xmlns=\"" + std::string(kMain) +
                                             "\"><sheetData>" + rows + "</sheetData></worksheet>")
        .build();
}

std::string odsWorkbook(Shape shape) {
    std::string rows;
    for (std::size_t row = 0; row < shape.rows; ++row) {
        rows += "<table:table-row>";
        for (std::size_t column = 0; column < shape.columns; ++column) {
            rows += odsCell(row, column);
        }
        rows += "</table:table-row>";
    }
    const std::string content =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content"
        " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
        " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
        " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
        " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
        " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\">"
        "<office:automatic-styles><style:style style:name=\"ce1\" style:family=\"table-cell\">"
        "<style:table-cell-properties fo:background-color=\"#ffff00\"/></style:style>"
        "</office:automatic-styles><office:body><office:spreadsheet>"
        "<table:table table:name=\"Data\">" +
        rows + "</table:table></office:spreadsheet></office:body></office:document-content>";
    // The mimetype entry comes first and uncompressed, as the OpenDocument package format asks, so
    // the type can be read from the start of the file.
    return test::ZipBuilder()
        .add("mimetype", "application/vnd.oasis.opendocument.spreadsheet", test::ZipMethod::Stored)
        .add("content.xml", content)
        .build();
}

// Even rows carry the "x" and odd ones leave the first field empty. Supplier numbers run from
// 10000 without gaps, which ibanBicCsv relies on to refer to them.
std::string supplierCsv(std::size_t suppliers) {
    std::vector<std::string> fields;
    for (const auto field : importer::allFields<importer::LeverancierField>()) {
        fields.emplace_back(importer::headerText(field));
    }
    std::string text = joined(fields, ',');
    for (std::size_t n = 0; n < suppliers; ++n) {
        fields[0] = n % 2 == 0 ? "x" : "";
        fields[1] = std::to_string(10000 + n);
        for (std::size_t column = 2; column < fields.size(); ++column) {
            // Columns 3, 6, 9 and so on stay empty. The step of 68 per supplier moves each row on
            // by a full row of columns: supplier 1, column 2 has n = 70 and reads "Ålesund 70".
            fields[column] = column % 3 == 0 ? "" : wordText(n * 68 + column);
        }
        text += joined(fields, ',');
    }
    return text;
}

// Needs at least one supplier as soon as there are accounts, because the supplier is found by a
// remainder.
std::string ibanBicCsv(std::size_t suppliers, std::size_t accounts) {
    std::vector<std::string> fields;
    for (const auto field : importer::allFields<importer::IbanBicField>()) {
        fields.emplace_back(importer::headerText(field));
    }
    std::string text = joined(fields, ',');
    for (std::size_t n = 0; n < accounts; ++n) {
        // Multiplying by a prime scatters neighbouring accounts over the list: with 2,000
        // suppliers, accounts 0, 1 and 2 go to 10000, 11919 and 11838. Unless the count is a
        // multiple of 7919, each run of as many accounts as suppliers reaches every supplier once.
        const std::size_t supplier = (n * 7919) % suppliers;
        // The offsets keep the widths fixed: two digits from 10 to 98 and nine digits from
        // 100000000 up make an account text of 18 characters, the length of a Dutch IBAN.
        fields = {std::to_string(10000 + supplier), std::to_string(n % 3 + 1),
                  n % 2 == 0 ? "RABONL2U" : "INGBNL2A",
                  "NL" + std::to_string(10 + n % 89) + "RABO0" + std::to_string(100000000 + n),
                  n % 3 == 0 ? "J" : "N"};
        text += joined(fields, ',');
    }
    return text;
}

}  // namespace zarnik::bench
