#pragma once

// Archives whose waybills' names meet: the same name twice, names equal once case is folded or the
// text normalised, names that Windows makes one file, names stored without the UTF-8 flag. Every
// distinct waybill must reach the sheets and an identical copy under the same normalised name only
// once, in the order of their file names and, among equal ones, in the archive's. The Linux tests and
// the Windows tests under Wine run the same table.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "merge/zip_extract.h"

namespace brenvik::testutil {

struct MeetingMember {
    std::string name;   // the bytes stored; a name ending in "/" is a folder
    std::string label;  // the waybill's content: members of one label are identical copies
    std::uint16_t flags = 0x0800;
    std::string unicode_name = {};  // when set, an Info-ZIP Unicode Path field gives this name
};

struct NameMeeting {
    std::string title;
    std::vector<MeetingMember> members;
    std::vector<std::string> pages;          // the labels of the merged file's pages, in order
    std::vector<std::string> windows_pages;  // the same under Windows' rules, where they differ
};

std::vector<NameMeeting> name_meetings();

// Bytes in code page 866 for UTF-8 text of ASCII and Russian letters.
std::string cp866(const std::string& utf8);

// Runs each archive of the table through process_zip in layout 1 in a folder below `work` and
// checks the pages of the file with all waybills, read back with MuPDF. The program folder and the
// temporary folder are the caller's to set.
void check_name_meetings(const std::filesystem::path& work, NameRules rules);

}  // namespace brenvik::testutil
