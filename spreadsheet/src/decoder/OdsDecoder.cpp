#include "zarnik/spreadsheet/decoder/OdsDecoder.h"

#include "zarnik/core/Error.h"

namespace zarnik::spreadsheet {

struct OdsDecoder::State {};

OdsDecoder::OdsDecoder(core::ZipArchive archive, const DecoderLimits& limits)
    : SpreadsheetDecoder(std::move(archive), limits) {
    throw core::UnsupportedError("ods decoding is not available yet");
}

OdsDecoder::~OdsDecoder() = default;

}  // namespace zarnik::spreadsheet
