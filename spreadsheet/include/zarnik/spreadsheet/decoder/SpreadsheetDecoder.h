#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "zarnik/core/MemoryBudget.h"
#include "zarnik/core/OrderedMap.h"
#include "zarnik/core/ZipLimits.h"
#include "zarnik/spreadsheet/decoder/SpreadsheetTable.h"

namespace zarnik::core {
class ZipArchive;
}  // namespace zarnik::core

namespace zarnik::spreadsheet {

/// Resource limits of decoding; a file that would pass one fails with a LimitError.
struct DecoderLimits {
    core::ZipLimits zip;
    /// Largest normalised grid (rows x columns) of one table.
    std::uint64_t maxCells = 50'000'000;
    /// Largest total size in bytes of the cell texts of one workbook; a text that many cells
    /// share (an xlsx shared string) counts once per cell, as each cell holds its own copy.
    std::uint64_t maxTextBytes = std::uint64_t{256} << 20;
    /// Memory that reading one file may take, in bytes (see core::MemoryBudget).
    std::uint64_t maxMemoryBytes = core::MemoryBudget::kDefaultBytes;
    /// Bytes that the archive of one file may inflate in all.
    std::uint64_t maxInflatedBytes = core::MemoryBudget::kDefaultInflatedBytes;

    /// A fresh budget of these limits for reading one file.
    [[nodiscard]] core::MemoryBudget newBudget() const {
        return core::MemoryBudget(maxMemoryBytes, maxInflatedBytes);
    }
};

/// A decoded workbook: its tables by sheet name, in the order the decoder met them.
/// Decoding happens in the concrete decoder's constructor; afterwards nothing changes.
class SpreadsheetDecoder {
public:
    /// Recognises the package kind of the file content and decodes it whole. Throws
    /// UnsupportedError("Spreadsheet format unsupported") for a ZIP that is no known workbook,
    /// and the errors of the archive, the XML parser and the decoders.
    [[nodiscard]] static std::unique_ptr<SpreadsheetDecoder> decodeBytes(
        std::string bytes, const DecoderLimits& limits = {});
    /// The same, charging what decoding keeps to budget, which the caller shares (the reader
    /// charges the sheets it builds to the same budget) and which must outlive the decoder.
    [[nodiscard]] static std::unique_ptr<SpreadsheetDecoder> decodeBytes(
        std::string bytes, const DecoderLimits& limits, core::MemoryBudget& budget);

    virtual ~SpreadsheetDecoder();
    SpreadsheetDecoder(const SpreadsheetDecoder&) = delete;
    SpreadsheetDecoder& operator=(const SpreadsheetDecoder&) = delete;

    /// The decoded tables by name.
    [[nodiscard]] const core::TextMap<SpreadsheetTable>& tables() const noexcept { return tables_; }

    /// Hands the decoded tables over and leaves the decoder without any. Their cell styles still
    /// belong to the decoder, which must outlive them.
    [[nodiscard]] core::TextMap<SpreadsheetTable> takeTables() {
        core::TextMap<SpreadsheetTable> taken = std::move(tables_);
        tables_.clear();
        return taken;
    }

protected:
    /// Charges to budget, or to a budget of its own made from limits when budget is null.
    SpreadsheetDecoder(core::ZipArchive archive, const DecoderLimits& limits,
                       core::MemoryBudget* budget = nullptr);

    [[nodiscard]] static bool isEmptyRow(const ValueRow& row) noexcept;
    [[nodiscard]] static bool isNotEmptyRow(const ValueRow& row) noexcept { return !isEmptyRow(row); }
    static void countFilledRow(SpreadsheetTable& table, const ValueRow& row) noexcept;
    static void countFilledColumn(SpreadsheetTable& table, const ValueRow& row,
                                  const CellValue& value) noexcept;
    /// Cuts and pads the table to maxRows x maxCols; throws LimitError naming the table when the
    /// grid would pass limits().maxCells.
    void normalizeTable(SpreadsheetTable& table, std::string_view name) const;
    [[nodiscard]] static std::string normalizeNewLine(std::string_view text);
    /// Appends normalizeNewLine(text) to out without a text of its own in between.
    static void appendNormalizedNewLine(std::string& out, std::string_view text);

    [[nodiscard]] core::ZipArchive& archive() noexcept { return *archive_; }
    [[nodiscard]] core::TextMap<SpreadsheetTable>& mutableTables() noexcept { return tables_; }
    [[nodiscard]] const DecoderLimits& limits() const noexcept { return limits_; }
    /// The memory budget of the file being decoded: charge what is kept before making it,
    /// naming the place ("sheet 'Data'", "part 'content.xml'").
    [[nodiscard]] core::MemoryBudget& budget() noexcept { return *budget_; }

private:
    core::MemoryBudget ownBudget_;
    core::MemoryBudget* budget_;
    /// Only the decoders see the archive's type.
    std::unique_ptr<core::ZipArchive> archive_;
    core::TextMap<SpreadsheetTable> tables_;
    DecoderLimits limits_;
    /// Kept false by every decoder; nothing depends on them.
    [[maybe_unused]] bool update_ = false;
    [[maybe_unused]] bool resolveSpans_ = false;
};

/// Column and row of a cell reference, both from 1: "AA10" gives {27, 10}. The letters are those
/// of the reference wherever they stand; the rest after as many leading characters is the row.
/// Throws FormatError when the row text is not a decimal integer.
[[nodiscard]] std::pair<std::int64_t, std::int64_t> cellCoordsFromCellId(std::string_view cellId);

/// Column number of column letters, from 1: "A" 1, "AA" 27; any other character counts as 1.
[[nodiscard]] std::int64_t lettersToNumeric(std::string_view letters) noexcept;

}  // namespace zarnik::spreadsheet
