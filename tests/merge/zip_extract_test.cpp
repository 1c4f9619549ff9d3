/*
 * Checks that untrusted ZIP names are turned into confined path parts, and that extraction yields
 * the right PDFs, leftovers and failures. Tests on the fixture write an archive to zip_, with
 * make_zip for well-formed ones or make_raw_zip where header fields must be wrong or unusual, then
 * unpack it into dest_. Successful runs mostly go through extract(), which empties dest_ and
 * compares its listing with the result. Failing runs go through failure_of(), which hands the
 * caught JobFailure back for inspection and leaves dest_ as it is, so a test that looks at the
 * folder afterwards must empty it first.
 */
#include "merge/zip_extract.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <zlib.h>

#include <map>
#include <optional>

#include "merge/job_failure.h"
#include "platform/utf8_path.h"
#include "support/compression_methods.h"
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

// One raw member name and the parts expected from it under each rule set. An empty list means that
// nothing usable is left of the name, as for ".." or "C:".
struct NameCase {
    std::string name;
    Parts posix;
    Parts windows;
};

// Both rule sets split on either slash, drop empty, "." and ".." parts without resolving them, and
// strip a leading letter with a colon. So "a/./b/../c.pdf" keeps "b", "a:b.pdf" loses "a:", and
// "1:/x.pdf" keeps "1:" because a digit is no drive letter. Inside a later part, as in
// "x/a:b?.pdf", the colon is an ordinary character for posix.
TEST(ConfinedMemberParts, KeepsEveryPartInsideTheFolder) {
    // The windows column adds three steps. Forbidden and control characters each become one
    // underscore, while 0x20 and 0x7F stay. Trailing dots and spaces go, and a part made only of
    // them vanishes, as "... " does. A device name gets an underscore right after its stem, before
    // the first dot or a space: "Com1.tar.gz" becomes "Com1_.tar.gz" and "nul .pdf" becomes "nul_
    // .pdf". Near misses such as COM10, CONSOLE or "a.nul" must come through unchanged.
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
        // The name is streamed into both checks because the matcher's own output shows only the
        // parts, not which case produced them.
        EXPECT_THAT(confined_member_parts(c.name, NameRules::posix), ElementsAreArray(c.posix)) << c.name;
        EXPECT_THAT(confined_member_parts(c.name, NameRules::windows), ElementsAreArray(c.windows)) << c.name;
    }
}

// What an extraction gave: each PDF member's name with its file's content, in order, and the names of
// the members not taken.
struct Extracted {
    std::vector<std::pair<std::string, std::string>> pdfs;
    std::vector<std::string> not_taken;

    // Compares both lists element by element, so order and repeated names count: two members
    // called "a.pdf" must both appear, in archive order.
    bool operator==(const Extracted&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Extracted. Without it a failed EXPECT_EQ would show the struct as raw bytes.
void PrintTo(const Extracted& e, std::ostream* out) {
    *out << ::testing::PrintToString(e.pdfs) << " not taken " << ::testing::PrintToString(e.not_taken);
}

using Pdfs = std::vector<std::pair<std::string, std::string>>;

class ExtractZip : public ::testing::Test {
protected:
    // Must be declared before zip_ and dest_: members are initialised in declaration order and
    // both paths are built from it.
    TempDir work_;
    fs::path zip_ = work_ / "in.zip";
    fs::path dest_ = work_ / "out";

    // Needed by the tests that call extract_zip or failure_of directly, without extract() to
    // create the folder first.
    void SetUp() override { fs::create_directory(dest_); }

    // Extracts into a fresh folder, which must then hold the files listed and nothing else.
    Extracted extract(const UnpackLimits& limits = {}) {
        // Clearing first lets one test loop over many cases without files of an earlier case
        // showing up in the listing below.
        fs::remove_all(dest_);
        fs::create_directory(dest_);
        const ArchiveContents contents = extract_zip(zip_, dest_, limits);
        Extracted result{{}, contents.not_taken};
        std::vector<std::string> files;
        for (const PdfMember& pdf : contents.pdfs) {
            result.pdfs.emplace_back(pdf.name, testutil::read_file(pdf.file));
            // Files lie directly in the destination folder. Folders of the archive survive only in
            // the member's name, so "sub/inner.pdf" has no "sub" on disk.
            EXPECT_EQ(pdf.file.parent_path(), dest_);
            files.push_back(path_to_utf8(pdf.file.filename()));
        }
        // The names were collected in result order, so this also checks that the order of the
        // files in the listing follows the order of the members, besides catching any leftover or
        // missing file.
        EXPECT_EQ(testutil::file_names(dest_), files);
        return result;
    }
};

TEST_F(ExtractZip, WritesEachPdfToAFileOfItsOwnAndNamesTheOtherFiles) {
    // 300000 bytes that repeat only every 251, so a lost, repeated or shifted block would normally
    // show up in the comparison, which a run of equal bytes would hide.
    std::string big(300000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) % 251);
    make_zip(zip_, {{"top.pdf", "top"},
                    {"empty/", ""},
                    {"sub/inner.pdf", "inner"},
                    {"sub/deeper/big.PDF", big},
                    {"sub/deeper/big.bin", big},
                    {"zero.txt", ""}});
    // The extension is matched without regard to case, so big.PDF is taken. The folder member
    // "empty/" appears in neither list, whereas the empty file zero.txt is named as not taken.
    EXPECT_EQ(extract(),
              (Extracted{{{"top.pdf", "top"}, {"sub/inner.pdf", "inner"}, {"sub/deeper/big.PDF", big}},
                         {"sub/deeper/big.bin", "zero.txt"}}));
    EXPECT_THAT(testutil::file_names(dest_), ElementsAre("000001.pdf", "000002.pdf", "000003.pdf"));
}

TEST_F(ExtractZip, HostileNamesStayInsideTheFolder) {
    // Were ".." followed, the last member would be written into the test's own folder.
    const std::string target = work_.path().generic_string() + "/escaped.pdf";
    make_zip(zip_, {{"../x.pdf", "1"},
                    {"C:/x/y.pdf", "2"},
                    {"/abs/path.pdf", "3"},
                    {"a\\b.pdf", "4"},
                    {"..", "6"},
                    {"../../../../../../../../../.." + target, "7"}});
    // Dropping the leading slash gives the reported name: the ".." parts disappear and the rest of
    // the absolute path stays as ordinary parts. The member called ".." has no part left, so it is
    // listed as not taken under its raw name.
    std::string confined_target = target.substr(1);
    EXPECT_EQ(extract(), (Extracted{{{"x.pdf", "1"},
                                     {"x/y.pdf", "2"},
                                     {"abs/path.pdf", "3"},
                                     {"a/b.pdf", "4"},
                                     {confined_target, "7"}},
                                    {".."}}));
    // Nothing was written beside the extraction folder.
    EXPECT_THAT(testutil::file_names(work_.path()), ElementsAre("in.zip", "out"));
}

// Gives repeatable bytes whose first one equals the seed, for seeds below 253: size 3 with seed 1
// gives 1, 32, 63. 31 and 253 share no factor, so the pattern repeats only after 253 bytes, and
// contents made with different small seeds differ from the first byte on.
std::string patterned(std::size_t size, int seed) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 31 + seed) % 253);
    return data;
}

TEST_F(ExtractZip, MembersOfEverySizeArriveInArchiveOrder) {
    // Small members are inflated ahead of the writing while large ones are streamed, and what is
    // held ahead is bounded; neither may change which member's bytes end up in which file.
    const std::string huge = patterned(17 << 20, 1);
    // Tiny members stand on both sides of large ones, so a small one finished early has to wait
    // its turn behind "huge.pdf". The 17 MiB "skipped.bin" between them must take up no place in
    // the order of the output files.
    std::vector<ZipMember> members = {{"huge.pdf", huge}, {"a.pdf", "first"}, {"skipped.bin", huge}};
    // Seeds 2 to 6 differ from the 1 used for huge, so two large members that changed places would
    // be noticed.
    for (int i = 0; i < 5; ++i)
        members.push_back({"part" + std::to_string(i) + ".pdf", patterned(15 << 20, i + 2)});
    members.insert(members.end(), {{"small.pdf", "small"}, {"b.pdf", huge}, {"c.pdf", "second"}});
    // More small members than are ever held ahead at once.
    for (int i = 0; i < 300; ++i)
        members.push_back({"many/" + std::to_string(i) + ".pdf", "waybill " + std::to_string(i)});
    make_zip(zip_, members);
    Extracted expected;
    for (const ZipMember& member : members) {
        if (member.name == "skipped.bin") continue;
        expected.pdfs.emplace_back(member.name, member.data);
    }
    // The limits below leave room: there are 311 members against 1000, and about 126 MiB against 1
    // GiB. Comparing inside EXPECT_TRUE means that a mismatch reports just false, where EXPECT_EQ
    // would print more than 100 MiB of member content through PrintTo.
    expected.not_taken = {"skipped.bin"};
    // The patterned bytes pack a thousandfold, far beyond any waybill; the limits are not the point here.
    EXPECT_TRUE(extract(UnpackLimits{1000, 1 << 30, 10000, 16 << 20}) == expected);
}

// An archive described entry by entry, with the result expected from extract() under the default
// limits.
struct RawCase {
    std::string title;
    std::vector<RawZipEntry> entries;
    Extracted expected;
};

// The field is computed from the entry's header name as well as the new one, because a Unicode
// Path field carries a checksum of the name it replaces. Set name_bytes before calling this;
// changing them afterwards would leave the field out of step.
RawZipEntry with_unicode_path(RawZipEntry entry, std::string_view name) {
    entry.extra = testutil::unicode_path_field(entry.name_bytes, name);
    return entry;
}

TEST_F(ExtractZip, NamesAreDecodedAndNoMemberTakesAnothersPlace) {
    // "Накладная_Иванов.pdf" in code page 866; 0x8D is its "Н". The bytes are not valid UTF-8, so
    // a reader must fall back to the code page, unless a Unicode Path field supplies another name,
    // which then wins.
    const std::string cp866_name = "\x8D\xA0\xAA\xAB\xA0\xA4\xAD\xA0\xEF_\x88\xA2\xA0\xAD\xAE\xA2.pdf";
    // Since output files are numbered and not named after members, clashes need no renaming:
    // "./a.pdf" and "/a.pdf" are both reported as "a.pdf" with their own content, and "a.pdf" can
    // be a file and a folder in one archive. In the last case the folder "../" is passed over
    // silently, while the file "./.." is listed as not taken.
    const std::vector<RawCase> cases = {
        {"code page 866 without the flag", {{cp866_name, "a"}}, {{{"Накладная_Иванов.pdf", "a"}}, {}}},
        {"high bytes without the flag that are no UTF-8",
         {{"\x80\x81\x82.pdf", "a"}},
         {{{"АБВ.pdf", "a"}}, {}}},
        {"UTF-8 without the flag", {{"\xC3\xA9.pdf", "a"}}, {{{"é.pdf", "a"}}, {}}},
        {"UTF-8 with the flag", {{"\xC3\xA9.pdf", "a", 0x0800}}, {{{"é.pdf", "a"}}, {}}},
        {"Cyrillic with the flag", {{"Накладная.pdf", "a", 0x0800}}, {{{"Накладная.pdf", "a"}}, {}}},
        {"a Unicode Path field",
         {with_unicode_path({cp866_name, "a"}, "Накладная №1.pdf"), {"b.pdf", "b"}},
         {{{"Накладная №1.pdf", "a"}, {"b.pdf", "b"}}, {}}},
        {"same name twice",
         {{"a.pdf", "first"}, {"a.pdf", "second"}},
         {{{"a.pdf", "first"}, {"a.pdf", "second"}}, {}}},
        {"same final name",
         {{"./a.pdf", "first"}, {"/a.pdf", "second"}},
         {{{"a.pdf", "first"}, {"a.pdf", "second"}}, {}}},
        {"folder member after its files", {{"d/a.pdf", "a"}, {"d/", ""}}, {{{"d/a.pdf", "a"}}, {}}},
        {"a file where a later member needs a folder",
         {{"a.pdf", "file"}, {"a.pdf/b.pdf", "b"}, {"a.pdf/c.pdf", "c"}},
         {{{"a.pdf", "file"}, {"a.pdf/b.pdf", "b"}, {"a.pdf/c.pdf", "c"}}, {}}},
        {"a folder where a later file goes",
         {{"q.pdf/w.pdf", "w"}, {"q.pdf", "file"}, {"q", "other"}},
         {{{"q.pdf/w.pdf", "w"}, {"q.pdf", "file"}}, {"q"}}},
        {"nothing left of the name", {{"../", ""}, {"./..", "x"}}, {{}, {"./.."}}},
    };
    for (const auto& c : cases) {
        make_raw_zip(zip_, c.entries);
        EXPECT_EQ(extract(), c.expected) << c.title;
    }
}

// The mode's upper octal digits give the file type: 0120000 is a symbolic link and 0100000 a
// regular file. Permission bits do not matter to the outcome, as the links with 0777 and 0755
// show.
RawZipEntry made_on_unix(RawZipEntry entry, std::uint32_t mode) {
    entry.unix_mode = mode;
    return entry;
}

// What Finder's Compress writes beside a file: an AppleDouble file of its resource fork and Finder data.
const std::string apple_double = std::string("\x00\x05\x16\x07\x00\x02\x00\x00", 8) + "Mac OS X        ";

TEST_F(ExtractZip, MacResourceFilesAndLinksAreNamedAndNeverRead) {
    // A "._" prefix counts on the last part of a name and "__MACOSX" counts as a whole folder
    // name, so "x._1.pdf", "MACOSX/c.pdf" and "__MACOSX.pdf" are still taken. Links are listed as
    // not taken even when they point at a member of the same archive, and the "__MACOSX/" folder
    // entries themselves are not listed.
    const std::vector<RawCase> cases = {
        {"Finder's Compress",
         {{"Заказы/", "", 0x0800},
          {"Заказы/1001.pdf", "a", 0x0800},
          {"__MACOSX/", ""},
          {"__MACOSX/Заказы/", "", 0x0800},
          {"__MACOSX/Заказы/._1001.pdf", apple_double, 0x0800},
          {"Заказы/1002.pdf", "b", 0x0800},
          {"__MACOSX/Заказы/._1002.pdf", apple_double, 0x0800}},
         {{{"Заказы/1001.pdf", "a"}, {"Заказы/1002.pdf", "b"}},
          {"__MACOSX/Заказы/._1001.pdf", "__MACOSX/Заказы/._1002.pdf"}}},
        {"AppleDouble files outside __MACOSX, and anything under it",
         {{"._1001.pdf", apple_double}, {"1001.pdf", "a"}, {"__MACOSX/x.pdf", "x"}, {"d/._.pdf", "y"}},
         {{{"1001.pdf", "a"}}, {"._1001.pdf", "__MACOSX/x.pdf", "d/._.pdf"}}},
        {"names that only look alike are waybills",
         {{"_.pdf", "a"}, {"x._1.pdf", "b"}, {"MACOSX/c.pdf", "c"}, {"__MACOSX.pdf", "d"}},
         {{{"_.pdf", "a"}, {"x._1.pdf", "b"}, {"MACOSX/c.pdf", "c"}, {"__MACOSX.pdf", "d"}}, {}}},
        {"links to a system file and to a member, beside Unix files and an empty waybill",
         {made_on_unix({"passwd.pdf", "/etc/passwd"}, 0120777),
          made_on_unix({"1001.pdf", "a"}, 0100644),
          made_on_unix({"copy.pdf", "1001.pdf"}, 0120777),
          made_on_unix({"up.pdf", "../../x.pdf"}, 0120755),
          made_on_unix({"empty.pdf", ""}, 0100644),
          {"dos.pdf", "d"}},
         {{{"1001.pdf", "a"}, {"empty.pdf", ""}, {"dos.pdf", "d"}}, {"passwd.pdf", "copy.pdf", "up.pdf"}}},
    };
    for (const auto& c : cases) {
        make_raw_zip(zip_, c.entries);
        EXPECT_EQ(extract(), c.expected) << c.title;
    }
    // Neither kind is ever inflated: data that would fail to inflate does not stop the run.
    make_raw_zip(zip_, {made_on_unix({"link.pdf", "\xFF\xFF\xFF\xFF", 0, 8}, 0120777),
                        {"__MACOSX/._a.pdf", "\xFF\xFF\xFF\xFF", 0, 8},
                        {"a.pdf", "a"}});
    // The same four bytes under the same method make an ordinary PDF member fail as "bad
    // compressed data" in the reader failure test, so a result here means that neither member was
    // inflated.
    EXPECT_EQ(extract(), (Extracted{{{"a.pdf", "a"}}, {"link.pdf", "__MACOSX/._a.pdf"}}));
}

// The bytes of an archive of the members, made with libzip.
std::string zip_bytes(const std::vector<ZipMember>& members) {
    // Works in a folder of its own, so it can be called while another archive's member list is
    // being built without disturbing the fixture's files.
    TempDir scratch;
    make_zip(scratch / "made.zip", members);
    return testutil::read_file(scratch / "made.zip");
}

TEST_F(ExtractZip, ArchivesInsideAreUnpackedOneLevelDeepAsFolders) {
    // This archive sits two levels down. "deeper.zip" must therefore be named as not taken, and
    // "lost.pdf" must appear nowhere.
    const std::string deeper = zip_bytes({{"lost.pdf", "lost"}});
    const std::string inner = zip_bytes({{"1001.pdf", "a"},
                                         {"sub/1002.pdf", "b"},
                                         {"notes.txt", "n"},
                                         {"deeper.zip", deeper},
                                         {"__MACOSX/._1001.pdf", apple_double}});
    // An inner archive acts as a folder named after itself, and its members take its place in both
    // lists, which is why "notes.txt" comes between "before.txt" and "between.txt". An archive
    // that was opened is not listed itself. "empty.zip" is a bare 22-byte end record, a valid
    // archive without members, and adds nothing to either list.
    make_zip(zip_, {{"1000.pdf", "top"},
                    {"before.txt", "t"},
                    {"Заказы 16.12.zip", inner},
                    {"between.txt", "t"},
                    {"day/ORDERS.ZIP", zip_bytes({{"1003.pdf", "c"}, {"c.txt", "t"}})},
                    {"after.txt", "t"},
                    {"empty.zip", "PK\x05\x06" + std::string(18, '\0')},
                    {"z.pdf", "z"}});
    EXPECT_EQ(extract(), (Extracted{{{"1000.pdf", "top"},
                                     {"Заказы 16.12.zip/1001.pdf", "a"},
                                     {"Заказы 16.12.zip/sub/1002.pdf", "b"},
                                     {"day/ORDERS.ZIP/1003.pdf", "c"},
                                     {"z.pdf", "z"}},
                                    {"before.txt", "Заказы 16.12.zip/notes.txt",
                                     "Заказы 16.12.zip/deeper.zip", "Заказы 16.12.zip/__MACOSX/._1001.pdf",
                                     "between.txt", "day/ORDERS.ZIP/c.txt", "after.txt"}}));
}

TEST_F(ExtractZip, ANameOfTooManyPartsIsADamagedArchiveFoundBeforeAnythingIsWritten) {
    std::string deepest;
    // Starting at 1 gives MAX_NAME_PARTS - 1 folders, so with "b.pdf" the name has exactly the
    // permitted number of parts. The second archive adds one more "d/" and goes one over, which
    // the message reports as 257.
    for (std::size_t i = 1; i < MAX_NAME_PARTS; ++i) deepest += "d/";
    make_raw_zip(zip_, {{"a.pdf", "a"}, {deepest + "b.pdf", "b"}});
    EXPECT_EQ(extract().pdfs.size(), 2u);

    make_raw_zip(zip_, {{"a.pdf", "a"}, {deepest + "d/b.pdf", "b"}});
    fs::remove_all(dest_);
    fs::create_directory(dest_);
    try {
        extract_zip(zip_, dest_);
        ADD_FAILURE() << "no failure";
    } catch (const JobFailure& e) {
        EXPECT_EQ(e.kind(), FailureKind::archive_damaged);
        // The failure names the archive as a whole and not the member with the long name.
        EXPECT_THAT(e.files(), ElementsAre(path_to_utf8(zip_)));
        EXPECT_THAT(e.original(), HasSubstr("257 parts"));
    }
    // "a.pdf" comes first and is valid, yet no file exists: names have to be checked for the whole
    // archive before the first write.
    EXPECT_THAT(testutil::file_names(dest_), ElementsAre());
}

// Returns libzip's own wording for a bare error code, so that expectations follow the installed
// library. The text belongs to the error object and must be copied before zip_error_fini releases
// it.
std::string reader_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// The failure extract_zip ends in; fails the test when it ends otherwise.
JobFailure failure_of(const fs::path& zip, const fs::path& dest, const UnpackLimits& limits = {}) {
    // Catches only JobFailure; any other exception reaches GoogleTest and fails the test there.
    try {
        extract_zip(zip, dest, limits);
    } catch (const JobFailure& e) {
        return e;
    }
    ADD_FAILURE() << "no failure";
    // A placeholder that lets the caller go on to its own checks after the failure has been
    // recorded.
    return JobFailure(FailureKind::unexpected, {}, "");
}

// The expected failure: its kind, the names it must report, and the libzip error code whose text
// must open the original message.
struct FailureCase {
    std::string title;
    std::vector<RawZipEntry> entries;
    FailureKind kind;
    std::vector<std::string> files;
    int code;
};

// Unpacks an archive of the case's entries written at `zip` and checks the failure it ends in.
void expect_failure(const fs::path& zip, const fs::path& dest, const FailureCase& c) {
    make_raw_zip(zip, c.entries);
    JobFailure e = failure_of(zip, dest);
    EXPECT_EQ(e.kind(), c.kind) << c.title;
    EXPECT_THAT(e.files(), ElementsAreArray(c.files)) << c.title;
    // Compares only the beginning, so the message may carry further detail after the text for the
    // code.
    EXPECT_THAT(e.original(), StartsWith(reader_text(c.code))) << c.title;
}

TEST_F(ExtractZip, ReaderFailuresAreClassifiedWithTheReadersMessage) {
    const std::string archive = path_to_utf8(zip_);
    // The digits in the encrypted entries fill the 12-byte header that traditional ZIP encryption
    // puts before the data. A name that cannot be decoded is reported under the archive's path,
    // since there is no member name to show. In the last case the encrypted "c.pdf" must not
    // pre-empt the checksum error of "b.pdf", which comes earlier.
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
        expect_failure(zip_, dest_, c);
    }
}

TEST_F(ExtractZip, FailuresInsideAnArchiveNameItAndItsMembers) {
    // Inner members are reported with their archive's name in front, as in "crc.zip/b.pdf"; an
    // inner file that cannot be opened as an archive is reported by its own name alone.
    const std::vector<FailureCase> cases = {
        {"no archive at all",
         {{"x.pdf", "x"}, {"d/bad.zip", "not an archive"}},
         FailureKind::archive_damaged,
         {"d/bad.zip"},
         ZIP_ER_NOZIP},
        {"a member with a wrong checksum", {}, FailureKind::archive_damaged, {"crc.zip/b.pdf"}, ZIP_ER_CRC},
        {"an encrypted member",
         {{"locked.zip", zip_bytes({{"a.pdf", "a", "secret"}})}},
         FailureKind::member_encrypted,
         {"locked.zip/a.pdf"},
         ZIP_ER_NOPASSWD},
    };
    // Taken by value because the case with no entries is completed inside the loop.
    for (FailureCase c : cases) {
        // An empty entry list marks the case whose inner archive needs a false checksum.
        // make_raw_zip writes to a path, so the archive is built as a file and its bytes are then
        // stored as a member.
        if (c.entries.empty()) {
            make_raw_zip(work_ / "crc.zip", {{"b.pdf", "data", 0, 0, 0x12345678u}});
            c.entries = {{"crc.zip", testutil::read_file(work_ / "crc.zip")}};
        }
        expect_failure(zip_, dest_, c);
    }
}

TEST_F(ExtractZip, StoredDeflateAndBzip2AreReadAndOtherMethodsRefusedNamingTheMember) {
    testutil::check_compression_methods(work_ / "methods");
}

TEST_F(ExtractZip, WhatIsNoArchiveIsDamagedAndAFolderUnreadable) {
    testutil::write_file(zip_, "this is plain text, not an archive");
    JobFailure text = failure_of(zip_, dest_);
    EXPECT_EQ(text.kind(), FailureKind::archive_damaged);
    EXPECT_EQ(text.original(), reader_text(ZIP_ER_NOZIP));
    EXPECT_THAT(text.files(), ElementsAre(path_to_utf8(zip_)));

    make_zip(zip_, {{"a.pdf", std::string(5000, 'x')}});
    std::string bytes = testutil::read_file(zip_);
    // A ZIP file keeps its central directory at the end, so cutting off the second half removes
    // the index and not just some data.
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

// Changes only the declared size. Data and checksum stay as they were, so the declaration can be
// made to disagree with what inflating gives.
RawZipEntry declaring(RawZipEntry entry, std::uint32_t unpacked) {
    entry.unpacked_size = unpacked;
    return entry;
}

// Being 64 bits wide, it keeps products such as 1024 * MIB out of int arithmetic.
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
    // ZIP checksums cover the unpacked bytes, so this is taken over zs and not over packed. With a
    // wrong value the cases at the limit would fail for the checksum instead.
    const auto crc = static_cast<std::uint32_t>(::crc32(0L, reinterpret_cast<const Bytef*>(zs.data()), 1000));
    auto deflated = [&](std::string name) {
        return declaring(RawZipEntry(std::move(name), packed, 0, 8, crc), 1000);
    };
    // In order: members, total unpacked bytes, ratio to the compressed size, and an allowance
    // added to that ratio. Folder entries count as members, so "d/" is the fourth and breaks the
    // limit of 3.
    const UnpackLimits small{3, 3000, 10, 500};
    // The allowance is chosen to land on the boundary: 10 * packed_size + (1000 - 10 *
    // packed_size) is exactly 1000, and starting from 999 leaves it one short. The subtraction is
    // unsigned, so packed_size must stay below 100. With ratio 1 and allowance 999 each member
    // passes alone, but three of them unpack to 3000 bytes, more than the small archive file plus
    // 999.
    const std::vector<LimitCase> cases = {
        {"three members, 3000 bytes",
         {{"a.pdf", kilobyte}, {"b.pdf", kilobyte}, {"c.pdf", kilobyte}},
         small,
         {}},
        {"a fourth member",
         {{"a.pdf", "1"}, {"b.pdf", "2"}, {"c.pdf", "3"}, {"d/", ""}},
         small,
         FailureKind::archive_too_large},
        {"3001 bytes",
         {{"a.pdf", kilobyte}, {"b.pdf", kilobyte}, {"c.pdf", kilobyte + "!"}},
         small,
         FailureKind::archive_too_large},
        {"a member at exactly 10 x compressed + allowance",
         {deflated("a.pdf")},
         {3, MIB, 10, 1000 - 10 * packed_size},
         {}},
        {"a member one byte beyond",
         {deflated("a.pdf")},
         {3, MIB, 10, 999 - 10 * packed_size},
         FailureKind::archive_too_large},
        {"members each within the ratio, together beyond the archive's",
         {deflated("a.pdf"), deflated("b.pdf"), deflated("c.pdf")},
         {3, MIB, 1, 999},
         FailureKind::archive_too_large},
        {"a member that inflates beyond what it declares",
         {declaring(deflated("a.pdf"), 999)},
         {},
         FailureKind::archive_damaged},
        {"a member that is no waybill is never inflated", {declaring(deflated("a.txt"), 999)}, {}, {}},
        {"members that share their data",
         {{"a.pdf", "waybill"}, shared_data("b.pdf", 0)},
         {},
         FailureKind::archive_too_large},
    };
    for (const auto& c : cases) {
        fs::remove_all(dest_);
        fs::create_directory(dest_);
        make_raw_zip(zip_, c.entries);
        // No kind means that the archive must unpack; the optional may be dereferenced only after
        // this check.
        if (!c.kind) {
            EXPECT_NO_THROW(extract_zip(zip_, dest_, c.limits)) << c.title;
            continue;
        }
        EXPECT_EQ(failure_of(zip_, dest_, c.limits).kind(), *c.kind) << c.title;
    }
}

// The archives inside count against the same limits, and together with the archive around them.
TEST_F(ExtractZip, LimitsHoldForTheArchivesInsideTogetherWithTheOuterOne) {
    const std::string kilobyte(1000, 'k');
    const std::string first = zip_bytes({{"a.pdf", kilobyte}});
    const std::string second = zip_bytes({{"b.pdf", kilobyte}, {"c/", ""}});
    make_zip(zip_, {{"first.zip", first}, {"second.zip", second}});
    // Both levels count: the unpacked inner archives themselves plus the two 1000-byte PDFs in
    // them. One byte less must fail.
    const std::uint64_t bytes = first.size() + second.size() + 2000;
    struct Case {
        std::string title;
        UnpackLimits limits;
        bool unpacks;
    };
    // The five members are two archives, two PDFs and the folder "c/". In the last case ratio 1
    // and the allowance add up to file size + bytes - 1 - file size, one byte under the total, so
    // only the sum over both levels breaks the limit.
    const std::vector<Case> cases = {
        {"five members in all", {5, bytes, 1000, 1 << 20}, true},
        {"four allowed", {4, bytes, 1000, 1 << 20}, false},
        {"the bytes of both levels", {5, bytes - 1, 1000, 1 << 20}, false},
        {"each inner archive within its own ratio, together beyond the outer file's",
         {5, 1 << 30, 1, bytes - 1 - fs::file_size(zip_)},
         false},
    };
    for (const Case& c : cases) {
        if (c.unpacks) {
            EXPECT_EQ(extract(c.limits).pdfs.size(), 2u) << c.title;
            continue;
        }
        const JobFailure e = failure_of(zip_, dest_, c.limits);
        EXPECT_EQ(e.kind(), FailureKind::archive_too_large) << c.title;
        // Limits broken by the sum of both levels are reported against the outer archive,
        // whichever inner one tipped the balance.
        EXPECT_THAT(e.files(), ElementsAre(path_to_utf8(zip_))) << c.title;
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
        // Runs each bomb twice, first as the archive itself and then as a member of another one,
        // so the limits are shown to act at both levels.
        for (bool inside : {false, true}) {
            fs::remove_all(dest_);
            fs::create_directory(dest_);
            make_raw_zip(zip_, bomb.entries);
            // Matches the 1000 bytes that the under-declared bomb announces: it may write that
            // much before it is found out, but not the gigabyte behind it.
            std::uintmax_t allowed = 1000;
            if (inside) {
                // The bomb stored in an archive beside a waybill: only the bomb's own file is written.
                const std::string bytes = testutil::read_file(zip_);
                // The inner archive may be written out in full as a file, so its size is added.
                // The bytes had to be read beforehand, since the next line overwrites zip_.
                allowed += bytes.size();
                make_raw_zip(zip_, {{"a.pdf", "a"}, {"forwarded.zip", bytes}});
            }
            const JobFailure e = failure_of(zip_, dest_);
            EXPECT_EQ(e.kind(), bomb.kind) << bomb.title << (inside ? ", inside" : "");
            // Here the inner archive breaks a limit by itself, so it is named, unlike in the test
            // above where only the sum is too large.
            if (inside && bomb.kind == FailureKind::archive_too_large) {
                EXPECT_THAT(e.files(), ElementsAre("forwarded.zip")) << bomb.title;
            }
            // Adds up whatever the aborted run left behind, at any depth, since a failed
            // extraction may leave partial files.
            std::uintmax_t written = 0;
            for (const auto& entry : fs::recursive_directory_iterator(dest_)) {
                if (entry.is_regular_file()) written += entry.file_size();
            }
            EXPECT_LE(written, allowed) << bomb.title;
        }
    }
}

}  // namespace
}  // namespace brenvik
