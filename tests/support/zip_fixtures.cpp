/*
 * Builds test archives and small PDFs byte by byte, or through libzip where an ordinary archive
 * will do. make_zip leaves the format to libzip. make_raw_zip lays out local headers, central
 * directory and end record itself, so an entry may declare sizes, checksums or offsets that do not
 * match its data. The put helpers append little-endian fields to a string, and put_common keeps
 * both headers of an entry in step. deflated_zeros and unicode_path_field prepare pieces for such
 * raw entries.
 */
#include "support/zip_fixtures.h"

#include <zip.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace brenvik::testutil {

// zlib takes the length as a uInt, so the data must be shorter than 4 GiB.
std::uint32_t crc_of(std::string_view data) {
    return static_cast<std::uint32_t>(
        ::crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

namespace {

// Low byte first, as ZIP stores numbers: 0x5A21 is appended as 21 5A. Bits above the sixteenth are
// dropped.
void put16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

// Low half first, so the signature 0x04034b50 comes out as 50 4B 03 04, the familiar "PK" start.
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// The fields that the local and the central header share, from "version needed" to the extra length.
void put_common(std::string& out, const RawZipEntry& e) {
    // The packed size. It also stands in for the unpacked size below, which fits stored data; a
    // deflated entry has to set unpacked_size to declare its real one.
    auto size = static_cast<std::uint32_t>(e.data.size());
    put16(out, 20);
    put16(out, e.flags);
    put16(out, e.method);
    put16(out, 0);       // time
    // Years since 1980 in the top seven bits, then four bits of month and five of day: 45, 1, 1.
    put16(out, 0x5A21);  // date 2025-01-01
    // The fallback is taken over the bytes as stored. ZIP wants the checksum of the unpacked
    // bytes, so a deflated entry passes its own.
    put32(out, e.crc.value_or(crc_of(e.data)));
    put32(out, size);
    put32(out, e.unpacked_size.value_or(size));
    put16(out, static_cast<std::uint32_t>(e.name_bytes.size()));
    put16(out, static_cast<std::uint32_t>(e.extra.size()));
}

// The message is the last error kept in `za`, so call this straight after the libzip call it
// judges.
void check(bool ok, zip_t* za, const char* what) {
    if (!ok) throw std::runtime_error(std::string(what) + ": " + zip_strerror(za));
}

}  // namespace

void make_zip(const fs::path& path, const std::vector<ZipMember>& members) {
    int error = 0;
    // With both flags the archive starts empty whether or not the file exists already.
    zip_t* za = zip_open(path.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za) throw std::runtime_error("cannot create test archive " + path.string());
    for (const auto& m : members) {
        if (!m.name.empty() && m.name.back() == '/') {
            check(zip_dir_add(za, m.name.c_str(), ZIP_FL_ENC_UTF_8) >= 0, za, "zip_dir_add");
            continue;
        }
        // The final 0 leaves ownership of the buffer with the caller. libzip reads it only in
        // zip_close, so `members` must stay unchanged until then.
        zip_source_t* source = zip_source_buffer(za, m.data.data(), m.data.size(), 0);
        check(source != nullptr, za, "zip_source_buffer");
        // With the overwrite flag a repeated name replaces the earlier member, so an archive with
        // duplicate names has to come from make_raw_zip.
        zip_int64_t index = zip_file_add(za, m.name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        // libzip takes over the source only when the add succeeds; after a failure it is still
        // ours to free, and that has to happen before check throws.
        if (index < 0) zip_source_free(source);
        check(index >= 0, za, "zip_file_add");
        if (!m.password.empty()) {
            const int set = zip_file_set_encryption(za, static_cast<zip_uint64_t>(index), ZIP_EM_AES_256,
                                                    m.password.c_str());
            check(set == 0, za, "zip_file_set_encryption");
        }
    }
    // Compression and writing happen here. A failed close leaves the archive open, so the message
    // is copied before zip_discard frees `za`.
    if (zip_close(za) != 0) {
        std::string message = zip_strerror(za);
        zip_discard(za);
        throw std::runtime_error("cannot write test archive: " + message);
    }
}

// Local headers with their data gather in `body` while the directory grows in `central`. An
// entry's offset is the body's length before it is added: after a first entry with a 1-byte name,
// no extra field and 3 bytes of data, the second starts at 30 + 1 + 3 = 34.
void make_raw_zip(const fs::path& path, const std::vector<RawZipEntry>& entries) {
    std::string body;
    std::string central;
    std::vector<std::uint32_t> offsets;
    for (const auto& e : entries) {
        auto offset = static_cast<std::uint32_t>(body.size());
        if (e.data_of) {
            // Only entries already handled have an offset, so at() throws for an index naming this
            // entry or a later one. The directory header below still takes its name, sizes and
            // checksum from `e`, not from the entry pointed at.
            offset = offsets.at(*e.data_of);
        } else {
            put32(body, 0x04034b50);
            put_common(body, e);
            body += e.name_bytes;
            body += e.extra;
            body += e.data;
        }
        // Recorded for borrowed offsets too, so that indexes here match those of `entries`.
        offsets.push_back(offset);

        put32(central, 0x02014b50);
        put16(central, e.unix_mode ? 0x0314 : 20);  // made by: Unix or MS-DOS, version 2.0
        put_common(central, e);
        put16(central, 0);                              // comment length
        put16(central, 0);                              // disk
        put16(central, 0);                              // internal attributes
        // The Unix mode sits in the upper 16 bits: 0120777 is 0xA1FF and gives 0xA1FF0000.
        put32(central, e.unix_mode.value_or(0) << 16);  // external attributes
        put32(central, offset);
        central += e.name_bytes;
        central += e.extra;
    }
    std::string end;
    put32(end, 0x06054b50);
    put16(end, 0);
    put16(end, 0);
    // The count appears twice, for this disk and for the whole archive; 16 bits hold at most 65535
    // entries.
    put16(end, static_cast<std::uint32_t>(entries.size()));
    put16(end, static_cast<std::uint32_t>(entries.size()));
    put32(end, static_cast<std::uint32_t>(central.size()));
    // The directory follows the body directly, so the body's length is the directory's offset.
    put32(end, static_cast<std::uint32_t>(body.size()));
    put16(end, 0);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << body << central << end;
    // A stream that failed to open also tests false here, so one check covers both cases.
    if (!out) throw std::runtime_error("cannot write test archive " + path.string());
}

std::string unicode_path_field(std::string_view raw_name, std::string_view utf8_name) {
    std::string field;
    put16(field, 0x7075);
    // Counts the version byte, the four CRC bytes and the name: a 6-byte name gives 11.
    put16(field, static_cast<std::uint32_t>(5 + utf8_name.size()));
    field.push_back(1);  // version
    // Ties the field to the stored name: readers ignore it when this CRC does not match, so
    // `raw_name` must be exactly the entry's name_bytes.
    put32(field, crc_of(raw_name));
    field += utf8_name;
    return field;
}

std::string deflate_raw(std::string_view data) {
    z_stream stream{};
    // Negative window bits leave out the zlib header and trailer, as ZIP's method 8 requires.
    if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // With room for the worst case, a single Z_FINISH call can end the stream; any status but
    // Z_STREAM_END counts as failure.
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw std::runtime_error("deflate");
    return out;
}

// Compresses one MiB once and repeats the result: 3 MiB become three copies of the block and a
// closing one. The declared size has 32 bits, so `size` must stay below 4 GiB.
RawZipEntry deflated_zeros(std::string name, std::uint64_t size) {
    constexpr std::uint64_t MIB = 1 << 20;
    const std::string zeros(MIB, '\0');
    // A block compressed on its own (ended by a full flush) refers to nothing before it, so the
    // same bytes may follow each other; an empty final block closes the stream.
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // The spare bytes leave room for the marker that the full flush appends.
    std::string block(deflateBound(&stream, MIB) + 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    stream.avail_in = static_cast<uInt>(MIB);
    stream.next_out = reinterpret_cast<Bytef*>(block.data());
    stream.avail_out = static_cast<uInt>(block.size());
    deflate(&stream, Z_FULL_FLUSH);
    block.resize(stream.total_out);
    deflateEnd(&stream);

    std::string data;
    const uLong crc = crc_of(zeros);
    uLong total_crc = 0;
    for (std::uint64_t done = 0; done < size; done += MIB) {
        data += block;
        // Derives the checksum of the joined data from the two parts' checksums and the second
        // part's length, starting from 0, the CRC of no bytes.
        total_crc = ::crc32_combine(total_crc, crc, static_cast<z_off_t>(MIB));
    }
    data += deflate_raw("");
    // The checksum is passed in because put_common would otherwise take that of the packed bytes.
    RawZipEntry entry(std::move(name), std::move(data), 0, 8, static_cast<std::uint32_t>(total_crc));
    entry.unpacked_size = static_cast<std::uint32_t>(size);
    return entry;
}

// An object's number is its place in `objects` plus one, so the order of the pushes matters: 1 is
// the catalog, 2 the page tree, and page k takes 3 + 2k with its content in 4 + 2k, so the second
// page is 5 and 6.
std::string minimal_pdf(std::string_view label, int pages) {
    std::vector<std::string> objects;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int k = 0; k < pages; ++k) kids += std::to_string(3 + 2 * k) + " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    for (int k = 0; k < pages; ++k) {
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << >> /Contents " +
                          std::to_string(4 + 2 * k) + " 0 R >>");
        // The label stands in a PDF comment, which ends at the line break, so it must not contain
        // one itself.
        std::string content =
            "% " + std::string(label) + " page " + std::to_string(k) + "\n0 0 m 100 100 l S\n";
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                          "endstream");
    }
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, as the cross-reference table needs the position of
        // its first byte.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[32];
        // Each table entry must be exactly 20 bytes, which is why a space precedes the line break.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    // /Size also counts the free object 0: one page makes four objects and a size of 5.
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace brenvik::testutil
