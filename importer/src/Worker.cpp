#include "zarnik/importer/Worker.h"

#include "JobFacts.h"
#include "RecordColumns.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/FileError.h"
#include "zarnik/core/Logger.h"
#include "zarnik/core/MemoryBudget.h"
#include "zarnik/core/PieceWriter.h"
#include "zarnik/core/StringExtension.h"
#include "zarnik/core/TextFile.h"
#include "zarnik/core/TextRows.h"
#include "zarnik/core/TextTable.h"
#include "zarnik/core/Utf8.h"
#include "zarnik/importer/IbanBicRecord.h"
#include "zarnik/importer/JobFiles.h"
#include "zarnik/importer/LeverancierRecord.h"
#include "zarnik/importer/MultipressField.h"
#include "zarnik/importer/MultipressRecord.h"
#include "zarnik/spreadsheet/Sheet.h"
#include "zarnik/spreadsheet/Spreadsheet.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace zarnik::importer {
namespace {

namespace fs = std::filesystem;
using detail::AccountLists;

/// What the job holds for each record of a list besides the record: its supplier number in a
/// list of numbers (a string of 32 bytes), twice in the hash sets that count and compare them
/// (a node of some 64 bytes each), and its place among the accounts joined to a supplier.
constexpr std::uint64_t kWorkingBytesPerRecord = 160;

/// What went wrong, for a message that names the file before it. A reading error of the
/// spreadsheet names its file already ("PATH: ..."); the path is then not written twice.
std::string detailOf(const std::exception& error, const fs::path& file) {
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
        return "out of memory";
    }
    if (const auto* fileError = dynamic_cast<const fs::filesystem_error*>(&error)) {
        const bool namesTheFile = fileError->path1().empty() || fileError->path1() == file;
        return namesTheFile ? core::fileErrorText(*fileError) : core::describe(*fileError);
    }
    std::string_view message = error.what();
    const std::string prefix = file.string() + ": ";
    if (message.starts_with(prefix)) {
        message.remove_prefix(prefix.size());
    }
    return std::string(message);
}

/// How many symbolic links an output path may pass through, as the system allows for a path.
constexpr int kMaxLinkHops = 40;

/// The file an output path stands for: the path itself, or for a symbolic link the file at the
/// end of its chain (relative targets taken from the link's folder), which may not exist yet.
/// Refuses an existing target that is not a regular file (a device, FIFO, socket or folder:
/// replacing it would destroy it) and a chain that loops.
fs::path outputTarget(const fs::path& output) {
    fs::path target = output;
    for (int hops = 0;; ++hops) {
        const fs::file_status status = fs::symlink_status(target);
        if (!fs::exists(status)) {
            return target;
        }
        if (fs::is_regular_file(status)) {
            return target;
        }
        if (!fs::is_symlink(status)) {
            throw core::UnsupportedError("not a regular file");
        }
        if (hops >= kMaxLinkHops) {
            throw core::UnsupportedError("a loop of symbolic links");
        }
        const fs::path link = fs::read_symlink(target);
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
}

/// Refuses an output that is one of the input lists, also under another name or through links:
/// replacing it would destroy the list.
void requireOutputApart(const fs::path& output, const fs::path& suppliers,
                        const fs::path& accounts) {
    std::error_code error;
    const auto same = [&output, &error](const fs::path& input) {
        return fs::exists(output, error) && fs::equivalent(output, input, error);
    };
    if (same(suppliers)) {
        throw core::UnsupportedError("it is the supplier list itself");
    }
    if (same(accounts)) {
        throw core::UnsupportedError("it is the IBAN/BIC list itself");
    }
}

/// Runs step; any failure in it becomes a JobError that names the file it concerns, with the
/// original error nested in it for callers that tell kinds apart. facts, when given, holds what
/// the step found out about the kind of failure by the time it failed.
template <class Step>
auto concerning(JobFile which, const fs::path& file, Step&& step,
                const FailureFacts* facts = nullptr) -> decltype(step()) {
    try {
        return step();
    } catch (const JobError&) {
        throw;
    } catch (const std::exception& error) {
        std::throw_with_nested(JobError(which,
                                        std::string(labelsOf(which).beforePath) + " " +
                                            file.string() + ": " + detailOf(error, file),
                                        facts != nullptr ? *facts : FailureFacts{}));
    }
}

template <class Field>
std::vector<std::string> headerTexts(std::span<const Field> fields) {
    std::vector<std::string> texts;
    for (const Field field : fields) {
        texts.emplace_back(headerText(field));
    }
    return texts;
}

/// The header texts of the columns the job reads from the supplier list: the supplier number
/// and every source of the mapping.
std::vector<std::string> suppliersRequired() {
    std::vector<LeverancierField> fields = MultipressRecord::leverancierSources();
    if (std::find(fields.begin(), fields.end(), LeverancierField::Leverancier) == fields.end()) {
        fields.push_back(LeverancierField::Leverancier);
    }
    // In the order of the vocabulary, which is the order of the list's own columns.
    std::sort(fields.begin(), fields.end());
    return headerTexts<LeverancierField>(fields);
}

/// The header texts of the columns the job reads from the IBAN/BIC list: the join key, the sort
/// key and the account text that goes into the file.
std::vector<std::string> accountsRequired() {
    constexpr IbanBicField kFields[] = {IbanBicField::Leverancier, IbanBicField::BIC,
                                        IbanBicField::IBAN};
    return headerTexts<IbanBicField>(kFields);
}

/// What the record of a row takes, charged before it is made.
template <class Record, class Field, class Cells>
std::uint64_t recordBytes(const std::vector<detail::FieldColumn<Field>>& columns,
                          const Cells& row) {
    std::uint64_t textBytes = 0;
    for (const auto& column : columns) {
        if (column.column < row.size()) {
            textBytes += row[column.column].size();
        }
    }
    return Record::bytesFor(columns.size(), allFields<Field>().size(), textBytes);
}

/// The records of the first sheet's rows after the header row that pass select, in row order,
/// holding the fields of the required columns when onlyRequired, all fields of the vocabulary
/// otherwise. The list is read into budget and its sheets given back once the records are
/// made; the records stay charged to it. A header row without one of the required columns
/// fails before any row is read; a required column that stands twice is a warning. A failure
/// leaves in facts what kind of mistake it is, as far as the file and the workbook tell;
/// headers receives the header row.
template <class Record, class Select>
std::vector<Record> readRecords(JobFile which, const fs::path& file,
                                const spreadsheet::DecoderLimits& limits,
                                core::MemoryBudget& budget, const detail::ListColumns& list,
                                bool onlyRequired, std::vector<InputWarning>& warnings,
                                FailureFacts& facts, std::vector<std::string>& headers,
                                Select select, const spreadsheet::ReadProgress& progress) {
    core::HeldCharge sheets(&budget);
    std::optional<spreadsheet::Spreadsheet> opened;
    const std::uint64_t before = budget.used();
    try {
        opened.emplace(file, limits);
        opened->setProgress(progress);
        opened->readSync(budget);
        sheets.adopt(budget.used() - before);
    } catch (const std::exception& error) {
        sheets.adopt(budget.used() - before);
        facts = detail::classifyFile(file, &error);
        throw;
    }
    const spreadsheet::Spreadsheet& spreadsheet = *opened;
    const spreadsheet::Sheet& sheet = spreadsheet.getFirstSheet();
    headers = sheet.getHeaders();
    try {
        detail::requireColumns(spreadsheet, headers, list, facts);
    } catch (const std::exception&) {
        // What the file is tells more than its columns: a workbook under a text name reads as
        // some text, an empty file as no rows.
        if (FailureFacts ofFile = detail::classifyFile(file, nullptr);
            ofFile.kind != FailureKind::Other) {
            facts = std::move(ofFile);
        }
        throw;
    }
    const auto& required = list.required;
    auto repeated = detail::repeatedColumns(which, file, headers, required);
    std::move(repeated.begin(), repeated.end(), std::back_inserter(warnings));
    // Record::fromRow finds the columns again for every row: found once here.
    auto columns = detail::fieldColumns<typename Record::FieldType>(headers);
    if (onlyRequired) {
        std::erase_if(columns, [&required](const auto& column) {
            return std::find(required.begin(), required.end(), column.header) == required.end();
        });
    }
    constexpr std::string_view kPlace = "the records";
    std::vector<Record> records;
    for (std::size_t i = 1; i < sheet.rowCount(); ++i) {
        const spreadsheet::Sheet::RowView row = sheet.row(i);
        if (!select(row, i + 1)) {
            continue;
        }
        if (records.size() == records.capacity()) {
            const std::size_t grown = std::max<std::size_t>(16, 2 * records.capacity());
            budget.charge(grown - records.capacity(), sizeof(Record), kPlace);
            records.reserve(grown);
        }
        budget.charge(recordBytes<Record>(columns, row), kPlace);
        records.push_back(detail::recordFromColumns<Record>(columns, row));
    }
    return records;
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

/// The header and the lines of the report as the rows of the preview table.
class PreviewRows : public core::TextTableRows {
public:
    explicit PreviewRows(const JobReport& report) : report_(report) {}
    [[nodiscard]] std::size_t size() const override { return report_.rows.size() + 1; }
    void cells(std::size_t row, std::vector<std::string_view>& cells) const override {
        if (row == 0) {
            cells.assign(report_.header.begin(), report_.header.end());
        } else {
            const core::TextRows::Row line = report_.rows[row - 1];
            cells.assign(line.begin(), line.end());
        }
    }

private:
    const JobReport& report_;
};

/// Writes the import file through write: the header line and one line per row, each ending in
/// a line feed.
void writeOutputText(const JobReport& report, const core::FileWriter& write) {
    core::PieceWriter output(write);
    std::string& piece = output.text();
    const auto appendLine = [&](const auto& cells) {
        bool first = true;
        for (const std::string_view cell : cells) {
            if (!first) {
                piece += '\t';
            }
            first = false;
            piece += cell;
        }
        piece += '\n';
        output.flushIfFull();
    };
    appendLine(report.header);
    for (std::size_t i = 0; i < report.rows.size(); ++i) {
        appendLine(report.rows[i]);
    }
    output.flush();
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

spreadsheet::ReadProgress Worker::readProgress(JobStep step) const {
    if (!progress_) {
        return {};
    }
    return [this, step](std::uint64_t done, std::uint64_t total) { tell(step, done, total); };
}

JobReport Worker::run() {
    constexpr JobFile kSuppliers = JobFile::SupplierList;
    constexpr JobFile kAccounts = JobFile::AccountList;
    logger().info("Start...");
    JobReport report;
    report.supplierFile = leverancierFile_;
    report.accountFile = ibanBicFile_;
    report.outputFile = outputFile_;

    // An output that cannot be replaced safely is refused before anything is read.
    concerning(JobFile::Output, outputFile_, [this] {
        requireOutputApart(outputTarget(outputFile_), leverancierFile_, ibanBicFile_);
    });
    // The file it replaces is kept beside it under a fixed name, which must not be a list either.
    if (!dryRun_) {
        const fs::path kept =
            PreviousFileKeeper::pathFor(fs::weakly_canonical(outputTarget(outputFile_)));
        concerning(JobFile::Output, kept,
                   [&] { requireOutputApart(kept, leverancierFile_, ibanBicFile_); });
    }

    // Everything the job holds, the lists as they are read included, is charged to one budget.
    core::MemoryBudget budget = readLimits_.newBudget();
    tell(JobStep::ReadingSuppliers);
    FailureFacts facts;
    detail::SupplierRows supplierRows;
    const std::uint64_t beforeSuppliers = budget.used();
    auto suppliers = concerning(
        kSuppliers, leverancierFile_,
        [&] { return readLeverancierRecords(report.inputWarnings, supplierRows, facts, budget); },
        &facts);
    core::HeldCharge recordsCharge(&budget);
    recordsCharge.adopt(budget.used() - beforeSuppliers);
    if (suppliers.empty()) {
        // A header line alone would replace a good older output: nothing marked is a mistake.
        FailureFacts nothing;
        const std::string message = detail::nothingMarked(supplierRows.headers, nothing);
        throw JobError(kSuppliers,
                       std::string(labelsOf(kSuppliers).beforePath) + " " +
                           leverancierFile_.string() + ": " + message,
                       std::move(nothing));
    }
    {
        auto rowWarnings = detail::supplierRowWarnings(leverancierFile_, supplierRows, suppliers);
        std::move(rowWarnings.begin(), rowWarnings.end(), std::back_inserter(report.inputWarnings));
    }
    tell(JobStep::ReadingAccounts);
    facts = {};
    const std::uint64_t beforeAccounts = budget.used();
    auto accounts = concerning(
        kAccounts, ibanBicFile_,
        [&] { return readIbanBicRecords(report.inputWarnings, facts, budget); }, &facts);
    recordsCharge.adopt(budget.used() - beforeAccounts);
    // The supplier numbers of both lists, the sets the counts and findings make of them, and
    // the accounts joined to each supplier: a few strings and hash entries for each record.
    concerning(kSuppliers, leverancierFile_, [&] {
        budget.charge(suppliers.size(), kWorkingBytesPerRecord, "the supplier numbers");
    });
    concerning(kAccounts, ibanBicFile_, [&] {
        budget.charge(accounts.size(), kWorkingBytesPerRecord, "the supplier numbers");
    });
    const auto ids = concerning(kSuppliers, leverancierFile_, [&] {
        return LeverancierRecordExtension::getLeverancierIds(suppliers);
    });
    const auto accountIds = concerning(kAccounts, ibanBicFile_, [&] {
        return IbanbicRecordExtension::getLeverancierIds(accounts);
    });

    tell(JobStep::Joining, 0, suppliers.size());
    core::TextRows rows;
    core::TextSet duplicates;
    {
        const AccountLists joined =
            detail::joinAccounts(suppliers, accounts, &report.repeatedAccounts);
        duplicates = LeverancierRecordExtension::dubbelen(suppliers);
        report.moreThanTwoAccounts = detail::accountChoices(suppliers, joined);
        report.bankFindings = detail::bankFindings(suppliers, joined);
        // Made before the counts are logged, as the lines' own records about surplus accounts
        // are.
        rows = concerning(kAccounts, ibanBicFile_,
                          [&] { return outputRows(suppliers, joined, budget); });
    }
    // The lines hold all the job still needs of the records.
    std::vector<LeverancierRecord>().swap(suppliers);
    std::vector<IbanBicRecord>().swap(accounts);
    recordsCharge.release();
    detail::countSuppliers(report, ids, accountIds, duplicates);
    logDiagnostics(logger(), report, ids, accountIds);
    // The log keeps its records; the report counts and lists only supplier numbers, and a marked
    // row without one is an input warning of its own.
    detail::dropEmptyNumber(report, ids);

    report.header = splitAtTabs(MultipressFieldExtension::header());
    report.rows = std::move(rows);
    report.rowsWritten = report.rows.size();
    report.dryRun = dryRun_;
    // Read before the output is replaced; an unusable earlier file only gives a note.
    report.changes = compareWithFile(outputFile_, report.rows, readLimits_);

    tell(JobStep::Writing, 0, report.rows.size());
    writeOutput(report);
    logger().info("Ready...");
    return report;
}

void Worker::writeOutput(JobReport& report) const {
    // A console that takes nothing (no stream behind it) is not worth laying the table out for.
    if (console_->good()) {
        core::writeTextTable(PreviewRows(report), [this](std::string_view piece) {
            console_->write(piece.data(), static_cast<std::streamsize>(piece.size()));
        });
        console_->flush();
    }
    if (dryRun_) {
        return;
    }

    // Written next to the target and renamed over it, so that a failure at any point leaves an
    // older output file as it was. A symbolic link stays: the file it leads to is replaced, in
    // that file's folder, and the file it replaces is kept beside it as multipress.previous.tsv.
    concerning(JobFile::Output, outputFile_, [&] {
        const fs::path target = outputTarget(outputFile_);
        PreviousFileKeeper keeper(fs::weakly_canonical(target));
        core::writeFileAtomically(
            target, [&report](const core::FileWriter& write) { writeOutputText(report, write); });
        if (auto problem = keeper.commit(); !problem.empty()) {
            report.inputWarnings.push_back({JobFile::Output, std::move(problem)});
        }
    });
}

std::vector<LeverancierRecord> Worker::readLeverancierRecords(std::vector<InputWarning>& warnings,
                                                              detail::SupplierRows& rows,
                                                              FailureFacts& facts,
                                                              core::MemoryBudget& budget) const {
    const std::vector<std::string> required = suppliersRequired();
    const std::vector<std::string> other = accountsRequired();
    // A row is marked for import by an "x" in any case anywhere in its first cell, whatever the
    // first column's header says. Rows of a sheet with a header row always have cells.
    // The records hold the columns the job reads, not all the list has.
    return readRecords<LeverancierRecord>(
        JobFile::SupplierList, leverancierFile_, readLimits_, budget,
        {"supplier list", required, "IBAN/BIC list", other}, true, warnings, facts, rows.headers,
        [&rows, &budget](const spreadsheet::Sheet::RowView& row, std::size_t number) {
            if (row.empty()) {
                return false;
            }
            if (core::Utf8::toLower(row.front()).find('x') != std::string::npos) {
                budget.charge(sizeof(std::size_t), "the records");
                rows.rowNumbers.push_back(number);
                return true;
            }
            if (detail::isMarkWithoutX(row.front())) {
                budget.charge(sizeof(rows.marksWithoutX.front()) + row.front().size(),
                              "the records");
                rows.marksWithoutX.emplace_back(number, std::string(row.front()));
            }
            return false;
        },
        readProgress(JobStep::ReadingSuppliers));
}

std::vector<IbanBicRecord> Worker::readIbanBicRecords(std::vector<InputWarning>& warnings,
                                                      FailureFacts& facts,
                                                      core::MemoryBudget& budget) const {
    const std::vector<std::string> required = accountsRequired();
    const std::vector<std::string> other = suppliersRequired();
    std::vector<std::string> headers;
    return readRecords<IbanBicRecord>(
        JobFile::AccountList, ibanBicFile_, readLimits_, budget,
        {"IBAN/BIC list", required, "supplier list", other}, false, warnings, facts, headers,
        [](const spreadsheet::Sheet::RowView&, std::size_t) { return true; },
        readProgress(JobStep::ReadingAccounts));
}

core::TextRows Worker::outputRows(
    const std::vector<LeverancierRecord>& suppliers,
    const std::vector<std::vector<const IbanBicRecord*>>& accountsPerSupplier,
    core::MemoryBudget& budget) {
    core::TextRows rows(&budget, "the lines to write");
    rows.reserve(suppliers.size(), suppliers.size() * allFields<MultipressField>().size());
    std::vector<IbanBicRecord> sorted;
    for (std::size_t i = 0; i < suppliers.size(); ++i) {
        sorted.clear();
        for (const auto* account : accountsPerSupplier[i]) {
            sorted.push_back(*account);
        }
        rows.add(MultipressRecord::fromRows(suppliers[i], sorted).asArray());
    }
    return rows;
}

}  // namespace zarnik::importer
