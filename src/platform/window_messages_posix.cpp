/*
 * Dispatches nothing and returns false at once, leaving drawing to the caller.
 */
#include "platform/window_messages.h"

namespace brenvik::platform {

bool handle_drawing_messages() {
    return false;
}

}  // namespace brenvik::platform
