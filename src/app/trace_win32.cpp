// On Windows the throw site is not recorded: the trace shows the calls up to the handler, each as its
// module and offset, which a developer resolves against the build's map of the executable.

#include <windows.h>

#include <cstdio>
#include <string>

#include "app/trace_stack.h"

namespace brenvik::trace_detail {
namespace {

std::string module_location(std::uintptr_t pc) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(pc), &module)) {
        return {};
    }
    char name[MAX_PATH] = {};
    GetModuleFileNameA(module, name, MAX_PATH);
    std::string text = name;
    text.erase(0, text.find_last_of("\\/") + 1);
    char offset[32];
    std::snprintf(offset, sizeof offset, "+0x%llx",
                  static_cast<unsigned long long>(pc - reinterpret_cast<std::uintptr_t>(module)));
    return text + offset;
}

}  // namespace

Stack capture_stack(std::size_t skip) {
    void* raw[MAX_FRAMES];
    const USHORT count = CaptureStackBackTrace(static_cast<DWORD>(skip + 1), MAX_FRAMES, raw, nullptr);
    Stack stack;
    for (USHORT i = 0; i < count; ++i) stack.pcs.push_back(reinterpret_cast<std::uintptr_t>(raw[i]));
    return stack;
}

std::vector<Frame> resolve(std::uintptr_t pc) {
    return {Frame{{}, module_location(pc)}};
}

}  // namespace brenvik::trace_detail
