#include "merge/pdf_context.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <system_error>
#include <utility>

#include "merge/file_failure.h"
#include "platform/file_access.h"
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

// The whole file in one read: the parser seeks back and forth, which over a file costs a system
// call per small read, and a waybill is small.
Buffer read_pdf_file(fz_context* ctx, const std::filesystem::path& path) {
    std::string bytes;
    try {
        bytes = platform::read_whole_file(path);
    } catch (const std::filesystem::filesystem_error& e) {
        throw PdfError("cannot open file '" + path_to_utf8(path) + "': " + e.code().message());
    }
    return copied_buffer(ctx, bytes);
}

}  // namespace

Buffer copied_buffer(fz_context* ctx, std::string_view bytes) {
    Buffer buffer(nullptr, BufferDrop{ctx});
    guarded(ctx, [&] {
        buffer.reset(fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(bytes.data()),
                                                    bytes.size()));
    });
    return buffer;
}

Document open_pdf(fz_context* ctx, const std::filesystem::path& path) {
    const Buffer data = read_pdf_file(ctx, path);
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

namespace fs = std::filesystem;

constexpr std::string_view TEMPORARY_END = ".tmp";
// A sibling untouched for this long was left by a save that never ended (the program was stopped):
// no save takes that long, and a save under way keeps writing to its file.
constexpr auto ABANDONED_AFTER = std::chrono::minutes(10);
constexpr std::size_t NAME_DIGITS = 8;
constexpr std::size_t SERIAL_DIGITS = 6;

std::string hex(std::uint64_t value, std::size_t digits) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text(digits, '0');
    for (std::size_t i = digits; i-- > 0; value >>= 4) text[i] = DIGITS[value & 15];
    return text;
}

// FNV-1a of the file's name: ties a temporary file to the file it is meant for.
std::string name_tag(const std::string& name) {
    std::uint32_t hash = 2166136261u;
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hex(hash, NAME_DIGITS);
}

bool is_hex(std::string_view text) {
    return text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

bool is_temporary_of(const std::string& candidate, const std::string& target) {
    const std::size_t length = 1 + NAME_DIGITS + 1 + SERIAL_DIGITS + TEMPORARY_END.size();
    if (candidate.size() != length || candidate[0] != '~' || !candidate.ends_with(TEMPORARY_END))
        return false;
    const std::string_view serial = std::string_view(candidate).substr(2 + NAME_DIGITS, SERIAL_DIGITS);
    return candidate.substr(1, NAME_DIGITS) == name_tag(target) && candidate[1 + NAME_DIGITS] == '-' &&
           is_hex(serial);
}

}  // namespace

fs::path temporary_sibling(const fs::path& path) {
    static std::atomic<std::uint64_t> counter{0};
    // Runs of the program at the same time write other files; the clock keeps a later run of this one
    // off the name of an earlier run's temporary file.
    const auto stamp =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    const std::string name = "~" + name_tag(path_to_utf8(path.filename())) + "-" +
                             hex((stamp >> 10) + counter++, SERIAL_DIGITS) + std::string(TEMPORARY_END);
    return path.parent_path() / utf8_to_path(name);
}

namespace {

// Removes temporary siblings of `path` that an earlier save, stopped half-way, left behind. Only
// files named exactly as temporary_sibling names them for this very file are touched.
void remove_abandoned_temporaries(const fs::path& path) {
    const std::string target = path_to_utf8(path.filename());
    const auto edge = fs::file_time_type::clock::now() - ABANDONED_AFTER;
    std::error_code ec;
    for (fs::directory_iterator it(path.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entry_ec;
        if (!is_temporary_of(path_to_utf8(it->path().filename()), target)) continue;
        if (!it->is_regular_file(entry_ec) || it->last_write_time(entry_ec) > edge || entry_ec) continue;
        fs::remove(it->path(), entry_ec);
    }
}

// The document's bytes go to a file the program opened itself, so a failed write keeps the
// system's reason (a full disk, for one) beside the library's message.
struct FileSink {
    std::FILE* file = nullptr;
    int64_t written = 0;
    int error = 0;
};

[[noreturn]] void sink_failed(fz_context* ctx, FileSink* sink) {
    sink->error = errno != 0 ? errno : EIO;
    fz_throw(ctx, FZ_ERROR_GENERIC, "cannot write the file: %s", std::strerror(sink->error));
}

void sink_write(fz_context* ctx, void* state, const void* data, size_t n) {
    auto* sink = static_cast<FileSink*>(state);
    errno = 0;
    if (std::fwrite(data, 1, n, sink->file) != n) sink_failed(ctx, sink);
    sink->written += static_cast<int64_t>(n);
}

int64_t sink_tell(fz_context*, void* state) {
    return static_cast<FileSink*>(state)->written;
}

void sink_close(fz_context* ctx, void* state) {
    auto* sink = static_cast<FileSink*>(state);
    errno = 0;
    if (std::fflush(sink->file) != 0) sink_failed(ctx, sink);
}

void write_document(fz_context* ctx, pdf_document* doc, FileSink& sink, const pdf_write_options& options) {
    guarded(ctx, [&] {
        fz_output* out = fz_new_output(ctx, 1 << 16, &sink, sink_write, sink_close, nullptr);
        out->tell = sink_tell;
        fz_try(ctx) {
            pdf_write_document(ctx, doc, out, &options);
            fz_close_output(ctx, out);
        }
        fz_always(ctx) fz_drop_output(ctx, out);
        fz_catch(ctx) fz_rethrow(ctx);
    });
}

// A failure to save names the file being saved, never the temporary one.
[[noreturn]] void fail_saving(const fs::path& path, std::error_code error, const std::string& original) {
    throw_if_known(error, path, original);
    throw fs::filesystem_error("cannot save the file", path, error);
}

void close_file(FileSink& sink, const fs::path& path) {
    std::FILE* file = std::exchange(sink.file, nullptr);
    errno = 0;
    if (std::fclose(file) == 0) return;
    const std::error_code error(errno != 0 ? errno : EIO, std::generic_category());
    fail_saving(path, error, "cannot write the file: " + error.message());
}

void write_to_temporary(fz_context* ctx, pdf_document* doc, const fs::path& temporary, const fs::path& path,
                        const pdf_write_options& options) {
    FileSink sink;
    errno = 0;
    sink.file = platform::create_file(temporary);
    if (!sink.file) {
        const std::error_code error(errno != 0 ? errno : EIO, std::generic_category());
        fail_saving(path, error, "cannot create the file: " + error.message());
    }
    try {
        write_document(ctx, doc, sink, options);
    } catch (...) {
        std::fclose(sink.file);
        if (sink.error != 0) {
            const std::error_code error(sink.error, std::generic_category());
            fail_saving(path, error, "cannot write the file: " + error.message());
        }
        throw;
    }
    close_file(sink, path);
}

}  // namespace

void save_pdf(fz_context* ctx, pdf_document* doc, const fs::path& path, const pdf_write_options& options) {
    remove_abandoned_temporaries(path);
    const auto write = [&](const fs::path& temporary) {
        write_to_temporary(ctx, doc, temporary, path, options);
    };
    try {
        platform::write_file_atomically(path, temporary_sibling(path), write);
    } catch (const platform::FileNotReplaced& e) {
        fail_saving(path, e.code(), "cannot replace the file: " + e.code().message());
    }
}

}  // namespace brenvik
