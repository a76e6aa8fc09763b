/*
 * Compares the rows of an import with the text of the earlier file, and keeps that earlier file
 * under a second name when it is replaced. The text is cut into views, its lines are matched to
 * rows by supplier number, and each differing pair yields bank-account and ordinary changes, which
 * are then turned into message lines. An earlier file that cannot be used leaves a note in the
 * result in place of a list. The keeper must be constructed before the output is replaced;
 * commit() then moves the kept file into place, and the destructor removes one that was not
 * committed.
 */
#include "zarnik/importer/ImportChanges.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/FileError.h"
#include "zarnik/core/MemoryBudget.h"
#include "zarnik/core/TextFile.h"
#include "zarnik/importer/MultipressField.h"
#include "zarnik/spreadsheet/DecoderLimits.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cerrno>
#include <exception>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace zarnik::importer {
namespace {

namespace fs = std::filesystem;
using Kind = SupplierChange::Kind;
using Rows = core::TextRows;

constexpr auto kColumns = multipressFieldCount;

constexpr std::size_t index(MultipressField field) { return static_cast<std::size_t>(field); }

// Places of the columns the comparison treats specially. A split line and a row of texts share
// this numbering, so one index serves both.
constexpr std::size_t kNumber = index(MultipressField::Zoekcode);
constexpr std::size_t kName = index(MultipressField::Leverancier);
constexpr std::size_t kIban1 = index(MultipressField::IBAN_Nummer_1);
constexpr std::size_t kIban2 = index(MultipressField::IBAN_Nummer_2);
constexpr std::size_t kBic1 = index(MultipressField::BIC_Code_1);
constexpr std::size_t kBic2 = index(MultipressField::BIC_Code_2);
constexpr std::size_t kAccountNumber = index(MultipressField::Bankrekening_1);
constexpr std::size_t kRekening = index(MultipressField::Rekening_nummer);

/// One line of the earlier file, split at its tabs into views of the file's text.
using Fields = std::array<std::string_view, kColumns>;

/// Splits a line into exactly kColumns fields; false when it has another number of them.
bool splitLine(std::string_view line, Fields& fields) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < kColumns; ++i) {
        const std::size_t tab = line.find('\t', start);
        const bool last = i + 1 == kColumns;
        // Each field but the last must end at a tab, and the last must not. With three columns,
        // two fields fail at i = 1, where the tab is missing, and four fail at i = 2, where one
        // too many is found.
        if ((tab == std::string_view::npos) != last) {
            return false;
        }
        fields[i] = line.substr(start, last ? std::string_view::npos : tab - start);
        // After the last field tab is npos and this wraps to 0, which is not read again.
        start = tab + 1;
    }
    return true;
}

/// The lines of the earlier file after its header; nullopt with the note when it is not one.
struct EarlierLines {
    // Views into the text given to earlierLines(), which must outlive them.
    std::vector<std::string_view> lines;
    // Empty when the text was accepted; otherwise the reason it was not, and lines is empty.
    std::string note;
};

// Accepts the text only when its header matches exactly and each later line has the right number
// of fields. One bad line rejects the whole file, so compare() may split these lines again without
// looking at the result.
EarlierLines earlierLines(std::string_view text, core::MemoryBudget* budget) {
    const std::string header = MultipressFieldExtension::header();
    EarlierLines result;
    const std::size_t headerEnd = text.find('\n');
    if (text.substr(0, headerEnd) != header) {
        result.note = kOtherHeader;
        return result;
    }
    std::string_view rest =
        headerEnd == std::string_view::npos ? std::string_view() : text.substr(headerEnd + 1);
    // An upper bound that saves the vector from growing: two lines that both end in a line break
    // count as 3. A null budget means that no limit applies.
    const auto count = static_cast<std::size_t>(std::count(rest.begin(), rest.end(), '\n')) + 1;
    if (budget != nullptr) {
        budget->charge(count, sizeof(std::string_view) + sizeof(Fields), "the lines");
    }
    result.lines.reserve(count);
    // A line break at the very end adds no line. An empty line between two others is kept and
    // fails the field count below. A file with a header alone gives no lines and is still valid.
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        result.lines.push_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    Fields fields;
    for (const auto line : result.lines) {
        if (!splitLine(line, fields)) {
            result.lines.clear();
            result.note = kOtherFieldCount;
            return result;
        }
    }
    return result;
}

// Two accounts are equal only when both texts match exactly, so a difference in blanks or case
// makes another account. The views last as long as the line they came from.
struct Account {
    std::string_view iban;
    std::string_view bic;
    bool operator==(const Account&) const = default;
};

/// The accounts of a line: the IBAN/BIC slots that hold anything.
template <class Line>
std::vector<Account> accountsOf(const Line& line) {
    std::vector<Account> accounts;
    for (const auto& [iban, bic] : {std::pair{kIban1, kBic1}, std::pair{kIban2, kBic2}}) {
        const Account account{line[iban], line[bic]};
        // A slot with just one of its two texts still counts, so an account that loses only its
        // BIC shows up as a change.
        if (!account.iban.empty() || !account.bic.empty()) {
            accounts.push_back(account);
        }
    }
    return accounts;
}

std::string accountText(const Account& account) {
    return std::string(account.iban) + " / " + std::string(account.bic);
}

/// The accounts of one side that the other side does not have, as a multiset difference.
std::vector<Account> missingFrom(std::vector<Account> from, const std::vector<Account>& other) {
    // Each account of other takes away at most one equal account: A, A without A leaves one A, so
    // a dropped repeat is still noticed.
    for (const auto& account : other) {
        const auto found = std::find(from.begin(), from.end(), account);
        if (found != from.end()) {
            from.erase(found);
        }
    }
    return from;
}

/// The account changes of one supplier: accounts removed and added are paired where they
/// share the IBAN (the BIC changed), then where they share the BIC (the IBAN changed), then in
/// order; what is left was removed or added.
std::vector<ColumnChange> accountChanges(const std::vector<Account>& before,
                                         const std::vector<Account>& after) {
    // Accounts present on both sides drop out first, so a mere swap of slots gives no change.
    // Example: X/1 and Y/2 become X/3 and Z/2. The first pass pairs X by IBAN and reports BIC 1 to
    // 3; the second pairs the others by BIC 2 and reports IBAN Y to Z.
    std::vector<Account> removed = missingFrom(before, after);
    std::vector<Account> added = missingFrom(after, before);
    std::vector<ColumnChange> changes;
    // Pairs each removed account with the first added one that same() accepts and takes both out,
    // so no account is reported by two passes. The passes must run from the closest match to the
    // loosest, because the last one accepts anything.
    const auto pairBy = [&](auto same, const char* column, auto value) {
        for (auto old = removed.begin(); old != removed.end();) {
            const auto match = std::find_if(added.begin(), added.end(),
                                            [&](const Account& a) { return same(*old, a); });
            if (match == added.end()) {
                ++old;
                continue;
            }
            // The texts are copied before the erasures, which invalidate both iterators.
            changes.push_back({column, value(*old), value(*match)});
            added.erase(match);
            old = removed.erase(old);
        }
    };
    pairBy([](const Account& a, const Account& b) { return a.iban == b.iban; }, "BIC",
           [](const Account& a) { return std::string(a.bic); });
    pairBy([](const Account& a, const Account& b) { return a.bic == b.bic; }, "IBAN",
           [](const Account& a) { return std::string(a.iban); });
    pairBy([](const Account&, const Account&) { return true; }, "IBAN/BIC", accountText);
    // The last pass leaves at least one of the two lists empty, so at most one of these loops adds
    // anything.
    for (const auto& account : removed) {
        changes.push_back({"IBAN/BIC", accountText(account), ""});
    }
    for (const auto& account : added) {
        changes.push_back({"IBAN/BIC", "", accountText(account)});
    }
    return changes;
}

bool isAccountSlot(std::size_t column) {
    return column == kIban1 || column == kIban2 || column == kBic1 || column == kBic2;
}

/// Compares one matched pair of lines and appends its bank-account and ordinary changes.
void compareLines(const Fields& before, const core::TextRows::Row& after, std::size_t row,
                  std::vector<SupplierChange>& bank, std::vector<SupplierChange>& changed) {
    // Number and name come from the new row. The texts are copied, so an entry does not depend on
    // the views it was made from.
    const auto entry = [&](Kind kind, std::vector<ColumnChange> columns) {
        return SupplierChange{kind, std::string(after[kNumber]), std::string(after[kName]),
                              std::move(columns), row};
    };
    const auto oldAccounts = accountsOf(before);
    const auto newAccounts = accountsOf(after);
    // Nothing missing on one side is not enough: A against A, B also passes that test, and only
    // the sizes tell them apart.
    const bool sameAccounts = missingFrom(oldAccounts, newAccounts).empty() &&
                              oldAccounts.size() == newAccounts.size();
    for (auto& change : accountChanges(oldAccounts, newAccounts)) {
        // Each account change becomes its own entry, so a supplier with two changed accounts
        // counts twice.
        bank.push_back(entry(Kind::BankAccount, {std::move(change)}));
    }
    // The supplier's own account number stands in two columns, filled from one source: when
    // both change the same way, that is one changed account.
    const bool numberChanged = before[kAccountNumber] != after[kAccountNumber];
    const bool rekeningChanged = before[kRekening] != after[kRekening];
    // If both columns go from 12 to 34, one entry is made. If they held different texts before, or
    // do so now, each changed column gets an entry of its own.
    if (numberChanged && rekeningChanged && before[kAccountNumber] == before[kRekening] &&
        after[kAccountNumber] == after[kRekening]) {
        bank.push_back(entry(Kind::BankAccount, {{"Bankrekening 1 and Rekening (nummer)",
                                                  std::string(before[kAccountNumber]),
                                                  std::string(after[kAccountNumber])}}));
    } else {
        for (const auto& [column, differs] :
             {std::pair{kAccountNumber, numberChanged}, std::pair{kRekening, rekeningChanged}}) {
            if (differs) {
                bank.push_back(entry(Kind::BankAccount,
                                     {{std::string(headerText(static_cast<MultipressField>(column))),
                                       std::string(before[column]), std::string(after[column])}}));
            }
        }
    }
    std::vector<ColumnChange> columns;
    for (std::size_t i = 0; i < kColumns; ++i) {
        // The slots are skipped only when the accounts differ, since those changes are already in
        // bank. When the same accounts merely changed places, the slots are compared here, and the
        // move is listed as an ordinary change.
        if (i == kAccountNumber || i == kRekening || (isAccountSlot(i) && !sameAccounts)) {
            continue;
        }
        if (before[i] != after[i]) {
            columns.push_back({std::string(headerText(static_cast<MultipressField>(i))),
                               std::string(before[i]), std::string(after[i])});
        }
    }
    // A pair can add to both lists; one that differs only in its bank details adds nothing here.
    if (!columns.empty()) {
        changed.push_back(entry(Kind::Changed, std::move(columns)));
    }
}

ImportChanges compare(std::string_view previousText, const Rows& rows, core::MemoryBudget* budget) {
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Checked for all rows before any work, because the code below reads rows by column index
        // without a further test.
        if (const std::size_t size = rows[r].size(); size != kColumns) {
            throw core::StateError("a row to compare has " + std::to_string(size) +
                                   " texts, not " + std::to_string(kColumns));
        }
    }
    ImportChanges changes;
    EarlierLines earlier = earlierLines(previousText, budget);
    if (!earlier.note.empty()) {
        changes.note = std::move(earlier.note);
        return changes;
    }
    changes.compared = true;
    const auto& lines = earlier.lines;
    // The earlier lines of each supplier number, in file order; used[i] once line i is matched.
    if (budget != nullptr) {
        budget->charge(lines.size(), 4 * sizeof(void*) + sizeof(std::size_t) + 1, "the lines");
    }
    // The keys are views into previousText, so the map must not outlive it.
    std::unordered_map<std::string_view, std::vector<std::size_t>> byNumber;
    byNumber.reserve(lines.size());
    Fields fields;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        splitLine(lines[i], fields);
        byNumber[fields[kNumber]].push_back(i);
    }
    // How many rows with each number have been met so far. The nth row with a number is paired
    // with the nth earlier line that has it: with two earlier lines and three rows for number 7,
    // the third row has occurrence 2 and is reported as added.
    std::unordered_map<std::string_view, std::size_t> occurrences;
    std::vector<bool> used(lines.size(), false);
    std::vector<SupplierChange> bank;
    std::vector<SupplierChange> added;
    std::vector<SupplierChange> changed;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const core::TextRows::Row row = rows[r];
        const std::string_view number = row[kNumber];
        const auto found = byNumber.find(number);
        const std::size_t occurrence = occurrences[number]++;
        if (found == byNumber.end() || occurrence >= found->second.size()) {
            added.push_back({Kind::Added, std::string(row[kNumber]), std::string(row[kName]), {}, r});
            continue;
        }
        const std::size_t line = found->second[occurrence];
        // Set before the shortcut for equal lines; otherwise every unchanged supplier would be
        // listed as removed.
        used[line] = true;
        // Most lines stay as they were: one comparison of the whole line settles them.
        splitLine(lines[line], fields);
        if (std::equal(fields.begin(), fields.end(), row.begin(), row.end())) {
            continue;
        }
        compareLines(fields, row, r, bank, changed);
    }
    // The order of the result is by kind: bank accounts, added, removed, changed. Removed
    // suppliers follow the order of the earlier file, the others that of the rows.
    auto& entries = changes.entries;
    entries.reserve(bank.size() + added.size() + changed.size());
    std::move(bank.begin(), bank.end(), std::back_inserter(entries));
    std::move(added.begin(), added.end(), std::back_inserter(entries));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // This also finds surplus repeats: two earlier lines for a number that now has one row
        // leave the second line unused.
        if (!used[i]) {
            splitLine(lines[i], fields);
            entries.push_back(
                {Kind::Removed, std::string(fields[kNumber]), std::string(fields[kName]), {},
                 SupplierChange::kNoRow});
        }
    }
    std::move(changed.begin(), changed.end(), std::back_inserter(entries));
    return changes;
}

/// A text of the file as messages show it: escaped and cut, without the quotes.
std::string shown(std::string_view text) {
    const std::string quotedText = core::quoted(text);
    return quotedText.substr(1, quotedText.size() - 2);
}

std::string supplierText(const SupplierChange& entry) {
    const std::string number =
        entry.supplier.empty() ? std::string("without number") : shown(entry.supplier);
    return "supplier " + number + " (" + shown(entry.name) + ")";
}

std::string changeText(const ColumnChange& change) {
    const std::string before = core::quoted(change.before);
    const std::string after = core::quoted(change.after);
    std::string text = change.column + " " + before + " -> " + after;
    // Equal quoted forms mean that the cut hid the difference; without the addition the message
    // would show the same text twice.
    if (before == after) {
        text += " (the texts differ after the first " + std::to_string(core::kQuotedTextBytes) +
                " bytes)";
    }
    return text;
}

std::string counted(std::size_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

/// Writes a file that does not exist yet, flushed to disk; false with errno set on failure.
bool writeNewFile(const fs::path& file, std::string_view content) {
    // O_EXCL makes an existing name fail with EEXIST instead of being overwritten. The keeper's
    // constructor relies on that error to try another name.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    bool ok = true;
    // write() may take only part of the bytes, so the written part is cut off and the rest tried
    // again. An interrupted call is repeated with nothing removed.
    while (ok && !content.empty()) {
        const auto count = ::write(fd, content.data(), content.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        ok = count > 0;
        if (ok) {
            content.remove_prefix(static_cast<std::size_t>(count));
        }
    }
    ok = ok && ::fsync(fd) == 0;
    // Saved because close() may change errno, which the caller reads for the cause.
    const int error = errno;
    ::close(fd);
    errno = error;
    return ok;
}

[[noreturn]] void throwError(const char* what, const fs::path& file, int error) {
    throw fs::filesystem_error(what, file, std::error_code(error, std::generic_category()));
}

/// Whether link() failed because the file system has no hard links here, rather than for a
/// reason a copy would meet as well.
bool noHardLinks(int error) {
    return error == EPERM || error == EXDEV || error == EMLINK || error == ENOTSUP ||
           error == EOPNOTSUPP || error == ENOSYS;
}

}  // namespace

// Counts entries, not suppliers: one supplier can have several bank-account entries and an
// ordinary one beside them.
std::size_t ImportChanges::count(SupplierChange::Kind kind) const noexcept {
    return static_cast<std::size_t>(std::count_if(
        entries.begin(), entries.end(), [kind](const SupplierChange& e) { return e.kind == kind; }));
}

// Compares without a memory limit. The result holds copies, so previousText is needed only during
// the call.
ImportChanges compareImports(std::string_view previousText, const Rows& rows) {
    return compare(previousText, rows, nullptr);
}

ImportChanges compareWithFile(const fs::path& previousFile, const Rows& rows,
                              const spreadsheet::DecoderLimits& limits) {
    ImportChanges changes;
    std::error_code error;
    if (!fs::exists(previousFile, error)) {
        changes.note = kNoEarlierFile;
        return changes;
    }
    try {
        // One budget covers both the file's bytes and the comparison's working space, so the limit
        // applies to their sum.
        core::MemoryBudget budget = limits.newBudget();
        const std::string text = core::readBytes(previousFile, &budget);
        return compare(text, rows, &budget);
    } catch (const fs::filesystem_error& failure) {
        // This handler must stand before the one for std::exception, a base class that would
        // otherwise catch these errors too. Any exception of that base from the comparison itself
        // also ends as a note.
        changes.note = "the earlier file cannot be read (" + core::fileErrorText(failure) +
                       "): not compared";
    } catch (const std::exception& failure) {
        // A file too large for the memory budget, not a regular file, or memory running out.
        changes.note = "the earlier file cannot be read (" + std::string(failure.what()) +
                       "): not compared";
    }
    return changes;
}

std::string changesSummaryLine(const ImportChanges& changes) {
    const std::string prefix = "since the last file: ";
    // Tested before empty(): a comparison that was not made has no entries either and would read
    // as "no changes".
    if (!changes.compared) {
        return prefix + changes.note;
    }
    if (changes.empty()) {
        return prefix + "no changes";
    }
    return prefix + std::to_string(changes.count(Kind::Added)) + " added, " +
           std::to_string(changes.count(Kind::Removed)) + " removed, " +
           std::to_string(changes.count(Kind::Changed)) + " changed, " +
           counted(changes.count(Kind::BankAccount), "bank account changed",
                   "bank accounts changed");
}

// Gives one line per changed column, so an entry with three columns yields three lines; added and
// removed suppliers yield one each.
std::vector<std::string> changeLines(const ImportChanges& changes) {
    std::vector<std::string> lines;
    for (const auto& entry : changes.entries) {
        switch (entry.kind) {
            case Kind::BankAccount:
                for (const auto& column : entry.columns) {
                    lines.push_back("bank account changed: " + supplierText(entry) + ": " +
                                    changeText(column));
                }
                break;
            case Kind::Added:
                lines.push_back("added: " + supplierText(entry));
                break;
            case Kind::Removed:
                lines.push_back("removed: " + supplierText(entry));
                break;
            case Kind::Changed:
                for (const auto& column : entry.columns) {
                    // A copy is labelled, so the entry itself keeps the plain header.
                    ColumnChange labelled = column;
                    labelled.column += ":";
                    lines.push_back("changed: " + supplierText(entry) + ": " +
                                    changeText(labelled));
                }
                break;
        }
    }
    return lines;
}

// The kept file stands in the output's own folder, so that linking and renaming stay within one
// folder.
fs::path PreviousFileKeeper::pathFor(const fs::path& resolvedOutput) {
    return resolvedOutput.parent_path() / kPreviousFileName;
}

PreviousFileKeeper::PreviousFileKeeper(const fs::path& resolvedOutput)
    : target_(pathFor(resolvedOutput)) {
    std::error_code error;
    // There is nothing to keep without a regular output file, and temporary_ stays empty, which
    // turns commit() and the destructor into no-ops. An output that already is the target is left
    // out because rename() between two links to one file does nothing and would leave the
    // temporary name behind. A target that does not exist yet makes equivalent() false.
    if (!fs::is_regular_file(resolvedOutput, error) || fs::equivalent(resolvedOutput, target_, error)) {
        return;
    }
    // A name of this process beside the target, so the final rename stays in one folder. The
    // name is made before the file: once the file exists nothing may fail before the return,
    // or no destructor would remove it.
    // A number counted over the whole process, so that no run meets a name that an earlier run
    // of the same process left behind.
    static std::atomic<std::uint64_t> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary_ = target_.parent_path() / ("." + target_.filename().string() + ".tmp-" +
                                              std::to_string(::getpid()) + "-" +
                                              std::to_string(counter++));
        // The link shares its content with the output. It preserves the earlier bytes as long as
        // the output is then replaced by a new file, not written in place.
        if (::link(resolvedOutput.c_str(), temporary_.c_str()) == 0) {
            return;
        }
        int failure = errno;
        if (failure == EEXIST) {
            continue;
        }
        if (noHardLinks(failure)) {
            const std::string bytes = core::readBytes(resolvedOutput);
            if (writeNewFile(temporary_, bytes)) {
                return;
            }
            failure = errno;
            // Going on to the next name also skips the unlink below, which would delete a file
            // that was not made here.
            if (failure == EEXIST) {
                continue;
            }
            ::unlink(temporary_.c_str());
        }
        const fs::path failed = std::exchange(temporary_, fs::path());
        throwError("cannot keep the earlier file", failed, failure);
    }
    // Reached when all 100 names were taken.
    temporary_.clear();
    throwError("cannot keep the earlier file", target_, EEXIST);
}

// Removes the extra name when commit() was not called or its rename failed; the output and an
// older kept file are not touched.
PreviousFileKeeper::~PreviousFileKeeper() {
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
    }
}

// Call it once the new output is in place. A failure comes back as text rather than an exception;
// an empty text means success or nothing to keep.
std::string PreviousFileKeeper::commit() {
    if (temporary_.empty()) {
        return {};
    }
    // The rename replaces an older kept file in one step. On failure temporary_ stays set, so the
    // destructor still cleans up.
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        const std::error_code error(errno, std::generic_category());
        return "the replaced import file could not be kept as " + target_.string() + ": " +
               error.message();
    }
    // The temporary name is gone now, so the destructor has nothing left to remove.
    temporary_.clear();
    // The rename reaches the disk with the folder.
    const int folder = ::open(target_.parent_path().empty() ? "." : target_.parent_path().c_str(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The rename has already taken effect, so a folder that cannot be opened does not turn the
    // result into a failure.
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return {};
}

}  // namespace zarnik::importer
