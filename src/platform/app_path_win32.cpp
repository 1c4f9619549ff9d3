/*
 * Asks Windows for the running module's path, growing the buffer until the path fits.
 */
#include "platform/app_path.h"

#include <windows.h>

#include <string>

namespace brenvik::platform {

std::filesystem::path executable_path() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return std::filesystem::current_path();
        // A truncated path gives n equal to the buffer's size, so only a smaller n proves it
        // whole; the sizes tried are 260, 520, 1040 and so on.
        if (n < buffer.size()) {
            buffer.resize(n);
            return std::filesystem::path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace brenvik::platform
