/*
 * Checks normalising, case folding, trimming, UTF-8 validation and code page 866 decoding, partly
 * with tables of bytes and partly against Python. For the large comparison the strings go out as
 * hexadecimal code points, a Python script writes its own result for each, and the test runs the
 * same input through nfkc and then casefold. Hexadecimal keeps the exchanged files in ASCII, so no
 * encoding step between the two sides can hide a difference. The helpers at the top convert
 * between UTF-8, code points and that form.
 */
#include "common/unicode_text.h"

#include <gtest/gtest.h>
#include <utf8proc.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace brenvik;

namespace {

// The encoder writes at most four bytes without a terminator and returns how many, so the count
// has to be passed to append.
std::string utf8(const std::u32string& cps) {
    std::string out;
    for (char32_t cp : cps) {
        utf8proc_uint8_t buf[4];
        out.append(reinterpret_cast<const char*>(buf),
                   static_cast<std::size_t>(utf8proc_encode_char(cp, buf)));
    }
    return out;
}

// utf8proc_iterate returns the bytes it used, or a negative code for malformed input. Throwing on
// that keeps the loop from running on without progress and makes a broken result fail the test.
std::u32string code_points(std::string_view text) {
    std::u32string out;
    auto p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    auto len = static_cast<utf8proc_ssize_t>(text.size());
    while (len > 0) {
        utf8proc_int32_t cp;
        utf8proc_ssize_t n = utf8proc_iterate(p, len, &cp);
        if (n <= 0) throw std::runtime_error("invalid UTF-8 in a result");
        out += static_cast<char32_t>(cp);
        p += n;
        len -= n;
    }
    return out;
}

std::string hex(const std::u32string& cps) {
    std::ostringstream out;
    out << std::hex << std::uppercase;
    for (std::size_t i = 0; i < cps.size(); ++i) out << (i ? " " : "") << static_cast<unsigned>(cps[i]);
    return out.str();
}

// The reverse of hex(). Reading stops at the end of the text or at the first thing that is not a
// hexadecimal number; an empty text gives an empty string.
std::u32string from_hex(const std::string& line) {
    std::istringstream in(line);
    std::u32string cps;
    unsigned cp;
    while (in >> std::hex >> cp) cps += static_cast<char32_t>(cp);
    return cps;
}

bool have_python() {
    return std::system("python3 -c pass >/dev/null 2>&1") == 0;
}

// Python's unicodedata and str.casefold are the reference. The script prints, for every code point
// Python knows as assigned (not a surrogate), "CP:RESULT", then the same for each extra string given
// in the input file, then the code points Python counts as white space.
const char* const REFERENCE_SCRIPT = R"(
import sys, unicodedata
def hx(s): return ' '.join('%X' % ord(c) for c in s)
def ref(s): return unicodedata.normalize('NFKC', s).casefold()
out = open(sys.argv[2], 'w')
out.write('version %s\n' % unicodedata.unidata_version)
for cp in range(0x110000):
    c = chr(cp)
    if unicodedata.category(c) in ('Cn', 'Cs'):
        continue
    out.write('single %X:%s\n' % (cp, hx(ref(c))))
for line in open(sys.argv[1]):
    s = ''.join(chr(int(h, 16)) for h in line.split())
    out.write('string %s:%s\n' % (hx(s), hx(ref(s))))
out.write('space %s\n' % hx(''.join(chr(cp) for cp in range(0x110000) if chr(cp).isspace())))
)";

std::vector<std::u32string> extra_strings() {
    std::vector<std::u32string> strings = {
        U"e\u0301",
        U"\u1100\u1161\u11A8",
        U"\uFB03",
        U"\u01F0\u0301",
        U"A\u030A",
        U"\u1E9E",
        U"\u03A3\u0391\u03A3",
        U"\uFF21\uFF22\uFF23.PDF",
        U"\u0130",
        U"\u1F80\u0345",
        U"a\u0328\u0301",
        U"a\u0301\u0328",
        U"\u00C5\u0328",
        U"\u2126\u212B",
        U"\u3300\u2460",
        U"\u0049\u0307",
        U"\u1E9B\u0323",
        U"\uAC00\u11A8",
        U"\u0958\u093C",
        U"\u0CCA\u0CD5",
    };
    // Random mixes of letters that compose, combining marks in various classes, jamo and compatibility
    // characters, where the order of normalising and folding shows.
    const std::u32string pool =
        U"aAeEiIoOuUsSkK\u00C5\u00DF\u0130\u0131\u01F0\u0301\u0300\u0308\u0323\u0328\u0345\u0307\u030C"
        U"\u1100\u1161\u11A8\uAC00\u03A3\u03C2\u0399\u1F00\u1F80\uFB01\uFF41\uFF21\u2160\u00BD\u212A\u0587";
    // The fixed seed, with the remainder taken directly instead of through a distribution, gives
    // the same 5000 strings on each run and with each standard library, so a mismatch can be
    // reproduced.
    std::mt19937 random(12345);
    for (int i = 0; i < 5000; ++i) {
        std::u32string s;
        std::size_t length = 1 + random() % 5;
        for (std::size_t k = 0; k < length; ++k) s += pool[random() % pool.size()];
        strings.push_back(s);
    }
    return strings;
}

}  // namespace

TEST(UnicodeText, NormalisesAndFoldsLikeThePythonReference) {
    if (!have_python()) GTEST_SKIP() << "python3 is not available";
    testutil::TempDir dir;
    // The stream is a temporary, closed at the end of this statement, so the script is fully
    // written before Python starts.
    std::ofstream(dir / "reference.py") << REFERENCE_SCRIPT;
    std::vector<std::u32string> strings = extra_strings();
    {
        // The enclosing block closes this file before the command runs; otherwise the last lines
        // could still be in the buffer.
        std::ofstream input(dir / "strings.txt");
        for (const auto& s : strings) input << hex(s) << "\n";
    }
    std::string command = "python3 " + (dir / "reference.py").string() + " " +
                          (dir / "strings.txt").string() + " " + (dir / "out.txt").string();
    ASSERT_EQ(std::system(command.c_str()), 0);

    std::ifstream in(dir / "out.txt");
    std::string line;
    std::size_t compared = 0, unknown_here = 0, strings_compared = 0, mismatches = 0;
    std::u32string spaces;
    while (std::getline(in, line)) {
        // A line such as "single 41:61" splits at its first space into the kind "single" and the
        // rest "41:61"; the colon then separates input from expected result.
        std::string kind = line.substr(0, line.find(' '));
        std::string rest = line.substr(kind.size() + 1);
        if (kind == "version") {
            std::cout << "Python Unicode " << rest << ", utf8proc Unicode " << utf8proc_unicode_version()
                      << "\n";
            continue;
        }
        if (kind == "space") {
            spaces = from_hex(rest);
            continue;
        }
        std::size_t colon = rest.find(':');
        std::u32string input = from_hex(rest.substr(0, colon));
        std::u32string expected = from_hex(rest.substr(colon + 1));
        // A code point that Python knows as assigned and utf8proc does not is counted, not
        // compared. The count must be zero at the end, so an older Unicode table in utf8proc shows
        // up as one failure instead of many mismatches.
        if (kind == "single" &&
            utf8proc_category(static_cast<utf8proc_int32_t>(input[0])) == UTF8PROC_CATEGORY_CN) {
            ++unknown_here;
            continue;
        }
        std::u32string actual = code_points(casefold(nfkc(utf8(input))));
        (kind == "single" ? compared : strings_compared)++;
        // The counter goes up on each mismatch, but the report stops after twenty, so a broad
        // fault does not flood the output.
        if (actual != expected && ++mismatches <= 20) {
            ADD_FAILURE() << "input " << hex(input) << ": expected " << hex(expected) << ", got "
                          << hex(actual);
        }
    }
    std::cout << compared << " code points and " << strings_compared << " strings compared, " << unknown_here
              << " code points unknown to utf8proc skipped\n";
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(unknown_here, 0u);
    // These two counts guard against a short output file: without them, a script that wrote
    // nothing useful would leave zero mismatches and pass.
    EXPECT_GT(compared, 0u);
    EXPECT_EQ(strings_compared, strings.size());

    // With an empty list the loop below would check nothing and pass.
    ASSERT_FALSE(spaces.empty());
    for (char32_t cp : spaces) {
        std::string text = utf8(std::u32string{cp}) + "x" + utf8(std::u32string{cp, cp});
        EXPECT_EQ(trim_space(text), "x") << "white space " << hex(std::u32string{cp});
    }
}

TEST(UnicodeText, FoldsAfterNormalisingAsSeparateSteps) {
    struct Case {
        const char* input;
        const char* nfkc_then_fold;
    };
    // Some literals are split because a hex escape takes in every hex digit that follows: "\x9F"
    // joined with "e" would be read as one escape.
    const Case cases[] = {
        {"Stra\xC3\x9F"
         "e",
         "strasse"},                                      // ß folds to ss
        {"\xEF\xBC\xA1\xEF\xBC\xA2\xEF\xBC\xA3", "abc"},  // full-width letters
        {"\xC7\xB0", "j\xCC\x8C"},                        // ǰ folds to j + caron and is not recomposed
        {"\xEF\xAC\x83", "ffi"},                          // ligature
        {"\xD0\x98\xD0\xBC\xD1\x8F PDF", "\xD0\xB8\xD0\xBC\xD1\x8F pdf"},
    };
    for (const auto& c : cases) EXPECT_EQ(casefold(nfkc(c.input)), c.nfkc_then_fold) << c.input;
    EXPECT_EQ(nfkc("e\xCC\x81"), "\xC3\xA9");  // composes
}

// A byte that cannot be decoded stays as it is, and the text on both sides of it is still
// processed: the letters around 0xFF are folded, and the full-width letters around 0x80 are
// normalised. The 0xC3 at the end is a lead byte without its continuation.
TEST(UnicodeText, BytesThatAreNotUtf8PassThrough) {
    EXPECT_EQ(casefold("AB\xFF"
                       "CD\xC3"),
              "ab\xFF"
              "cd\xC3");
    EXPECT_EQ(nfkc("\xEF\xBC\xA1\x80\xEF\xBC\xA1"),
              "A\x80"
              "A");
    EXPECT_EQ(trim_space("\xFF "), "\xFF");
}

// The text with a zero byte is built with its length, since a plain literal would end at the zero.
// F4 8F BF BF is the last code point allowed, so F4 90 80 80, one further, is refused.
TEST(UnicodeText, RecognisesWellFormedUtf8) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"\xD0\x98\xE2\x82\xAC\xF0\x9F\x98\x80", true},  // 2, 3 and 4 bytes
        {"\xF4\x8F\xBF\xBF", true},                      // U+10FFFF
        {std::string("a\0b", 3), true},
        {"\xC0\xAF", false},          // overlong /
        {"\xE0\x80\xAF", false},      // overlong
        {"\xF0\x80\x80\xAF", false},  // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\x80", false},      // lone continuation
        {"\xE2\x82", false},  // cut short
        {"\xC3\x28", false},  // bad continuation
        {"\xFF", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

// The ideographic space U+3000 and the no-break space U+00A0 go along with the ASCII ones, while
// the space between a and b stays.
TEST(UnicodeText, TrimsUnicodeWhiteSpaceOnly) {
    EXPECT_EQ(trim_space(" \t\xE3\x80\x80 a b\xC2\xA0\r\n"), "a b");
    EXPECT_EQ(trim_space("\xE2\x80\x8B"
                         "a"),
              "\xE2\x80\x8B"
              "a");  // zero-width space is not white space
    EXPECT_EQ(trim_space("   "), "");
    EXPECT_EQ(trim_space(""), "");
}

TEST(UnicodeText, ReadsCodePage866LikeThePythonReference) {
    // The name Windows' ZIP writer stores for Накладная_Иванов.pdf, and the signs at the table's end.
    EXPECT_EQ(cp866_to_utf8("\x8D\xA0\xAA\xAB\xA0\xA4\xAD\xA0\xEF_\x88\xA2\xA0\xAD\xAE\xA2.pdf"),
              "Накладная_Иванов.pdf");
    EXPECT_EQ(cp866_to_utf8("\xF0\xF1\xFC\xFF"), "Ёё№\u00A0");
    // Skipping here, after the fixed examples, keeps those two checks running on machines without
    // Python.
    if (!have_python()) GTEST_SKIP() << "python3 is not available";
    testutil::TempDir dir;
    const std::string command =
        "python3 -c \"import sys; sys.stdout.write(' '.join('%X' % ord(c) for c in bytes(range(256)).decode("
        "'cp866')))\" > " +
        (dir / "out.txt").string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(dir / "out.txt");
    // The script prints no line end, so the file can be compared whole, without trimming.
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string every_byte;
    // An int counter is needed to get past 255; a char would wrap before reaching the limit.
    for (int byte = 0; byte < 256; ++byte) every_byte += static_cast<char>(byte);
    EXPECT_EQ(hex(code_points(cp866_to_utf8(every_byte))), expected);
}
