#include "merge/zip_extract.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <map>

#include "platform/utf8_path.h"
#include "support/temp_dir.h"
#include "support/zip_fixtures.h"

namespace fs = std::filesystem;
using brenvik::testutil::make_raw_zip;
using brenvik::testutil::make_zip;
using brenvik::testutil::RawZipEntry;
using brenvik::testutil::TempDir;
using brenvik::testutil::ZipMember;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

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

    Tree extract() {
        extract_zip(zip_, dest_);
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
    EXPECT_TRUE(extract() == expected);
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
         {{"a", "file"}, {"a/b.pdf", "b"}},
         {{"a/", ""}, {"a/b.pdf", "b"}}},
        {"a file where a later folder member goes", {{"a", "file"}, {"a/", ""}}, {{"a/", ""}}},
        {"a folder where a later file goes", {{"a/b.pdf", "b"}, {"a", "file"}}, {{"a", "file"}}},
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

struct FailureCase {
    std::string title;
    std::vector<RawZipEntry> entries;
    int code;
};

TEST_F(ExtractZip, ReaderFailuresCarryTheReadersMessage) {
    const std::vector<FailureCase> cases = {
        {"encrypted member", {{"a.pdf", "123456789012secret", 0x0001}}, ZIP_ER_NOPASSWD},
        {"unsupported method", {{"a.pdf", "data", 0, 6}}, ZIP_ER_COMPNOTSUPP},
        {"wrong checksum", {{"a.pdf", "data", 0, 0, 0x12345678u}}, ZIP_ER_CRC},
        {"name flagged UTF-8 that is not", {{"\xFF\xFE.pdf", "data", 0x0800}}, ZIP_ER_INCONS},
        {"the first failing member in order",
         {{"a.pdf", "fine"}, {"b.pdf", "data", 0, 0, 0x12345678u}, {"c.pdf", "123456789012secret", 0x0001}},
         ZIP_ER_CRC},
    };
    for (const auto& c : cases) {
        make_raw_zip(zip_, c.entries);
        try {
            extract_zip(zip_, dest_);
            ADD_FAILURE() << c.title << ": no failure";
        } catch (const ZipError& e) {
            EXPECT_EQ(std::string(e.what()), reader_text(c.code)) << c.title;
        }
    }
}

TEST_F(ExtractZip, WhatIsNotAnArchiveFailsWithTheReadersMessage) {
    testutil::write_file(zip_, "this is plain text, not an archive");
    EXPECT_THROW(
        {
            try {
                extract_zip(zip_, dest_);
            } catch (const ZipError& e) {
                EXPECT_EQ(std::string(e.what()), reader_text(ZIP_ER_NOZIP));
                throw;
            }
        },
        ZipError);

    fs::path folder = work_ / "folder.zip";
    fs::create_directory(folder);
    EXPECT_THROW(extract_zip(folder, dest_), ZipError);

    make_zip(zip_, {{"a.pdf", std::string(5000, 'x')}});
    std::string bytes = testutil::read_file(zip_);
    testutil::write_file(zip_, bytes.substr(0, bytes.size() / 2));
    EXPECT_THROW(extract_zip(zip_, dest_), ZipError);
}

}  // namespace
}  // namespace brenvik
