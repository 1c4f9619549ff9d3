// The settings reader: whatever settings.json holds, reading never fails; what cannot be read
// counts as nothing saved, and a language read is one of the program's.
#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "foundation/settings.h"
#include "foundation/texts.h"
#include "fuzz_support.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using brenvik::fuzz::check;
    const fs::path folder = brenvik::fuzz::fresh_folder("settings");
    fs::create_directories(folder / brenvik::FOLDER_NAME);
    brenvik::fuzz::write_bytes(folder / brenvik::FOLDER_NAME / brenvik::FILE_NAME, data, size);
    check(brenvik::_read_all(folder).is_object(), "the settings read as something other than an object");
    const auto lang = brenvik::read_language(folder);
    check(!lang || std::find(brenvik::LANGUAGES.begin(), brenvik::LANGUAGES.end(), *lang) !=
                       brenvik::LANGUAGES.end(),
          "a language that is not the program's");
    brenvik::read_flag(folder, "workplace_ready");
    return 0;
}
