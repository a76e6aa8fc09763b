#pragma once

#include "zarnik/core/ZipArchive.h"
#include "zarnik/spreadsheet/decoder/DecoderFrame.h"

#include <optional>
#include <string>

namespace zarnik::spreadsheet {

/// Decodes an Office Open XML spreadsheet package (xlsx, xlsm).
class XlsxDecoder final : public DecoderFrame {
public:
    XlsxDecoder(core::ZipArchive archive, const DecoderLimits& limits,
                core::MemoryBudget* budget, RowSink& sink);
    ~XlsxDecoder() override;

    /// The workbook part of a package: "xl/workbook.xml", or else the part that the package
    /// relationships name as its office document; nothing when there is none.
    [[nodiscard]] static std::optional<std::string> findWorkbookPart(core::ZipArchive& archive);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace zarnik::spreadsheet
