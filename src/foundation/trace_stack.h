#pragma once
// Internal to the failure trace: capturing and resolving call stacks, per platform.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brenvik::trace_detail {

inline constexpr std::size_t MAX_FRAMES = 64;

struct Stack {
    std::vector<std::uintptr_t> pcs;  // return addresses, innermost first
};

struct Frame {
    std::string function;  // demangled, or empty when unknown
    std::string location;  // "file:line", or the module and offset, or empty
};

// The calling thread's stack, innermost first, without the `skip` innermost frames.
Stack capture_stack(std::size_t skip);

// What is known about one return address; inlined calls give several frames, innermost first.
std::vector<Frame> resolve(std::uintptr_t pc);

// The stack recorded when `object` was thrown, on whichever thread, if it is still remembered.
bool recorded_stack(const void* object, Stack& out);

// Called by the throw hooks: at a throw, and when an exception object is made.
void record_throw(const void* object, Stack stack);
void forget_throw(const void* object) noexcept;

}  // namespace brenvik::trace_detail
