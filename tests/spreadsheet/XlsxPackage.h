#pragma once

#include "ZipBuilder.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarnik::test {

inline constexpr std::string_view kMainNamespace =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr std::string_view kRelationshipTypes =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

/// A workbook part listing the given sheet elements.
inline std::string workbookXml(std::string_view sheets) {
    return "<workbook xmlns=\"" + std::string(kMainNamespace) + "\" xmlns:r=\"" +
           std::string(kRelationshipTypes) + "\"><sheets>" + std::string(sheets) +
           "</sheets></workbook>";
}

/// A relationships part holding the given Relationship elements.
inline std::string relationsXml(std::string_view relationships) {
    return "<Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           std::string(relationships) + "</Relationships>";
}

/// One Relationship of a type named by the last part of its URI ("worksheet", "styles", ...).
inline std::string relationXml(std::string_view id, std::string_view type,
                               std::string_view target) {
    return "<Relationship Id=\"" + std::string(id) + "\" Type=\"" +
           std::string(kRelationshipTypes) + "/" + std::string(type) + "\" Target=\"" +
           std::string(target) + "\"/>";
}

/// A worksheet part whose sheetData holds the given rows.
inline std::string worksheetXml(std::string_view rows) {
    return "<worksheet xmlns=\"" + std::string(kMainNamespace) + "\"><sheetData>" +
           std::string(rows) + "</sheetData></worksheet>";
}

/// A shared strings part of the given "si" elements.
inline std::string sharedStringsXml(std::string_view items) {
    return "<sst xmlns=\"" + std::string(kMainNamespace) + "\">" + std::string(items) + "</sst>";
}

/// A styles part with the given content.
inline std::string stylesXml(std::string_view content) {
    return "<styleSheet xmlns=\"" + std::string(kMainNamespace) + "\">" + std::string(content) +
           "</styleSheet>";
}

/// The parts of a one-sheet workbook "S"; styles and shared strings are left out when absent.
struct XlsxParts {
    std::string rows{};
    std::optional<std::string> styles{};
    std::optional<std::string> sharedStrings{};
};

/// The archive of a one-sheet workbook: sheet "S" from xl/worksheets/sheet1.xml, and the styles
/// and shared strings parts with their relationships when given (contents as given, not wrapped).
inline std::string xlsxPackage(const XlsxParts& parts) {
    std::string relationships = relationXml("rId1", "worksheet", "worksheets/sheet1.xml");
    ZipBuilder zip;
    zip.add("xl/workbook.xml", workbookXml(R"(<sheet name="S" sheetId="1" r:id="rId1"/>)"));
    zip.add("xl/worksheets/sheet1.xml", worksheetXml(parts.rows));
    if (parts.styles) {
        relationships += relationXml("rId2", "styles", "styles.xml");
        zip.add("xl/styles.xml", *parts.styles);
    }
    if (parts.sharedStrings) {
        relationships += relationXml("rId3", "sharedStrings", "sharedStrings.xml");
        zip.add("xl/sharedStrings.xml", *parts.sharedStrings);
    }
    zip.add("xl/_rels/workbook.xml.rels", relationsXml(relationships));
    return zip.build();
}

}  // namespace zarnik::test
