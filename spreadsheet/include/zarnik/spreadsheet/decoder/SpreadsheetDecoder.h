#pragma once

#include "zarnik/core/MemoryBudget.h"
#include "zarnik/core/OrderedMap.h"
#include "zarnik/spreadsheet/DecoderLimits.h"
#include "zarnik/spreadsheet/Sheet.h"
#include "zarnik/spreadsheet/decoder/SpreadsheetTable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace zarnik::spreadsheet {

/// A decoded workbook: its tables by sheet name, in the order the decoder met them.
/// Decoding happens in the concrete decoder's constructor; afterwards nothing changes. The
/// decoders hand their rows to a row sink (see the frame of the decoders, DecoderFrame): the
/// tables of a decoder made by decodeBytes hold their rows, those of decodeSheets only their
/// sizes, the rows having gone into the sheets.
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
    /// The sheets of the workbook by name, in the order of its tables: every row goes into its
    /// sheet as it is read, so that no table of values is ever held. Charged to budget like
    /// decodeBytes. progress, when set, is told how far the archive has been read.
    [[nodiscard]] static core::TextMap<Sheet> decodeSheets(std::string bytes,
                                                           const DecoderLimits& limits,
                                                           core::MemoryBudget& budget,
                                                           const ReadProgress& progress = {});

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
    SpreadsheetDecoder() = default;

    [[nodiscard]] core::TextMap<SpreadsheetTable>& mutableTables() noexcept { return tables_; }

private:
    core::TextMap<SpreadsheetTable> tables_;
};

/// Column and row of a cell reference, both from 1: "AA10" gives {27, 10}. The letters are those
/// of the reference wherever they stand; the rest after as many leading characters is the row.
/// Throws FormatError when the row text is not a decimal integer.
[[nodiscard]] std::pair<std::int64_t, std::int64_t> cellCoordsFromCellId(std::string_view cellId);

/// Column number of column letters, from 1: "A" 1, "AA" 27; any other character counts as 1.
[[nodiscard]] std::int64_t lettersToNumeric(std::string_view letters) noexcept;

}  // namespace zarnik::spreadsheet
