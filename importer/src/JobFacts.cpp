#include "JobFacts.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/StringExtension.h"
#include "zarnik/core/Utf8.h"
#include "zarnik/importer/BankDetailCheck.h"
#include "zarnik/spreadsheet/Sheet.h"
#include "zarnik/spreadsheet/Spreadsheet.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace zarnik::importer::detail {
namespace {

/// The accounts that go into the file: the first two in the order of use.
constexpr std::size_t kUsedAccounts = 2;

/// The text of a field, "" when the record does not hold it or holds no text.
template <class Record, class Field>
std::string_view textOf(const Record& record, Field field) {
    const auto value = record.get(field);
    return value && value->has_value() ? **value : std::string_view();
}

/// The missing columns an error message names; a list of more than this is no supplier list.
constexpr std::size_t kListedColumns = 5;
/// The rows with a mark without an x that are named one by one.
constexpr std::size_t kListedMarks = 10;
/// The rows below the first in which a header row is looked for.
constexpr std::size_t kHeaderRowsLooked = 30;
/// The header of the column that marks rows for import, in lower case.
constexpr std::string_view kImportHeader = "--import--";

std::string quotedList(std::span<const std::string> texts) {
    std::string list;
    for (const auto& text : texts) {
        list += (list.empty() ? "" : ", ") + core::quoted(text);
    }
    return list;
}

std::string asciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos
               ? std::string_view()
               : text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

/// The lower-case form used to tell headers that differ only in case.
std::string caseless(std::string_view text) {
    return core::Utf8::isValid(text) ? core::Utf8::toLower(text) : asciiLower(text);
}

/// "xlsx" or "ods" for a file whose first bytes are those of a ZIP archive, "" otherwise. An
/// OpenDocument file names its kind in its first entry, "mimetype", stored uncompressed.
std::string workbookFormat(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::array<char, 128> bytes{};
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const std::string_view head(bytes.data(), static_cast<std::size_t>(in.gcount()));
    if (!head.starts_with(std::string_view("PK\x03\x04", 4))) {
        return {};
    }
    return head.find("mimetypeapplication/vnd.oasis.opendocument") != std::string_view::npos
               ? "ods"
               : "xlsx";
}

/// A reading error that says the bytes are not the workbook the name promises, as opposed to a
/// limit, a lack of memory or a file that cannot be opened.
bool isDecodingFailure(const std::exception& error) {
    return dynamic_cast<const core::Error*>(&error) != nullptr &&
           dynamic_cast<const core::LimitError*>(&error) == nullptr &&
           dynamic_cast<const core::UnsupportedError*>(&error) == nullptr &&
           dynamic_cast<const std::filesystem::filesystem_error*>(&error) == nullptr;
}

/// The cells of a row for finding a header row. A delimited file whose first line is a title
/// is read in the dialect of that line, which has no separator: a later line then stands whole
/// in one cell, and is split at the separator it holds.
std::vector<std::string> rowCells(std::vector<std::string> cells) {
    const auto filled = std::count_if(cells.begin(), cells.end(),
                                      [](const std::string& cell) { return !cell.empty(); });
    if (filled != 1 || cells.front().empty()) {
        return cells;
    }
    const std::string line = cells.front();
    for (const char separator : {',', ';', '\t'}) {
        if (line.find(separator) == std::string::npos) {
            continue;
        }
        std::vector<std::string> split;
        for (std::size_t start = 0;;) {
            const std::size_t end = line.find(separator, start);
            split.push_back(line.substr(start, end - start));
            if (end == std::string::npos) {
                return split;
            }
            start = end + 1;
        }
    }
    return cells;
}

/// What the workbook tells of columns the job misses, into facts (kind Other when nothing).
void classifyColumns(const spreadsheet::Spreadsheet& book, std::span<const std::string> headers,
                     const ListColumns& columns, FailureFacts& facts) {
    const auto count = [](std::span<const std::string> row, std::span<const std::string> texts) {
        return static_cast<std::size_t>(
            std::count_if(texts.begin(), texts.end(), [&row](const std::string& text) {
                return std::find(row.begin(), row.end(), text) != row.end();
            }));
    };
    const std::size_t required = columns.required.size();
    const std::size_t missing = facts.missing.size();
    // The other list: all of its columns and not most of this one's.
    if (!headers.empty() && count(headers, columns.otherRequired) == columns.otherRequired.size() &&
        2 * missing > required) {
        facts.kind = FailureKind::ListsSwapped;
        return;
    }
    // A later sheet that has the columns.
    const std::vector<std::string> names = book.getSheets();
    for (std::size_t i = 1; i < names.size(); ++i) {
        const spreadsheet::Sheet& sheet = book.getSheet(names[i]);
        if (sheet.rowCount() > 0 && count(sheet.row(0).toRow(), columns.required) == required) {
            facts.kind = FailureKind::WrongSheet;
            facts.firstSheet = names.front();
            facts.otherSheet = names[i];
            return;
        }
    }
    // A later row of the first sheet that holds most of the columns.
    const spreadsheet::Sheet& first = book.getFirstSheet();
    const std::size_t inHeader = required - missing;
    for (std::size_t r = 1; r < first.rowCount() && r <= kHeaderRowsLooked; ++r) {
        const std::size_t found = count(rowCells(first.row(r).toRow()), columns.required);
        if (2 * found > required && found > inHeader) {
            facts.kind = FailureKind::HeaderNotFirst;
            facts.row = r + 1;
            return;
        }
    }
    // A missing column whose header stands in the row in another case.
    std::size_t inOtherCase = 0;
    for (const auto& text : facts.missing) {
        const std::string wanted = caseless(text);
        for (std::size_t c = 0; c < headers.size(); ++c) {
            if (caseless(headers[c]) == wanted) {
                if (inOtherCase++ == 0) {
                    facts.column = columnLetters(c);
                    facts.found = headers[c];
                    facts.expected = text;
                }
                break;
            }
        }
    }
    if (inOtherCase > 0 && (missing <= kListedColumns || inOtherCase == missing)) {
        facts.kind = FailureKind::CaseDiffers;
        return;
    }
    if (missing > kListedColumns) {
        facts.kind = FailureKind::NotThisList;
        return;
    }
    facts.column.clear();
    facts.found.clear();
    facts.expected.clear();
}

/// Each supplier number with its accounts, in the order of the account list.
std::unordered_map<std::string_view, std::vector<const IbanBicRecord*>> accountsBySupplier(
    std::span<const IbanBicRecord> accounts) {
    std::unordered_map<std::string_view, std::vector<const IbanBicRecord*>> index;
    for (const auto& account : accounts) {
        const auto number = account.get(IbanBicField::Leverancier);
        // An account without a supplier number as text equals no supplier's number.
        if (number && number->has_value()) {
            index[**number].push_back(&account);
        }
    }
    return index;
}

std::vector<std::string> ibansOf(std::span<const IbanBicRecord* const> accounts) {
    std::vector<std::string> ibans;
    ibans.reserve(accounts.size());
    for (const auto* account : accounts) {
        ibans.emplace_back(textOf(*account, IbanBicField::IBAN));
    }
    return ibans;
}

/// Calls visit(number, accounts) for each supplier number once, at its first row.
template <class Visit>
void eachSupplierOnce(std::span<const LeverancierRecord> suppliers, const AccountLists& joined,
                      Visit visit) {
    core::TextSet seen;
    for (std::size_t i = 0; i < suppliers.size(); ++i) {
        const std::string number(textOf(suppliers[i], LeverancierField::Leverancier));
        if (seen.add(number)) {
            visit(number, std::span<const IbanBicRecord* const>(joined[i]));
        }
    }
}

}  // namespace

std::string columnLetters(std::size_t index) {
    std::string letters;
    for (std::size_t n = index + 1; n > 0; n = (n - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    }
    return letters;
}

void requireColumns(const spreadsheet::Spreadsheet& book, std::span<const std::string> headers,
                    const ListColumns& columns, FailureFacts& facts) {
    const auto has = [](std::span<const std::string> row, const std::string& text) {
        return std::find(row.begin(), row.end(), text) != row.end();
    };
    std::vector<std::string> missing;
    for (const auto& text : columns.required) {
        if (!has(headers, text) && !has(missing, text)) {
            missing.push_back(text);
        }
    }
    if (missing.empty()) {
        return;
    }
    facts.required = columns.required.size();
    facts.missing = missing;
    classifyColumns(book, headers, columns, facts);
    if (headers.empty()) {
        if (facts.kind == FailureKind::NotThisList) {
            facts.kind = FailureKind::Other;
        }
        throw core::FormatError("its first sheet has no header row");
    }
    std::vector<std::string> shown(
        missing.begin(),
        missing.begin() + static_cast<std::ptrdiff_t>(std::min(missing.size(), kListedColumns)));
    std::string message =
        (missing.size() == 1 ? "the header row has no column " : "the header row has no columns ") +
        quotedList(shown);
    if (missing.size() > shown.size()) {
        message += " and " + std::to_string(missing.size() - shown.size()) + " more";
    }
    throw core::FormatError(message);
}

FailureFacts classifyFile(const std::filesystem::path& file, const std::exception* error) {
    namespace fs = std::filesystem;
    FailureFacts facts;
    std::string extension = file.extension().string();
    if (!extension.empty()) {
        extension.erase(0, 1);
    }
    extension = asciiLower(extension);
    facts.extension = extension;
    std::error_code failed;
    const bool isFile = fs::is_regular_file(file, failed);
    if (fs::is_directory(file, failed)) {
        facts.kind = FailureKind::Folder;
    } else if (extension.empty()) {
        facts.kind = FailureKind::NoExtension;
    } else if (extension == "xls") {
        facts.kind = FailureKind::OldExcel;
    } else if (isFile && fs::file_size(file, failed) == 0 && !failed) {
        facts.kind = FailureKind::EmptyFile;
    } else if (!isFile) {
        return facts;
    } else if (const std::string format = workbookFormat(file);
               (extension == "csv" || extension == "tsv") && !format.empty()) {
        facts.kind = FailureKind::WorkbookUnderTextName;
        facts.format = format;
    } else if ((extension == "xlsx" || extension == "xlsm" || extension == "ods") &&
               error != nullptr && isDecodingFailure(*error)) {
        facts.kind = FailureKind::NotAWorkbook;
        facts.format = extension == "ods" ? "ods" : "xlsx";
    }
    return facts;
}

bool isMarkWithoutX(std::string_view cell) {
    // clang-format off
    static constexpr std::string_view kMarks[] = {
        "ja", "j", "yes", "y", "ok", "1", "true", "waar", "wahr", "+", "*",
        "\u2713", "\u2714", "\u2611", "\u2705", "\u00d7", "\u2717", "\u2718",
    };
    // clang-format on
    const std::size_t first = cell.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return false;
    }
    const std::string_view trimmed = cell.substr(first, cell.find_last_not_of(' ') + 1 - first);
    if (trimmed.size() > 8 || !core::Utf8::isValid(trimmed)) {
        return false;
    }
    const std::string lower = core::Utf8::toLower(trimmed);
    return std::find(std::begin(kMarks), std::end(kMarks), lower) != std::end(kMarks);
}

std::string nothingMarked(std::span<const std::string> headers, FailureFacts& facts) {
    facts.kind = FailureKind::NothingMarked;
    std::string message = "no row is marked for import: the first column (" +
                          core::quoted(headers.empty() ? std::string_view() : headers.front()) +
                          ") holds no x";
    for (std::size_t i = 1; i < headers.size(); ++i) {
        if (asciiLower(trimmed(headers[i])) == kImportHeader) {
            facts.column = columnLetters(i);
            message += "; the column " + core::quoted(headers[i]) + " is column " + facts.column +
                       "; move it to the front";
            break;
        }
    }
    return message;
}

std::vector<InputWarning> supplierRowWarnings(const std::filesystem::path& file,
                                              const SupplierRows& rows,
                                              std::span<const LeverancierRecord> suppliers) {
    std::vector<InputWarning> warnings;
    const std::string list = "supplier list " + file.string() + ": ";
    for (std::size_t i = 0; i < suppliers.size() && i < rows.rowNumbers.size(); ++i) {
        if (textOf(suppliers[i], LeverancierField::Leverancier).empty()) {
            warnings.push_back(
                {JobFile::SupplierList, list + "row " + std::to_string(rows.rowNumbers[i]) +
                                            " is marked for import but has no supplier number"});
        }
    }
    const auto& marks = rows.marksWithoutX;
    for (std::size_t i = 0; i < marks.size() && i < kListedMarks; ++i) {
        warnings.push_back({JobFile::SupplierList,
                            list + "row " + std::to_string(marks[i].first) + " holds " +
                                core::quoted(marks[i].second) +
                                " in its first column and is not imported: only an x marks a "
                                "row for import"});
    }
    if (marks.size() > kListedMarks) {
        warnings.push_back({JobFile::SupplierList,
                            list + std::to_string(marks.size() - kListedMarks) +
                                " more rows hold a mark without an x in their first column and "
                                "are not imported: only an x marks a row for import"});
    }
    return warnings;
}

std::vector<InputWarning> repeatedColumns(JobFile which, const std::filesystem::path& file,
                                          std::span<const std::string> headers,
                                          std::span<const std::string> required) {
    std::vector<InputWarning> warnings;
    core::TextSet reported;
    for (const auto& text : required) {
        const auto count = std::count(headers.begin(), headers.end(), text);
        if (count > 1 && reported.add(text)) {
            warnings.push_back({which, file.string() + " has the column '" + text + "' " +
                                           std::to_string(count) +
                                           " times; the job reads the first"});
        }
    }
    return warnings;
}

/// The IBAN as compared for repeats: without blanks, letters in capitals.
std::string ibanKey(std::string_view iban) {
    std::string key;
    for (const char c : iban) {
        if (c != ' ') {
            key += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
    }
    return key;
}

AccountLists joinAccounts(std::span<const LeverancierRecord> suppliers,
                          std::span<const IbanBicRecord> accounts,
                          std::vector<RepeatedAccount>* repeats) {
    const auto index = accountsBySupplier(accounts);
    const auto byBic = [](const IbanBicRecord* a, const IbanBicRecord* b) {
        return core::Utf8::compareUtf16(textOf(*a, IbanBicField::BIC),
                                        textOf(*b, IbanBicField::BIC)) < 0;
    };
    AccountLists joined(suppliers.size());
    core::TextSet reported;
    for (std::size_t i = 0; i < suppliers.size(); ++i) {
        const auto number = suppliers[i].get(LeverancierField::Leverancier);
        if (!number || !number->has_value()) {
            continue;
        }
        const auto it = index.find(**number);
        if (it == index.end()) {
            continue;
        }
        // The same account listed twice counts once: the first row's account is used.
        const bool report = repeats != nullptr && reported.add(std::string(**number));
        std::unordered_map<std::string, const IbanBicRecord*> byIban;
        for (const auto* account : it->second) {
            std::string key = ibanKey(textOf(*account, IbanBicField::IBAN));
            if (key.empty()) {
                joined[i].push_back(account);
                continue;
            }
            const auto [first, added] = byIban.emplace(std::move(key), account);
            if (added) {
                joined[i].push_back(account);
            } else if (report) {
                repeats->push_back({std::string(**number), std::string(textOf(*account, IbanBicField::IBAN)),
                                    std::string(textOf(*account, IbanBicField::BIC)),
                                    std::string(textOf(*first->second, IbanBicField::BIC))});
            }
        }
        std::stable_sort(joined[i].begin(), joined[i].end(), byBic);
    }
    return joined;
}

void countSuppliers(JobReport& report, std::span<const std::string> ids,
                    std::span<const std::string> accountIds, const core::TextSet& dubbelen) {
    // Views of the numbers the caller holds: a list of hundreds of thousands is not copied.
    const std::unordered_set<std::string_view> withAccounts(accountIds.begin(), accountIds.end());
    std::unordered_set<std::string_view> distinctIds;
    distinctIds.reserve(ids.size());
    report.rowsSelected = ids.size();
    // Each number once, in the order of its first row.
    for (const std::string& id : ids) {
        if (!distinctIds.insert(id).second) {
            continue;
        }
        if (withAccounts.contains(id)) {
            ++report.suppliersWithAccounts;
        } else {
            report.withoutAccount.push_back(id);
        }
    }
    report.distinctSuppliers = distinctIds.size();
    report.duplicates = dubbelen.elements();
}

void dropEmptyNumber(JobReport& report, std::span<const std::string> ids) {
    if (std::find(ids.begin(), ids.end(), std::string()) == ids.end()) {
        return;
    }
    --report.distinctSuppliers;
    const auto without =
        std::find(report.withoutAccount.begin(), report.withoutAccount.end(), std::string());
    if (without != report.withoutAccount.end()) {
        report.withoutAccount.erase(without);
    } else {
        --report.suppliersWithAccounts;
    }
    std::erase(report.duplicates, std::string());
}

std::vector<AccountChoice> accountChoices(std::span<const LeverancierRecord> suppliers,
                                          const AccountLists& joined) {
    std::vector<AccountChoice> choices;
    eachSupplierOnce(suppliers, joined, [&choices](const std::string& number, auto accounts) {
        if (accounts.size() <= kUsedAccounts) {
            return;
        }
        // The account list is one vector, so the records' addresses follow its order.
        std::vector<const IbanBicRecord*> rest(accounts.begin() + kUsedAccounts, accounts.end());
        std::sort(rest.begin(), rest.end(), std::less<>());
        choices.push_back({number, ibansOf(accounts.first(kUsedAccounts)), ibansOf(rest)});
    });
    return choices;
}

std::vector<BankFinding> bankFindings(std::span<const LeverancierRecord> suppliers,
                                      const AccountLists& joined) {
    std::vector<BankFinding> findings;
    eachSupplierOnce(suppliers, joined, [&findings](const std::string& number, auto accounts) {
        for (const auto* account : accounts.first(std::min(accounts.size(), kUsedAccounts))) {
            auto found = checkBankDetails(number, textOf(*account, IbanBicField::IBAN),
                                          textOf(*account, IbanBicField::BIC));
            std::move(found.begin(), found.end(), std::back_inserter(findings));
        }
    });
    return findings;
}

}  // namespace zarnik::importer::detail
