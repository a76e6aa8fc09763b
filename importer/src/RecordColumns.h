#pragma once

#include "zarnik/core/Error.h"
#include "zarnik/importer/Fields.h"
#include "zarnik/importer/Record.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zarnik::importer::detail {

// From the cells of a list's rows to records and from records to their texts: the columns of a
// vocabulary's fields in a header row, the record of one row, and a record's texts in field
// order.

/// The type error for a field that must hold text and does not.
inline core::TypeError noTextError(const std::string& fieldText) {
    return core::TypeError("no text in field " + fieldText);
}

/// The text held for field; a type error when the field is not held or held with no value.
template <class Field>
std::string_view textOf(const Record<Field>& record, Field field) {
    const auto value = record.get(field);
    if (!value || !value->has_value()) {
        throw noTextError(toString(field));
    }
    return **value;
}

/// One text per field in declaration order: the held text, or "" for a field not held. A field
/// held with no value is a type error.
template <class Field>
std::vector<std::string> textsOf(const Record<Field>& record) {
    std::vector<std::string> texts;
    texts.reserve(allFields<Field>().size());
    for (const Field field : allFields<Field>()) {
        texts.push_back(record.contains(field) ? std::string(textOf(record, field)) : std::string());
    }
    return texts;
}

/// A plain loop: find_first_of tests each character against the set with a library call.
inline bool holdsLineBreakOrTab(std::string_view cell) {
    return std::any_of(cell.begin(), cell.end(),
                       [](char c) { return c == '\t' || c == '\r' || c == '\n'; });
}

/// A field of a vocabulary and the column of its header in a header row.
template <class Field>
struct FieldColumn {
    Field field;
    std::size_t column;
    std::string_view header;
};

/// The column of each field of the vocabulary whose header text stands in headers (the first
/// equal header), in the vocabulary's order: found once for a sheet, not again for every row.
template <class Field>
std::vector<FieldColumn<Field>> fieldColumns(std::span<const std::string> headers) {
    std::vector<FieldColumn<Field>> columns;
    for (const Field field : allFields<Field>()) {
        const auto found = std::find(headers.begin(), headers.end(), headerText(field));
        if (found != headers.end()) {
            columns.push_back({field, static_cast<std::size_t>(found - headers.begin()), *found});
        }
    }
    return columns;
}

/// The record of one row: each field takes the cell under the first header equal to its header
/// text (columns: see fieldColumns). The whole row is refused when any of its cells holds a tab,
/// CR or LF, because such a cell would break the tab-separated output; the message is the row's
/// cells joined.
template <class RecordType, class Field, class Cells>
RecordType recordFromColumns(const std::vector<FieldColumn<Field>>& columns, const Cells& row) {
    RecordType record;
    std::size_t textBytes = 0;
    for (const FieldColumn<Field>& column : columns) {
        textBytes += column.column < row.size() ? row[column.column].size() : 0;
    }
    record.reserve(columns.size(), textBytes);
    for (const FieldColumn<Field>& column : columns) {
        if (column.column >= row.size()) {
            throw core::RangeError("no cell for column " + std::to_string(column.column) + " '" +
                                   std::string(column.header) + "' in a row of " +
                                   std::to_string(row.size()) + " cells");
        }
        record.set(column.field, std::string_view(row[column.column]));
    }
    if (std::any_of(row.begin(), row.end(), holdsLineBreakOrTab)) {
        std::string joined;
        for (const std::string_view cell : row) {
            joined += cell;
        }
        throw core::Error(joined);
    }
    return record;
}

template <class RecordType, class Field, class Cells>
RecordType recordFromRow(std::span<const std::string> headers, const Cells& row) {
    return recordFromColumns<RecordType>(fieldColumns<Field>(headers), row);
}

}  // namespace zarnik::importer::detail
