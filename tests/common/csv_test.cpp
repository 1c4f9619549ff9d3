/*
 * Pins down CSV reading and writing with ';' as the separator, first with tables of text and
 * expected records, then against Python's csv module. The TRICKY records go both ways: formatted
 * here and read by Python, then written by Python and read by both sides. JSON files in a
 * temporary folder carry the records across, so no second CSV step can hide a difference. The
 * tests that need python3 skip where it cannot be run.
 */
#include "common/csv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/temp_dir.h"

using namespace brenvik;
using Records = std::vector<CsvRecord>;

// An empty text gives no records, but an empty line gives a record without fields: "\r\n\na\r\n"
// becomes two empty records and then {"a"}.
TEST(Csv, ReadsRecordsAndFields) {
    struct Case {
        std::string text;
        Records expected;
    };
    const Case cases[] = {
        {"", {}},
        {"a;b\r\nc;d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"a;b\nc;d", {{"a", "b"}, {"c", "d"}}},    // LF, no line end at the end
        {"a;b\rc;d\r", {{"a", "b"}, {"c", "d"}}},  // CR alone
        {"a;;\r\n", {{"a", "", ""}}},              // empty fields
        {"\r\n\na\r\n", {{}, {}, {"a"}}},          // empty lines
        {"\"x;y\";\"say \"\"hi\"\"\"\n", {{"x;y", "say \"hi\""}}},
        {"\"line 1\r\nline 2\nline 3\";b\r\n", {{"line 1\r\nline 2\nline 3", "b"}}},
        {"\"\";\"\"\"\"\n", {{"", "\""}}},
        {"ab\"c\";d\n", {{"ab\"c\"", "d"}}},  // a quote inside a bare field is kept
        {"\"ab\"cd;e\n", {{"abcd", "e"}}},    // text after the closing quote is kept
        {"\"ab\"c\"d\";e\n", {{"abc\"d\"", "e"}}},
        {"a,b;c\n", {{"a,b", "c"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_csv(c.text, ';'), c.expected) << testing::PrintToString(c.text);
}

// In the last text the doubled quote stands for a literal quote, so the field is still open and
// swallows the line end. In the second, the complete first field does not save the parse.
TEST(Csv, QuotedFieldOpenAtTheEndIsAnError) {
    for (std::string text : {"\"abc", "a;\"b\r\nc;d\r\n", "\"ab\"\"\n"}) {
        EXPECT_THROW(parse_csv(text, ';'), std::runtime_error) << text;
    }
}

// The separator, a quote, CR or LF bring quotes; a comma or a leading space does not. The empty
// last field is written as nothing after its separator.
TEST(Csv, QuotesOnlyFieldsThatNeedIt) {
    struct Case {
        CsvRecord fields;
        std::string line;
    };
    const Case cases[] = {
        {{"a", "b c", ""}, "a;b c;\r\n"},
        {{"x;y"}, "\"x;y\"\r\n"},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\"\r\n"},
        {{"a\rb", "c\nd"}, "\"a\rb\";\"c\nd\"\r\n"},
        {{"a,b", " lead", "\xD0\x98\xD0\xBC\xD1\x8F"}, "a,b; lead;\xD0\x98\xD0\xBC\xD1\x8F\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_csv_record(c.fields, ';'), c.line);
}

namespace {

bool have_python() {
    return std::system("python3 -c pass >/dev/null 2>&1") == 0;
}

// The row of four empty fields is written as ";;;" and has to come back as four fields, not as an
// empty record.
const Records TRICKY = {
    {"Имя PDF", "Дата и время обработки", "Признак", "Раскладка"},
    {"plain.pdf", "05.03.2025 14:07:09", "k1", "4"},
    {"semi;colon.pdf", "quote\"inside", "\"starts", "ends\""},
    {"crlf\r\ninside", "lf\ninside", "cr\rinside", ""},
    {"", "", "", ""},
    {" spaced ", "tab\there", "ＡＢＣ.PDF", "'single'"},
};

}  // namespace

TEST(Csv, PythonReadsWhatWeWrite) {
    if (!have_python()) GTEST_SKIP() << "python3 is not available";
    testutil::TempDir dir;
    std::string text;
    for (const auto& record : TRICKY) text += format_csv_record(record, ';');
    testutil::write_file(dir / "ours.csv", text);
    // newline='' stops Python from translating line ends, so those inside quoted fields reach its
    // reader as written.
    std::string command =
        "python3 -c \"import csv, json, sys; "
        "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8'), delimiter=';')); "
        "json.dump(rows, open(sys.argv[2], 'w'))\" " +
        (dir / "ours.csv").string() + " " + (dir / "rows.json").string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto rows = nlohmann::json::parse(testutil::read_file(dir / "rows.json")).get<Records>();
    EXPECT_EQ(rows, TRICKY);
}

// Python's reader is the reference for files it wrote with any of the three line ends.
TEST(Csv, WeReadWhatPythonWritesAsPythonReadsIt) {
    if (!have_python()) GTEST_SKIP() << "python3 is not available";
    testutil::TempDir dir;
    testutil::write_file(dir / "rows.json", nlohmann::json(TRICKY).dump());
    // The backslashes are doubled so that Python, not C++, turns the escapes into line ends.
    for (std::string terminator : {"\\r\\n", "\\n", "\\r"}) {
        std::string command =
            "python3 -c \"import csv, json, sys; "
            "f = open(sys.argv[2], 'w', newline='', encoding='utf-8'); w = csv.writer(f, "
            "delimiter=';', lineterminator='" +
            terminator +
            "'); w.writerows(json.load(open(sys.argv[1]))); f.close(); "
            "rows = list(csv.reader(open(sys.argv[2], newline='', encoding='utf-8'), "
            "delimiter=';')); json.dump(rows, open(sys.argv[3], 'w'))\" " +
            (dir / "rows.json").string() + " " + (dir / "theirs.csv").string() + " " +
            (dir / "read.json").string();
        ASSERT_EQ(std::system(command.c_str()), 0);
        auto python_read = nlohmann::json::parse(testutil::read_file(dir / "read.json")).get<Records>();
        // The comparison is with Python's reading, not TRICKY: a writer may leave a CR or LF
        // unquoted when its own line end is a different one, and both readers must then split the
        // record alike.
        EXPECT_EQ(parse_csv(testutil::read_file(dir / "theirs.csv"), ';'), python_read) << terminator;
        // Python's own line end keeps every field intact.
        if (terminator == "\\r\\n") {
            EXPECT_EQ(python_read, TRICKY);
        }
    }
}
