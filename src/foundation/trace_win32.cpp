// Records the call stack of every throw on Windows, as trace_posix.cpp does elsewhere. The program is
// linked statically, so the runtime's __cxa_throw cannot be replaced at run time: the linker sends every
// call to it, and to __cxa_allocate_exception, to the __wrap_ functions below (-Wl,--wrap, set by the
// build), which record and then go on to the real ones.
//
// The shipped executable is stripped, so a frame is written as module+offset; scripts/windows-trace
// turns those into functions and lines with the unstripped build kept beside the package.

#include <windows.h>

#include <cstdio>
#include <string>

#include "foundation/trace_stack.h"

extern "C" {
[[noreturn]] void __real___cxa_throw(void* object, void* type, void (*destroy)(void*));
void* __real___cxa_allocate_exception(std::size_t size) noexcept;
[[noreturn]] void __wrap___cxa_throw(void* object, void* type, void (*destroy)(void*));
}

// The program's own main, where a trace ends: what lies above it is the C runtime's start-up and
// Windows' thread start.
int main(int, char**);

namespace brenvik::trace_detail {
namespace {

thread_local bool inside_hook = false;

// Where the function holding `pc` begins, from the unwind table that every x64 executable carries,
// stripped or not; 0 when the address has no entry.
std::uintptr_t function_start(std::uintptr_t pc) {
    DWORD64 base = 0;
    const PRUNTIME_FUNCTION entry = ::RtlLookupFunctionEntry(pc, &base, nullptr);
    return entry ? static_cast<std::uintptr_t>(base + entry->BeginAddress) : 0;
}

HMODULE module_of(std::uintptr_t pc) {
    HMODULE module = nullptr;
    if (!::GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(pc), &module)) {
        return nullptr;
    }
    return module;
}

std::string module_location(std::uintptr_t pc) {
    const HMODULE module = module_of(pc);
    if (!module) return {};
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    // Module names are ASCII in practice; anything else is shown as '?'.
    std::string name;
    for (wchar_t c : path.substr(path.find_last_of(L"\\/") + 1))
        name += c < 0x80 ? static_cast<char>(c) : '?';
    char offset[32];
    std::snprintf(offset, sizeof offset, "+0x%llx",
                  static_cast<unsigned long long>(pc - reinterpret_cast<std::uintptr_t>(module)));
    return name + offset;
}

// Drops what lies outside the program's calls: the frames above main, or, on a thread without main,
// everything from the first frame of another module on (Windows' thread start, past which the walk of
// the stack finds no more calls of the program, only what looks like them).
void trim_outer_end(Stack& stack) {
    const auto main_start = reinterpret_cast<std::uintptr_t>(&main);
    for (std::size_t i = 0; i < stack.pcs.size(); ++i) {
        if (function_start(stack.pcs[i] - 1) == main_start) {
            stack.pcs.resize(i + 1);
            return;
        }
    }
    const HMODULE program = ::GetModuleHandleW(nullptr);
    for (std::size_t i = 0; i < stack.pcs.size(); ++i) {
        if (module_of(stack.pcs[i]) != program) {
            stack.pcs.resize(i);
            return;
        }
    }
}

// The stack of the code that threw: everything inside the hook, up to and including its own frame,
// is dropped, however the compiler arranged the calls in between.
Stack throw_site_stack() {
    Stack stack = capture_stack(0);
    const auto hook = reinterpret_cast<std::uintptr_t>(&__wrap___cxa_throw);
    for (std::size_t i = 0; i < stack.pcs.size(); ++i) {
        if (function_start(stack.pcs[i] - 1) == hook) {
            stack.pcs.erase(stack.pcs.begin(), stack.pcs.begin() + static_cast<std::ptrdiff_t>(i + 1));
            break;
        }
    }
    return stack;
}

void record_current_throw(const void* object) {
    if (inside_hook) return;  // a failure while recording must not record itself
    inside_hook = true;
    try {
        record_throw(object, throw_site_stack());
    } catch (...) {
    }
    inside_hook = false;
}

}  // namespace

__attribute__((noinline)) Stack capture_stack(std::size_t skip) {
    void* raw[MAX_FRAMES + 8];
    const USHORT count =
        ::RtlCaptureStackBackTrace(static_cast<DWORD>(skip + 1), MAX_FRAMES + 8, raw, nullptr);
    Stack stack;
    for (USHORT i = 0; i < count; ++i) stack.pcs.push_back(reinterpret_cast<std::uintptr_t>(raw[i]));
    trim_outer_end(stack);
    if (stack.pcs.size() > MAX_FRAMES) stack.pcs.resize(MAX_FRAMES);
    return stack;
}

std::vector<Frame> resolve(std::uintptr_t pc) {
    return {Frame{{}, module_location(pc)}};
}

}  // namespace brenvik::trace_detail

// A new exception object may sit where an earlier one was; forget what was recorded for that place.
extern "C" void* __wrap___cxa_allocate_exception(std::size_t size) noexcept {
    void* object = __real___cxa_allocate_exception(size);
    brenvik::trace_detail::forget_throw(object);
    return object;
}

extern "C" [[noreturn]] void __wrap___cxa_throw(void* object, void* type, void (*destroy)(void*)) {
    brenvik::trace_detail::record_current_throw(object);
    __real___cxa_throw(object, type, destroy);
}
