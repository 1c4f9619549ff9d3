/*
 * Makes the source from the wide path; start 0 and length -1 cover the whole file.
 */
#include "merge/zip_file_source.h"

namespace brenvik {

zip_source_t* open_zip_file_source(const std::filesystem::path& path, zip_error_t* error) {
    return zip_source_win32w_create(path.c_str(), 0, -1, error);
}

}  // namespace brenvik
