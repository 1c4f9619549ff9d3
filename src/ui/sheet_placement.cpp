#include "ui/sheet_placement.h"

#include <algorithm>
#include <cmath>

namespace brenvik {

namespace {

// Less than a printer pixel over the printable area is no overhang: the printer gives its paper in
// whole pixels, a sheet's size comes in fractions of one (A4 at 300 dpi is 2480.3 pixels wide).
constexpr double SLACK = 1.0;

double centred(double start, double length, double size) {
    return start + (length - size) / 2;
}

// `at` moved as little as it takes for [at, at + size) to lie within [start, start + length).
double kept_inside(double at, double size, double start, double length) {
    return std::max(start, std::min(at, start + length - size));
}

int pixel(double at) {
    return static_cast<int>(std::lround(at));
}

}  // namespace

SheetPlacement place_sheet(SheetSize sheet, double dpi, PixelRect paper, PixelRect printable) {
    const double width = sheet.width * dpi / 72;
    const double height = sheet.height * dpi / 72;
    if (width > printable.width + SLACK || height > printable.height + SLACK) {
        const double scale = std::min(printable.width / width, printable.height / height);
        return {pixel(centred(printable.x, printable.width, width * scale)),
                pixel(centred(printable.y, printable.height, height * scale)), scale};
    }
    const double x = kept_inside(centred(paper.x, paper.width, width), width, printable.x, printable.width);
    const double y =
        kept_inside(centred(paper.y, paper.height, height), height, printable.y, printable.height);
    return {pixel(x), pixel(y), 1.0};
}

}  // namespace brenvik
