// The spreadsheet reader's delimited-text path on arbitrary file bytes: the UTF-8 read with its
// Windows-1252 retry, the dialects in their order, and the sheet made of the rows. The first
// byte picks the file name ("csv" or "tsv") and whether a byte-order mark goes first; the rest is
// the file content.
#include "FuzzInvariants.h"

#include "zarnik/core/Error.h"
#include "zarnik/spreadsheet/Spreadsheet.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

std::filesystem::path& scratch() {
    static std::filesystem::path folder;
    return folder;
}

void removeScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(scratch(), ignored);
}

}  // namespace

// The inputs are written to files in a scratch folder, which is HOME too, so that nothing of the
// user's is touched.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "fuzz_delimited-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    scratch() = pattern;
    ::setenv("HOME", pattern.c_str(), 1);
    std::atexit(removeScratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool tsv = (data[0] & 1U) != 0;
    const std::filesystem::path file = scratch() / (tsv ? "input.tsv" : "input.csv");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        if ((data[0] & 2U) != 0) {
            out << "\xEF\xBB\xBF";
        }
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    try {
        zarnik::spreadsheet::Spreadsheet spreadsheet(file);
        spreadsheet.readSync();
        zarnik::fuzz::require(spreadsheet.getSheets().size() == 1, "one sheet of delimited text");
        const auto& sheet = spreadsheet.getFirstSheet();
        zarnik::fuzz::checkSheet(sheet);
        (void)sheet.getHeaders();
        (void)sheet.toString();
    } catch (const zarnik::core::Error&) {
    }
    return 0;
}
