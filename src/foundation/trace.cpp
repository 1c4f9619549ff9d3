#include "foundation/trace.h"

#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <typeinfo>

#if defined(__GNUG__)
#include <cxxabi.h>
#endif

#include "foundation/trace_stack.h"

namespace brenvik {
namespace trace_detail {
namespace {

struct Record {
    const void* object = nullptr;
    Stack stack;
};

// The last throws of the program, on any of its threads: a job's failure is thrown on the thread that
// runs it and logged on the thread that shows it, soon after the throw.
constexpr std::size_t RECORDS = 64;
std::mutex records_mutex;
std::array<Record, RECORDS> records;
std::size_t next_record = 0;

}  // namespace

void record_throw(const void* object, Stack stack) {
    std::lock_guard lock(records_mutex);
    Record& slot = records[next_record % RECORDS];
    slot.object = object;
    slot.stack = std::move(stack);
    ++next_record;
}

void forget_throw(const void* object) noexcept {
    std::lock_guard lock(records_mutex);
    for (Record& r : records) {
        if (r.object == object) r.object = nullptr;
    }
}

bool recorded_stack(const void* object, Stack& out) {
    std::lock_guard lock(records_mutex);
    // Newest first: an address freed by an earlier failure may be reused by a later one.
    for (std::size_t i = 1; i <= RECORDS && i <= next_record; ++i) {
        const Record& r = records[(next_record - i) % RECORDS];
        if (r.object == object) {
            out = r.stack;
            return true;
        }
    }
    return false;
}

}  // namespace trace_detail

namespace {

using trace_detail::Frame;

std::string demangle(const char* name) {
#if defined(__GNUG__)
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                 std::free);
    if (status == 0 && plain) return plain.get();
#endif
    return name;
}

const void* thrown_object(const std::exception_ptr& exc) {
#if defined(__GLIBCXX__)
    // libstdc++ keeps exactly the pointer to the thrown object, the one the throw hook saw.
    static_assert(sizeof(std::exception_ptr) == sizeof(void*));
    const void* object = nullptr;
    std::memcpy(&object, &exc, sizeof object);
    return object;
#else
    (void)exc;
    return nullptr;
#endif
}

// Frames of a stack, innermost first, cut off above main (the C runtime's start-up is no help).
std::vector<Frame> frames_of(const trace_detail::Stack& stack) {
    std::vector<Frame> frames;
    for (std::uintptr_t pc : stack.pcs) {
        for (Frame& f : trace_detail::resolve(pc)) {
            if (f.function.starts_with("_Z")) f.function = demangle(f.function.c_str());
            frames.push_back(std::move(f));
        }
    }
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].function == "main") {
            frames.resize(i + 1);
            break;
        }
    }
    return frames;
}

std::string frame_line(const Frame& f) {
    std::string line = "  at " + (f.function.empty() ? std::string("??") : f.function);
    if (!f.location.empty()) line += " (" + f.location + ")";
    return line + "\n";
}

// Not inlined, so that the handler's own stack starts right above failure_trace.
__attribute__((noinline)) std::string trace_text(const std::exception_ptr& exc) {
    trace_detail::Stack stack;
    std::string text;
    const void* object = thrown_object(exc);
    if (!object || !trace_detail::recorded_stack(object, stack)) {
        text = "Throw site not recorded; calls up to the handler:\n";
        stack = trace_detail::capture_stack(2);
    }
    const std::vector<Frame> frames = frames_of(stack);
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) text += frame_line(*it);
    const std::string message = failure_message(exc);
    text += failure_kind(exc);
    if (!message.empty()) text += ": " + message;
    return text + "\n";
}

}  // namespace

std::string failure_kind(const std::exception_ptr& exc) {
    if (!exc) return "no failure";
#if defined(__GLIBCXX__)
    if (const std::type_info* type = exc.__cxa_exception_type()) return demangle(type->name());
#endif
    try {
        std::rethrow_exception(exc);
    } catch (const std::exception& e) {
        return demangle(typeid(e).name());
    } catch (...) {
    }
    return "unknown failure";
}

std::string failure_message(const std::exception_ptr& exc) {
    if (!exc) return {};
    try {
        std::rethrow_exception(exc);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return {};
}

std::string failure_trace(const std::exception_ptr& exc) {
    try {
        return trace_text(exc);
    } catch (...) {
    }
    try {
        return failure_kind(exc) + ": " + failure_message(exc) + "\n";
    } catch (...) {
        return "\n";
    }
}

}  // namespace brenvik
