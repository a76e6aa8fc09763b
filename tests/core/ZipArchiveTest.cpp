#include "ZipBuilder.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/MemoryBudget.h"
#include "zarnik/core/ZipArchive.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zarnik::core {
namespace {

using test::makeZip;
using test::ZipBuilder;
using test::ZipMethod;
using ::testing::ElementsAre;
using ::testing::Optional;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// Offsets of the uncompressed-size field in the local header and the central directory record.
constexpr std::size_t kLocalSizeOffset = 22;
constexpr std::size_t kCentralSizeOffset = 24;

void patchLittleEndian32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFFU);
    }
}

std::uint32_t littleEndian32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

/// Declares a different uncompressed size for the only entry of an archive, in both headers.
std::string withDeclaredSize(std::string bytes, std::uint32_t size) {
    const std::size_t local = bytes.find(std::string("PK\x03\x04", 4));
    const std::size_t central = bytes.find(std::string("PK\x01\x02", 4));
    patchLittleEndian32(bytes, local + kLocalSizeOffset, size);
    patchLittleEndian32(bytes, central + kCentralSizeOffset, size);
    return bytes;
}

TEST(ZipArchiveTest, FindsEntriesByExactCaseSensitiveName) {
    ZipArchive archive = ZipArchive::open(makeZip(
        {{"xl/workbook.xml", "<workbook/>"}, {"Mimetype", "upper"}, {"mimetype", "lower"}}));

    EXPECT_THAT(archive.entryNames(), ElementsAre("xl/workbook.xml", "Mimetype", "mimetype"));
    EXPECT_THAT(archive.read("xl/workbook.xml"), Optional(std::string_view("<workbook/>")));
    EXPECT_THAT(archive.read("mimetype"), Optional(std::string_view("lower")));
    EXPECT_THAT(archive.read("Mimetype"), Optional(std::string_view("upper")));
    for (const char* missing : {"XL/workbook.xml", "/xl/workbook.xml", "xl\\workbook.xml",
                                "xl/workbook.xml ", "workbook.xml", "MIMETYPE", ""}) {
        SCOPED_TRACE(missing);
        EXPECT_FALSE(archive.contains(missing));
        EXPECT_EQ(archive.read(missing), std::nullopt);
    }
    EXPECT_TRUE(archive.contains("xl/workbook.xml"));
}

/// Every occurrence of from, in the local headers and the central directory, made to.
std::string renamed(std::string bytes, const std::string& from, const std::string& to) {
    for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at)) {
        bytes.replace(at, from.size(), to);
    }
    return bytes;
}

// Two entries of one name would let a package show one part to one reader and another to the
// next: refused, also where the names differ only in what resolving a part's name takes away.
TEST(ZipArchiveTest, RefusesTwoEntriesOfOneName) {
    // clang-format off
    const struct {
        const char* name;
        std::string first;
        std::string second;
        std::string message;
    } cases[] = {
        {"Exact",         "xl/worksheets/sheet1.xml", "xl/worksheets/sheetX.xml",
         "entry 'xl/worksheets/sheet1.xml' is in the archive twice"},
        {"LeadingSlash",  "xl/sharedStrings.xml",     "/xl/sharedStrings.xml",
         "entry '/xl/sharedStrings.xml' is in the archive twice, as 'xl/sharedStrings.xml'"},
        {"DotSegments",   "xl/./workbook.xml",        "xl/a/../workbook.xml",
         "entry 'xl/a/../workbook.xml' is in the archive twice, as 'xl/./workbook.xml'"},
        {"EmptySegment",  "xl//workbook.xml",         "xl/workbook.xml",
         "entry 'xl//workbook.xml' is in the archive twice, as 'xl/workbook.xml'"},
    };
    // clang-format on
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::string bytes = makeZip({{row.first, "one"}, {row.second, "two"}});
        if (std::string_view(row.name) == "Exact") {
            bytes = renamed(bytes, row.second, row.first);
        }
        EXPECT_THAT([&] { (void)ZipArchive::open(bytes); },
                    ThrowsMessage<ZipError>(StrEq("cannot open zip archive: " + row.message)));
    }
}

TEST(ZipArchiveTest, ReadsStoredDeflatedAndEmptyEntries) {
    const std::string text(5000, 'x');
    ZipArchive archive = ZipArchive::open(ZipBuilder()
                                              .add("stored", text, ZipMethod::Stored)
                                              .add("deflated", text, ZipMethod::Deflated)
                                              .add("empty stored", "", ZipMethod::Stored)
                                              .add("empty deflated", "", ZipMethod::Deflated)
                                              .build());

    EXPECT_THAT(archive.read("stored"), Optional(std::string_view(text)));
    EXPECT_THAT(archive.read("deflated"), Optional(std::string_view(text)));
    EXPECT_THAT(archive.read("empty stored"), Optional(std::string_view()));
    EXPECT_THAT(archive.read("empty deflated"), Optional(std::string_view()));
}

TEST(ZipArchiveTest, InflatesAnEntryOnceAndKeepsItForItsLife) {
    ZipArchive opened = ZipArchive::open(makeZip({{"a", std::string(100, 'a')}, {"b", "b"}}));
    const std::string_view first = *opened.read("a");

    ZipArchive archive = std::move(opened);
    EXPECT_EQ(*archive.read("b"), "b");
    const std::string_view again = *archive.read("a");

    EXPECT_EQ(again.data(), first.data());
    EXPECT_EQ(first, std::string(100, 'a'));
}

TEST(ZipArchiveTest, OpensAnArchiveWithoutEntries) {
    ZipArchive archive = ZipArchive::open(ZipBuilder().build());

    EXPECT_TRUE(archive.entryNames().empty());
    EXPECT_EQ(archive.read("mimetype"), std::nullopt);
}

TEST(ZipArchiveTest, RefusesAnEntryDeclaredLargerThanTheLimit) {
    ZipArchive archive = ZipArchive::open(
        makeZip({{"fits", std::string(1000, 'x')}, {"big", std::string(1001, 'x')}}),
        ZipLimits{.maxEntrySize = 1000});

    EXPECT_EQ(archive.read("fits")->size(), 1000U);
    EXPECT_THAT([&] { (void)archive.read("big"); },
                ThrowsMessage<LimitError>(StrEq(
                    "zip entry 'big' is too large: 1001 bytes exceeds the limit of 1000 bytes")));
}

/// The ratio checked from the first megabyte on, so that a small entry shows it.
constexpr ZipLimits kEarlyRatio{.ratioCheckThreshold = std::uint64_t{1} << 20};

TEST(ZipArchiveTest, RefusesAnEntryThatInflatesBeyondTheRatio) {
    const std::string compressible(3'000'000, 'a');
    ZipArchive archive = ZipArchive::open(makeZip({{"bomb", compressible}}), kEarlyRatio);

    EXPECT_THAT([&] { (void)archive.read("bomb"); },
                ThrowsMessage<LimitError>(
                    StrEq("zip entry 'bomb' inflates to more than 100 times its compressed size")));
    // The refused entry is not kept: asking again fails again.
    EXPECT_THROW((void)archive.read("bomb"), LimitError);
}

TEST(ZipArchiveTest, ChecksTheRatioOnlyAfterTheThreshold) {
    const std::string compressible(std::size_t{1} << 20, 'a');
    ZipArchive archive = ZipArchive::open(makeZip({{"small", compressible}}), kEarlyRatio);

    EXPECT_EQ(archive.read("small")->size(), compressible.size());
    // By default the first 64 MiB are never refused for their ratio.
    ZipArchive byDefault = ZipArchive::open(makeZip({{"bomb", std::string(3'000'000, 'a')}}));
    EXPECT_EQ(byDefault.read("bomb")->size(), 3'000'000U);

    ZipArchive generous = ZipArchive::open(makeZip({{"bomb", std::string(3'000'000, 'a')}}),
                                           ZipLimits{.maxInflateRatio = 10'000});
    EXPECT_EQ(generous.read("bomb")->size(), 3'000'000U);
}

TEST(ZipArchiveTest, RefusesAnEntryThatInflatesBeyondItsDeclaredSize) {
    std::string text;
    for (int i = 0; i < 2000; ++i) {
        text += std::to_string(i * 7919 % 10007);
    }
    ZipArchive archive = ZipArchive::open(withDeclaredSize(makeZip({{"liar", text}}), 100));

    EXPECT_THAT([&] { (void)archive.read("liar"); },
                ThrowsMessage<LimitError>(StrEq(
                    "zip entry 'liar' inflates to more than its declared size of 100 bytes")));
}

TEST(ZipArchiveTest, StreamsAnEntryInPiecesUnderTheSameLimits) {
    std::string text;
    for (int i = 0; i < 100'000; ++i) {
        text += std::to_string(i * 7919 % 10007) + ' ';
    }
    ZipArchive archive = ZipArchive::open(
        makeZip({{"numbers", text}, {"bomb", std::string(3'000'000, 'a')}}), kEarlyRatio);

    std::string streamed;
    int pieces = 0;
    EXPECT_TRUE(archive.readChunks("numbers", [&](std::string_view piece) {
        streamed += piece;
        ++pieces;
    }));
    EXPECT_EQ(streamed, text);
    EXPECT_GT(pieces, 1);
    EXPECT_FALSE(archive.readChunks("absent", [](std::string_view) { FAIL(); }));
    EXPECT_THAT([&] { archive.readChunks("bomb", [](std::string_view) {}); },
                ThrowsMessage<LimitError>(
                    StrEq("zip entry 'bomb' inflates to more than 100 times its compressed size")));

    // A part already read whole is handed over as it is kept.
    (void)archive.read("numbers");
    pieces = 0;
    archive.readChunks("numbers", [&](std::string_view piece) {
        EXPECT_EQ(piece, text);
        ++pieces;
    });
    EXPECT_EQ(pieces, 1);
}

TEST(ZipArchiveTest, RefusesBytesThatAreNoArchive) {
    const std::string archive = makeZip({{"a", std::string(2000, 'a')}});
    // clang-format off
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty",          ""},
        {"text",           "hello, this is no archive"},
        {"truncated",      archive.substr(0, archive.size() - 10)},
        {"cut in half",    archive.substr(0, archive.size() / 2)},
    };
    // clang-format on
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_THAT([&] { (void)ZipArchive::open(row.bytes); },
                    ThrowsMessage<ZipError>(StrEq("cannot open zip archive: Not a zip archive")));
    }
}

TEST(ZipArchiveTest, RefusesADamagedEntry) {
    const std::string text = "the quick brown fox jumps over the lazy dog";
    std::string badCrc = ZipBuilder().add("a", text, ZipMethod::Stored).build();
    badCrc[badCrc.find("quick")] = 'Q';
    std::string badStream = ZipBuilder().add("a", std::string(5000, 'z')).build();
    const std::size_t data = 30 + 1;  // local header and the one-letter name
    std::memset(&badStream[data], 0xFF, 8);
    const std::string longerDeclared = withDeclaredSize(makeZip({{"a", text}}), 50);

    // clang-format off
    const struct {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"checksum",         badCrc,         "cannot read zip entry 'a': CRC error"},
        {"deflate stream",   badStream,      "cannot read zip entry 'a': the deflate data is damaged"},
        {"shorter data",     longerDeclared, "cannot read zip entry 'a': it inflates to 43 bytes, not the declared 50"},
    };
    // clang-format on
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ZipArchive archive = ZipArchive::open(row.bytes);
        EXPECT_THAT([&] { (void)archive.read("a"); }, ThrowsMessage<ZipError>(StrEq(row.message)));
    }
}

void appendLittleEndian(std::string& bytes, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) {
        bytes += static_cast<char>((value >> (8 * i)) & 0xFFU);
    }
}

/// An archive of one entry "a" whose data, method, checksum and size are written as given.
std::string rawZip(std::uint16_t method, const std::string& data, std::uint32_t crc,
                   std::uint32_t size) {
    const auto header = [&](std::uint32_t signature, bool central) {
        std::string bytes;
        appendLittleEndian(bytes, signature, 4);
        if (central) {
            appendLittleEndian(bytes, 20, 2);  // made by
        }
        appendLittleEndian(bytes, 20, 2);  // needed to extract
        appendLittleEndian(bytes, 0, 2);   // flags
        appendLittleEndian(bytes, method, 2);
        appendLittleEndian(bytes, 0, 4);  // time and date
        appendLittleEndian(bytes, crc, 4);
        appendLittleEndian(bytes, static_cast<std::uint32_t>(data.size()), 4);
        appendLittleEndian(bytes, size, 4);
        appendLittleEndian(bytes, 1, 2);  // name length
        appendLittleEndian(bytes, 0, 2);  // extra length
        if (central) {
            appendLittleEndian(bytes, 0, 2);  // comment length
            appendLittleEndian(bytes, 0, 2);  // disk
            appendLittleEndian(bytes, 0, 2);  // internal attributes
            appendLittleEndian(bytes, 0, 4);  // external attributes
            appendLittleEndian(bytes, 0, 4);  // local header at the start
        }
        return bytes + "a";
    };
    const std::string local = header(0x04034b50, false) + data;
    const std::string central = header(0x02014b50, true);
    std::string end;
    appendLittleEndian(end, 0x06054b50, 4);
    appendLittleEndian(end, 0, 4);  // disks
    appendLittleEndian(end, 1, 2);
    appendLittleEndian(end, 1, 2);
    appendLittleEndian(end, static_cast<std::uint32_t>(central.size()), 4);
    appendLittleEndian(end, static_cast<std::uint32_t>(local.size()), 4);
    appendLittleEndian(end, 0, 2);
    return local + central + end;
}

/// The raw deflate stream of text, as an archive writer makes it.
std::string deflated(const std::string& text) {
    const std::string zip = makeZip({{"a", text}});
    const std::uint32_t compressed = littleEndian32(zip, 18);
    return zip.substr(30 + 1, compressed);
}

// A deflated entry is read to the end of its stream: bytes that follow the stream within the
// entry's data are never inflated, and data that stops before the stream ends gives what it
// holds, which the checksum then refuses.
TEST(ZipArchiveTest, ReadsADeflatedEntryToTheEndOfItsStream) {
    std::string text;
    for (int i = 0; i < 50'000; ++i) {
        text += std::to_string(i * 7919 % 10007) + ' ';
    }
    const std::uint32_t crc = littleEndian32(makeZip({{"a", text}}), 14);
    const std::string stream = deflated(text);
    const auto size = static_cast<std::uint32_t>(text.size());

    ZipArchive trailing =
        ZipArchive::open(rawZip(8, stream + std::string(5000, '\xFF'), crc, size));
    EXPECT_THAT(trailing.read("a"), Optional(std::string_view(text)));

    ZipArchive cut = ZipArchive::open(rawZip(8, stream.substr(0, stream.size() / 2), crc, size));
    EXPECT_THAT([&] { (void)cut.read("a"); },
                ThrowsMessage<ZipError>(StrEq("cannot read zip entry 'a': CRC error")));

    ZipArchive empty = ZipArchive::open(rawZip(8, "", 0, 0));
    EXPECT_THAT(empty.read("a"), Optional(std::string_view()));
}

// The ratio is that of the bytes inflated to the compressed bytes the stream has used so far,
// so a small bomb cannot hide behind data that it never reads.
TEST(ZipArchiveTest, ChecksTheRatioAgainstTheCompressedBytesConsumed) {
    const std::string bomb(3'000'000, 'a');
    const std::string stream = deflated(bomb);
    const std::uint32_t crc = littleEndian32(makeZip({{"a", bomb}}), 14);
    // 3 MB from about 3 KB, padded to 100 KB: 30:1 over the whole data, 1000:1 over the stream.
    const std::string padded = stream + std::string(100'000 - stream.size(), '\0');

    ZipArchive archive = ZipArchive::open(
        rawZip(8, padded, crc, static_cast<std::uint32_t>(bomb.size())), kEarlyRatio);
    EXPECT_THAT([&] { (void)archive.read("a"); },
                ThrowsMessage<LimitError>(
                    StrEq("zip entry 'a' inflates to more than 100 times its compressed size")));
}

// Methods other than stored and deflated are left to libzip, with its errors.
TEST(ZipArchiveTest, LeavesOtherMethodsToLibzip) {
    ZipArchive archive = ZipArchive::open(rawZip(9, deflated("text"), 0, 4));

    EXPECT_THAT([&] { (void)archive.read("a"); },
                ThrowsMessage<ZipError>(
                    StrEq("cannot read zip entry 'a': Compression method not supported")));
}

TEST(ZipArchiveTest, RefusesAnEncryptedEntry) {
    ZipArchive archive =
        ZipArchive::open(ZipBuilder().addEncrypted("secret", "content", "password").build());

    EXPECT_TRUE(archive.contains("secret"));
    EXPECT_THAT([&] { (void)archive.read("secret"); },
                ThrowsMessage<ZipError>(StrEq("zip entry 'secret' is encrypted")));
}

// Every single damaged byte ends in one of the archive's own errors or in a readable entry,
// never in a crash or a foreign exception.
TEST(ZipArchiveTest, SurvivesEveryDamagedByte) {
    const std::string archive = ZipBuilder()
                                    .add("mimetype", "application/test", ZipMethod::Stored)
                                    .add("content.xml", std::string(300, 'c') + "<a/>")
                                    .build();
    for (std::size_t at = 0; at < archive.size(); ++at) {
        for (const char damage : {'\0', '\x7F', '\xFF'}) {
            std::string bytes = archive;
            bytes[at] = damage;
            try {
                ZipArchive damaged = ZipArchive::open(bytes);
                for (const std::string& name : damaged.entryNames()) {
                    (void)damaged.read(name);
                }
            } catch (const Error&) {
            }
        }
        try {
            (void)ZipArchive::open(archive.substr(0, at));
        } catch (const Error&) {
        }
    }
}

/// Points the central record of entry `entry` at the local header and data of entry `target`,
/// so that both read the same bytes.
std::string withSharedData(std::string bytes, std::size_t entry, std::size_t target) {
    std::vector<std::size_t> records;
    for (std::size_t at = bytes.find(std::string("PK\x01\x02", 4)); at != std::string::npos;
         at = bytes.find(std::string("PK\x01\x02", 4), at + 1)) {
        records.push_back(at);
    }
    // Compressed size, inflated size, CRC and local header offset all follow the target.
    for (const std::size_t offset : {std::size_t{16}, std::size_t{20}, std::size_t{24}, std::size_t{42}}) {
        patchLittleEndian32(bytes, records[entry] + offset,
                            littleEndian32(bytes, records[target] + offset));
    }
    return bytes;
}

// The headers of an entry are checked against the bytes the archive really has, before any
// memory is set aside for the entry or any byte is inflated.
TEST(ZipArchiveTest, RefusesEntriesThatClaimBytesTheArchiveDoesNotHold) {
    const std::string text(20'000, 'x');
    const std::string zip = makeZip({{"a", text}, {"b", text}});
    const std::size_t central = zip.find(std::string("PK\x01\x02", 4));

    std::string longer = zip;
    patchLittleEndian32(longer, central + 20, 0x7FFFFFFF);

    const struct {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"compressed size beyond the archive", longer,
         "cannot open zip archive: entry 0 claims 2147483647 compressed bytes, more than the "
         "archive holds at its place"},
        {"entries sharing their data", withSharedData(zip, 1, 0),
         "cannot open zip archive: the data of two entries overlap"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT([&] { (void)ZipArchive::open(c.bytes); },
                    ThrowsMessage<ZipError>(StrEq(c.message)));
    }
    // The untouched archive opens.
    EXPECT_EQ(ZipArchive::open(zip).read("b")->size(), text.size());
}

TEST(ZipArchiveTest, ChargesKeptEntriesAndInflatedBytesToTheBudget) {
    const std::string text(300'000, 'x');
    MemoryBudget budget(1'000'000, 700'000);
    ZipArchive archive = ZipArchive::open(
        makeZip({{"kept", text}, {"streamed", text}, {"third", text}}), {}, &budget);
    // The directory is charged on opening: a few hundred bytes for each of three entries.
    const std::uint64_t directory = budget.used();
    EXPECT_GT(directory, 3 * 256U);
    EXPECT_LT(directory, 3 * 1024U);

    EXPECT_EQ(archive.read("kept")->size(), text.size());
    EXPECT_EQ(budget.used(), directory + text.size());
    archive.readChunks("streamed", [](std::string_view) {});
    EXPECT_EQ(budget.used(), directory + text.size());
    EXPECT_EQ(budget.inflated(), 2 * text.size());
    EXPECT_THAT([&] { archive.readChunks("third", [](std::string_view) {}); },
                ThrowsMessage<LimitError>(StrEq(
                    "reading part 'third' needs more than the inflated limit of 700000 bytes")));

    // A budget given later is charged the directory too, and nothing for a refused entry.
    MemoryBudget small(100'000);
    archive.setBudget(&small);
    EXPECT_EQ(small.used(), directory);
    EXPECT_THROW((void)archive.read("third"), LimitError);
    EXPECT_EQ(small.used(), directory);
}

}  // namespace
}  // namespace zarnik::core
