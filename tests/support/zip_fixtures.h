#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brenvik::testutil {

// One member of an archive made with libzip: a name ending in "/" is a folder.
struct ZipMember {
    std::string name;
    std::string data;
    std::string password = {};  // when set, the member is encrypted with AES-256 under it
};

// Writes a deflate-compressed archive with libzip, members in the given order; names are stored as
// UTF-8 with the UTF-8 flag set where they are not plain ASCII.
void make_zip(const std::filesystem::path& path, const std::vector<ZipMember>& members);

// One member written byte by byte, for what libzip's writer will not produce: raw code page 437
// names, duplicate names, chosen flags and methods, a wrong checksum. The data is stored as given.
struct RawZipEntry {
    RawZipEntry(std::string name, std::string content, std::uint16_t flag_bits = 0,
                std::uint16_t method_id = 0, std::optional<std::uint32_t> checksum = {})
        : name_bytes(std::move(name)),
          data(std::move(content)),
          flags(flag_bits),
          method(method_id),
          crc(checksum) {}

    std::string name_bytes;
    std::string data;
    std::uint16_t flags = 0;           // general-purpose bits; 0x0800 marks a UTF-8 name, 0x0001 encryption
    std::uint16_t method = 0;          // 0 = stored, 8 = deflated (data is then raw deflate data)
    std::optional<std::uint32_t> crc;  // the data's CRC-32 when not given
    std::optional<std::uint32_t> unpacked_size;  // declared unpacked size; the data's size when not given
    std::string extra;                           // extra fields, in both headers
    // When set, the entry is written as made on Unix, with this file mode (0120777 for a symbolic
    // link, whose data is then the path it points at); otherwise as made on MS-DOS.
    std::optional<std::uint32_t> unix_mode;
    // When set, this entry has no data of its own: its directory entry points at the local header
    // of that earlier entry, as in a ZIP bomb whose members overlap.
    std::optional<std::size_t> data_of;
};

void make_raw_zip(const std::filesystem::path& path, const std::vector<RawZipEntry>& entries);

// An Info-ZIP Unicode Path extra field giving `utf8_name` for the stored name `raw_name`.
std::string unicode_path_field(std::string_view raw_name, std::string_view utf8_name);

// Raw deflate data of the bytes.
std::string deflate_raw(std::string_view data);

// The CRC-32 of the bytes, as an archive declares it.
std::uint32_t crc_of(std::string_view data);

// `size` zero bytes (a multiple of 1 MiB) as a deflated member: about 1 KB per MiB, made without
// ever holding the unpacked bytes.
RawZipEntry deflated_zeros(std::string name, std::uint64_t size);

// A valid PDF with `pages` empty A4 pages; `label` goes into the content, so different labels give
// different bytes.
std::string minimal_pdf(std::string_view label, int pages = 1);

}  // namespace brenvik::testutil
