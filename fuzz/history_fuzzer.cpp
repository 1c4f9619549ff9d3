// The history reader: any file content is read or refused with a runtime_error (not UTF-8, not
// CSV), never anything else.
#include <cstdint>
#include <filesystem>
#include <stdexcept>

#include "fuzz_support.h"
#include "merge/history.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path csv = brenvik::fuzz::fresh_folder("history") / "waybill_history.csv";
    brenvik::fuzz::write_bytes(csv, data, size);
    brenvik::WaybillHistory history;
    try {
        brenvik::_merge_history_csv(csv, history);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
