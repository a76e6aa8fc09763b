#include "zarnik/spreadsheet/decoder/XlsxDecoder.h"

#include "zarnik/core/Error.h"

namespace zarnik::spreadsheet {

struct XlsxDecoder::State {};

XlsxDecoder::XlsxDecoder(core::ZipArchive archive, const DecoderLimits& limits)
    : SpreadsheetDecoder(std::move(archive), limits) {
    throw core::UnsupportedError("xlsx decoding is not available yet");
}

XlsxDecoder::~XlsxDecoder() = default;

}  // namespace zarnik::spreadsheet
