// Records the call stack of every throw, so that the error log can say where a failure arose and not
// only where it was caught. libstdc++ raises every C++ exception through __cxa_throw; defining it here
// puts this hook in front of the runtime's (or the sanitizer's) own, which it then calls.

#include <dlfcn.h>
#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/trace_stack.h"

#if defined(BRENVIK_HAVE_LIBBACKTRACE) && __has_include(<backtrace.h>)
#include <backtrace.h>
#define BRENVIK_USE_LIBBACKTRACE 1
#endif

namespace brenvik::trace_detail {
namespace {

thread_local bool inside_hook = false;

using ThrowFunction = void (*)(void*, void*, void (*)(void*));
using AllocateFunction = void* (*)(std::size_t);

ThrowFunction real_throw() {
    static const ThrowFunction real = reinterpret_cast<ThrowFunction>(dlsym(RTLD_NEXT, "__cxa_throw"));
    return real;
}

AllocateFunction real_allocate() {
    static const AllocateFunction real =
        reinterpret_cast<AllocateFunction>(dlsym(RTLD_NEXT, "__cxa_allocate_exception"));
    return real;
}

// Not inlined, so that the frames to skip are always this one, capture_stack and the hook.
__attribute__((noinline)) void record_current_throw(const void* object) {
    if (inside_hook) return;  // a failure while recording must not record itself
    inside_hook = true;
    try {
        record_throw(object, capture_stack(2));
    } catch (...) {
    }
    inside_hook = false;
}

std::string module_location(std::uintptr_t pc) {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(pc), &info) || !info.dli_fname) return {};
    std::string module = info.dli_fname;
    module.erase(0, module.find_last_of('/') + 1);
    char offset[32];
    std::snprintf(offset, sizeof offset, "+0x%lx",
                  static_cast<unsigned long>(pc - reinterpret_cast<std::uintptr_t>(info.dli_fbase)));
    return module + offset;
}

std::string exported_name(std::uintptr_t pc) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(pc), &info) && info.dli_sname) return info.dli_sname;
    return {};
}

#ifdef BRENVIK_USE_LIBBACKTRACE
void ignore_error(void*, const char*, int) {}

backtrace_state* debug_info() {
    static backtrace_state* state = backtrace_create_state(nullptr, 1, ignore_error, nullptr);
    return state;
}

int add_line(void* data, std::uintptr_t, const char* file, int line, const char* function) {
    if (!file && !function) return 0;
    Frame f;
    if (function) f.function = function;
    if (file) f.location = std::string(file) + ":" + std::to_string(line);
    static_cast<std::vector<Frame>*>(data)->push_back(std::move(f));
    return 0;
}

void add_symbol(void* data, std::uintptr_t, const char* name, std::uintptr_t, std::uintptr_t) {
    if (name) *static_cast<std::string*>(data) = name;
}
#endif

}  // namespace

__attribute__((noinline)) Stack capture_stack(std::size_t skip) {
    void* raw[MAX_FRAMES + 8];
    const int count = backtrace(raw, static_cast<int>(MAX_FRAMES + 8));
    Stack stack;
    for (int i = static_cast<int>(skip) + 1; i < count && stack.pcs.size() < MAX_FRAMES; ++i) {
        stack.pcs.push_back(reinterpret_cast<std::uintptr_t>(raw[i]));
    }
    return stack;
}

std::vector<Frame> resolve(std::uintptr_t pc) {
    const std::uintptr_t call = pc - 1;  // the call instruction, not the one after it
    std::vector<Frame> frames;
    std::string name;
#ifdef BRENVIK_USE_LIBBACKTRACE
    if (backtrace_state* state = debug_info()) {
        backtrace_pcinfo(state, call, add_line, ignore_error, &frames);
        backtrace_syminfo(state, call, add_symbol, ignore_error, &name);
    }
#endif
    if (name.empty()) name = exported_name(call);
    if (frames.empty()) return {Frame{name, module_location(pc)}};
    // Debug information names a function without its scope; the symbol table has the full name of
    // the function that was really called (the last frame; the others were inlined into it).
    if (!name.empty() || frames.back().function.empty()) frames.back().function = name;
    return frames;
}

}  // namespace brenvik::trace_detail

// A new exception object may sit where an earlier one was; forget what was recorded for that place.
extern "C" void* __cxa_allocate_exception(std::size_t size) noexcept {
    const auto real = brenvik::trace_detail::real_allocate();
    if (!real) std::abort();
    void* object = real(size);
    brenvik::trace_detail::forget_throw(object);
    return object;
}

extern "C" [[noreturn]] void __cxa_throw(void* object, void* type, void (*destroy)(void*)) {
    brenvik::trace_detail::record_current_throw(object);
    const auto real = brenvik::trace_detail::real_throw();
    if (!real) std::abort();
    real(object, type, destroy);
    __builtin_unreachable();
}
