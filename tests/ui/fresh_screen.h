#pragma once
// Reading the screen's pixels as they are now. Included after every other header: Xlib's macros (None,
// Status, ...) would stand for names in them.

#include <wx/gdicmn.h>
#include <wx/image.h>

#include <bit>
#include <stdexcept>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

namespace brenvik::testutil {

// What the screen shows in `area` (screen coordinates), read on a display connection of the test's own:
// wxScreenDC reads through a surface the toolkit keeps, and answers every later read with the first image.
inline wxImage fresh_screen_image(const wxRect& area) {
    static void* const x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11) throw std::runtime_error("libX11 could not be loaded");
    static const auto open_display = reinterpret_cast<Display* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
    static const auto close_display = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XCloseDisplay"));
    static const auto get_image =
        reinterpret_cast<XImage* (*)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int)>(
            dlsym(x11, "XGetImage"));
    Display* display = open_display(nullptr);
    if (!display) throw std::runtime_error("the X display could not be opened");
    XImage* shot = get_image(display, DefaultRootWindow(display), area.x, area.y, area.width, area.height,
                             AllPlanes, ZPixmap);
    wxImage image(area.width, area.height);
    const auto channel = [](unsigned long pixel, unsigned long mask) {
        return static_cast<unsigned char>((pixel & mask) >> std::countr_zero(mask));
    };
    for (int y = 0; shot && y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            const unsigned long pixel = XGetPixel(shot, x, y);
            image.SetRGB(x, y, channel(pixel, shot->red_mask), channel(pixel, shot->green_mask),
                         channel(pixel, shot->blue_mask));
        }
    }
    if (shot) XDestroyImage(shot);
    close_display(display);
    return image;
}

}  // namespace brenvik::testutil
