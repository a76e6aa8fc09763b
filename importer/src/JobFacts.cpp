#include "JobFacts.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/OrderedMap.h"
#include "zarnik/core/StringExtension.h"
#include "zarnik/core/Utf8.h"
#include "zarnik/importer/BankDetailCheck.h"
#include "zarnik/spreadsheet/Sheet.h"
#include "zarnik/spreadsheet/Spreadsheet.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <span>
#include <string_view>

namespace zarnik::importer::detail {
namespace {

/// The accounts that go into the file: the first two in the order of use.
constexpr std::size_t kUsedAccounts = 2;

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
                                              const SupplierRecords& suppliers) {
    std::vector<InputWarning> warnings;
    const std::string list = "supplier list " + file.string() + ": ";
    for (std::size_t i = 0; i < suppliers.size() && i < rows.rowNumbers.size(); ++i) {
        if (suppliers.text(i, LeverancierField::Leverancier).empty()) {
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

namespace {

constexpr std::uint32_t kNoRecord = UINT32_MAX;

/// The first supplier record of each supplier number, by open addressing: a slot of eight
/// bytes a number, the record and a part of the number's hash, which tells most numbers apart
/// without reading their texts where the records hold them.
class FirstRecords {
public:
    /// Room for the numbers of suppliers, charged to charge before it is made.
    FirstRecords(const SupplierRecords& suppliers, core::HeldCharge& charge)
        : suppliers_(suppliers) {
        std::size_t capacity = 16;
        // At most two slots of three in use, so that a probe ends soon.
        while (capacity - capacity / 3 < suppliers.size()) {
            capacity *= 2;
        }
        charge.reserve(slots_, capacity);
        slots_.resize(capacity);
        mask_ = capacity - 1;
    }

    /// The first record of the number of record: record itself when the number is new.
    std::uint32_t add(std::uint32_t record) {
        const std::string_view text = numberOf(record);
        const std::uint64_t hash = hashOf(text);
        for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
            Slot& slot = slots_[at];
            if (slot.record == kNoRecord) {
                slot = {record, tagOf(hash)};
                return record;
            }
            if (slot.tag == tagOf(hash) && numberOf(slot.record) == text) {
                return slot.record;
            }
        }
    }
    /// The first record whose number is text; kNoRecord when there is none.
    [[nodiscard]] std::uint32_t find(std::string_view text) const {
        const std::uint64_t hash = hashOf(text);
        for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
            const Slot& slot = slots_[at];
            if (slot.record == kNoRecord ||
                (slot.tag == tagOf(hash) && numberOf(slot.record) == text)) {
                return slot.record;
            }
        }
    }

private:
    struct Slot {
        std::uint32_t record = kNoRecord;
        std::uint32_t tag = 0;
    };

    [[nodiscard]] std::string_view numberOf(std::uint32_t record) const noexcept {
        return suppliers_.text(record, LeverancierField::Leverancier);
    }
    [[nodiscard]] static std::uint64_t hashOf(std::string_view text) noexcept {
        return std::hash<std::string_view>{}(text);
    }
    /// The high half of the hash, which the slot's place does not use up in any table that fits
    /// in memory.
    [[nodiscard]] static std::uint32_t tagOf(std::uint64_t hash) noexcept {
        return static_cast<std::uint32_t>(hash >> 32U);
    }

    const SupplierRecords& suppliers_;
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

/// The IBAN as compared for repeats is the text without blanks, letters in capitals: the next
/// character of that form from pos on, or 0 at its end.
unsigned nextKeyCharacter(std::string_view iban, std::size_t& pos) noexcept {
    while (pos < iban.size()) {
        const auto c = static_cast<unsigned char>(iban[pos++]);
        if (c != ' ') {
            return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c + 0U;
        }
    }
    return 0;
}

/// Orders IBAN texts by their forms as compared for repeats; 0 when the forms are equal.
int compareIbanKeys(std::string_view a, std::string_view b) noexcept {
    std::size_t i = 0;
    std::size_t j = 0;
    for (;;) {
        const bool aEnds = a.find_first_not_of(' ', i) == std::string_view::npos;
        const bool bEnds = b.find_first_not_of(' ', j) == std::string_view::npos;
        if (aEnds || bEnds) {
            return aEnds == bEnds ? 0 : aEnds ? -1 : 1;
        }
        const unsigned x = nextKeyCharacter(a, i);
        const unsigned y = nextKeyCharacter(b, j);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
}

/// True for an IBAN text of blanks alone, which repeats nothing and is never repeated.
bool hasEmptyKey(std::string_view iban) noexcept {
    return iban.find_first_not_of(' ') == std::string_view::npos;
}

/// A group of accounts up to this size finds its repeats by comparing each with those before
/// it; a larger one sorts them.
constexpr std::size_t kComparedGroup = 16;

/// The accounts of one supplier number being joined: the group in list order, then kept in
/// accounts, the repeats reported.
class GroupJoin {
public:
    GroupJoin(const AccountRecords& accounts, std::vector<std::uint32_t>& joined,
              std::vector<RepeatedAccount>* repeats, core::HeldCharge& scratch)
        : accounts_(accounts), joined_(joined), repeats_(repeats), scratch_(scratch) {}

    /// Adds the accounts of group (list order) without repeats to the joined accounts, sorted
    /// by BIC; number is the supplier number.
    void join(std::string_view number, std::span<const std::uint32_t> group) {
        const std::size_t begin = joined_.size();
        if (group.size() <= kComparedGroup) {
            for (const std::uint32_t account : group) {
                const std::uint32_t kept = keptBefore(account, begin);
                keepOrReport(number, account, kept);
            }
        } else {
            joinLarge(number, group);
        }
        sortByBic(begin);
    }

private:
    [[nodiscard]] std::string_view iban(std::uint32_t account) const noexcept {
        return accounts_.text(account, IbanBicField::IBAN);
    }
    [[nodiscard]] std::string_view bic(std::uint32_t account) const noexcept {
        return accounts_.text(account, IbanBicField::BIC);
    }

    /// The account kept from begin on whose IBAN account repeats, or kNoRecord.
    [[nodiscard]] std::uint32_t keptBefore(std::uint32_t account, std::size_t begin) const {
        const std::string_view text = iban(account);
        if (hasEmptyKey(text)) {
            return kNoRecord;
        }
        for (std::size_t i = begin; i < joined_.size(); ++i) {
            const std::string_view other = iban(joined_[i]);
            if (!hasEmptyKey(other) && compareIbanKeys(text, other) == 0) {
                return joined_[i];
            }
        }
        return kNoRecord;
    }

    void keepOrReport(std::string_view number, std::uint32_t account, std::uint32_t kept) {
        if (kept == kNoRecord) {
            joined_.push_back(account);
        } else if (repeats_ != nullptr) {
            repeats_->push_back({std::string(number), std::string(iban(account)),
                                 std::string(bic(account)), std::string(bic(kept))});
        }
    }

    /// The repeats of a large group by sorting its places by IBAN form: the first of each run
    /// of equal forms is the account kept.
    void joinLarge(std::string_view number, std::span<const std::uint32_t> group) {
        // The order, the place of the account kept, and the buffer of the sort.
        const core::HeldCharge held = holdScratch(3 * group.size());
        std::vector<std::uint32_t> order(group.size());
        std::vector<std::uint32_t> keptAt(group.size());
        for (std::uint32_t i = 0; i < order.size(); ++i) {
            order[i] = i;
            keptAt[i] = i;
        }
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            return compareIbanKeys(iban(group[a]), iban(group[b])) < 0;
        });
        for (std::size_t i = 1; i < order.size(); ++i) {
            const std::string_view text = iban(group[order[i]]);
            if (!hasEmptyKey(text) && compareIbanKeys(text, iban(group[order[i - 1]])) == 0) {
                keptAt[order[i]] = keptAt[order[i - 1]];
            }
        }
        for (std::size_t i = 0; i < group.size(); ++i) {
            keepOrReport(number, group[i], keptAt[i] == i ? kNoRecord : group[keptAt[i]]);
        }
    }

    /// Sorts the accounts kept from begin on by BIC, stably.
    void sortByBic(std::size_t begin) {
        const auto byBic = [this](std::uint32_t a, std::uint32_t b) {
            return core::Utf8::compareUtf16(bic(a), bic(b)) < 0;
        };
        const auto first = joined_.begin() + static_cast<std::ptrdiff_t>(begin);
        const std::size_t count = joined_.size() - begin;
        if (count > kComparedGroup) {
            const core::HeldCharge held = holdScratch(count);
            std::stable_sort(first, joined_.end(), byBic);
            return;
        }
        // Insertion sort: stable, and no buffer for the few accounts of a supplier.
        for (auto it = first + 1; it < joined_.end(); ++it) {
            const std::uint32_t account = *it;
            auto to = it;
            for (; to > first && byBic(account, *(to - 1)); --to) {
                *to = *(to - 1);
            }
            *to = account;
        }
    }

    /// A charge for count record numbers of working space, given back when it goes.
    [[nodiscard]] core::HeldCharge holdScratch(std::size_t count) const {
        core::HeldCharge held(scratch_.budget(), scratch_.place());
        held.charge(count, sizeof(std::uint32_t));
        return held;
    }

    const AccountRecords& accounts_;
    std::vector<std::uint32_t>& joined_;
    std::vector<RepeatedAccount>* repeats_;
    core::HeldCharge& scratch_;
};

/// A record number of a list, which the join keeps in 32 bits.
std::uint32_t recordNumber(std::size_t count) {
    if (count >= kNoRecord) {
        throw core::LimitError("a list of more than " + std::to_string(kNoRecord - 1) +
                               " records");
    }
    return static_cast<std::uint32_t>(count);
}

}  // namespace

AccountJoin::AccountJoin(const SupplierRecords& suppliers, const AccountRecords& accounts,
                         core::MemoryBudget* budget, std::vector<RepeatedAccount>* repeats)
    : charge_(budget, "the supplier numbers") {
    const std::uint32_t supplierCount = recordNumber(suppliers.size());
    const std::uint32_t accountCount = recordNumber(accounts.size());
    charge_.reserve(first_, supplierCount);
    first_.resize(supplierCount);
    // Each number's accounts in list order, linked from its first supplier record: the lists
    // and the table of numbers are working space, given back once the join is made.
    core::HeldCharge working(budget, charge_.place());
    std::vector<std::uint32_t> head;
    std::vector<std::uint32_t> tail;
    std::vector<std::uint32_t> next;
    std::uint32_t linked = 0;
    {
        FirstRecords numbers(suppliers, working);
        // Whether a number's second row was met, by its first record.
        working.charge(supplierCount / 8 + 1, 1);
        std::vector<bool> seenTwice(supplierCount);
        for (std::uint32_t s = 0; s < supplierCount; ++s) {
            const std::uint32_t first = numbers.add(s);
            first_[s] = first;
            if (first != s && !seenTwice[first]) {
                seenTwice[first] = true;
                charge_.reserve(repeated_, repeated_.size() + 1);
                repeated_.push_back(first);
            }
        }
        working.reserve(head, supplierCount);
        working.reserve(tail, supplierCount);
        working.reserve(next, accountCount);
        head.assign(supplierCount, kNoRecord);
        tail.assign(supplierCount, kNoRecord);
        next.assign(accountCount, kNoRecord);
        for (std::uint32_t a = 0; a < accountCount; ++a) {
            const std::uint32_t s = numbers.find(accounts.text(a, IbanBicField::Leverancier));
            if (s == kNoRecord) {
                continue;
            }
            (head[s] == kNoRecord ? head[s] : next[tail[s]]) = a;
            tail[s] = a;
            ++linked;
        }
    }
    tail = {};
    charge_.reserve(starts_, supplierCount);
    charge_.reserve(counts_, supplierCount);
    charge_.reserve(accounts_, linked);
    starts_.assign(supplierCount, 0);
    counts_.assign(supplierCount, 0);
    // A number's group gathered in list order, reused from supplier to supplier.
    std::vector<std::uint32_t> group;
    core::HeldCharge groupCharge(budget, charge_.place());
    GroupJoin groupJoin(accounts, accounts_, repeats, working);
    for (std::uint32_t s = 0; s < supplierCount; ++s) {
        if (first_[s] != s) {
            continue;
        }
        group.clear();
        for (std::uint32_t a = head[s]; a != kNoRecord; a = next[a]) {
            groupCharge.reserve(group, group.size() + 1);
            group.push_back(a);
        }
        starts_[s] = static_cast<std::uint32_t>(accounts_.size());
        groupJoin.join(suppliers.text(s, LeverancierField::Leverancier), group);
        counts_[s] = static_cast<std::uint32_t>(accounts_.size()) - starts_[s];
    }
}

void countSuppliers(JobReport& report, const SupplierRecords& suppliers, const AccountJoin& join) {
    report.rowsSelected = suppliers.size();
    // Each number once, in the order of its first row.
    for (std::size_t s = 0; s < suppliers.size(); ++s) {
        if (!join.isFirst(s)) {
            continue;
        }
        ++report.distinctSuppliers;
        if (join.accountsOf(s).empty()) {
            report.withoutAccount.emplace_back(suppliers.text(s, LeverancierField::Leverancier));
        } else {
            ++report.suppliersWithAccounts;
        }
    }
}

std::vector<std::string> duplicateNumbers(const SupplierRecords& suppliers,
                                          const AccountJoin& join) {
    std::vector<std::string> numbers;
    numbers.reserve(join.repeated().size());
    for (const std::uint32_t first : join.repeated()) {
        numbers.emplace_back(suppliers.text(first, LeverancierField::Leverancier));
    }
    return numbers;
}

void dropEmptyNumber(JobReport& report, const SupplierRecords& suppliers) {
    bool anyEmpty = false;
    for (std::size_t s = 0; s < suppliers.size() && !anyEmpty; ++s) {
        anyEmpty = suppliers.text(s, LeverancierField::Leverancier).empty();
    }
    if (!anyEmpty) {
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

std::vector<AccountChoice> accountChoices(const SupplierRecords& suppliers,
                                          const AccountRecords& accounts,
                                          const AccountJoin& join) {
    const auto ibansOf = [&accounts](std::span<const std::uint32_t> used) {
        std::vector<std::string> ibans;
        ibans.reserve(used.size());
        for (const std::uint32_t account : used) {
            ibans.emplace_back(accounts.text(account, IbanBicField::IBAN));
        }
        return ibans;
    };
    std::vector<AccountChoice> choices;
    for (std::size_t s = 0; s < suppliers.size(); ++s) {
        const auto used = join.accountsOf(s);
        if (!join.isFirst(s) || used.size() <= kUsedAccounts) {
            continue;
        }
        // Record numbers follow the account list's order.
        std::vector<std::uint32_t> rest(used.begin() + kUsedAccounts, used.end());
        std::sort(rest.begin(), rest.end());
        choices.push_back({std::string(suppliers.text(s, LeverancierField::Leverancier)),
                           ibansOf(used.first(kUsedAccounts)), ibansOf(rest)});
    }
    return choices;
}

std::vector<BankFinding> bankFindings(const SupplierRecords& suppliers,
                                      const AccountRecords& accounts, const AccountJoin& join) {
    std::vector<BankFinding> findings;
    for (std::size_t s = 0; s < suppliers.size(); ++s) {
        if (!join.isFirst(s)) {
            continue;
        }
        const auto used = join.accountsOf(s);
        for (const std::uint32_t account : used.first(std::min(used.size(), kUsedAccounts))) {
            auto found = checkBankDetails(suppliers.text(s, LeverancierField::Leverancier),
                                          accounts.text(account, IbanBicField::IBAN),
                                          accounts.text(account, IbanBicField::BIC));
            std::move(found.begin(), found.end(), std::back_inserter(findings));
        }
    }
    return findings;
}

}  // namespace zarnik::importer::detail
