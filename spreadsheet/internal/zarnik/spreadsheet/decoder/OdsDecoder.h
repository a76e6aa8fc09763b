#pragma once

#include "zarnik/core/ZipArchive.h"
#include "zarnik/spreadsheet/decoder/SpreadsheetDecoder.h"

namespace zarnik::spreadsheet {

/// Decodes an OpenDocument spreadsheet (ods) from its "content.xml".
class OdsDecoder final : public SpreadsheetDecoder {
public:
    OdsDecoder(core::ZipArchive archive, const DecoderLimits& limits = {},
               core::MemoryBudget* budget = nullptr, core::TextMap<Sheet>* sheets = nullptr);
    ~OdsDecoder() override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace zarnik::spreadsheet
