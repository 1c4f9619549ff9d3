#include "merge/pdf_context.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <system_error>

#include "platform/utf8_path.h"

namespace brenvik {

PdfContext::PdfContext() : ctx_(fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT)) {
    if (ctx_ == nullptr) throw PdfError("cannot create MuPDF context");
}

PdfContext::~PdfContext() {
    fz_drop_context(ctx_);
}

namespace detail {

int run_guarded(fz_context* ctx, void (*call)(void*), void* data, std::string& message) {
    int code = FZ_ERROR_NONE;
    fz_var(code);
    fz_try(ctx) {
        call(data);
    }
    fz_catch(ctx) {
        code = fz_caught(ctx);
        message = fz_caught_message(ctx);
    }
    return code;
}

}  // namespace detail

namespace {

[[noreturn]] void throw_open_failure(const std::filesystem::path& path, int error) {
    throw PdfError("cannot open file '" + path_to_utf8(path) +
                   "': " + std::generic_category().message(error));
}

// The whole file in one read: the parser seeks back and forth, which over a file costs a system
// call per small read, and a waybill is small.
Buffer read_whole_file(fz_context* ctx, const std::filesystem::path& path) {
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) throw_open_failure(path, errno ? errno : EIO);
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) throw_open_failure(path, ec.value());
    Buffer buffer(nullptr, BufferDrop{ctx});
    guarded(ctx, [&] { buffer.reset(fz_new_buffer(ctx, static_cast<size_t>(size) + 1)); });
    file.read(reinterpret_cast<char*>(buffer->data), static_cast<std::streamsize>(buffer->cap));
    if (file.bad()) throw_open_failure(path, errno ? errno : EIO);
    buffer->len = static_cast<size_t>(file.gcount());
    return buffer;
}

}  // namespace

Document open_pdf(fz_context* ctx, const std::filesystem::path& path) {
    const Buffer data = read_whole_file(ctx, path);
    pdf_document* doc = nullptr;
    guarded(ctx, [&] {
        fz_stream* stream = fz_open_buffer(ctx, data.get());
        fz_try(ctx) doc = pdf_open_document_with_stream(ctx, stream);
        fz_always(ctx) fz_drop_stream(ctx, stream);
        fz_catch(ctx) fz_rethrow(ctx);
    });
    return Document(doc, DocumentDrop{ctx});
}

Document new_pdf(fz_context* ctx) {
    pdf_document* doc = nullptr;
    guarded(ctx, [&] { doc = pdf_create_document(ctx); });
    return Document(doc, DocumentDrop{ctx});
}

int count_pages(fz_context* ctx, pdf_document* doc) {
    int count = 0;
    guarded(ctx, [&] { count = pdf_count_pages(ctx, doc); });
    return count;
}

namespace {

std::filesystem::path temporary_sibling(const std::filesystem::path& path) {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path name = path.filename();
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    name += "." + std::to_string(stamp) + "-" + std::to_string(counter++) + ".tmp";
    return path.parent_path() / name;
}

}  // namespace

void save_pdf(fz_context* ctx, pdf_document* doc, const std::filesystem::path& path,
              const pdf_write_options& options) {
    const std::filesystem::path temporary = temporary_sibling(path);
    const std::string name = path_to_utf8(temporary);
    try {
        guarded(ctx, [&] { pdf_save_document(ctx, doc, name.c_str(), &options); });
        std::filesystem::rename(temporary, path);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw;
    }
}

}  // namespace brenvik
