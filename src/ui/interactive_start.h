#pragma once

namespace brenvik {

// A start without an archive: asks for the archive and the layout, then merges and shows the result.
// Reports its own failures in the error window and always returns normally.
void run_gui();

}  // namespace brenvik
