#pragma once

// The compression methods an archive's members come in, and what each build makes of them: both the
// Linux build and the Windows build under Wine read stored, deflate and bzip2 members, and both refuse
// LZMA, xz and zstd members alike, naming the member. The Linux tests and the Windows tests under Wine
// run the same table.

#include <filesystem>

namespace brenvik::testutil {

// Unpacks an archive of each method into `folder` (made if missing) and checks the outcome.
void check_compression_methods(const std::filesystem::path& folder);

}  // namespace brenvik::testutil
