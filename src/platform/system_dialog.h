#pragma once

namespace brenvik::platform {

// While it lives, the next dialog window of the system's own that this thread shows (the file picker)
// is centred in the work area of the monitor it opens on, the part of the screen that the taskbar
// leaves. Windows' picker otherwise opens where it likes, in the top-left corner. Elsewhere the
// toolkit places such dialogs itself, and this does nothing.
class CentredSystemDialog {
public:
    CentredSystemDialog();
    ~CentredSystemDialog();
    CentredSystemDialog(const CentredSystemDialog&) = delete;
    CentredSystemDialog& operator=(const CentredSystemDialog&) = delete;
};

}  // namespace brenvik::platform
