#pragma once

// Small C++ layer over MuPDF's C API. MuPDF reports failures with setjmp/longjmp; every call
// sequence runs inside guarded(), which turns a caught failure into a PdfError after the
// library's try block has ended, so no C++ exception or destructor ever meets a longjmp.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "merge/merger.h"

namespace brenvik {

// One MuPDF context; each merge makes its own, so merges share nothing.
class PdfContext {
public:
    PdfContext();
    ~PdfContext();
    PdfContext(const PdfContext&) = delete;
    PdfContext& operator=(const PdfContext&) = delete;

    fz_context* get() const { return ctx_; }

private:
    fz_context* ctx_;
};

namespace detail {
// The library's error code of a caught failure (FZ_ERROR_NONE when `call` returned normally).
int run_guarded(fz_context* ctx, void (*call)(void*), void* data, std::string& message);
}  // namespace detail

// Runs `body` (which may only call MuPDF and touch plain values: no objects with destructors may
// be created inside it, because a MuPDF failure unwinds it with longjmp) and throws PdfError with
// the library's message if MuPDF failed.
template <class Body>
void guarded(fz_context* ctx, Body&& body) {
    std::string message;
    auto call = [](void* data) { (*static_cast<Body*>(data))(); };
    const int code = detail::run_guarded(ctx, call, &body, message);
    if (code != FZ_ERROR_NONE) throw PdfError(message, code == FZ_ERROR_MEMORY);
}

// Owning handles; releasing never fails in MuPDF, so these may run in destructors.
template <class T, void (*Release)(fz_context*, T*)>
struct Dropper {
    fz_context* ctx;
    void operator()(T* p) const { Release(ctx, p); }
};
using DocumentDrop = Dropper<pdf_document, pdf_drop_document>;
using ObjDrop = Dropper<pdf_obj, pdf_drop_obj>;
using BufferDrop = Dropper<fz_buffer, fz_drop_buffer>;
using GraftMapDrop = Dropper<pdf_graft_map, pdf_drop_graft_map>;
using Document = std::unique_ptr<pdf_document, DocumentDrop>;
using Obj = std::unique_ptr<pdf_obj, ObjDrop>;
using Buffer = std::unique_ptr<fz_buffer, BufferDrop>;
using GraftMap = std::unique_ptr<pdf_graft_map, GraftMapDrop>;

// A buffer of the library holding a copy of `bytes`.
Buffer copied_buffer(fz_context* ctx, std::string_view bytes);

Document open_pdf(fz_context* ctx, const std::filesystem::path& path);
Document new_pdf(fz_context* ctx);
int count_pages(fz_context* ctx, pdf_document* doc);

// The temporary file a save of `path` writes first: "~<tag of the name>-<serial>.tmp" beside it, 20
// characters, no longer than any merged file's name, so an output name that fits the folder has a
// temporary file that fits too.
std::filesystem::path temporary_sibling(const std::filesystem::path& path);

// Writes the document to a temporary file beside `path` and renames it into place, so `path`
// either keeps its old content or receives the complete new file. The temporary file is removed
// on failure, and ones that an earlier save stopped half-way left beside `path` go first.
// Failures name `path`: a full disk, a folder that takes no files, a path too long or a file in
// use as JobFailure, others as std::filesystem::filesystem_error or PdfError.
void save_pdf(fz_context* ctx, pdf_document* doc, const std::filesystem::path& path,
              const pdf_write_options& options);

}  // namespace brenvik
