/*
 * Builds ZIP archives in memory with libzip. Entries are only collected at first; build() then
 * opens an archive over a growable buffer source, adds the entries in order, closes the archive so
 * that libzip writes it, and reads the bytes back from the same source. Failures on the way are
 * thrown as std::runtime_error carrying libzip's message.
 */
#include "ZipBuilder.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

#include <zip.h>

namespace zarnik::test {

namespace {

// A fixed time stamp keeps the bytes of an archive the same from run to run.
constexpr time_t kEntryTime = 1'700'000'000;

struct SourceFree {
    void operator()(zip_source_t* source) const noexcept { zip_source_free(source); }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceFree>;

// The detail text is copied into the exception, so it may point into an archive that is discarded
// during unwinding.
[[noreturn]] void fail(const std::string& what, const char* detail) {
    throw std::runtime_error("zip builder: " + what + ": " + detail);
}

void addEntry(zip_t* archive, const std::string& name, const std::string& content, ZipMethod method,
              const std::optional<std::string>& password) {
    // The last argument 0 leaves the buffer with the caller and libzip does not copy it, so
    // content must stay alive until zip_close has read it. The entries held by the builder do.
    zip_source_t* data = zip_source_buffer(archive, content.data(), content.size(), 0);
    if (data == nullptr) {
        fail("cannot buffer '" + name + "'", zip_strerror(archive));
    }
    const zip_int64_t index = zip_file_add(archive, name.c_str(), data, ZIP_FL_ENC_GUESS);
    if (index < 0) {
        // A source passes to the archive only when the add succeeds; until then it has to be freed
        // here.
        zip_source_free(data);
        fail("cannot add '" + name + "'", zip_strerror(archive));
    }
    const auto entry = static_cast<zip_uint64_t>(index);
    const zip_int32_t compression = method == ZipMethod::Stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
    if (zip_set_file_compression(archive, entry, compression, 0) != 0 ||
        zip_file_set_mtime(archive, entry, kEntryTime, 0) != 0) {
        fail("cannot set up '" + name + "'", zip_strerror(archive));
    }
    if (password &&
        zip_file_set_encryption(archive, entry, ZIP_EM_AES_256, password->c_str()) != 0) {
        fail("cannot encrypt '" + name + "'", zip_strerror(archive));
    }
}

std::string readAll(zip_source_t* source) {
    if (zip_source_open(source) != 0) {
        fail("cannot reopen the archive", zip_error_strerror(zip_source_error(source)));
    }
    std::string bytes;
    char chunk[8192];
    zip_int64_t count = 0;
    // A positive count is a piece of data, 0 the end and a negative value an error. An archive of
    // 10000 bytes could come as 8192, 1808 and then 0.
    while ((count = zip_source_read(source, chunk, sizeof chunk)) > 0) {
        bytes.append(chunk, static_cast<std::size_t>(count));
    }
    zip_source_close(source);
    if (count < 0) {
        fail("cannot read the archive", zip_error_strerror(zip_source_error(source)));
    }
    return bytes;
}

}  // namespace

ZipBuilder& ZipBuilder::add(std::string name, std::string content, ZipMethod method) {
    entries_.push_back({std::move(name), std::move(content), method, std::nullopt});
    return *this;
}

ZipBuilder& ZipBuilder::addEncrypted(std::string name, std::string content, std::string password) {
    entries_.push_back(
        {std::move(name), std::move(content), ZipMethod::Deflated, std::move(password)});
    return *this;
}

std::string ZipBuilder::build() const {
    if (entries_.empty()) {
        // libzip removes an archive left without entries instead of writing one.
        return std::string("PK\x05\x06", 4) + std::string(18, '\0');
    }
    zip_error_t error;
    zip_error_init(&error);
    SourcePtr source(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!source) {
        fail("cannot create a buffer", zip_error_strerror(&error));
    }
    // The archive frees its source on close; the extra reference keeps the written bytes.
    zip_source_keep(source.get());
    zip_t* archive = zip_open_from_source(source.get(), ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        zip_source_free(source.get());
        fail("cannot open the buffer", zip_error_strerror(&error));
    }
    // The archive is a raw handle, so an exception from addEntry must discard it here, which drops
    // the pending changes and the archive's reference to the source.
    try {
        for (const Entry& entry : entries_) {
            addEntry(archive, entry.name, entry.content, entry.method, entry.password);
        }
    } catch (...) {
        zip_discard(archive);
        throw;
    }
    if (zip_close(archive) != 0) {
        // A failed close leaves the archive open. Its message is copied first because discarding
        // frees the handle that owns it.
        const std::string detail = zip_strerror(archive);
        zip_discard(archive);
        fail("cannot write the archive", detail.c_str());
    }
    return readAll(source.get());
}

std::string makeZip(std::initializer_list<std::pair<std::string, std::string>> entries) {
    ZipBuilder builder;
    for (const auto& [name, content] : entries) {
        builder.add(name, content);
    }
    return builder.build();
}

}  // namespace zarnik::test
