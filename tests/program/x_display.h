#pragma once
// Asking a window of another process to close, as the close box of its title bar does: the test
// display has no window manager, so the test sends the WM_DELETE_WINDOW message itself. libX11 is
// loaded at run time; the tests link nothing of the desktop.

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace brenvik::testutil {

inline void request_window_close(unsigned long window) {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11) throw std::runtime_error("libX11 could not be loaded");
    auto open_display = reinterpret_cast<Display* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
    auto intern_atom = reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(dlsym(x11, "XInternAtom"));
    auto send_event =
        reinterpret_cast<Status (*)(Display*, Window, Bool, long, XEvent*)>(dlsym(x11, "XSendEvent"));
    auto flush = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XFlush"));
    auto close_display = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XCloseDisplay"));
    Display* display = open_display ? open_display(nullptr) : nullptr;
    if (!display || !intern_atom || !send_event || !flush || !close_display) {
        dlclose(x11);
        throw std::runtime_error("the X display could not be opened");
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = intern_atom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(intern_atom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    send_event(display, window, False, NoEventMask, &event);
    flush(display);
    close_display(display);
    dlclose(x11);
}

}  // namespace brenvik::testutil
