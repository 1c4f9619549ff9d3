#pragma once
// Running window tests: wxWidgets started once per test program, and steps that act on a window while
// the code under test waits for it to close.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/private_display.h"
#include "support/temp_dir.h"
#include "ui/controls.h"
#include "ui/icon.h"

namespace brenvik::testutil {

// Each test program shows its windows on a display of its own (with the window manager the environment
// names), so window tests run side by side: a window of one cannot cover another's or take its keys.
inline int run_gui_tests(int argc, char** argv, const std::string& screen = "800x600") {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    PrivateDisplay display(screen);
    GuiSession session(argc, argv);
    return RUN_ALL_TESTS();
}

inline std::string utf8(const wxString& text) {
    return text.utf8_string();
}

// The newest shown window, or nothing.
inline wxTopLevelWindow* newest_shown_window() {
    for (auto it = wxTopLevelWindows.rbegin(); it != wxTopLevelWindows.rend(); ++it) {
        auto* win = dynamic_cast<wxTopLevelWindow*>(*it);
        if (win && win->IsShown() && !wxPendingDelete.Member(win)) return win;
    }
    return nullptr;
}

// The window's controls of type T, in the order they were made, also those inside a panel of the
// window (a box that scrolls); never those of another top-level window it owns.
template <class T>
std::vector<T*> children_of(wxWindow* win) {
    std::vector<T*> found;
    for (wxWindow* child : win->GetChildren()) {
        if (child->IsTopLevel()) continue;
        if (auto* typed = dynamic_cast<T*>(child)) found.push_back(typed);
        for (T* inner : children_of<T>(child)) found.push_back(inner);
    }
    return found;
}

inline void click(wxButton* button) {
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

// Whether the code under test is handling drawing events while it places or shows a window: a window
// is complete only once that is over and its own event loop runs.
inline bool placing_windows() {
    const wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    return loop && loop->IsYielding();
}

// Runs `step` on the newest shown window once one (other than `besides`) is up, from inside the event
// loop of the code under test. A step that fails fatally closes the window, so the test cannot hang.
inline void when_shown(std::function<void(wxTopLevelWindow*)> step, wxTopLevelWindow* besides = nullptr) {
    auto* timer = new wxTimer();
    timer->Bind(wxEVT_TIMER, [timer, step, besides](wxTimerEvent&) {
        if (placing_windows()) return;
        wxTopLevelWindow* win = newest_shown_window();
        if (!win || win == besides) return;
        timer->Stop();
        const auto run = step;  // the timer, and this handler with it, may be gone once events are handled
        wxTheApp->CallAfter([timer] { delete timer; });
        run(win);
        if (::testing::Test::HasFatalFailure() && !wxPendingDelete.Member(win)) win->Destroy();
    });
    timer->Start(20);
}

// Runs `step` once `ready` holds, checked from inside whatever event loop is running at the time.
inline void once(std::function<bool()> ready, std::function<void()> step) {
    auto* timer = new wxTimer();
    timer->Bind(wxEVT_TIMER, [timer, ready, step](wxTimerEvent&) {
        if (placing_windows() || !ready()) return;
        timer->Stop();
        const auto run = step;
        wxTheApp->CallAfter([timer] { delete timer; });
        run();
    });
    timer->Start(20);
}

// Gives the window the keyboard as a seller's click on it would, then presses the key, and handles the
// window's events until the key has reached it (a key on a loaded display can take a while) and a moment
// more for it to act. Without a window manager X gives the keyboard to the window under the pointer.
inline void press_key(wxTopLevelWindow* win, int key) {
    bool arrived = false;
    const auto spy = [&arrived](wxKeyEvent& event) {
        arrived = true;
        event.Skip();  // on to the window's own handling
    };
    win->Bind(wxEVT_CHAR_HOOK, spy);
    const wxWeakRef<wxTopLevelWindow> still_there(win);
    wxUIActionSimulator sim;
    const wxRect area = win->GetScreenRect();
    sim.MouseMove(area.GetLeft() + area.width / 2, area.GetTop() + 4);
    win->Raise();
    wxYield();
    sim.Char(key);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!arrived && std::chrono::steady_clock::now() < limit) {
        wxMilliSleep(10);
        wxYield();
    }
    EXPECT_TRUE(arrived) << "the key never reached the window";
    wxMilliSleep(300);
    wxYield();
    if (still_there) still_there->Unbind(wxEVT_CHAR_HOOK, spy);
}

// Points HOME, and with it the per-user settings, at a fresh folder for the life of the object.
class TempHome {
public:
    TempHome() {
        if (const char* home = std::getenv("HOME")) old_ = home;
        setenv("HOME", dir_.path().c_str(), 1);
    }
    ~TempHome() {
        if (old_) {
            setenv("HOME", old_->c_str(), 1);
        } else {
            unsetenv("HOME");
        }
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

private:
    TempDir dir_;
    std::optional<std::string> old_;
};

// What the screen shows inside a window (its inner part), read back from the display.
inline wxImage screen_image(wxTopLevelWindow* win) {
    const wxSize size = win->GetClientSize();
    const wxPoint corner = win->ClientToScreen(wxPoint(0, 0));
    wxBitmap shot(size.x, size.y);
    wxMemoryDC memory(shot);
    wxScreenDC screen;
    memory.Blit(0, 0, size.x, size.y, &screen, corner.x, corner.y);
    memory.SelectObject(wxNullBitmap);
    return shot.ConvertToImage();
}

// Pixels of rows [top, bottom) of an image whose grey level passes `test`.
template <class Test>
int count_pixels(const wxImage& image, int top, int bottom, Test test) {
    int n = 0;
    for (int y = std::max(0, top); y < std::min(bottom, image.GetHeight()); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            n += test((image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y)) / 3);
        }
    }
    return n;
}

inline wxSize screen_size() {
    return wxDisplay(static_cast<unsigned>(0)).GetGeometry().GetSize();
}

// The part of the test display that docked bars leave to windows.
inline ScreenRect work_area() {
    const wxRect area = wxDisplay(static_cast<unsigned>(0)).GetClientArea();
    return {area.x, area.y, area.width, area.height};
}

#ifdef BRENVIK_TEST_TASKBAR
// A taskbar `height` pixels high across the bottom of the test display while the object lives
// (tests/support/taskbar). The window manager has taken it out of the work area once it is made.
class Taskbar {
public:
    explicit Taskbar(int height) : pid_(spawn_process({BRENVIK_TEST_TASKBAR, std::to_string(height)})) {
        const int screen = screen_size().y;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (work_area().height != screen - height && std::chrono::steady_clock::now() < end) {
            wxTheApp->Yield();
            wxMilliSleep(20);
        }
    }
    ~Taskbar() { end_process(pid_); }
    Taskbar(const Taskbar&) = delete;
    Taskbar& operator=(const Taskbar&) = delete;

private:
    pid_t pid_;
};
#endif

}  // namespace brenvik::testutil
