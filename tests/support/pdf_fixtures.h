#pragma once

// Small PDFs made at test time, and ways to look into PDFs the program wrote, all through MuPDF.

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "merge/pdf_context.h"

namespace brenvik::testutil {

// A4 in points (210 x 297 mm).
inline constexpr double A4_PORTRAIT_W = 595.275590551;
inline constexpr double A4_PORTRAIT_H = 841.88976378;

// A rectangle in points: x0,y0 lower-left and x1,y1 upper-right in a page's own PDF space, or
// x0,y0 top-left and x1,y1 bottom-right where a page is seen as a viewer shows it.
struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
};

// How a page's content is stored: one plain stream, one stream behind a chain of two filters
// (ASCIIHexDecode over FlateDecode, with decode parameters), or split across two streams.
enum class ContentForm { plain, encoded, split };

struct PageSpec {
    double width = A4_PORTRAIT_W;
    double height = A4_PORTRAIT_H;
    int rotate = 0;
    std::optional<Box> crop_box;
    bool dark = false;           // the whole media box filled black
    std::vector<Box> marks;      // black rectangles, in the page's PDF space
    std::string label;           // text written near the middle of the page (Helvetica)
    bool annotations = false;    // a square annotation and a web link
    std::optional<int> link_to;  // a link annotation to this page (0-based) of the same file
    ContentForm content_form = ContentForm::plain;
};

// Changes a PDF being made before it is saved, to spoil it the way damaged or unusual waybills come:
// a MuPDF call sequence, run inside guarded(), given the finished document.
using PdfEdit = std::function<void(fz_context*, pdf_document*)>;

struct PdfOptions {
    PdfEdit edit;
    int encryption = PDF_ENCRYPT_NONE;  // PDF_ENCRYPT_RC4_128, PDF_ENCRYPT_AES_256, ...
    std::string user_password;          // needed to open the file
    std::string owner_password;         // needed only to change its permissions
};

PdfOptions edited(PdfEdit edit);
PdfOptions encrypted(int encryption, const std::string& user_password, const std::string& owner_password);

// Writes a PDF with the given pages (none gives a document without pages).
void make_pdf(const std::filesystem::path& path, const std::vector<PageSpec>& pages,
              const PdfOptions& options = {});

// Entries in PDF syntax ("/UserUnit 0", "/Group 999 0 R") put into the dictionary of page `index`
// (0-based), or of the root of the page tree when `index` is -1.
PdfEdit put_entries(int index, const std::string& entries);

// The content stream of page `index` removed from the file; the page still refers to it.
PdfEdit delete_content_object(int index);

// A one-page PDF of `width` x `height` points drawn as renderings are hard to get right: text, a
// slanted line, a filled box and a photo-like image scaled across the middle of the page, the whole
// depending on `seed`.
void make_drawn_pdf(const std::filesystem::path& path, double width, double height, int seed);

// Convenience: `count` A4 portrait pages labelled "<prefix-1>", "<prefix-2>", ...
void make_labelled_pdf(const std::filesystem::path& path, const std::string& prefix, int count);

// The bytes of a one-page PDF labelled like make_labelled_pdf's first page, written through a file in
// `scratch` (a folder).
std::string labelled_pdf(const std::filesystem::path& scratch, const std::string& prefix);

int count_pdf_pages(const std::filesystem::path& path);

// The label of each page of a PDF: the candidate prefix whose first label the page's text holds,
// "?" for none.
std::vector<std::string> page_labels(const std::filesystem::path& pdf,
                                     const std::vector<std::string>& candidates);

struct PageFacts {
    Box media_box;
    Box crop_box;
    int rotate = 0;
    std::vector<std::string> annotation_types;  // /Subtype of each entry of /Annots
    std::vector<int> link_targets;              // page numbers that GoTo links of the page point at
};
PageFacts page_facts(const std::filesystem::path& path, int index);

// Text of a page, and where a piece of text appears (top-down, as a viewer shows the page).
std::string page_text(const std::filesystem::path& path, int index);
std::optional<Box> find_text(const std::filesystem::path& path, int index, const std::string& needle);

// Renders a page in grey at `zoom` pixels per point and returns the bounds (in points, top-down)
// of the pixels darker than mid-grey inside `area` (the whole page when not given).
std::optional<Box> dark_bounds(const std::filesystem::path& path, int index, double zoom,
                               std::optional<Box> area = std::nullopt);

// A rendering of a page by MuPDF's own page-to-pixmap call, in grey (one byte per pixel) or RGB (three),
// rows top-down.
enum class Colours { grey, rgb };
struct Raster {
    int width = 0, height = 0;
    int components = 1;
    std::vector<unsigned char> pixels;
};
Raster render_page(const std::filesystem::path& path, int index, double zoom,
                   Colours colours = Colours::grey);

// The same in grey, drawn for `usage` ("View" or "Print"): optional content shows as a viewer shows it on
// screen, or as a printer prints it.
Raster render_page_for(const std::filesystem::path& path, int index, double zoom, const char* usage);

// How far RGB pixels drawn a band at a time stand from MuPDF's rendering of the whole page. MuPDF clips
// what it draws to the rows of the band, which moves some edges inside it by a fraction of a pixel: the
// anti-aliasing of a slanted line, the pixels of an enlarged image. A value within 2 of the rendering's
// matches; one no more than 24 outside the range of the rendering's values at that place and the pixels
// around it is moved; any other (a seam, a band missing or drawn elsewhere) is unmatched.
struct RasterMatch {
    std::size_t values = 0;
    std::size_t moved = 0;
    std::size_t unmatched = 0;
};

// `rgb`, rows of `stride` bytes, holds the `width` x `height` pixels at the top-left of `rendering` (RGB).
RasterMatch match_rendering(const unsigned char* rgb, std::size_t stride, int width, int height,
                            const Raster& rendering);

// The message MuPDF gives when it opens the file and loads and draws every page; empty when all
// of that succeeds. Warnings emitted on the way are appended to `warnings` when given.
std::string pdf_problem(const std::filesystem::path& path, std::vector<std::string>* warnings = nullptr);

// The bytes of a PDF whose objects 1, 2, ... are written as given (object 1 the catalog), with a
// cross-reference table; for shapes the library's writer will not produce.
std::string raw_pdf(const std::vector<std::string>& objects);

// A stream object written in PDF syntax: `entries` go into its dictionary beside /Length.
std::string stream_object(const std::string& data, const std::string& entries = "");

// `mib` MiB of blanks, deflated in the zlib format of /FlateDecode: about 1 KB per MiB, made from
// one deflated MiB repeated, without ever holding the blanks.
std::string deflated_blanks(size_t mib);

// Parses one object written in PDF syntax (references as "N 0 R") into `doc`; a MuPDF call
// sequence, to be run inside guarded().
pdf_obj* parse_pdf_object(fz_context* ctx, pdf_document* doc, const std::string& text);

}  // namespace brenvik::testutil
