#pragma once

#include "zarnik/core/ZipArchive.h"
#include "zarnik/spreadsheet/decoder/SpreadsheetDecoder.h"

namespace zarnik::spreadsheet {

/// Decodes an Office Open XML spreadsheet package (xlsx, xlsm).
class XlsxDecoder final : public SpreadsheetDecoder {
public:
    XlsxDecoder(core::ZipArchive archive, const DecoderLimits& limits = {},
                core::MemoryBudget* budget = nullptr);
    ~XlsxDecoder() override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace zarnik::spreadsheet
