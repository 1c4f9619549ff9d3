#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

namespace brenvik {

inline constexpr std::uintmax_t LOG_MAX_BYTES = 307200;

// The local wall-clock time an entry is written at (platform::local_clock_now()).
using LogTime = std::chrono::local_time<std::chrono::microseconds>;

// logs/ in the program folder, created when missing (throws when it cannot be).
std::filesystem::path logs_dir();
std::filesystem::path log_path();

// Appends one entry to logs/error.log and trims the log. Never throws; returns the log path in every case.
// Call it while handling `exc`, so the trace written is that failure's.
std::filesystem::path write_error_log(std::string_view title, std::exception_ptr exc = nullptr,
                                      std::string_view extra = {});

// Cuts the log to its last max_bytes, starting at the first whole entry in them. Never throws.
void trim_log_file(const std::filesystem::path& path, std::uintmax_t max_bytes = LOG_MAX_BYTES);

// One entry as it is appended to the log, written at local time `when`: starts with the line end that
// makes its empty first line, ends with the line end after its closing line; every line end is CR LF.
std::string format_error_entry(std::string_view title, const std::exception_ptr& exc, std::string_view extra,
                               LogTime when);

// Turns every line end (LF, CR LF or a lone CR) into CR LF.
std::string to_crlf(std::string_view text);

}  // namespace brenvik
