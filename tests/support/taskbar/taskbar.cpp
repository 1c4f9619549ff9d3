// A taskbar for the window tests: a dock window across the bottom of the X screen that reserves its
// height through _NET_WM_STRUT and _NET_WM_STRUT_PARTIAL, as a desktop's panel does. A window manager
// (openbox) then leaves it out of the work area it publishes in _NET_WORKAREA, which Wine reports as the
// monitor's work area and GTK as the display's client area. It stays until it is ended.
//
// Usage: test_taskbar HEIGHT
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace {

void set_cardinals(Display* display, Window window, const char* name, const long* values, int count) {
    XChangeProperty(display, window, XInternAtom(display, name, False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values), count);
}

}  // namespace

int main(int argc, char** argv) {
    const int height = argc > 1 ? std::atoi(argv[1]) : 0;
    Display* display = XOpenDisplay(nullptr);
    if (height <= 0 || !display) {
        std::fprintf(stderr, "usage: test_taskbar HEIGHT (on the X display that DISPLAY names)\n");
        return 2;
    }
    const int screen = DefaultScreen(display);
    const int width = DisplayWidth(display, screen);
    const int top = DisplayHeight(display, screen) - height;
    Window bar =
        XCreateSimpleWindow(display, RootWindow(display, screen), 0, top, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 0, 0, 0x1f2937);
    Atom dock = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(display, bar, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&dock), 1);
    // left, right, top, bottom; then where each begins and ends along its edge
    const long strut[12] = {0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, width - 1};
    set_cardinals(display, bar, "_NET_WM_STRUT", strut, 4);
    set_cardinals(display, bar, "_NET_WM_STRUT_PARTIAL", strut, 12);
    XStoreName(display, bar, "test taskbar");
    XMapWindow(display, bar);
    XFlush(display);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
    }
}
