// Member names: whatever the name, its parts stay below the folder, and under Windows rules every
// part is a name Windows can hold as a file.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "merge/zip_extract.h"

namespace {

using brenvik::fuzz::check;

// Changes a to z only, so the bytes of a superscript digit, such as C2 B9, stay as the device list
// spells them.
std::string upper(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return result;
}

// Compares the name up to its first dot, without the blanks before that dot, since Windows
// reserves a device name whatever extension follows: "nul .tar.gz" gives "nul " and then "nul", a
// device. The whole base must match, so "console" passes.
bool is_device(std::string_view part) {
    std::string_view base = part.substr(0, part.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    static const char* const devices[] = {
        "CON",         "PRN",         "AUX",         "NUL",        "CONIN$", "CONOUT$",     "COM0",
        "COM1",        "COM2",        "COM3",        "COM4",       "COM5",   "COM6",        "COM7",
        "COM8",        "COM9",        "LPT0",        "LPT1",       "LPT2",   "LPT3",        "LPT4",
        "LPT5",        "LPT6",        "LPT7",        "LPT8",       "LPT9",   "COM\xC2\xB9", "COM\xC2\xB2",
        "COM\xC2\xB3", "LPT\xC2\xB9", "LPT\xC2\xB2", "LPT\xC2\xB3"};
    for (const char* device : devices) {
        if (upper(base) == device) return true;
    }
    return false;
}

void check_part(const std::string& part, brenvik::NameRules rules) {
    check(!part.empty() && part != "." && part != "..", "an empty, . or .. part");
    // The backslash is refused under the POSIX rules too, not only under the Windows ones.
    check(part.find_first_of("/\\") == std::string::npos, "a separator inside a part");
    if (rules != brenvik::NameRules::windows) return;
    // Read as unsigned, because a UTF-8 byte above 0x7F would be negative in a signed char and
    // fail the comparison with 0x20.
    for (unsigned char c : part) {
        check(c >= 0x20 && std::string_view(":<>|\"?*").find(static_cast<char>(c)) == std::string_view::npos,
              "a character Windows cannot store");
    }
    // back() needs a part that is not empty; the first check has already ended the process
    // otherwise.
    check(part.back() != '.' && part.back() != ' ', "a trailing dot or blank");
    check(!is_device(part), "a device name");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    for (auto rules : {brenvik::NameRules::posix, brenvik::NameRules::windows}) {
        for (const std::string& part : brenvik::confined_member_parts(name, rules)) check_part(part, rules);
    }
    return 0;
}
