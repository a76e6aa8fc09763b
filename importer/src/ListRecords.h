#pragma once

#include "RecordColumns.h"

#include "zarnik/core/TextRows.h"
#include "zarnik/importer/Fields.h"
#include "zarnik/importer/IbanBicField.h"
#include "zarnik/importer/LeverancierField.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zarnik::core {
class MemoryBudget;
}  // namespace zarnik::core

namespace zarnik::importer::detail {

/// The records of one list as the job holds them: for each row taken, the texts of the fields
/// the job keeps, in blocks of text with four bytes a cell (core::TextRows), where a record of
/// its own would take a string, an entry table and a heap block or two. Every record keeps the
/// same fields; a field whose column the list lacks is not kept and reads as "". Everything is
/// charged to the budget before it is made, and given back when the records go.
template <class Field>
class ListRecords {
public:
    ListRecords(core::MemoryBudget* budget, std::string_view place)
        : rows_(budget, place), places_(allFields<Field>().size(), kNotKept) {}

    /// Keeps the fields of columns, the cells of each record then in their order; before any
    /// record is added.
    void keep(const std::vector<FieldColumn<Field>>& columns) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            places_[static_cast<std::size_t>(columns[i].field)] = static_cast<std::uint8_t>(i);
        }
        width_ = columns.size();
    }
    /// Room for records more records, charged now.
    void reserve(std::size_t records) { rows_.reserve(records, records * width_); }
    /// Adds a record of the cells of the kept fields, in the order keep gave them.
    template <class Cells>
    void add(const Cells& cells) {
        rows_.add(cells);
    }
    /// Gives every record up, and the memory they held back to the budget.
    void clear() { rows_ = core::TextRows(); }

    [[nodiscard]] std::size_t size() const noexcept { return rows_.size(); }
    [[nodiscard]] bool empty() const noexcept { return rows_.empty(); }
    [[nodiscard]] bool keeps(Field field) const noexcept {
        return places_[static_cast<std::size_t>(field)] != kNotKept;
    }
    /// The text of field in record; "" for a field not kept. Valid while the records are.
    [[nodiscard]] std::string_view text(std::size_t record, Field field) const noexcept {
        const std::uint8_t place = places_[static_cast<std::size_t>(field)];
        return place == kNotKept ? std::string_view() : rows_[record][place];
    }
    /// The texts of record in the order of the vocabulary, "" for a field not kept.
    [[nodiscard]] std::vector<std::string> texts(std::size_t record) const {
        std::vector<std::string> texts;
        texts.reserve(places_.size());
        for (const Field field : allFields<Field>()) {
            texts.emplace_back(text(record, field));
        }
        return texts;
    }
    /// The texts of field in all records, in their order, as a list "[a, b, ...]".
    [[nodiscard]] std::string listText(Field field) const {
        std::string list = "[";
        for (std::size_t i = 0; i < size(); ++i) {
            if (i > 0) {
                list += ", ";
            }
            list += text(i, field);
        }
        list += ']';
        return list;
    }

private:
    static constexpr std::uint8_t kNotKept = UINT8_MAX;

    core::TextRows rows_;
    std::vector<std::uint8_t> places_;
    std::size_t width_ = 0;
};

using SupplierRecords = ListRecords<LeverancierField>;
using AccountRecords = ListRecords<IbanBicField>;

}  // namespace zarnik::importer::detail
