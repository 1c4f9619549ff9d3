#pragma once

// Where a sheet lands on the paper when it is printed at actual size.

#include "merge/sheet_render.h"

namespace brenvik {

// A rectangle in printer pixels.
struct PixelRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// A sheet on the paper: its top-left corner in printer pixels and the scale it is printed at (1 is its
// actual size).
struct SheetPlacement {
    int x = 0;
    int y = 0;
    double scale = 1;
};

// Places a sheet of `sheet` points on paper printed at `dpi` printer pixels per inch: at actual size,
// centred on `paper` and moved inside `printable` where it would reach beyond it. A sheet larger than
// `printable` is scaled down as far as it must be to fit and centred in it. Never rotated: a landscape
// sheet on portrait paper is scaled.
SheetPlacement place_sheet(SheetSize sheet, double dpi, PixelRect paper, PixelRect printable);

}  // namespace brenvik
