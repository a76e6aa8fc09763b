#include "zarnik/importer/Worker.h"

#include "JobFacts.h"
#include "ListRecords.h"
#include "MultipressLine.h"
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
#include "zarnik/importer/JobFiles.h"
#include "zarnik/importer/MultipressField.h"
#include "zarnik/importer/MultipressRecord.h"
#include "zarnik/spreadsheet/Sheet.h"
#include "zarnik/spreadsheet/Spreadsheet.h"

#include <algorithm>
#include <cstdint>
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

/// The records of the first sheet's rows after the header row that pass select, in row order,
/// keeping the fields of the required columns when onlyRequired, all fields of the vocabulary
/// otherwise. The list is read into budget and its sheets given back once the records are
/// made; the records stay charged to it. A header row without one of the required columns
/// fails before any row is read; a required column that stands twice is a warning. A row any
/// of whose cells holds a tab, CR or LF is refused, the message being its cells joined, because
/// such a cell would break the tab-separated output. A failure leaves in facts what kind of
/// mistake it is, as far as the file and the workbook tell; headers receives the header row.
template <class Field, class Select>
detail::ListRecords<Field> readRecords(JobFile which, const fs::path& file,
                                       const spreadsheet::DecoderLimits& limits,
                                       core::MemoryBudget& budget,
                                       const detail::ListColumns& list, bool onlyRequired,
                                       std::vector<InputWarning>& warnings, FailureFacts& facts,
                                       std::vector<std::string>& headers, Select select,
                                       const spreadsheet::ReadProgress& progress) {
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
    // The columns of the fields, found once for the sheet rather than for every row.
    auto columns = detail::fieldColumns<Field>(headers);
    if (onlyRequired) {
        std::erase_if(columns, [&required](const auto& column) {
            return std::find(required.begin(), required.end(), column.header) == required.end();
        });
    }
    constexpr std::string_view kPlace = "the records";
    // The rows taken are counted first, so that the records are made in room made once.
    core::HeldCharge selectedCharge(&budget, std::string(kPlace));
    std::vector<std::size_t> selected;
    for (std::size_t i = 1; i < sheet.rowCount(); ++i) {
        if (select(sheet.row(i), i + 1)) {
            selectedCharge.reserve(selected, selected.size() + 1);
            selected.push_back(i);
        }
    }
    detail::ListRecords<Field> records(&budget, kPlace);
    records.keep(columns);
    records.reserve(selected.size());
    std::vector<std::string_view> cells(columns.size());
    for (const std::size_t i : selected) {
        const spreadsheet::Sheet::RowView row = sheet.row(i);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const auto& column = columns[c];
            if (column.column >= row.size()) {
                throw core::RangeError("no cell for column " + std::to_string(column.column) +
                                       " '" + std::string(column.header) + "' in a row of " +
                                       std::to_string(row.size()) + " cells");
            }
            cells[c] = row[column.column];
        }
        if (std::any_of(row.begin(), row.end(), detail::holdsLineBreakOrTab)) {
            std::string joined;
            for (const std::string_view cell : row) {
                joined += cell;
            }
            throw core::Error(joined);
        }
        records.add(cells);
    }
    return records;
}

/// True for a first cell that marks its row for import: an "x" in any case anywhere in it.
bool isMarked(std::string_view cell) {
    bool ascii = true;
    for (const char c : cell) {
        if (c == 'x' || c == 'X') {
            return true;
        }
        ascii = ascii && static_cast<unsigned char>(c) < 0x80U;
    }
    // Other letters whose lower case is an x, as the Unicode case tables have it.
    return !ascii && core::Utf8::toLower(cell).find('x') != std::string::npos;
}

/// The counts and lists of the job on the logger; the supplier numbers of both lists in full.
void logDiagnostics(core::Logger& logger, const JobReport& report,
                    const detail::SupplierRecords& suppliers,
                    const detail::AccountRecords& accounts) {
    using core::StringExtension::setText;
    logger.info("Geen IBAN BIC voor: " + setText(report.withoutAccount));
    logger.info("Dubbele vestigingen: " + setText(report.duplicates));
    logger.info(std::to_string(report.rowsSelected));
    logger.info(std::to_string(report.distinctSuppliers));
    logger.info(std::to_string(report.suppliersWithAccounts));
    logger.info(suppliers.listText(LeverancierField::Leverancier));
    logger.info(accounts.listText(IbanBicField::Leverancier));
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
            cells.resize(line.size());
            for (std::size_t i = 0; i < line.size(); ++i) {
                cells[i] = line[i];
            }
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
    auto suppliers = concerning(
        kSuppliers, leverancierFile_,
        [&] { return readLeverancierRecords(report.inputWarnings, supplierRows, facts, budget); },
        &facts);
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
        supplierRows = {};
    }
    tell(JobStep::ReadingAccounts);
    facts = {};
    auto accounts = concerning(
        kAccounts, ibanBicFile_,
        [&] { return readIbanBicRecords(report.inputWarnings, facts, budget); }, &facts);

    tell(JobStep::Joining, 0, suppliers.size());
    core::TextRows rows;
    {
        const detail::AccountJoin join = concerning(kSuppliers, leverancierFile_, [&] {
            return detail::AccountJoin(suppliers, accounts, &budget, &report.repeatedAccounts);
        });
        report.moreThanTwoAccounts = detail::accountChoices(suppliers, accounts, join);
        report.bankFindings = detail::bankFindings(suppliers, accounts, join);
        // Made before the counts are logged, as the lines' own records about surplus accounts
        // are.
        rows = concerning(kAccounts, ibanBicFile_,
                          [&] { return outputRows(suppliers, accounts, join, budget); });
        detail::countSuppliers(report, suppliers, join);
        report.duplicates = detail::duplicateNumbers(suppliers, join);
        logDiagnostics(logger(), report, suppliers, accounts);
        // The log keeps its records; the report counts and lists only supplier numbers, and a
        // marked row without one is an input warning of its own.
        detail::dropEmptyNumber(report, suppliers);
    }
    // The lines hold all the job still needs of the records.
    suppliers.clear();
    accounts.clear();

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

detail::SupplierRecords Worker::readLeverancierRecords(std::vector<InputWarning>& warnings,
                                                       detail::SupplierRows& rows,
                                                       FailureFacts& facts,
                                                       core::MemoryBudget& budget) const {
    const std::vector<std::string> required = suppliersRequired();
    const std::vector<std::string> other = accountsRequired();
    rows.charge = core::HeldCharge(&budget, "the records");
    // A row is marked for import by an "x" in any case anywhere in its first cell, whatever the
    // first column's header says. Rows of a sheet with a header row always have cells.
    // The records hold the columns the job reads, not all the list has.
    return readRecords<LeverancierField>(
        JobFile::SupplierList, leverancierFile_, readLimits_, budget,
        {"supplier list", required, "IBAN/BIC list", other}, true, warnings, facts, rows.headers,
        [&rows](const spreadsheet::Sheet::RowView& row, std::size_t number) {
            if (row.empty()) {
                return false;
            }
            const std::string_view first = row.front();
            if (isMarked(first)) {
                rows.charge.reserve(rows.rowNumbers, rows.rowNumbers.size() + 1);
                rows.rowNumbers.push_back(number);
                return true;
            }
            if (detail::isMarkWithoutX(first)) {
                rows.charge.reserve(rows.marksWithoutX, rows.marksWithoutX.size() + 1);
                rows.charge.charge(first.size(), 1);
                rows.marksWithoutX.emplace_back(number, std::string(first));
            }
            return false;
        },
        readProgress(JobStep::ReadingSuppliers));
}

detail::AccountRecords Worker::readIbanBicRecords(std::vector<InputWarning>& warnings,
                                                  FailureFacts& facts,
                                                  core::MemoryBudget& budget) const {
    const std::vector<std::string> required = accountsRequired();
    const std::vector<std::string> other = suppliersRequired();
    std::vector<std::string> headers;
    return readRecords<IbanBicField>(
        JobFile::AccountList, ibanBicFile_, readLimits_, budget,
        {"IBAN/BIC list", required, "supplier list", other}, false, warnings, facts, headers,
        [](const spreadsheet::Sheet::RowView&, std::size_t) { return true; },
        readProgress(JobStep::ReadingAccounts));
}

core::TextRows Worker::outputRows(const detail::SupplierRecords& suppliers,
                                  const detail::AccountRecords& accounts,
                                  const detail::AccountJoin& join, core::MemoryBudget& budget) {
    core::TextRows rows(&budget, "the lines to write");
    rows.reserve(suppliers.size(), suppliers.size() * allFields<MultipressField>().size());
    detail::MultipressLineTexts line;
    for (std::size_t i = 0; i < suppliers.size(); ++i) {
        detail::multipressLine(suppliers, i, accounts, join.accountsOf(i), line);
        rows.add(line);
    }
    return rows;
}

}  // namespace zarnik::importer
