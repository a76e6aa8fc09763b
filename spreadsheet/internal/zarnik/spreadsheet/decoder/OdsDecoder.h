#pragma once

#include "zarnik/core/ZipArchive.h"
#include "zarnik/spreadsheet/decoder/DecoderFrame.h"

namespace zarnik::spreadsheet {

/// Decodes an OpenDocument spreadsheet (ods) from its "content.xml".
class OdsDecoder final : public DecoderFrame {
public:
    OdsDecoder(core::ZipArchive archive, const DecoderLimits& limits,
               core::MemoryBudget* budget, RowSink& sink);
    ~OdsDecoder() override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace zarnik::spreadsheet
