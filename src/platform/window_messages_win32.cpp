#include "platform/window_messages.h"

#include <windows.h>

namespace brenvik::platform {
namespace {

// A window whose paint handler leaves its area invalid is asked to paint again at once, for ever; the
// event loop that comes next draws whatever that leaves.
constexpr int MOST_PAINTS = 100;

}  // namespace

// wxWidgets' own yield for drawing alone takes the input out of the queue and posts it back to the
// thread, addressed to no window, where nothing ever dispatches it: a click that came meanwhile was lost.
// PM_QS_PAINT takes paint requests alone, and every PeekMessage delivers the messages sent to the
// thread's windows first; input and posted messages stay where they are.
bool handle_drawing_messages() {
    MSG message;
    for (int i = 0; i < MOST_PAINTS && ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT); ++i)
        ::DispatchMessageW(&message);
    return true;
}

}  // namespace brenvik::platform
