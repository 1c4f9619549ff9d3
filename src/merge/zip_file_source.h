#pragma once

// The one call of the ZIP reader that differs between systems; it is kept here rather than in the
// platform layer, which does not use the ZIP reader.

#include <zip.h>

#include <filesystem>

namespace brenvik {

// A source of the ZIP reader that reads the archive file, opened with the system's own path form (the
// UTF-16 path on Windows). nullptr with `error` set when it cannot be made.
zip_source_t* open_zip_file_source(const std::filesystem::path& path, zip_error_t* error);

}  // namespace brenvik
