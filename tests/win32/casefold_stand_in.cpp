// The Windows test build has no utf8proc, so case folding here maps each character to lower case with
// the system's table: the same as full case folding for the Latin and Cyrillic paths the tests use.
#include <windows.h>

#include <string>

#include "merge/unicode_text.h"
#include "platform/win32_text.h"

namespace brenvik {

std::string casefold(std::string_view utf8) {
    std::wstring wide = platform::widen(utf8);
    if (!wide.empty()) ::CharLowerBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return platform::narrow(wide);
}

}  // namespace brenvik
