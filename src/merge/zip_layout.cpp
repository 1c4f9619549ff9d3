#include "merge/zip_layout.h"

#include <algorithm>
#include <string_view>

namespace brenvik {

namespace {

constexpr std::uint64_t END_SIGNATURE = 0x06054b50;
constexpr std::uint64_t END64_SIGNATURE = 0x06064b50;
constexpr std::uint64_t LOCATOR_SIGNATURE = 0x07064b50;
constexpr std::uint64_t CENTRAL_SIGNATURE = 0x02014b50;
constexpr std::uint64_t LOCAL_SIGNATURE = 0x04034b50;
constexpr std::size_t END_SIZE = 22;
constexpr std::size_t END64_SIZE = 56;
constexpr std::size_t LOCATOR_SIZE = 20;
constexpr std::size_t CENTRAL_SIZE = 46;
constexpr std::size_t LOCAL_SIZE = 30;
constexpr std::uint64_t ZIP64_EXTRA = 0x0001;
constexpr std::uint64_t UNICODE_PATH_EXTRA = 0x7075;
// An end record lies within the last 22 bytes plus the longest comment.
constexpr std::uint64_t TAIL_SIZE = END_SIZE + 0xFFFF;
// Beyond this many end records the archive is not one a ZIP writer made.
constexpr int MAX_END_RECORDS = 8;
// 100,000 members with long names take some 30 MB.
constexpr std::uint64_t MAX_DIRECTORY_BYTES = std::uint64_t{256} << 20;

// The little-endian number of `width` bytes at `at`.
std::uint64_t number(std::string_view bytes, std::size_t at, int width) {
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

class ArchiveFile {
public:
    explicit ArchiveFile(std::istream& in) : in_(in) {
        in_.seekg(0, std::ios::end);
        const std::streamoff end = in_.tellg();
        size_ = end > 0 ? static_cast<std::uint64_t>(end) : 0;
    }

    std::uint64_t size() const { return size_; }

    // `count` bytes at `offset`; nothing when the file ends before.
    std::optional<std::string> read(std::uint64_t offset, std::uint64_t count) {
        if (offset > size_ || count > size_ - offset) return std::nullopt;
        std::string bytes(count, '\0');
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(bytes.data(), static_cast<std::streamsize>(count));
        if (static_cast<std::uint64_t>(in_.gcount()) != count) return std::nullopt;
        return bytes;
    }

private:
    std::istream& in_;
    std::uint64_t size_ = 0;
};

struct Directory {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t count = 0;
};

// The directory an end record at `at` describes; a ZIP64 locator just before it takes precedence.
std::optional<Directory> directory_at(ArchiveFile& file, std::uint64_t at) {
    const auto end = file.read(at, END_SIZE);
    if (!end) return std::nullopt;
    const auto locator = at >= LOCATOR_SIZE ? file.read(at - LOCATOR_SIZE, LOCATOR_SIZE) : std::nullopt;
    if (locator && number(*locator, 0, 4) == LOCATOR_SIGNATURE) {
        const auto record = file.read(number(*locator, 8, 8), END64_SIZE);
        if (!record || number(*record, 0, 4) != END64_SIGNATURE) return std::nullopt;
        return Directory{number(*record, 48, 8), number(*record, 40, 8), number(*record, 32, 8)};
    }
    return Directory{number(*end, 16, 4), number(*end, 12, 4), number(*end, 10, 2)};
}

// The data of the extra field `id`; nothing when the field is missing or runs past the extra data.
std::optional<std::string_view> extra_field(std::string_view extra, std::uint64_t id) {
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const std::size_t size = number(extra, at + 2, 2);
        if (at + 4 + size > extra.size()) return std::nullopt;
        if (number(extra, at, 2) == id) return extra.substr(at + 4, size);
        at += 4 + size;
    }
    return std::nullopt;
}

// Replaces the 32-bit values that stand at their maximum by those of the ZIP64 extra field, in the
// field's order. False when the field lacks one of them.
bool apply_zip64(std::string_view extra, std::uint64_t uncompressed, std::uint64_t& compressed,
                 std::uint64_t& offset) {
    std::uint64_t* const wanted[] = {&uncompressed, &compressed, &offset};
    bool needed = false;
    for (std::uint64_t* value : wanted) needed = needed || *value == 0xFFFFFFFF;
    if (!needed) return true;
    const auto field = extra_field(extra, ZIP64_EXTRA);
    if (!field) return false;
    std::size_t at = 0;
    for (std::uint64_t* value : wanted) {
        if (*value != 0xFFFFFFFF) continue;
        if (at + 8 > field->size()) return false;
        *value = number(*field, at, 8);
        at += 8;
    }
    return true;
}

// The name of a Unicode Path field of version 1 (after its version byte and the CRC-32 of the
// stored name).
std::string unicode_name(std::string_view extra) {
    const auto field = extra_field(extra, UNICODE_PATH_EXTRA);
    if (!field || field->size() < 5 || (*field)[0] != 1) return {};
    return std::string(field->substr(5));
}

// The member's bytes from its local header to the end of its data, when all of them are in the file.
std::optional<MemberSpan> locate(ArchiveFile& file, std::string raw_name, std::string unicode,
                                 std::uint64_t compressed, std::uint64_t offset) {
    const auto local = file.read(offset, LOCAL_SIZE);
    if (!local || number(*local, 0, 4) != LOCAL_SIGNATURE) return std::nullopt;
    const std::uint64_t data = offset + LOCAL_SIZE + number(*local, 26, 2) + number(*local, 28, 2);
    if (data > file.size() || compressed > file.size() - data) return std::nullopt;
    return MemberSpan{std::move(raw_name), compressed, offset, data + compressed, std::move(unicode)};
}

std::optional<MemberSpans> members_of(ArchiveFile& file, const Directory& directory,
                                      std::uint64_t max_members) {
    if (directory.count > max_members || directory.size > MAX_DIRECTORY_BYTES) return std::nullopt;
    const auto block = file.read(directory.offset, directory.size);
    if (!block) return std::nullopt;
    const std::string_view bytes = *block;
    MemberSpans spans;
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < directory.count; ++i) {
        if (bytes.size() - at < CENTRAL_SIZE || number(bytes, at, 4) != CENTRAL_SIGNATURE)
            return std::nullopt;
        const std::size_t name_size = number(bytes, at + 28, 2);
        const std::size_t extra_size = number(bytes, at + 30, 2);
        const std::size_t comment_size = number(bytes, at + 32, 2);
        if (bytes.size() - at - CENTRAL_SIZE < name_size + extra_size + comment_size) return std::nullopt;
        std::uint64_t compressed = number(bytes, at + 20, 4);
        std::uint64_t offset = number(bytes, at + 42, 4);
        const std::string_view extra = bytes.substr(at + CENTRAL_SIZE + name_size, extra_size);
        if (!apply_zip64(extra, number(bytes, at + 24, 4), compressed, offset)) return std::nullopt;
        auto span = locate(file, std::string(bytes.substr(at + CENTRAL_SIZE, name_size)), unicode_name(extra),
                           compressed, offset);
        if (!span) return std::nullopt;
        spans.push_back(std::move(*span));
        at += CENTRAL_SIZE + name_size + extra_size + comment_size;
    }
    return spans;
}

}  // namespace

std::optional<MemberSpans> find_central_directory(std::istream& archive, std::uint64_t max_members,
                                                  const std::function<bool(const MemberSpans&)>& accept) {
    ArchiveFile file(archive);
    const std::uint64_t tail_start = file.size() > TAIL_SIZE ? file.size() - TAIL_SIZE : 0;
    const auto tail = file.read(tail_start, file.size() - tail_start);
    if (!tail || tail->size() < END_SIZE) return std::nullopt;
    int records = 0;
    for (std::size_t at = tail->size() - END_SIZE + 1; at-- > 0 && records < MAX_END_RECORDS;) {
        if (number(*tail, at, 4) != END_SIGNATURE) continue;
        ++records;
        const auto directory = directory_at(file, tail_start + at);
        if (!directory) continue;
        auto spans = members_of(file, *directory, max_members);
        if (spans && accept(*spans)) return spans;
    }
    return std::nullopt;
}

bool spans_are_disjoint(MemberSpans spans) {
    std::sort(spans.begin(), spans.end(),
              [](const MemberSpan& a, const MemberSpan& b) { return a.begin < b.begin; });
    for (std::size_t i = 1; i < spans.size(); ++i) {
        if (spans[i].begin < spans[i - 1].end) return false;
    }
    return true;
}

}  // namespace brenvik
