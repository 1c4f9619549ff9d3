#pragma once

namespace brenvik::platform {

// Handles what the window system has pending for this thread's windows to draw them (paint requests and
// the messages sent to them, sizing and placing among them) and leaves everything else queued as it
// came: the seller's clicks and key presses, and commands, each for its window and in order, for the
// event loop that comes next. True where it has done so (Windows); false where the toolkit's own
// handling of drawing alone keeps the input it holds back (GTK), which the caller then uses.
bool handle_drawing_messages();

}  // namespace brenvik::platform
