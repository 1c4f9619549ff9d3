#pragma once

// The sheets of a merged file as pixels, for showing and printing them: one band of one sheet at a
// time, so that memory holds no more pixels than the caller asks for.

#include <climits>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace brenvik {

// A sheet's size in points (1/72 inch) as it is shown, its rotation applied.
struct SheetSize {
    double width = 0;
    double height = 0;
};

struct PixelSize {
    int width = 0;
    int height = 0;
};

// Pixels of a sheet or of a band of one: 8-bit RGB, rows top to bottom, no gap between rows.
struct SheetPixels {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};

// Rows [top, top + rows) of a sheet's pixels.
struct Band {
    int top = 0;
    int rows = 0;
};

// The rows a sheet is printed in at a time: an A4 sheet at 600 dpi is 4961 pixels wide, so a band holds
// 7.6 MB where the whole sheet would hold 73 MB.
inline constexpr int BAND_ROWS = 512;

// The bands that cover `height` rows, top to bottom, each `band_rows` high but the last.
std::vector<Band> sheet_bands(int height, int band_rows = BAND_ROWS);

// A merged file open for rendering its sheets. Holds the document and the sheet last asked about, never
// rendered pixels. Failures, a sheet that does not exist among them, throw PdfError with the library's
// message.
class SheetReader {
public:
    explicit SheetReader(const std::filesystem::path& pdf);
    ~SheetReader();
    SheetReader(const SheetReader&) = delete;
    SheetReader& operator=(const SheetReader&) = delete;

    int count() const;
    // `index` counts from 0.
    SheetSize size(int index) const;
    // The whole sheet's size in pixels at `dpi`, as render() gives it.
    PixelSize pixel_size(int index, double dpi) const;
    // Rows [top, top + rows) of the sheet at `dpi`, cut to the sheet; white where the sheet draws nothing.
    SheetPixels render(int index, double dpi, int top = 0, int rows = INT_MAX) const;
    // The same rows drawn into `rgb`, which holds exactly their pixels (the sheet's width times the rows
    // cut to the sheet, three bytes each; std::invalid_argument otherwise): for a caller that keeps
    // pixels in memory of its own.
    void render_into(int index, double dpi, Band band, std::span<unsigned char> rgb) const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace brenvik
