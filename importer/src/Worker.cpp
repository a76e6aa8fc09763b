#include "zarnik/importer/Worker.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/FileError.h"
#include "zarnik/core/Logger.h"
#include "zarnik/core/OrderedMap.h"
#include "zarnik/core/StringExtension.h"
#include "zarnik/core/TextFile.h"
#include "zarnik/core/TextTable.h"
#include "zarnik/core/Utf8.h"
#include "zarnik/importer/IbanBicRecord.h"
#include "zarnik/importer/LeverancierRecord.h"
#include "zarnik/importer/MultipressField.h"
#include "zarnik/importer/MultipressRecord.h"
#include "zarnik/spreadsheet/Sheet.h"
#include "zarnik/spreadsheet/Spreadsheet.h"

#include <algorithm>
#include <array>
#include <exception>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace zarnik::importer {
namespace {

using Rows = std::vector<std::vector<std::string>>;

namespace fs = std::filesystem;
using AccountLists = std::vector<std::vector<const IbanBicRecord*>>;

std::string rowWithoutCellsMessage(std::size_t rowNumber) {
    return "row " + std::to_string(rowNumber) + " has no cells, so it has no import mark to test";
}

std::string_view fileLabel(JobFile file) {
    switch (file) {
        case JobFile::SupplierList:
            return "supplier list";
        case JobFile::AccountList:
            return "IBAN/BIC list";
        case JobFile::Output:
            return "output";
        case JobFile::None:
            break;
    }
    return "file";
}

/// What went wrong, for a message that names the file before it.
std::string detailOf(const std::exception& error, const fs::path& file) {
    if (const auto* fileError = dynamic_cast<const fs::filesystem_error*>(&error)) {
        const bool namesTheFile = fileError->path1().empty() || fileError->path1() == file;
        return namesTheFile ? core::fileErrorText(*fileError) : core::describe(*fileError);
    }
    return error.what();
}

/// Runs step; any failure in it becomes a JobError that names the file it concerns, with the
/// original error nested in it for callers that tell kinds apart.
template <class Step>
auto concerning(JobFile which, const fs::path& file, Step&& step) -> decltype(step()) {
    try {
        return step();
    } catch (const JobError&) {
        throw;
    } catch (const std::exception& error) {
        std::throw_with_nested(JobError(which, std::string(fileLabel(which)) + " " + file.string() +
                                                   ": " + detailOf(error, file)));
    }
}

/// Fails unless the header row holds the header text of every field in required; names the
/// missing texts as the user sees them in the spreadsheet, in the order given.
template <class Field>
void requireColumns(const std::vector<std::string>& headers, std::span<const Field> required) {
    if (headers.empty()) {
        throw core::FormatError("its first sheet has no header row");
    }
    std::vector<std::string> missing;
    for (const Field field : required) {
        const std::string text(headerText(field));
        if (std::find(headers.begin(), headers.end(), text) == headers.end() &&
            std::find(missing.begin(), missing.end(), text) == missing.end()) {
            missing.push_back(text);
        }
    }
    if (missing.empty()) {
        return;
    }
    std::string names;
    for (const auto& text : missing) {
        names += (names.empty() ? "'" : ", '") + text + "'";
    }
    throw core::FormatError(
        (missing.size() == 1 ? "the header row has no column " : "the header row has no columns ") +
        names);
}

/// The records of the first sheet's rows after the header row that pass select, in row order.
/// A header row without one of the required columns fails before any row is read.
template <class Record, class Field, class Select>
std::vector<Record> readRecords(const std::filesystem::path& file, std::span<const Field> required,
                                Select select) {
    spreadsheet::Spreadsheet spreadsheet(file);
    const spreadsheet::Sheet& sheet = spreadsheet.read().get()->getFirstSheet();
    const std::vector<std::string> headers = sheet.getHeaders();
    requireColumns(headers, required);
    const auto& rows = sheet.data();
    std::vector<Record> records;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        if (select(rows[i], i + 1)) {
            records.push_back(Record::fromRow(headers, rows[i]));
        }
    }
    return records;
}

/// The text of a field, "" when the record does not hold it or holds no text.
template <class Record, class Field>
std::string_view textOf(const Record& record, Field field) {
    const auto* value = record.get(field);
    return value != nullptr && value->has_value() ? std::string_view(**value) : std::string_view();
}

/// Each supplier number with its accounts, in the order of the account list.
std::unordered_map<std::string_view, std::vector<const IbanBicRecord*>> accountsBySupplier(
    const std::vector<IbanBicRecord>& accounts) {
    std::unordered_map<std::string_view, std::vector<const IbanBicRecord*>> index;
    for (const auto& account : accounts) {
        const auto* number = account.get(IbanBicField::Leverancier);
        // An account without a supplier number as text equals no supplier's number.
        if (number != nullptr && number->has_value()) {
            index[**number].push_back(&account);
        }
    }
    return index;
}

/// The counts and lists of the run's diagnostics, from the supplier numbers of both lists.
void fillDiagnostics(JobReport& report, const std::vector<std::string>& ids,
                     const std::vector<std::string>& accountIds, const core::TextSet& dubbelen) {
    core::TextSet withAccounts;
    for (const auto& id : accountIds) {
        withAccounts.add(id);
    }
    core::TextSet distinctIds;
    for (const auto& id : ids) {
        distinctIds.add(id);
    }
    report.rowsSelected = ids.size();
    report.distinctSuppliers = distinctIds.size();
    for (const auto& id : distinctIds.elements()) {
        if (withAccounts.contains(id)) {
            ++report.suppliersWithAccounts;
        } else {
            report.withoutAccount.push_back(id);
        }
    }
    report.duplicates = dubbelen.elements();
}

void logDiagnostics(core::Logger& logger, const JobReport& report,
                    const std::vector<std::string>& ids,
                    const std::vector<std::string>& accountIds) {
    using core::StringExtension::listText;
    using core::StringExtension::setText;
    logger.info("Geen IBAN BIC voor: " + setText(report.withoutAccount));
    logger.info("Dubbele vestigingen: " + setText(report.duplicates));
    logger.info(std::to_string(report.rowsSelected));
    logger.info(std::to_string(report.distinctSuppliers));
    logger.info(std::to_string(report.suppliersWithAccounts));
    logger.info(listText(ids));
    logger.info(listText(accountIds));
}

/// Each supplier's accounts, in the order they are used: ascending by BIC text compared by
/// UTF-16 code units, equal BICs in the order of the account list.
AccountLists joinAccounts(const std::vector<LeverancierRecord>& suppliers,
                          const std::vector<IbanBicRecord>& accounts) {
    const auto index = accountsBySupplier(accounts);
    const auto byBic = [](const IbanBicRecord* a, const IbanBicRecord* b) {
        return core::Utf8::compareUtf16(textOf(*a, IbanBicField::BIC),
                                        textOf(*b, IbanBicField::BIC)) < 0;
    };
    AccountLists joined(suppliers.size());
    for (std::size_t i = 0; i < suppliers.size(); ++i) {
        if (const auto* number = suppliers[i].get(LeverancierField::Leverancier);
            number != nullptr && number->has_value()) {
            if (const auto it = index.find(**number); it != index.end()) {
                joined[i] = it->second;
            }
        }
        std::stable_sort(joined[i].begin(), joined[i].end(), byBic);
    }
    return joined;
}

std::vector<std::string> ibansOf(std::span<const IbanBicRecord* const> accounts) {
    std::vector<std::string> ibans;
    ibans.reserve(accounts.size());
    for (const auto* account : accounts) {
        ibans.emplace_back(textOf(*account, IbanBicField::IBAN));
    }
    return ibans;
}

/// The suppliers with more than two accounts, each number once: the two that go into the file
/// and the others in the order of the account list.
std::vector<AccountChoice> accountChoices(const std::vector<LeverancierRecord>& suppliers,
                                          const AccountLists& joined) {
    constexpr std::size_t kUsed = 2;
    std::vector<AccountChoice> choices;
    core::TextSet seen;
    for (std::size_t i = 0; i < suppliers.size(); ++i) {
        const std::string number(textOf(suppliers[i], LeverancierField::Leverancier));
        if (joined[i].size() <= kUsed || !seen.add(number)) {
            continue;
        }
        const std::span<const IbanBicRecord* const> used(joined[i]);
        // The account list is one vector, so the records' addresses follow its order.
        std::vector<const IbanBicRecord*> rest(joined[i].begin() + kUsed, joined[i].end());
        std::sort(rest.begin(), rest.end(), std::less<>());
        choices.push_back({number, ibansOf(used.first(kUsed)), ibansOf(rest)});
    }
    return choices;
}

std::vector<std::string> splitAtTabs(std::string_view line) {
    std::vector<std::string> cells;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        cells.emplace_back(line.substr(start, tab - start));
        if (tab == std::string_view::npos) {
            return cells;
        }
        start = tab + 1;
    }
}

std::string previewText(const JobReport& report) {
    Rows rows;
    rows.reserve(report.rows.size() + 1);
    rows.push_back(report.header);
    rows.insert(rows.end(), report.rows.begin(), report.rows.end());
    return core::formatTextTable(rows);
}

/// The import file: the header line and one line per row, each ending in a line feed.
std::string outputText(const JobReport& report) {
    std::string text;
    const auto appendLine = [&text](const std::vector<std::string>& cells) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i > 0) {
                text += '\t';
            }
            text += cells[i];
        }
        text += '\n';
    };
    appendLine(report.header);
    for (const auto& row : report.rows) {
        appendLine(row);
    }
    return text;
}

}  // namespace

Worker::Worker(std::filesystem::path leverancierFile, std::filesystem::path ibanBicFile,
               std::filesystem::path outputFile, std::ostream& console, JobProgress progress)
    : leverancierFile_(std::move(leverancierFile)),
      ibanBicFile_(std::move(ibanBicFile)),
      outputFile_(std::move(outputFile)),
      console_(&console),
      progress_(std::move(progress)) {}

core::Logger& Worker::logger() {
    static core::Logger& instance = core::Logger::get("Worker");
    return instance;
}

void Worker::tell(JobStep step, std::uint64_t done, std::uint64_t total) const {
    if (progress_) {
        progress_(step, done, total);
    }
}

JobReport Worker::run() {
    constexpr JobFile kSuppliers = JobFile::SupplierList;
    constexpr JobFile kAccounts = JobFile::AccountList;
    logger().info("Start...");
    JobReport report;
    report.supplierFile = leverancierFile_;
    report.accountFile = ibanBicFile_;
    report.outputFile = outputFile_;

    tell(JobStep::ReadingSuppliers);
    const auto suppliers =
        concerning(kSuppliers, leverancierFile_, [this] { return readLeverancierRecords(); });
    tell(JobStep::ReadingAccounts);
    const auto accounts =
        concerning(kAccounts, ibanBicFile_, [this] { return readIbanBicRecords(); });
    const auto ids = concerning(kSuppliers, leverancierFile_, [&] {
        return LeverancierRecordExtension::getLeverancierIds(suppliers);
    });
    const auto accountIds = concerning(kAccounts, ibanBicFile_, [&] {
        return IbanbicRecordExtension::getLeverancierIds(accounts);
    });

    tell(JobStep::Joining, 0, suppliers.size());
    const AccountLists joined = joinAccounts(suppliers, accounts);
    const auto records = concerning(kAccounts, ibanBicFile_,
                                    [&] { return generateMultipressRecords(suppliers, joined); });
    fillDiagnostics(report, ids, accountIds, LeverancierRecordExtension::dubbelen(suppliers));
    report.moreThanTwoAccounts = accountChoices(suppliers, joined);
    logDiagnostics(logger(), report, ids, accountIds);

    report.header = splitAtTabs(MultipressFieldExtension::header());
    report.rows = concerning(kSuppliers, leverancierFile_, [&records] {
        Rows rows;
        rows.reserve(records.size());
        for (const auto& record : records) {
            rows.push_back(record.asArray());
        }
        return rows;
    });
    report.rowsWritten = report.rows.size();

    tell(JobStep::Writing, 0, report.rows.size());
    writeOutput(report);
    logger().info("Ready...");
    return report;
}

void Worker::writeOutput(const JobReport& report) const {
    const std::string preview = previewText(report);
    console_->write(preview.data(), static_cast<std::streamsize>(preview.size()));
    console_->flush();

    // Written next to the target and renamed over it, so that a failure at any point leaves an
    // older output file as it was.
    concerning(JobFile::Output, outputFile_,
               [&] { core::writeFileAtomically(outputFile_, outputText(report)); });
}

std::vector<LeverancierRecord> Worker::readLeverancierRecords() const {
    // A row is marked for import by an "x" in any case anywhere in its first cell, whatever the
    // first column's header says.
    std::vector<LeverancierField> required = MultipressRecord::leverancierSources();
    if (std::find(required.begin(), required.end(), LeverancierField::Leverancier) ==
        required.end()) {
        required.insert(required.begin(), LeverancierField::Leverancier);
    }
    return readRecords<LeverancierRecord, LeverancierField>(
        leverancierFile_, required, [](const spreadsheet::Row& row, std::size_t rowNumber) {
            if (row.empty()) {
                throw core::RangeError(rowWithoutCellsMessage(rowNumber));
            }
            return core::Utf8::toLower(row.front()).find('x') != std::string::npos;
        });
}

std::vector<IbanBicRecord> Worker::readIbanBicRecords() const {
    // The join key, the sort key and the account text that goes into the file.
    constexpr std::array<IbanBicField, 3> kRequired{IbanBicField::Leverancier, IbanBicField::BIC,
                                                    IbanBicField::IBAN};
    return readRecords<IbanBicRecord, IbanBicField>(
        ibanBicFile_, kRequired, [](const spreadsheet::Row&, std::size_t) { return true; });
}

std::vector<MultipressRecord> Worker::generateMultipressRecords(
    const std::vector<LeverancierRecord>& suppliers, const AccountLists& accountsPerSupplier) {
    std::vector<MultipressRecord> records;
    records.reserve(suppliers.size());
    for (std::size_t i = 0; i < suppliers.size(); ++i) {
        std::vector<IbanBicRecord> sorted;
        sorted.reserve(accountsPerSupplier[i].size());
        for (const auto* account : accountsPerSupplier[i]) {
            sorted.push_back(*account);
        }
        records.push_back(MultipressRecord::fromRows(suppliers[i], sorted));
    }
    return records;
}

}  // namespace zarnik::importer
