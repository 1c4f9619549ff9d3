#pragma once

// The language tables behind the text lookup; each lives in a unit of its own.

#include "foundation/texts.h"

namespace brenvik {

extern const TextTable TEXTS_RU;
extern const TextTable TEXTS_KK;

}  // namespace brenvik
