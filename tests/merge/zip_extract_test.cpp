#include "merge/zip_extract.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <zlib.h>

#include <map>
#include <optional>

#include "merge/job_failure.h"
#include "platform/utf8_path.h"
#include "support/temp_dir.h"
#include "support/zip_fixtures.h"

namespace fs = std::filesystem;
using brenvik::testutil::deflate_raw;
using brenvik::testutil::deflated_zeros;
using brenvik::testutil::make_raw_zip;
using brenvik::testutil::make_zip;
using brenvik::testutil::RawZipEntry;
using brenvik::testutil::TempDir;
using brenvik::testutil::ZipMember;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace brenvik {
namespace {

using Parts = std::vector<std::string>;

struct NameCase {
    std::string name;
    Parts posix;
    Parts windows;
};

TEST(ConfinedMemberParts, KeepsEveryPartInsideTheFolder) {
    const std::vector<NameCase> cases = {
        {"a/b.pdf", {"a", "b.pdf"}, {"a", "b.pdf"}},
        {"../x.pdf", {"x.pdf"}, {"x.pdf"}},
        {"C:/x/y.pdf", {"x", "y.pdf"}, {"x", "y.pdf"}},
        {"c:\\x\\y.pdf", {"x", "y.pdf"}, {"x", "y.pdf"}},
        {"C:x.pdf", {"x.pdf"}, {"x.pdf"}},
        {"/abs/path.pdf", {"abs", "path.pdf"}, {"abs", "path.pdf"}},
        {"\\abs\\path.pdf", {"abs", "path.pdf"}, {"abs", "path.pdf"}},
        {"a\\b/c.pdf", {"a", "b", "c.pdf"}, {"a", "b", "c.pdf"}},
        {"a/./b/../c.pdf", {"a", "b", "c.pdf"}, {"a", "b", "c.pdf"}},
        {"..\\..\\..\\etc\\passwd", {"etc", "passwd"}, {"etc", "passwd"}},
        {"//server/share/x.pdf", {"server", "share", "x.pdf"}, {"server", "share", "x.pdf"}},
        {"a//b.pdf", {"a", "b.pdf"}, {"a", "b.pdf"}},
        {"dir/", {"dir"}, {"dir"}},
        {"..", {}, {}},
        {"/", {}, {}},
        {"C:", {}, {}},
        {"", {}, {}},
        {"a:b.pdf", {"b.pdf"}, {"b.pdf"}},
        {"x/a:b?.pdf", {"x", "a:b?.pdf"}, {"x", "a_b_.pdf"}},
        {"1:/x.pdf", {"1:", "x.pdf"}, {"1_", "x.pdf"}},
        {"<>|\"?*.pdf", {"<>|\"?*.pdf"}, {"______.pdf"}},
        {"name. . /x.pdf. ", {"name. . ", "x.pdf. "}, {"name", "x.pdf"}},
        {"... /x.pdf", {"... ", "x.pdf"}, {"x.pdf"}},
        {"Накладная №1.pdf", {"Накладная №1.pdf"}, {"Накладная №1.pdf"}},
        {"NUL.pdf", {"NUL.pdf"}, {"NUL_.pdf"}},
        {"aux.PDF", {"aux.PDF"}, {"aux_.PDF"}},
        {"CON", {"CON"}, {"CON_"}},
        {"PRN/x.pdf", {"PRN", "x.pdf"}, {"PRN_", "x.pdf"}},
        {"Com1.tar.gz", {"Com1.tar.gz"}, {"Com1_.tar.gz"}},
        {"lpt9.pdf", {"lpt9.pdf"}, {"lpt9_.pdf"}},
        {"COM0.pdf", {"COM0.pdf"}, {"COM0_.pdf"}},
        {"LPT\xC2\xB9.pdf", {"LPT\xC2\xB9.pdf"}, {"LPT\xC2\xB9_.pdf"}},
        {"CONIN$.pdf", {"CONIN$.pdf"}, {"CONIN$_.pdf"}},
        {"conout$", {"conout$"}, {"conout$_"}},
        {"nul .pdf", {"nul .pdf"}, {"nul_ .pdf"}},
        {"NUL. ", {"NUL. "}, {"NUL_"}},
        {"x/con/y.pdf", {"x", "con", "y.pdf"}, {"x", "con_", "y.pdf"}},
        {"CONSOLE.pdf", {"CONSOLE.pdf"}, {"CONSOLE.pdf"}},
        {"COM10.pdf", {"COM10.pdf"}, {"COM10.pdf"}},
        {"COM.pdf", {"COM.pdf"}, {"COM.pdf"}},
        {"a.nul", {"a.nul"}, {"a.nul"}},
        {"_NUL.pdf", {"_NUL.pdf"}, {"_NUL.pdf"}},
        {"line\nfeed\r\t.pdf", {"line\nfeed\r\t.pdf"}, {"line_feed__.pdf"}},
        {"\x01\x1F\x20\x7F.pdf", {"\x01\x1F\x20\x7F.pdf"}, {"__\x20\x7F.pdf"}},
    };
    for (const auto& c : cases) {
        EXPECT_THAT(confined_member_parts(c.name, NameRules::posix), ElementsAreArray(c.posix)) << c.name;
        EXPECT_THAT(confined_member_parts(c.name, NameRules::windows), ElementsAreArray(c.windows)) << c.name;
    }
}

// Everything below root: "path/" for folders, "path" -> content for files.
std::map<std::string, std::string> tree(const fs::path& root) {
    std::map<std::string, std::string> result;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string rel = path_to_utf8(fs::relative(entry.path(), root).generic_u8string());
        if (entry.is_directory()) {
            result[rel + "/"] = "";
        } else {
            result[rel] = testutil::read_file(entry.path());
        }
    }
    return result;
}

using Tree = std::map<std::string, std::string>;

class ExtractZip : public ::testing::Test {
protected:
    TempDir work_;
    fs::path zip_ = work_ / "in.zip";
    fs::path dest_ = work_ / "out";

    void SetUp() override { fs::create_directory(dest_); }

    Tree extract(const UnpackLimits& limits = {}) {
        extract_zip(zip_, dest_, limits);
        return tree(dest_);
    }
};

TEST_F(ExtractZip, KeepsTheFolderStructureAndTheBytes) {
    std::string big(300000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) % 251);
    make_zip(zip_, {{"top.pdf", "top"},
                    {"empty/", ""},
                    {"sub/inner.pdf", "inner"},
                    {"sub/deeper/big.bin", big},
                    {"zero.txt", ""}});
    EXPECT_EQ(extract(), (Tree{{"top.pdf", "top"},
                               {"empty/", ""},
                               {"sub/", ""},
                               {"sub/inner.pdf", "inner"},
                               {"sub/deeper/", ""},
                               {"sub/deeper/big.bin", big},
                               {"zero.txt", ""}}));
}

TEST_F(ExtractZip, HostileNamesStayInsideTheFolder) {
    make_zip(
        zip_,
        {{"../x.pdf", "1"}, {"C:/x/y.pdf", "2"}, {"/abs/path.pdf", "3"}, {"a\\b.pdf", "4"}, {"..", "6"}});
    EXPECT_EQ(extract(), (Tree{
                             {"x.pdf", "1"},
                             {"x/", ""},
                             {"x/y.pdf", "2"},
                             {"abs/", ""},
                             {"abs/path.pdf", "3"},
                             {"a/", ""},
                             {"a/b.pdf", "4"},
                         }));
    // Nothing was written beside the extraction folder.
    EXPECT_EQ(tree(work_.path()).size(), tree(dest_).size() + 2);  // + in.zip and out/
}

TEST_F(ExtractZip, DeepClimbsOutLandBelowTheFolder) {
    // Were ".." followed, this member would be written into the test's own folder.
    std::string target = work_.path().generic_string() + "/escaped.pdf";
    make_zip(zip_, {{"../../../../../../../../../.." + target, "x"}});
    extract_zip(zip_, dest_);
    EXPECT_FALSE(fs::exists(work_ / "escaped.pdf"));
    EXPECT_EQ(testutil::read_file(dest_ / fs::path(target).relative_path()), "x");
}

std::string patterned(std::size_t size, int seed) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 31 + seed) % 253);
    return data;
}

TEST_F(ExtractZip, MembersOfEverySizeArriveInArchiveOrder) {
    // Small members are inflated ahead of the writing while large ones are streamed, and what is
    // held ahead is bounded; neither may change which member's bytes end up in a file.
    const std::string huge = patterned(17 << 20, 1);
    std::vector<ZipMember> members = {{"huge.bin", huge}, {"a.pdf", "first"}};
    Tree expected = {{"huge.bin", "small now"}, {"b.pdf", huge}, {"a.pdf", "second"}};
    for (int i = 0; i < 5; ++i) {
        std::string name = "part" + std::to_string(i) + ".bin";
        members.push_back({name, patterned(15 << 20, i + 2)});
        expected[name] = members.back().data;
    }
    members.insert(members.end(), {{"huge.bin", "small now"}, {"b.pdf", huge}, {"a.pdf", "second"}});
    // More small members than are ever held ahead at once.
    for (int i = 0; i < 300; ++i) {
        std::string name = "many/" + std::to_string(i) + ".pdf";
        members.push_back({name, "waybill " + std::to_string(i)});
        expected[name] = members.back().data;
    }
    expected["many/"] = "";
    make_zip(zip_, members);
    // The patterned bytes pack a thousandfold, far beyond any waybill; the limits are not the point here.
    EXPECT_TRUE(extract(UnpackLimits{1000, 1 << 30, 10000, 16 << 20}) == expected);
}

struct RawCase {
    std::string title;
    std::vector<RawZipEntry> entries;
    Tree expected;
};

TEST_F(ExtractZip, NamesAreDecodedByTheirFlagAndLaterMembersWin) {
    const std::vector<RawCase> cases = {
        {"code page 437 without the flag", {{"\x80\x81\x82.pdf", "a"}}, {{"Çüé.pdf", "a"}}},
        {"UTF-8 bytes without the flag are still code page 437", {{"\xC3\xA9.pdf", "a"}}, {{"├⌐.pdf", "a"}}},
        {"UTF-8 with the flag", {{"\xC3\xA9.pdf", "a", 0x0800}}, {{"é.pdf", "a"}}},
        {"Cyrillic with the flag", {{"Накладная.pdf", "a", 0x0800}}, {{"Накладная.pdf", "a"}}},
        {"same name twice", {{"a.pdf", "first"}, {"a.pdf", "second"}}, {{"a.pdf", "second"}}},
        {"same final name", {{"./a.pdf", "first"}, {"/a.pdf", "second"}}, {{"a.pdf", "second"}}},
        {"folder member after its files", {{"d/a.pdf", "a"}, {"d/", ""}}, {{"d/", ""}, {"d/a.pdf", "a"}}},
        {"a file where a later member needs a folder",
         {{"a.pdf", "file"}, {"a.pdf/b.pdf", "b"}, {"a.pdf/c.pdf", "c"}},
         {{"a.pdf", "file"}, {"a (1).pdf/", ""}, {"a (1).pdf/b.pdf", "b"}, {"a (1).pdf/c.pdf", "c"}}},
        {"a file where a later folder member goes",
         {{"a", "file"}, {"a/", ""}},
         {{"a", "file"}, {"a (1)/", ""}}},
        {"a folder where a later file goes",
         {{"q/w.pdf", "w"}, {"q", "file"}},
         {{"q/", ""}, {"q/w.pdf", "w"}, {"q (1)", "file"}}},
        {"a free name already taken",
         {{"q (1)", "taken"}, {"q/w.pdf", "w"}, {"q", "file"}, {"q", "again"}},
         {{"q (1)", "taken"}, {"q/", ""}, {"q/w.pdf", "w"}, {"q (2)", "file"}, {"q (3)", "again"}}},
        {"a later member named like a free name given",
         {{"q/w.pdf", "w"}, {"q", "file"}, {"q (1)", "later"}},
         {{"q/", ""}, {"q/w.pdf", "w"}, {"q (1)", "file"}, {"q (1) (1)", "later"}}},
        {"nothing left of the name", {{"../", ""}, {"./..", "x"}}, {}},
    };
    for (const auto& c : cases) {
        fs::remove_all(dest_);
        fs::create_directory(dest_);
        make_raw_zip(zip_, c.entries);
        EXPECT_EQ(extract(), c.expected) << c.title;
    }
}

std::string reader_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// The failure extract_zip ends in; fails the test when it ends otherwise.
JobFailure failure_of(const fs::path& zip, const fs::path& dest, const UnpackLimits& limits = {}) {
    try {
        extract_zip(zip, dest, limits);
    } catch (const JobFailure& e) {
        return e;
    }
    ADD_FAILURE() << "no failure";
    return JobFailure(FailureKind::unexpected, {}, "");
}

struct FailureCase {
    std::string title;
    std::vector<RawZipEntry> entries;
    FailureKind kind;
    std::vector<std::string> files;  // "*" stands for the archive's path
    int code;
};

TEST_F(ExtractZip, ReaderFailuresAreClassifiedWithTheReadersMessage) {
    const std::string archive = path_to_utf8(zip_);
    const std::vector<FailureCase> cases = {
        {"encrypted member",
         {{"a.pdf", "123456789012secret", 0x0001}},
         FailureKind::member_encrypted,
         {"a.pdf"},
         ZIP_ER_NOPASSWD},
        {"unsupported method",
         {{"b.pdf", "data", 0, 6}},
         FailureKind::member_unsupported,
         {"b.pdf"},
         ZIP_ER_COMPNOTSUPP},
        {"wrong checksum",
         {{"Накладная.pdf", "data", 0x0800, 0, 0x12345678u}},
         FailureKind::archive_damaged,
         {"Накладная.pdf"},
         ZIP_ER_CRC},
        {"bad compressed data",
         {{"c.pdf", "\xFF\xFF\xFF\xFF", 0, 8}},
         FailureKind::archive_damaged,
         {"c.pdf"},
         ZIP_ER_ZLIB},
        {"name flagged UTF-8 that is not",
         {{"\xFF\xFE.pdf", "data", 0x0800}},
         FailureKind::archive_damaged,
         {archive},
         ZIP_ER_INCONS},
        {"the first failing member in order",
         {{"a.pdf", "fine"}, {"b.pdf", "data", 0, 0, 0x12345678u}, {"c.pdf", "123456789012secret", 0x0001}},
         FailureKind::archive_damaged,
         {"b.pdf"},
         ZIP_ER_CRC},
    };
    for (const auto& c : cases) {
        make_raw_zip(zip_, c.entries);
        JobFailure e = failure_of(zip_, dest_);
        EXPECT_EQ(e.kind(), c.kind) << c.title;
        EXPECT_THAT(e.files(), ElementsAreArray(c.files)) << c.title;
        EXPECT_THAT(e.original(), StartsWith(reader_text(c.code))) << c.title;
    }
}

TEST_F(ExtractZip, WhatIsNoArchiveIsDamagedAndAFolderUnreadable) {
    testutil::write_file(zip_, "this is plain text, not an archive");
    JobFailure text = failure_of(zip_, dest_);
    EXPECT_EQ(text.kind(), FailureKind::archive_damaged);
    EXPECT_EQ(text.original(), reader_text(ZIP_ER_NOZIP));
    EXPECT_THAT(text.files(), ElementsAre(path_to_utf8(zip_)));

    make_zip(zip_, {{"a.pdf", std::string(5000, 'x')}});
    std::string bytes = testutil::read_file(zip_);
    testutil::write_file(zip_, bytes.substr(0, bytes.size() / 2));
    EXPECT_EQ(failure_of(zip_, dest_).kind(), FailureKind::archive_damaged);

    fs::path folder = work_ / "folder.zip";
    fs::create_directory(folder);
    JobFailure unreadable = failure_of(folder, dest_);
    EXPECT_EQ(unreadable.kind(), FailureKind::archive_unreadable);
    EXPECT_THAT(unreadable.files(), ElementsAre(path_to_utf8(folder)));
}

// ---- Limits ------------------------------------------------------------------------------------

RawZipEntry shared_data(std::string name, std::size_t first) {
    RawZipEntry entry(std::move(name), "");
    entry.data_of = first;
    return entry;
}

RawZipEntry declaring(RawZipEntry entry, std::uint32_t unpacked) {
    entry.unpacked_size = unpacked;
    return entry;
}

constexpr std::uint64_t MIB = 1 << 20;

struct LimitCase {
    std::string title;
    std::vector<RawZipEntry> entries;
    UnpackLimits limits;
    std::optional<FailureKind> kind;  // nothing: the archive unpacks
};

TEST_F(ExtractZip, LimitsHoldOnDeclaredAndOnInflatedBytes) {
    const std::string kilobyte(1000, 'k');
    const std::string zs(1000, 'z');
    const std::string packed = deflate_raw(zs);  // a dozen bytes
    const std::uint64_t packed_size = packed.size();
    const auto crc = static_cast<std::uint32_t>(::crc32(0L, reinterpret_cast<const Bytef*>(zs.data()), 1000));
    auto deflated = [&](std::string name) {
        return declaring(RawZipEntry(std::move(name), packed, 0, 8, crc), 1000);
    };
    const UnpackLimits small{3, 3000, 10, 500};
    const std::vector<LimitCase> cases = {
        {"three members, 3000 bytes", {{"a", kilobyte}, {"b", kilobyte}, {"c", kilobyte}}, small, {}},
        {"a fourth member",
         {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d/", ""}},
         small,
         FailureKind::archive_too_large},
        {"3001 bytes",
         {{"a", kilobyte}, {"b", kilobyte}, {"c", kilobyte + "!"}},
         small,
         FailureKind::archive_too_large},
        {"a member at exactly 10 x compressed + allowance",
         {deflated("a")},
         {3, MIB, 10, 1000 - 10 * packed_size},
         {}},
        {"a member one byte beyond",
         {deflated("a")},
         {3, MIB, 10, 999 - 10 * packed_size},
         FailureKind::archive_too_large},
        {"members each within the ratio, together beyond the archive's",
         {deflated("a"), deflated("b"), deflated("c")},
         {3, MIB, 1, 999},
         FailureKind::archive_too_large},
        {"a member that inflates beyond what it declares",
         {declaring(deflated("a"), 999)},
         {},
         FailureKind::archive_damaged},
        {"members that share their data",
         {{"a.pdf", "waybill"}, shared_data("b.pdf", 0)},
         {},
         FailureKind::archive_too_large},
    };
    for (const auto& c : cases) {
        fs::remove_all(dest_);
        fs::create_directory(dest_);
        make_raw_zip(zip_, c.entries);
        if (!c.kind) {
            EXPECT_NO_THROW(extract_zip(zip_, dest_, c.limits)) << c.title;
            continue;
        }
        EXPECT_EQ(failure_of(zip_, dest_, c.limits).kind(), *c.kind) << c.title;
    }
}

TEST_F(ExtractZip, BombsFailBeforeFillingTheFolder) {
    // The archives of a ZIP bomb: one large member that many directory entries share, and one that
    // declares a fraction of what it inflates to.
    std::vector<RawZipEntry> shared_16{deflated_zeros("0.pdf", 16 * MIB)};
    for (int i = 1; i < 200; ++i) shared_16.push_back(shared_data(std::to_string(i) + ".pdf", 0));
    std::vector<RawZipEntry> shared_1g{deflated_zeros("0.pdf", 1024 * MIB)};
    for (int i = 1; i < 30; ++i) shared_1g.push_back(shared_data(std::to_string(i) + ".pdf", 0));
    struct Bomb {
        std::string title;
        std::vector<RawZipEntry> entries;
        FailureKind kind;
    };
    const std::vector<Bomb> bombs = {
        {"200 entries of one 16 MiB member", shared_16, FailureKind::archive_too_large},
        {"30 entries of one 1 GiB member", shared_1g, FailureKind::archive_too_large},
        {"1 GiB declared as 1000 bytes",
         {declaring(deflated_zeros("bomb.pdf", 1024 * MIB), 1000)},
         FailureKind::archive_damaged},
        {"1 GiB from 1 MB, declared",
         {deflated_zeros("bomb.pdf", 1024 * MIB)},
         FailureKind::archive_too_large},
    };
    for (const auto& bomb : bombs) {
        fs::remove_all(dest_);
        fs::create_directory(dest_);
        make_raw_zip(zip_, bomb.entries);
        EXPECT_EQ(failure_of(zip_, dest_).kind(), bomb.kind) << bomb.title;
        std::uintmax_t written = 0;
        for (const auto& entry : fs::recursive_directory_iterator(dest_)) {
            if (entry.is_regular_file()) written += entry.file_size();
        }
        EXPECT_LE(written, 1000u) << bomb.title;
    }
}

}  // namespace
}  // namespace brenvik
