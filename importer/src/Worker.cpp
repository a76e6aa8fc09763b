#include "zarnik/importer/Worker.h"

#include "zarnik/core/Error.h"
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
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace zarnik::importer {
namespace {

using Rows = std::vector<std::vector<std::string>>;

std::string rowWithoutCellsMessage(std::size_t rowNumber, const std::filesystem::path& file) {
    return "row " + std::to_string(rowNumber) + " of '" + file.string() +
           "' has no cells, so it has no import mark to test";
}

/// The records of the first sheet's rows after the header row that pass select, in row order.
template <class Record, class Select>
std::vector<Record> readRecords(const std::filesystem::path& file,
                                const spreadsheet::DecoderLimits& limits, Select select) {
    spreadsheet::Spreadsheet spreadsheet(file, limits);
    const spreadsheet::Sheet& sheet = spreadsheet.read().get()->getFirstSheet();
    const std::vector<std::string> headers = sheet.getHeaders();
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

std::vector<std::string> distinct(const std::vector<std::string>& ids) {
    core::TextSet set;
    for (const auto& id : ids) {
        set.add(id);
    }
    return set.elements();
}

void logDiagnostics(core::Logger& logger, const std::vector<std::string>& ids,
                    const std::vector<std::string>& accountIds, const core::TextSet& dubbelen) {
    core::TextSet withAccounts;
    for (const auto& id : accountIds) {
        withAccounts.add(id);
    }
    const std::vector<std::string> distinctIds = distinct(ids);
    std::vector<std::string> withoutAccount;
    std::size_t joined = 0;
    for (const auto& id : distinctIds) {
        if (withAccounts.contains(id)) {
            ++joined;
        } else {
            withoutAccount.push_back(id);
        }
    }
    using core::StringExtension::listText;
    using core::StringExtension::setText;
    logger.info("Geen IBAN BIC voor: " + setText(withoutAccount));
    logger.info("Dubbele vestigingen: " + setText(dubbelen.elements()));
    logger.info(std::to_string(ids.size()));
    logger.info(std::to_string(distinctIds.size()));
    logger.info(std::to_string(joined));
    logger.info(listText(ids));
    logger.info(listText(accountIds));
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

std::string previewText(const std::vector<MultipressRecord>& records) {
    Rows rows;
    rows.reserve(records.size() + 1);
    rows.push_back(splitAtTabs(MultipressFieldExtension::header()));
    for (const auto& record : records) {
        rows.push_back(record.asArray());
    }
    return core::formatTextTable(rows);
}

std::string outputText(const std::vector<MultipressRecord>& records) {
    std::string text = MultipressFieldExtension::header() + '\n';
    for (const auto& record : records) {
        text += record.asTsv();
        text += '\n';
    }
    return text;
}

}  // namespace

Worker::Worker(std::filesystem::path leverancierFile, std::filesystem::path ibanBicFile,
               std::filesystem::path outputFile, std::ostream& console)
    : leverancierFile_(std::move(leverancierFile)),
      ibanBicFile_(std::move(ibanBicFile)),
      outputFile_(std::move(outputFile)),
      console_(&console) {}

core::Logger& Worker::logger() {
    static core::Logger& instance = core::Logger::get("Worker");
    return instance;
}

void Worker::run() {
    logger().info("Start...");
    const std::vector<LeverancierRecord> suppliers = readLeverancierRecords();
    const std::vector<IbanBicRecord> accounts = readIbanBicRecords();
    const std::vector<std::string> ids = LeverancierRecordExtension::getLeverancierIds(suppliers);
    const std::vector<std::string> accountIds = IbanbicRecordExtension::getLeverancierIds(accounts);
    const std::vector<MultipressRecord> records = generateMultipressRecords(suppliers, accounts);
    logDiagnostics(logger(), ids, accountIds, LeverancierRecordExtension::dubbelen(suppliers));

    const std::string preview = previewText(records);
    console_->write(preview.data(), static_cast<std::streamsize>(preview.size()));
    console_->flush();

    // Written next to the target and renamed over it, so that a failure at any point leaves an
    // older output file as it was.
    core::writeFileAtomically(outputFile_, outputText(records));
    logger().info("Ready...");
}

std::vector<LeverancierRecord> Worker::readLeverancierRecords() const {
    // A row is marked for import by an "x" in any case anywhere in its first cell, whatever the
    // first column's header says.
    return readRecords<LeverancierRecord>(
        leverancierFile_, readLimits_, [this](const spreadsheet::Row& row, std::size_t rowNumber) {
            if (row.empty()) {
                throw core::RangeError(rowWithoutCellsMessage(rowNumber, leverancierFile_));
            }
            return core::Utf8::toLower(row.front()).find('x') != std::string::npos;
        });
}

std::vector<IbanBicRecord> Worker::readIbanBicRecords() const {
    return readRecords<IbanBicRecord>(ibanBicFile_, readLimits_,
                                      [](const spreadsheet::Row&, std::size_t) { return true; });
}

std::vector<MultipressRecord> Worker::generateMultipressRecords(
    const std::vector<LeverancierRecord>& suppliers, const std::vector<IbanBicRecord>& accounts) {
    const auto index = accountsBySupplier(accounts);
    const auto byBic = [](const IbanBicRecord* a, const IbanBicRecord* b) {
        return core::Utf8::compareUtf16(textOf(*a, IbanBicField::BIC),
                                        textOf(*b, IbanBicField::BIC)) < 0;
    };
    std::vector<MultipressRecord> records;
    records.reserve(suppliers.size());
    for (const auto& supplier : suppliers) {
        std::vector<const IbanBicRecord*> found;
        if (const auto* number = supplier.get(LeverancierField::Leverancier);
            number != nullptr && number->has_value()) {
            if (const auto it = index.find(**number); it != index.end()) {
                found = it->second;
            }
        }
        std::stable_sort(found.begin(), found.end(), byBic);
        std::vector<IbanBicRecord> sorted;
        sorted.reserve(found.size());
        for (const auto* account : found) {
            sorted.push_back(*account);
        }
        records.push_back(MultipressRecord::fromRows(supplier, sorted));
    }
    return records;
}

}  // namespace zarnik::importer
