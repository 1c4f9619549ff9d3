#include "support/name_meetings.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "merge/archive_job.h"
#include "support/pdf_fixtures.h"
#include "support/zip_fixtures.h"

namespace fs = std::filesystem;

namespace brenvik::testutil {

namespace {

// Pads to two digits, so 6 gives L06; unpadded, L1 would be the beginning of L10 to L19.
std::string label(int number) {
    return (number < 10 ? "L0" : "L") + std::to_string(number);
}

// Waybills of two days packed into one archive: day1/waybill_0001.pdf ... and day2/waybill_0001.pdf
// ..., other orders under the same names. The sheets take them name by name, day 1 first.
NameMeeting two_days() {
    NameMeeting meeting{"two days' archives packed into one", {}, {}, {}};
    for (int day = 1; day <= 2; ++day) {
        for (int i = 1; i <= 6; ++i) {
            const std::string name =
                "day" + std::to_string(day) + "/waybill_000" + std::to_string(i) + ".pdf";
            meeting.members.push_back({name, label(day * 10 + i)});
        }
    }
    // The label joins day and number, so day 2, number 3 is L23. The expected pages run L11, L21,
    // L12, L22 and so on up to L16, L26.
    for (int i = 1; i <= 6; ++i) meeting.pages.insert(meeting.pages.end(), {label(10 + i), label(20 + i)});
    return meeting;
}

// Лист_А.pdf ... Лист_Я.pdf as Windows' own ZIP writer stores them on a Russian system: code page
// 866, no UTF-8 flag. Folded, Ё comes after Я.
NameMeeting letters_in_code_page_866() {
    const std::vector<std::string> letters = {"А", "Б", "В", "Г", "Д", "Е", "Ё", "Ж", "З", "И", "Й",
                                              "К", "Л", "М", "Н", "О", "П", "Р", "С", "Т", "У", "Ф",
                                              "Х", "Ц", "Ч", "Ш", "Щ", "Ъ", "Ы", "Ь", "Э", "Ю", "Я"};
    NameMeeting meeting{"33 letters in code page 866 without the flag", {}, {}, {}};
    // The label is the letter's index: А is L00 and Ё, the seventh letter, is L06. Its page is
    // left out here and added after the loop, behind Я. The 0 given to each member is its flags,
    // so the archive does not mark the names as UTF-8.
    for (std::size_t i = 0; i < letters.size(); ++i) {
        meeting.members.push_back({cp866("Лист_" + letters[i] + ".pdf"), label(static_cast<int>(i)), 0});
        if (letters[i] != "Ё") meeting.pages.push_back(label(static_cast<int>(i)));
    }
    meeting.pages.push_back(label(6));
    return meeting;
}

// Gives each label once and in sorted order, however many members share it. Folder entries have an
// empty label and are left out.
std::vector<std::string> labels_of(const NameMeeting& meeting) {
    std::set<std::string> labels;
    for (const MeetingMember& member : meeting.members) {
        if (!member.label.empty()) labels.insert(member.label);
    }
    return {labels.begin(), labels.end()};
}

std::vector<RawZipEntry> entries_of(const NameMeeting& meeting, const fs::path& scratch) {
    std::map<std::string, std::string> pdfs;
    std::vector<RawZipEntry> entries;
    for (const MeetingMember& member : meeting.members) {
        std::string data;
        if (!member.label.empty()) {
            // One PDF is made for each label and reused, so members that share a label are
            // identical byte for byte even if making it twice would give different files.
            auto [place, made] = pdfs.try_emplace(member.label);
            if (made) place->second = labelled_pdf(scratch, member.label);
            data = place->second;
        }
        entries.emplace_back(member.name, data, member.flags);
        if (!member.unicode_name.empty())
            entries.back().extra = unicode_path_field(member.name, member.unicode_name);
    }
    return entries;
}

}  // namespace

// Takes ASCII and two-byte UTF-8 sequences, which is enough for the Russian letters. A two-byte
// character outside them adds nothing to the result, and longer sequences must not be passed in.
std::string cp866(const std::string& utf8) {
    std::string bytes;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            bytes += utf8[i];
            continue;
        }
        // Joins five bits of the lead byte with six of the next: А is D0 90, so 0x10 << 6 | 0x10
        // gives 0x410, which becomes byte 0x80 below.
        const unsigned cp = (lead & 0x1Fu) << 6 | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
        if (cp == 0x401) bytes += '\xF0';                                              // Ё
        if (cp == 0x451) bytes += '\xF1';                                              // ё
        // Code page 866 splits the small letters into two runs, hence two ranges: п (0x43F)
        // becomes 0xAF, but р (0x440) becomes 0xE0.
        if (cp >= 0x410 && cp < 0x440) bytes += static_cast<char>(0x80 + cp - 0x410);  // А-п
        if (cp >= 0x440 && cp < 0x450) bytes += static_cast<char>(0xE0 + cp - 0x440);  // р-я
    }
    return bytes;
}

std::vector<NameMeeting> name_meetings() {
    return {
        two_days(),
        {"letter case", {{"A.pdf", "L01"}, {"a.pdf", "L02"}}, {"L01", "L02"}, {}},
        {"Cyrillic letter case", {{"Накладная.pdf", "L01"}, {"накладная.pdf", "L02"}}, {"L01", "L02"}, {}},
        {"full-width letter", {{"ａ.pdf", "L01"}, {"a.pdf", "L02"}}, {"L02", "L01"}, {}},
        {"leading blank", {{" a.pdf", "L01"}, {"a.pdf", "L02"}}, {"L01", "L02"}, {}},
        {"drive letter before the name", {{"a:b.pdf", "L01"}, {"b.pdf", "L02"}}, {"L01", "L02"}, {}},
        {"one name twice", {{"a.pdf", "L01"}, {"a.pdf", "L02"}}, {"L01", "L02"}, {}},
        {"identical copies under one normalised name, and under another name",
         {{"a.pdf", "L01"}, {"x/A.PDF", "L01"}, {"ａ.pdf", "L01"}, {"a.pdf", "L01"}, {"b.pdf", "L01"}},
         {"L01", "L01"},
         {}},
        {"dotless i, which Windows folds to I",
         {{"ı.pdf", "L01"}, {"I.pdf", "L02"}, {"i.pdf", "L03"}},
         {"L02", "L03", "L01"},
         {}},
        {"folders with trailing dots and blanks",
         {{"d./a.pdf", "L01"}, {"d /a.pdf", "L02"}, {"d/a.pdf", "L03"}},
         {"L01", "L02", "L03"},
         {}},
        {"a trailing blank, which Windows drops",
         {{"a.pdf ", "L01"}, {"a.pdf", "L02"}},
         {"L02"},
         {"L01", "L02"}},
        {"characters Windows replaces", {{"x/a?.pdf", "L01"}, {"x/a_.pdf", "L02"}}, {"L01", "L02"}, {}},
        {"a short 8.3 name of another member",
         {{"longname_waybill.pdf", "L01"}, {"LONGNA~1.PDF", "L02"}},
         {"L01", "L02"},
         {}},
        {"a device name", {{"NUL.pdf", "L01"}, {"nul_.pdf", "L02"}}, {"L01", "L02"}, {}},
        {"a file and a folder of one name", {{"a.pdf", "L01"}, {"a.pdf/b.pdf", "L02"}}, {"L01", "L02"}, {}},
        {"a folder, then files of its name",
         {{"w.pdf/", ""}, {"w.pdf", "L01"}, {"w.pdf", "L02"}, {"w.pdf", "L03"}},
         {"L01", "L02", "L03"},
         {}},
        {"a name longer than file systems take",
         {{std::string(300, 'x').append(".pdf"), "L01"}},
         {"L01"},
         {}},
        letters_in_code_page_866(),
        {"UTF-8 without the flag",
         {{"Накладная.pdf", "L01", 0}, {"накладная.pdf", "L02", 0}, {cp866("Накладная.pdf"), "L01", 0}},
         {"L01", "L02"},
         {}},
        {"a Unicode Path field",
         {{cp866("Накладная.pdf"), "L01", 0, "Накладная.pdf"}, {"Накладная.pdf", "L02"}},
         {"L01", "L02"},
         {}},
    };
}

void check_name_meetings(const fs::path& work, NameRules rules) {
    for (const NameMeeting& meeting : name_meetings()) {
        SCOPED_TRACE(meeting.title);
        const fs::path folder = work / "meeting";
        // The archive has the same path in every turn, so the folder is emptied to keep one
        // meeting's files out of the next.
        fs::remove_all(folder);
        fs::create_directories(folder);
        const fs::path zip = folder / "names.zip";
        make_raw_zip(zip, entries_of(meeting, folder));
        // An empty windows_pages means that both sets of rules expect the same pages. Only the
        // trailing blank row fills it: L01 and L02 under the Windows rules, L02 alone otherwise.
        const bool windows = rules == NameRules::windows && !meeting.windows_pages.empty();
        const std::vector<std::string>& expected = windows ? meeting.windows_pages : meeting.pages;
        const MergeResult result = process_zip(zip, 1);
        // Each labelled PDF is expected to bring one page, so the reported file count and the real
        // page count must both equal the number of expected labels. The labels then prove the
        // order.
        EXPECT_EQ(result.file_count_all, static_cast<int>(expected.size()));
        EXPECT_EQ(count_pdf_pages(result.out_pdf_all), static_cast<int>(expected.size()));
        EXPECT_EQ(page_labels(result.out_pdf_all, labels_of(meeting)), expected);
    }
    // A failed EXPECT does not leave the function, so the folder is removed after a mismatch too;
    // an exception would skip this.
    fs::remove_all(work / "meeting");
}

}  // namespace brenvik::testutil
