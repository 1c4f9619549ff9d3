// Extraction on Windows itself: member names that Windows takes for devices or cannot store are
// written as files under safe names, and no later member removes an earlier waybill.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "merge/zip_extract.h"
#include "platform/utf8_path.h"
#include "support/temp_dir.h"
#include "support/zip_fixtures.h"

namespace fs = std::filesystem;
using namespace brenvik;

namespace {

// Every file below root, by its path relative to root with "/" between parts, with its content.
std::map<std::string, std::string> files_below(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        files[path_to_utf8(fs::relative(entry.path(), root).generic_u8string())] =
            testutil::read_file(entry.path());
    }
    return files;
}

TEST(WindowsExtraction, DeviceNamesAndControlCharactersBecomeFilesThatKeepTheirWaybill) {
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
    extract_zip(zip, out);
    const std::map<std::string, std::string> expected = {{"NUL_.pdf", "1"},
                                                         {"AUX_.PDF", "2"},
                                                         {"COM1_.pdf", "3"},
                                                         {"CON_.pdf", "4"},
                                                         {"CONIN$_.pdf", "5"},
                                                         {"conout$_.pdf", "6"},
                                                         {"LPT9_.pdf", "7"},
                                                         {"PRN_/x.pdf", "8"},
                                                         {"nul_ .pdf", "9"},
                                                         {"line_feed.pdf", "10"},
                                                         {"carriage_return.pdf", "11"},
                                                         {"tab_.pdf", "12"},
                                                         {"q/w.pdf", "13"},
                                                         {"q (1)", "14"}};
    EXPECT_EQ(files_below(out), expected);
}

}  // namespace
