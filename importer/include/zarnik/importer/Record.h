#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zarnik::importer {

/// A record: an insertion-ordered map from the fields of one vocabulary to cell texts. A record
/// tells a field it does not hold (get gives nothing) from a field held with no value (get gives
/// an empty value).
///
/// A job holds hundreds of thousands of records of dozens of fields, so a record is one text
/// holding every value one after the other, an entry of sixteen bytes for each field held, in
/// insertion order, and each field's place among the entries by its number: no string and no
/// heap block per field.
template <class Field>
class Record {
public:
    using FieldType = Field;
    /// A value as it is stored: a text, or no value.
    using Value = std::optional<std::string_view>;
    /// What get gives: nothing for a field not held, else the value held, whose text is a view
    /// into the record, valid while the record is neither changed nor gone.
    using Held = std::optional<Value>;

    /// The value held for field, or nothing when the field is not held.
    [[nodiscard]] Held get(Field field) const {
        const std::size_t index = static_cast<std::size_t>(field);
        if (index >= places_.size() || places_[index] == kNotHeld) {
            return std::nullopt;
        }
        const Entry& entry = entries_[places_[index]];
        if (!entry.hasValue) {
            return Held(std::in_place, std::nullopt);
        }
        return Held(std::in_place, std::string_view(text_).substr(entry.start, entry.size));
    }
    /// Stores value for field; a field held already keeps its place and takes the new value.
    /// Throws std::length_error past 254 fields or 4 GiB of text.
    void set(Field field, Value value) {
        const std::size_t index = static_cast<std::size_t>(field);
        if (index >= places_.size()) {
            places_.resize(index + 1, kNotHeld);
        }
        Entry entry{field, value.has_value(), 0, 0};
        if (value) {
            if (value->size() > UINT32_MAX - text_.size()) {
                throw std::length_error("a record of more than 4 GiB of text");
            }
            entry.start = static_cast<std::uint32_t>(text_.size());
            entry.size = static_cast<std::uint32_t>(value->size());
            text_.append(*value);
        }
        if (places_[index] != kNotHeld) {
            entries_[places_[index]] = entry;
            return;
        }
        if (entries_.size() >= kNotHeld) {
            throw std::length_error("a record of more fields than a vocabulary has");
        }
        entries_.push_back(entry);
        places_[index] = static_cast<std::uint8_t>(entries_.size() - 1);
    }
    [[nodiscard]] bool contains(Field field) const { return get(field).has_value(); }
    /// Room for fields fields and textBytes of text, so that setting them allocates nothing more.
    void reserve(std::size_t fields, std::size_t textBytes = 0) {
        entries_.reserve(fields);
        places_.reserve(fields);
        text_.reserve(textBytes);
    }
    [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }

    /// What a record takes in all with fields fields held, of which the given text bytes in
    /// texts longer than a string holds in itself, the places of every field of a vocabulary
    /// of vocabularySize fields, and textBytes of text: to charge a record before it is made.
    [[nodiscard]] static std::uint64_t bytesFor(std::size_t fields, std::size_t vocabularySize,
                                                std::uint64_t textBytes) noexcept {
        // A heap block has a header of 16 bytes; a text of up to 15 bytes stays in the string.
        constexpr std::uint64_t kHeapBlock = 16;
        constexpr std::uint64_t kInPlace = 15;
        std::uint64_t bytes = sizeof(Record) + fields * sizeof(Entry) + kHeapBlock +
                              vocabularySize + kHeapBlock;
        if (textBytes > kInPlace) {
            bytes += textBytes + 1 + kHeapBlock;
        }
        return bytes;
    }

    /// Equal when the same fields hold the same values in the same order.
    friend bool operator==(const Record& a, const Record& b) {
        if (a.entries_.size() != b.entries_.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.entries_.size(); ++i) {
            const Entry& x = a.entries_[i];
            const Entry& y = b.entries_[i];
            if (x.field != y.field || x.hasValue != y.hasValue ||
                (x.hasValue && a.textOf(x) != b.textOf(y))) {
                return false;
            }
        }
        return true;
    }

private:
    static constexpr std::uint8_t kNotHeld = UINT8_MAX;

    struct Entry {
        Field field;
        bool hasValue;
        std::uint32_t start;
        std::uint32_t size;
    };

    [[nodiscard]] std::string_view textOf(const Entry& entry) const noexcept {
        return std::string_view(text_).substr(entry.start, entry.size);
    }

    std::string text_;
    std::vector<Entry> entries_;
    std::vector<std::uint8_t> places_;
};

}  // namespace zarnik::importer
