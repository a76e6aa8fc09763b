/*
 * Builds the import job's two input lists in memory as small xlsx packages and writes them where
 * the job looks. Records are maps from field to text; fieldWorkbook lays them out under the
 * vocabulary's headers, workbook turns the grid into sheet XML and makeZip packs the parts. The
 * sample suppliers and accounts belong together by supplier number, and tests assert on their
 * exact numbers, order and findings, so a change to one list usually needs one in the other and in
 * the tests.
 */
#include "GuiFixtures.h"

#include "TempDir.h"
#include "ZipBuilder.h"

#include "zarnik/importer/Fields.h"

#include <string_view>

namespace zarnik::test {
namespace {

using L = importer::LeverancierField;
using I = importer::IbanBicField;
using Row = std::vector<std::string>;

// Spreadsheet letters are base 26 without a zero digit, hence the n - 1 at each step. Index 25
// gives Z; index 26 starts with n = 27, puts down A, goes on with n = 1 and puts another A in
// front: AA.
std::string columnName(std::size_t index) {
    std::string name;
    for (std::size_t n = index + 1; n > 0; n = (n - 1) / 26) {
        name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
    }
    return name;
}

// Quotes pass unescaped, which is enough for text between tags; the result must not be put into an
// attribute.
std::string escapeXml(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

/// A one-sheet workbook with inline text cells; empty texts leave their cell out.
std::string workbook(const std::vector<Row>& rows) {
    std::string sheet =
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto rowNumber = std::to_string(r + 1);
        sheet += "<row r=\"" + rowNumber + "\">";
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            // The column letter comes from c, not from a count of cells written, so a left-out
            // cell moves none of those after it.
            if (!rows[r][c].empty()) {
                sheet += "<c r=\"" + columnName(c) + rowNumber + "\" t=\"inlineStr\"><is><t>" +
                         escapeXml(rows[r][c]) + "</t></is></c>";
            }
        }
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    return makeZip({
        {"[Content_Types].xml",
         R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
         R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
         R"(<Default Extension="xml" ContentType="application/xml"/>)"
         R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
         R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
         R"(</Types>)"},
        {"xl/workbook.xml",
         R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")"
         R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
         R"(<sheets><sheet name="Blad1" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
         R"(</Relationships>)"},
        {"xl/worksheets/sheet1.xml", sheet},
    });
}

// Header and data rows walk the same field list, which keeps each text under its own header. A
// field absent from a record and one with an empty text both end as no cell.
template <class Field>
std::string fieldWorkbook(const std::vector<std::map<Field, std::string>>& records) {
    const auto fields = importer::allFields<Field>();
    std::vector<Row> rows(1);
    for (const auto field : fields) {
        rows.front().emplace_back(importer::headerText(field));
    }
    for (const auto& record : records) {
        Row& row = rows.emplace_back();
        for (const auto field : fields) {
            const auto found = record.find(field);
            row.push_back(found == record.end() ? "" : found->second);
        }
    }
    return workbook(rows);
}

AccountRow account(const std::string& supplier, const std::string& number, const std::string& bic,
                   const std::string& iban, const std::string& isDefault) {
    return {{I::Leverancier, supplier},
            {I::Volgnummer_rekening, number},
            {I::BIC, bic},
            {I::IBAN, iban},
            {I::Default_rekening, isDefault}};
}

}  // namespace

std::string supplierWorkbook(const std::vector<SupplierRow>& rows) { return fieldWorkbook(rows); }

std::string accountWorkbook(const std::vector<AccountRow>& rows) { return fieldWorkbook(rows); }

std::string dutchIban(const std::string& bank, const std::string& account) {
    // ISO 7064 mod 97-10 over the account part followed by the country and "00", letters as
    // two-digit numbers from A = 10.
    const std::string rearranged = bank + account + "NL00";
    // Taking the remainder at each step keeps the number small: at most 96 * 100 + 35. A letter
    // shifts by 100, as it stands for two digits. Bank must be capitals and account digits;
    // neither is checked or padded.
    unsigned remainder = 0;
    for (const char c : rearranged) {
        const unsigned value =
            c >= 'A' ? static_cast<unsigned>(c - 'A' + 10) : static_cast<unsigned>(c - '0');
        remainder = (remainder * (value >= 10 ? 100 : 10) + value) % 97;
    }
    // The remainder is 0 to 96, so the check is 98 down to 2 and may need a leading zero. For INGB
    // and 0000000042 the remainder is 13, which gives NL85INGB0000000042.
    const unsigned check = 98 - remainder;
    return "NL" + std::string(check < 10 ? "0" : "") + std::to_string(check) + bank + account;
}

// Rows one, two and four carry a mark, written x, X and xx; tableShowsTheRowsWritten expects three
// rows back. The & in a name takes escapeXml through a real case.
std::vector<SupplierRow> suppliersWithFindings() {
    return {
        {{L::Import, "x"},
         {L::Leverancier, "1001"},
         {L::Naam, "Drukkerij Noord"},
         {L::Adres, "Kade 1"},
         {L::Woonplaats, "Groningen"}},
        {{L::Import, "X"},
         {L::Leverancier, "1002"},
         {L::Naam, "Papier & Co"},
         {L::Adres, "Markt 2"}},
        {{L::Leverancier, "1003"}, {L::Naam, "Niet geselecteerd"}},
        {{L::Import, "xx"}, {L::Leverancier, "1004"}, {L::Naam, "Inkt BV"}},
    };
}

// Supplier 1004 has its default account at INGB, listed first, yet the table test expects the ABNA
// one as its first IBAN. That makes the choice by BIC visible. 1003 has an account but no mark,
// and 1002 has none.
std::vector<AccountRow> accountsWithFindings() {
    return {
        account("1001", "1", "RABO RABONL2U", dutchIban("RABO", "0123456789"), "J"),
        account("1004", "1", "INGB INGBNL2A", dutchIban("INGB", "0000000001"), "J"),
        account("1004", "2", "ABNA ABNANL2A", dutchIban("ABNA", "0000000002"), "N"),
        account("1004", "3", "RABO RABONL2U", dutchIban("RABO", "0000000003"), "N"),
        account("1003", "1", "RABO RABONL2U", dutchIban("RABO", "0000000004"), "J"),
    };
}

std::vector<SupplierRow> cleanSuppliers() {
    return {
        {{L::Import, "x"}, {L::Leverancier, "2001"}, {L::Naam, "Karton BV"}},
        {{L::Import, "x"}, {L::Leverancier, "2002"}, {L::Naam, "Lijm en Zo"}},
    };
}

std::vector<AccountRow> cleanAccounts() {
    return {
        account("2001", "1", "RABO RABONL2U", dutchIban("RABO", "0300000001"), "J"),
        account("2002", "1", "INGB INGBNL2A", dutchIban("INGB", "0000000042"), "J"),
    };
}

void writeInputs(const std::filesystem::path& dataFolder, const std::vector<SupplierRow>& suppliers,
                 const std::vector<AccountRow>& accounts) {
    writeFile(dataFolder / kSupplierList, supplierWorkbook(suppliers));
    writeFile(dataFolder / kAccountList, accountWorkbook(accounts));
}

}  // namespace zarnik::test
