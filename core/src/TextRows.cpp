/*
 * Keeps rows of string cells in few allocations: text lies in blocks, while two tables hold the
 * cells' ends and the rows' starts. Growth is charged before memory is taken, and makeRoom hands
 * out one contiguous stretch per row. Blocks stay where they are when others are added, so a move
 * can pass them on whole, while a copy adds the rows anew.
 */
#include "zarnik/core/TextRows.h"

#include "zarnik/core/Error.h"

#include <algorithm>
#include <utility>

namespace zarnik::core {
namespace {

/// The text grows by blocks, each twice the last from 4 KiB up to 1 MiB, or of a row's text
/// where that is more: small rows take little, and a block leaves at most a row's text unused.
constexpr std::size_t kFirstTextBlockBytes = std::size_t{4} << 10;
constexpr std::size_t kTextBlockBytes = std::size_t{1} << 20;

}  // namespace

std::vector<std::string> TextRows::Row::strings() const { return {begin(), end()}; }

TextRows::TextRows(std::initializer_list<std::vector<std::string>> rows) : charge_(nullptr) {
    for (const auto& row : rows) {
        add(row);
    }
}

TextRows::TextRows(const std::vector<std::vector<std::string>>& rows) : charge_(nullptr) {
    for (const auto& row : rows) {
        add(row);
    }
}

// free_ points into the last block, so it has to leave together with blocks_. With no free bytes
// left behind, the source cannot hand out text from a block it gave away.
TextRows::TextRows(TextRows&& other) noexcept
    : blocks_(std::move(other.blocks_)),
      free_(std::exchange(other.free_, nullptr)),
      freeBytes_(std::exchange(other.freeBytes_, 0)),
      lastBlockBytes_(std::exchange(other.lastBlockBytes_, 0)),
      ends_(std::move(other.ends_)),
      rows_(std::move(other.rows_)),
      charge_(std::move(other.charge_)),
      place_(std::move(other.place_)) {
    other.blocks_.clear();
    other.ends_.clear();
    other.rows_.clear();
}

TextRows& TextRows::operator=(TextRows&& other) noexcept {
    // A self-move would otherwise clear the very vectors it had just assigned.
    if (this != &other) {
        blocks_ = std::move(other.blocks_);
        other.blocks_.clear();
        free_ = std::exchange(other.free_, nullptr);
        freeBytes_ = std::exchange(other.freeBytes_, 0);
        lastBlockBytes_ = std::exchange(other.lastBlockBytes_, 0);
        ends_ = std::move(other.ends_);
        other.ends_.clear();
        rows_ = std::move(other.rows_);
        other.rows_.clear();
        charge_ = std::move(other.charge_);
        place_ = std::move(other.place_);
    }
    return *this;
}

// The charge is not copied but starts from nullptr. Both tables are sized once up front; the text
// still grows block by block.
TextRows::TextRows(const TextRows& other) : charge_(nullptr), place_(other.place_) {
    reserve(other.size(), other.ends_.size());
    for (std::size_t i = 0; i < other.size(); ++i) {
        add(other[i]);
    }
}

TextRows& TextRows::operator=(const TextRows& other) {
    // The copy is built completely before it is moved in, so a failure while copying leaves this
    // table unchanged.
    if (this != &other) {
        *this = TextRows(other);
    }
    return *this;
}

bool operator==(const TextRows& a, const TextRows& b) noexcept {
    if (a.size() != b.size() || a.ends_ != b.ends_) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const TextRows::Row x = a[i];
        const TextRows::Row y = b[i];
        if (!std::equal(x.begin(), x.end(), y.begin())) {
            return false;
        }
    }
    return true;
}

std::vector<std::vector<std::string>> TextRows::strings() const {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(size());
    for (std::size_t i = 0; i < size(); ++i) {
        rows.push_back((*this)[i].strings());
    }
    return rows;
}

void TextRows::reserve(std::size_t rows, std::size_t cells) {
    // Both counts come on top of what is already stored. Taking the maximum with the present
    // capacity keeps the unsigned differences below from wrapping when there is room enough.
    const std::size_t ends = std::max(ends_.capacity(), ends_.size() + cells);
    const std::size_t starts = std::max(rows_.capacity(), rows_.size() + rows);
    charge_.holdAtLeast(charge_.held() + (ends - ends_.capacity()) * sizeof(std::uint32_t) +
                            (starts - rows_.capacity()) * sizeof(Start),
                        place_);
    ends_.reserve(ends);
    rows_.reserve(starts);
}

char* TextRows::makeRoom(std::size_t count, std::uint64_t textBytes) {
    // Tested before anything is charged or grown, so a refused row leaves the table as it was.
    if (textBytes > kMaxRowTextBytes) {
        throw LimitError("a row of more than " + std::to_string(kMaxRowTextBytes) +
                         " bytes of text");
    }
    // The tables of ends and row starts grow to twice their size when they must grow at all, as
    // they would by themselves, but are charged before they do; the text takes a new block when
    // the last one is full.
    const auto grown = [](std::uint64_t capacity, std::uint64_t needed) {
        // With capacity 8, a need of 9 gives 16 and a need of 20 gives 20.
        return needed <= capacity ? capacity : std::max(needed, 2 * capacity);
    };
    const std::uint64_t ends = grown(ends_.capacity(), ends_.size() + count);
    const std::uint64_t rows = grown(rows_.capacity(), rows_.size() + 1);
    // What is left of the last block is given up when the row does not fit, as a row's text must
    // be contiguous. A row of 3 MiB gets a block of its own size, and the next block is back at 1
    // MiB. A row without text needs no block, so on a fresh table the result is null.
    const bool newBlock = textBytes > freeBytes_;
    const std::uint64_t usual =
        blocks_.empty() ? kFirstTextBlockBytes : std::min(kTextBlockBytes, 2 * lastBlockBytes_);
    const std::uint64_t block = newBlock ? std::max<std::uint64_t>(usual, textBytes) : 0;
    const std::uint64_t tables = (ends - ends_.capacity()) * sizeof(std::uint32_t) +
                                 (rows - rows_.capacity()) * sizeof(Start);
    charge_.holdAtLeast(charge_.held() + tables + block, place_);
    ends_.reserve(ends);
    rows_.reserve(rows);
    if (newBlock) {
        // The bytes are uninitialised until the caller fills them. Growth of blocks_ moves only
        // the owning pointers, not the text.
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(block));
        free_ = blocks_.back().get();
        freeBytes_ = block;
        lastBlockBytes_ = block;
    }
    char* text = free_;
    free_ += textBytes;
    freeBytes_ -= textBytes;
    return text;
}

}  // namespace zarnik::core
