#pragma once

#include <functional>

namespace brenvik {

// Shows the "please wait" window and handles its events until `finished` returns true, asking it every
// few hundredths of a second, then removes the window; a close request is refused meanwhile. The window
// is drawn with its texts before `finished` is first asked. A failure of the window or of `finished`
// reaches the caller after the window is gone.
void show_progress_until(const std::function<bool()>& finished);

}  // namespace brenvik
