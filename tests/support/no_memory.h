#pragma once
// An allocator for MuPDF that has no memory to give, as on a machine that has run out of it.
#include <mupdf/fitz.h>

#include <cstdlib>

namespace brenvik::testutil {

inline void* no_memory(void*, size_t) {
    return nullptr;
}
inline void* no_more_memory(void*, void*, size_t) {
    return nullptr;
}
inline void give_back(void*, void* p) {
    std::free(p);
}

inline constexpr fz_alloc_context NO_MEMORY = {nullptr, no_memory, no_more_memory, give_back};

}  // namespace brenvik::testutil
