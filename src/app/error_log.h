#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string_view>

namespace brenvik {

inline constexpr std::uintmax_t LOG_MAX_BYTES = 307200;

// logs/ in the program folder, created when missing (throws when it cannot be).
std::filesystem::path logs_dir();
std::filesystem::path log_path();

// Appends one entry to logs/error.log and trims the log. Never throws; returns the log path in every case.
// Call it while handling `exc`, so the trace written is that failure's.
std::filesystem::path write_error_log(std::string_view title, std::exception_ptr exc = nullptr,
                                      std::string_view extra = {});

// Cuts the log to its last max_bytes, starting at the first whole entry in them. Never throws.
void trim_log_file(const std::filesystem::path& path, std::uintmax_t max_bytes = LOG_MAX_BYTES);

}  // namespace brenvik
