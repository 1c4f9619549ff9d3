// Archives on Windows itself: member names that Windows takes for devices or cannot store keep their
// waybill under a safe name, and names that Windows would make one file (case, trailing dots and
// blanks, replaced characters, short names) never cost a waybill; the compression methods, Mac resource
// files, links and archives inside, and the layers of waybills on the sheets come out as on Linux.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "merge/zip_extract.h"
#include "platform/app_path.h"
#include "platform/utf8_path.h"
#include "support/compression_methods.h"
#include "support/name_meetings.h"
#include "support/print_layers.h"
#include "support/temp_dir.h"
#include "support/zip_fixtures.h"

namespace fs = std::filesystem;
using namespace brenvik;
using ::testing::ElementsAre;

namespace {

// Unpacks archives with awkward member names under the Windows rules and checks that the waybills
// survive. The first test gives each member its own number as data, then compares the names and
// the data that extract_zip reports, both in archive order. The second hands its work to the
// shared name-meeting checks, with the program folder moved into a temporary one for that time.
TEST(WindowsExtraction, DeviceNamesAndControlCharactersKeepTheirWaybillUnderASafeName) {
    testutil::TempDir work;
    const fs::path zip = work / "archive.zip";
    const fs::path out = work / "out";
    fs::create_directory(out);
    testutil::make_raw_zip(zip, {{"NUL.pdf", "1"},
                                 {"AUX.PDF", "2"},
                                 {"COM1.pdf", "3"},
                                 {"CON.pdf", "4"},
                                 {"CONIN$.pdf", "5"},
                                 {"conout$.pdf", "6"},
                                 {"LPT9.pdf", "7"},
                                 {"PRN/x.pdf", "8"},
                                 {"nul .pdf", "9"},
                                 {"line\nfeed.pdf", "10"},
                                 {"carriage\rreturn.pdf", "11"},
                                 {"tab\t.pdf", "12"},
                                 {"q/w.pdf", "13"},
                                 {"q", "14"}});
    const ArchiveContents contents = extract_zip(zip, out);
    std::vector<std::string> names;
    std::vector<std::string> data;
    for (const PdfMember& pdf : contents.pdfs) {
        names.push_back(pdf.name);
        data.push_back(testutil::read_file(pdf.file));
    }
    // The underscore goes right after the device name, before a blank or the extension: "nul .pdf"
    // becomes "nul_ .pdf". A folder is treated alike, PRN/x.pdf giving PRN_/x.pdf, and a control
    // character is replaced where it stands.
    EXPECT_THAT(names, ElementsAre("NUL_.pdf", "AUX_.PDF", "COM1_.pdf", "CON_.pdf", "CONIN$_.pdf",
                                   "conout$_.pdf", "LPT9_.pdf", "PRN_/x.pdf", "nul_ .pdf", "line_feed.pdf",
                                   "carriage_return.pdf", "tab_.pdf", "q/w.pdf"));
    EXPECT_THAT(data, ElementsAre("1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"));
    // q has no PDF extension, and its name is also the folder that q/w.pdf needs.
    EXPECT_THAT(contents.not_taken, ElementsAre("q"));
}

TEST(WindowsExtraction, EveryDistinctWaybillOfNamesThatMeetReachesTheSheets) {
    // Stops the test if other rules are in force, as the check below would then not cover Windows.
    ASSERT_EQ(native_name_rules(), NameRules::windows);
    testutil::TempDir work;
    // This setting outlives the test object, so the empty path at the end takes it back before the
    // temporary folder goes.
    platform::set_app_dir_for_testing(work / "app");
    fs::create_directory(work / "app");
    testutil::check_name_meetings(work / "meetings", native_name_rules());
    platform::set_app_dir_for_testing({});
}

TEST(WindowsExtraction, StoredDeflateAndBzip2AreReadAndOtherMethodsRefusedNamingTheMember) {
    testutil::TempDir work;
    testutil::check_compression_methods(work / "methods");
}

// What archives from outside bring beside the waybills, as on Linux: Finder's resource files and links are
// named and never read, an archive inside is taken as a folder of its name, and one deeper is named.
TEST(WindowsExtraction, MacFilesLinksAndArchivesInsideAreTakenAsOnLinux) {
    testutil::TempDir work;
    const fs::path out = work / "out";
    fs::create_directory(out);
    testutil::make_zip(work / "deeper.zip", {{"lost.pdf", "lost"}});
    testutil::make_zip(work / "inner.zip",
                       {{"1001.pdf", "a"}, {"deeper.zip", testutil::read_file(work / "deeper.zip")}});
    testutil::RawZipEntry link("passwd.pdf", "C:/Windows/win.ini");
    link.unix_mode = 0120777;
    testutil::make_raw_zip(work / "archive.zip",
                           {{"1000.pdf", "top"},
                            {"__MACOSX/._1000.pdf", "\xFF\xFF\xFF\xFF", 0, 8},
                            link,
                            {"Заказы 16.12.zip", testutil::read_file(work / "inner.zip"), 0x0800}});
    const ArchiveContents contents = extract_zip(work / "archive.zip", out);
    std::vector<std::string> names;
    std::vector<std::string> data;
    for (const PdfMember& pdf : contents.pdfs) {
        names.push_back(pdf.name);
        data.push_back(testutil::read_file(pdf.file));
    }
    EXPECT_THAT(names, ElementsAre("1000.pdf", "Заказы 16.12.zip/1001.pdf"));
    EXPECT_THAT(data, ElementsAre("top", "a"));
    EXPECT_THAT(contents.not_taken,
                ElementsAre("__MACOSX/._1000.pdf", "passwd.pdf", "Заказы 16.12.zip/deeper.zip"));
    EXPECT_THAT(testutil::file_names(out), ElementsAre("000001.pdf", "000002.pdf"));
}

TEST(WindowsMerge, EachSheetShowsWhatItsWaybillsPrintOnScreenAndOnPaper) {
    testutil::TempDir work;
    for (int nup : {1, 4}) {
        SCOPED_TRACE(nup);
        testutil::check_print_layers(work / std::to_string(nup), nup, {});
    }
}

}  // namespace
