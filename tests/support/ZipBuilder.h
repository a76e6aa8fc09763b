#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zarnik::test {

/// How an entry's data is stored in the archive.
enum class ZipMethod { Stored, Deflated };

/// Assembles a ZIP archive in memory from (entry name, content) pairs, in the order added.
class ZipBuilder {
public:
    /// Adds an entry; names are written as given, so duplicates and odd names are the caller's.
    ZipBuilder& add(std::string name, std::string content, ZipMethod method = ZipMethod::Deflated);
    /// Adds an entry encrypted with WinZip AES-256 under password.
    ZipBuilder& addEncrypted(std::string name, std::string content, std::string password);

    /// The archive bytes; an archive without entries is the bare end-of-directory record.
    [[nodiscard]] std::string build() const;

private:
    struct Entry {
        std::string name;
        std::string content;
        ZipMethod method;
        std::optional<std::string> password;
    };
    std::vector<Entry> entries_;
};

/// An archive of deflated entries, in the order given.
[[nodiscard]] std::string makeZip(
    std::initializer_list<std::pair<std::string, std::string>> entries);

}  // namespace zarnik::test
