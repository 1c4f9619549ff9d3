#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace brenvik {

// One member as a central directory places it: the bytes from its local header to the end of its
// compressed data.
struct MemberSpan {
    std::string raw_name;  // the name's bytes as stored
    std::uint64_t compressed_size = 0;
    std::uint64_t begin = 0;  // offset of the local header
    std::uint64_t end = 0;    // one past the last byte of compressed data
    // The name an Info-ZIP Unicode Path extra field gives in UTF-8 (some writers add one to a name
    // they store in the system's code page); empty without one.
    std::string unicode_name;
};

using MemberSpans = std::vector<MemberSpan>;

// Reads the central directories that end records in the archive's last 64 KiB point to, nearest to
// the file's end first (ZIP64 records followed), and returns the members of the first one that
// `accept` takes. A directory that cannot be read whole, holds more than max_members, or places a
// member outside the file is passed over; so is every end record after the first few.
std::optional<MemberSpans> find_central_directory(std::istream& archive, std::uint64_t max_members,
                                                  const std::function<bool(const MemberSpans&)>& accept);

// True when no two spans share a byte.
bool spans_are_disjoint(MemberSpans spans);

}  // namespace brenvik
