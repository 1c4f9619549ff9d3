/*
 * Builds text entries for failures and keeps them in one size-limited file. write_error_log drives
 * the rest: it settles the path, has format_error_entry build the entry, appends it, then has
 * trim_log_file cut old bytes from the front. Text goes through to_crlf on its way into an entry,
 * and the trimmer later finds an entry by the line feed before its opening line. The file is the
 * only state that lasts between calls.
 */
#include "foundation/error_log.h"

#include <cstdio>
#include <system_error>

#include "foundation/app_info.h"
#include "foundation/trace.h"
#include "platform/app_path.h"
#include "platform/file_access.h"
#include "platform/local_clock.h"

namespace brenvik {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view CRLF = "\r\n";
// Must match the opening line written by format_error_entry. The leading line feed is the second
// half of the CR LF before that line, so the words in the middle of a line do not match, and
// neither does the closing "===== END ERROR" line.
constexpr std::string_view TRIM_MARKER = "\n===== ERROR ";

// 2026-03-05 07:08:09
std::string timestamp(LogTime when) {
    using namespace std::chrono;
    // Splits the time into a calendar day and the time since its midnight, since year_month_day
    // needs whole days. Fractions of a second are dropped: 07:08:09.900 is written as 07:08:09.
    const local_days day = floor<days>(when);
    const year_month_day date{day};
    const hh_mm_ss time{floor<seconds>(when - day)};
    // An ordinary stamp takes 19 characters, but the widths in the format are minimums, so the
    // buffer leaves room for longer numbers.
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

// The line may itself hold several lines, such as a long message; its inner line ends are
// converted and one more closes it.
void add_line(std::string& entry, std::string_view line) {
    entry += to_crlf(line);
    entry += CRLF;
}

void add_failure(std::string& entry, const std::exception_ptr& exc) {
    add_line(entry, "Exception:");
    add_line(entry, failure_message(exc));
    add_line(entry, "Traceback:");
    // The trace already closes its last line, so the CR LF added after it leaves an empty line
    // before the entry's closing line.
    entry += to_crlf(failure_trace(exc));  // ends with its own line end
    entry += CRLF;
}

}  // namespace

std::string to_crlf(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out += CRLF;
            // Takes CR LF as one line end; without the skip its LF would be converted again and
            // give an empty line. Text that already uses CR LF therefore comes out unchanged,
            // while "a\rb\nc" gets two CR LF pairs.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += c;
        }
    }
    return out;
}

fs::path logs_dir() {
    fs::path dir = platform::app_dir() / "logs";
    // A folder that already exists is not an error here.
    fs::create_directories(dir);
    return dir;
}

fs::path log_path() {
    return logs_dir() / "error.log";
}

std::string format_error_entry(std::string_view title, const std::exception_ptr& exc, std::string_view extra,
                               LogTime when) {
    // Besides the empty line, this gives the opening line a line feed in front of it even in a new
    // file, which TRIM_MARKER needs.
    std::string entry(CRLF);
    add_line(entry, "===== ERROR " + timestamp(when) + " =====");
    add_line(entry, "App: " + std::string(APP_TITLE) + " " + std::string(APP_VERSION));
    add_line(entry, "Title: " + std::string(title));
    if (!extra.empty()) {
        add_line(entry, "Extra:");
        add_line(entry, extra);
    }
    if (exc) add_failure(entry, exc);
    add_line(entry, "===== END ERROR =====");
    return entry;
}

fs::path write_error_log(std::string_view title, std::exception_ptr exc, std::string_view extra) {
    fs::path path;
    try {
        // Set before anything is created, so that if log_path() throws because the folder cannot
        // be made, the caller still gets the intended path. The path returned is empty only when
        // this line itself fails.
        path = platform::app_dir() / "logs" / "error.log";
        path = log_path();
        platform::append_to_file(path, format_error_entry(title, exc, extra, platform::local_clock_now()));
        trim_log_file(path);
    } catch (...) {
        // The log is a help for support, never a reason for the caller to fail.
    }
    return path;
}

void trim_log_file(const fs::path& path, std::uintmax_t max_bytes) {
    try {
        std::error_code ec;
        // The error_code form reports a missing file through ec instead of throwing, and the size
        // check spares reading the file when it is within the limit.
        const std::uintmax_t size = fs::file_size(path, ec);
        if (ec || size <= max_bytes) return;
        std::string bytes = platform::read_whole_file(path);
        // The file may have shrunk since its size was taken. The subtraction below is unsigned and
        // would wrap round if the bytes read were fewer than max_bytes.
        if (bytes.size() <= max_bytes) return;
        // Keeps the tail: with a limit of 307200, a log of 310000 bytes loses its first 2800,
        // which usually cuts an entry in half.
        bytes.erase(0, bytes.size() - max_bytes);
        const std::size_t marker = bytes.find(TRIM_MARKER);
        // Drops the half entry up to and including the line feed, so the log begins with "=====".
        // When no opening line is found, as when one entry is longer than the limit, the plain
        // tail is kept.
        if (marker != std::string::npos && marker > 0) bytes.erase(0, marker + 1);
        platform::write_whole_file(path, bytes);
    } catch (...) {
        // A log that cannot be trimmed stays as it is.
    }
}

}  // namespace brenvik
