// brenvik-bench generate COUNT DIR: synthetic one-page waybills resembling the marketplace's own:
// Cyrillic text in an embedded TrueType font (the same font program in every file), a barcode,
// a QR-like code, a logo and table lines. Deterministic: the same COUNT gives the same files.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_commands.h"
#include "merge/pdf_context.h"
#include "platform/file_access.h"

namespace brenvik::bench {
namespace {

const char* const FONT_CANDIDATES[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                       "C:\\Windows\\Fonts\\arial.ttf"};

const char* const NAMES[] = {"Айгерим Нурланова", "Ерлан Сейткали",     "Мария Иванова",  "Дамир Ахметов",
                             "Светлана Ким",      "Нурсултан Жумабаев", "Ольга Петренко", "Бауыржан Омаров"};
const char* const STREETS[] = {"ул. Абая",      "пр. Достык",          "ул. Сатпаева",
                               "мкр. Самал-2",  "ул. Кабанбай батыра", "пр. Аль-Фараби",
                               "ул. Жандосова", "ул. Толе би"};
const char* const CITIES[] = {"Алматы", "Астана", "Шымкент", "Караганда", "Актобе", "Павлодар"};
const char* const ITEMS[] = {"Смартфон Samsung Galaxy A54 128 ГБ", "Наушники беспроводные JBL Tune 510BT",
                             "Чайник электрический Tefal 1,7 л",   "Кроссовки мужские Nike Revolution 6",
                             "Пылесос Xiaomi Mi Robot Vacuum",     "Книга \"Путь Абая\", том 1",
                             "Зарядное устройство USB-C 65 Вт",    "Детский конструктор LEGO City"};
// waybill_texts picks entries 0 to 9 by position, so their order matters. The last entry is not
// drawn; it is here so that used_glyphs sees the digits and punctuation.
const char* const FIXED[] = {"НАКЛАДНАЯ Kaspi Доставка",
                             "Отправитель: ТОО \"Магазин Продавца\", БИН 123456789012",
                             "Получатель:",
                             "Адрес доставки:",
                             "Телефон:",
                             "Товары:",
                             "Кол-во",
                             "Сумма, тг",
                             "Итого к оплате: 0 тг (оплачено через Kaspi.kz)",
                             "Подпись курьера ____________   Подпись получателя ____________",
                             "0123456789 №-.,:;()/+"};

// The file's bytes; none when it cannot be read (the font is not installed there).
std::vector<unsigned char> read_bytes(const char* path) {
    // Only a filesystem_error means "try the next candidate"; other exceptions pass through to the
    // caller.
    try {
        const std::string bytes = platform::read_whole_file(path);
        return {bytes.begin(), bytes.end()};
    } catch (const std::filesystem::filesystem_error&) {
        return {};
    }
}

// Decodes UTF-8 with fz_chartorune, which returns how many bytes it consumed, so the index moves
// by whole characters: four bytes of Cyrillic give two entries.
std::vector<int> code_points(const std::string& text) {
    std::vector<int> result;
    for (size_t i = 0; i < text.size();) {
        int rune = 0;
        i += fz_chartorune(&rune, text.c_str() + i);
        result.push_back(rune);
    }
    return result;
}

// ---- A minimal TrueType subsetter: unused glyph outlines are dropped (glyph numbers stay),
// layout tables are left out and glyph names removed. Enough to keep each waybill small.

uint32_t get32(const std::vector<unsigned char>& b, size_t at) {
    // TrueType numbers are big-endian, so they are put together byte by byte, whatever the host's
    // byte order. The caller must make sure that four bytes (two for get16) exist from `at` on;
    // put32 and put16 likewise write into space that is already there.
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
uint16_t get16(const std::vector<unsigned char>& b, size_t at) {
    return uint16_t(b[at] << 8 | b[at + 1]);
}
void put32(std::vector<unsigned char>& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<unsigned char>(v >> (24 - 8 * k));
}
void put16(std::vector<unsigned char>& b, size_t at, uint16_t v) {
    b[at] = static_cast<unsigned char>(v >> 8);
    b[at + 1] = static_cast<unsigned char>(v);
}

// One font table: its four-character tag, padded with spaces as in "cvt ", and its bytes. The
// bytes carry no padding until write_font adds it.
struct Table {
    std::string tag;
    std::vector<unsigned char> data;
};

// The table count is at byte 4, and after the 12-byte header comes one 16-byte record per table:
// tag, checksum, offset, length. The second record starts at 28, so its offset is at 36 and its
// length at 40. The stored checksum is ignored because write_font computes new ones.
std::vector<Table> read_tables(const std::vector<unsigned char>& font) {
    std::vector<Table> tables;
    const int count = get16(font, 4);
    for (int i = 0; i < count; ++i) {
        const size_t record = 12 + 16 * i;
        const size_t offset = get32(font, record + 8), length = get32(font, record + 12);
        tables.push_back({std::string(font.begin() + record, font.begin() + record + 4),
                          std::vector<unsigned char>(font.begin() + offset, font.begin() + offset + length)});
    }
    return tables;
}

// Returns a reference into the vector, so subset_font can edit a table in place; it stays valid
// only until the vector grows. A missing table ends the command with an exception.
Table& table(std::vector<Table>& tables, const std::string& tag) {
    for (Table& t : tables)
        if (t.tag == tag) return t;
    throw std::runtime_error("font has no " + tag + " table");
}

// Adds the glyphs a composite glyph is built from.
void add_components(const std::vector<unsigned char>& glyph, std::set<int>& keep, std::vector<int>& todo) {
    // A negative contour count marks a composite glyph. Simple glyphs, and those without an
    // outline such as a space, refer to no others. The component records begin after the 10-byte
    // glyph header.
    if (glyph.size() < 10 || static_cast<int16_t>(get16(glyph, 0)) >= 0) return;
    size_t at = 10;
    for (;;) {
        const uint16_t flags = get16(glyph, at);
        const int component = get16(glyph, at + 2);
        // insert tells whether the number was new, so a component shared by several glyphs is
        // queued once and the walk in subset_font ends.
        if (keep.insert(component).second) todo.push_back(component);
        // Flag 0x1 means 16-bit arguments instead of 8-bit ones. A scale may follow: one value
        // (0x8), separate x and y (0x40) or a 2x2 matrix (0x80). With 0x1 and 0x8 set, the record
        // takes 8 + 2 = 10 bytes. Flag 0x20 says another record follows.
        at += 4 + ((flags & 0x1) ? 4 : 2);
        at += (flags & 0x8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0;
        if (!(flags & 0x20)) break;
    }
}

// Writes the header, the table records and then the table data. `out` starts as large as the
// header and records together, so its size at each turn of the loop is the offset at which the
// next table begins. The tables passed in are padded on the way.
std::vector<unsigned char> write_font(std::vector<Table>& tables) {
    std::vector<unsigned char> out(12 + 16 * tables.size());
    put32(out, 0, 0x00010000);
    put16(out, 4, static_cast<uint16_t>(tables.size()));
    // The header's search fields are derived from the largest power of two not above the table
    // count. For 13 tables, power is 8 and log is 3, so the fields are 128, 3 and 208 - 128 = 80.
    int power = 1, log = 0;
    while (power * 2 <= static_cast<int>(tables.size())) power *= 2, ++log;
    put16(out, 6, static_cast<uint16_t>(power * 16));
    put16(out, 8, static_cast<uint16_t>(log));
    put16(out, 10, static_cast<uint16_t>(tables.size() * 16 - power * 16));
    for (size_t i = 0; i < tables.size(); ++i) {
        std::vector<unsigned char>& data = tables[i].data;
        // The length is taken before padding because the record holds the true size, while the
        // checksum adds up whole 32-bit words. A table of 5 bytes is recorded as 5 but takes 8 in
        // the file.
        const size_t length = data.size();
        data.resize((length + 3) & ~size_t(3));
        uint32_t sum = 0;
        for (size_t k = 0; k < data.size(); k += 4) sum += get32(data, k);
        std::copy(tables[i].tag.begin(), tables[i].tag.end(), out.begin() + 12 + 16 * i);
        put32(out, 12 + 16 * i + 4, sum);
        put32(out, 12 + 16 * i + 8, static_cast<uint32_t>(out.size()));
        put32(out, 12 + 16 * i + 12, static_cast<uint32_t>(length));
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

// `keep` is taken by value because it grows here: the components of composite glyphs are added to
// the glyphs asked for. Glyph numbers do not change, so cmap and hmtx can be copied as they are.
std::vector<unsigned char> subset_font(const std::vector<unsigned char>& font, std::set<int> keep) {
    std::vector<Table> all = read_tables(font);
    // Byte 50 of head tells how loca stores offsets: 0 means 16-bit values holding half the
    // offset, otherwise they are 32-bit.
    const bool short_loca = get16(table(all, "head").data, 50) == 0;
    const int glyphs = get16(table(all, "maxp").data, 4);
    const std::vector<unsigned char>& loca = table(all, "loca").data;
    const std::vector<unsigned char>& glyf = table(all, "glyf").data;
    // In the short form a stored 100 means byte 200. A glyph's outline runs from its own entry to
    // the next glyph's, which is why loca has one entry more than there are glyphs.
    auto glyph_at = [&](int gid) { return short_loca ? 2u * get16(loca, 2 * gid) : get32(loca, 4 * gid); };
    std::vector<int> todo(keep.begin(), keep.end());
    while (!todo.empty()) {
        const int gid = todo.back();
        todo.pop_back();
        add_components({glyf.begin() + glyph_at(gid), glyf.begin() + glyph_at(gid + 1)}, keep, todo);
    }
    std::vector<unsigned char> new_glyf, new_loca(4 * (glyphs + 1));
    for (int gid = 0; gid < glyphs; ++gid) {
        put32(new_loca, 4 * gid, static_cast<uint32_t>(new_glyf.size()));
        // A dropped glyph adds no bytes, so the next entry gets the same offset and the outline
        // reads as empty. If glyph 5 is dropped at offset 400, entry 6 is 400 too.
        if (!keep.count(gid)) continue;
        new_glyf.insert(new_glyf.end(), glyf.begin() + glyph_at(gid), glyf.begin() + glyph_at(gid + 1));
        new_glyf.resize((new_glyf.size() + 3) & ~size_t(3));
    }
    put32(new_loca, 4 * glyphs, static_cast<uint32_t>(new_glyf.size()));
    std::vector<Table> kept;
    // The table directory must be sorted by tag, and this list is in that order, capitals first. A
    // listed table the font lacks is skipped here, but glyf, loca, head and post are required by
    // the lines below.
    for (const char* tag : {"OS/2", "cmap", "cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp",
                            "name", "post", "prep"}) {
        for (const Table& t : all)
            if (t.tag == tag) kept.push_back(t);
    }
    table(kept, "glyf").data = new_glyf;
    table(kept, "loca").data = new_loca;
    // new_loca holds 32-bit offsets, so head must announce the long form whatever the source font
    // used.
    put16(table(kept, "head").data, 50, 1);
    // This field was computed over the whole source font, so its old value no longer applies.
    put32(table(kept, "head").data, 8, 0);
    // Version 3 of post is just the 32-byte header, with no glyph names after it.
    std::vector<unsigned char>& post = table(kept, "post").data;
    post.resize(32);
    put32(post, 0, 0x00030000);
    return write_font(kept);
}

// ---- Waybill drawing ----

struct Text {
    // The start of the baseline and the font size, in points; y counts upwards from the bottom of
    // the page.
    double x, y, size;
    std::string utf8;
};

// Produces a PDF hex string, which needs no escaping of parentheses or backslashes: the Cyrillic
// letter "А" is code E1 and becomes <E1>.
std::string encode_koi8u(const std::string& utf8) {
    std::string bytes;
    for (int rune : code_points(utf8)) {
        // A character outside KOI8-U becomes '?'. used_glyphs makes the same replacement, so the
        // substitute has its glyph in the subset font.
        const int code = fz_koi8u_from_unicode(rune);
        bytes += static_cast<char>(code > 0 ? code : '?');
    }
    std::string hex = "<";
    for (unsigned char c : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", c);
        hex += pair;
    }
    return hex + ">";
}

// Every random choice is drawn from the one generator passed in, so adding or removing a draw also
// changes the ones after it. Text that introduces new characters must be made known to used_glyphs
// as well.
std::vector<Text> waybill_texts(int number, std::mt19937& rng) {
    auto pick = [&](const auto& list) { return std::string(list[rng() % std::size(list)]); };
    std::vector<Text> texts = {
        {40, 790, 16, FIXED[0]},
        {40, 765, 9, FIXED[1]},
        {40, 700, 10, std::string(FIXED[2]) + " " + pick(NAMES)},
        {40, 684, 10,
         std::string(FIXED[3]) + " г. " + pick(CITIES) + ", " + pick(STREETS) + ", д. " +
             std::to_string(1 + rng() % 180) + ", кв. " + std::to_string(1 + rng() % 300)},
        {40, 668, 10, std::string(FIXED[4]) + " +7 7" + std::to_string(10000000 + rng() % 89999999)},
        {40, 630, 11, FIXED[5]}};
    // Spreads the order numbers out: waybill 1 gets 500007919 and waybill 2 gets 500015838.
    texts.push_back({40, 740, 12, "Заказ N " + std::to_string(500000000 + number * 7919 % 99999999)});
    const int items = 1 + rng() % 4;
    for (int i = 0; i < items; ++i) {
        // Rows go down by 18 points. Four items, the most there can be, sit at 605, 587, 569 and
        // 551, above the rule that waybill_content draws at 500.
        const double y = 605 - 18 * i;
        texts.push_back({40, y, 9, std::to_string(i + 1) + ". " + pick(ITEMS)});
        texts.push_back({420, y, 9, std::to_string(1 + rng() % 3)});
        texts.push_back({480, y, 9, std::to_string(1990 + rng() % 250000)});
    }
    texts.push_back({420, 630, 9, FIXED[6]});
    texts.push_back({480, 630, 9, FIXED[7]});
    texts.push_back({40, 480, 10, FIXED[8]});
    texts.push_back({40, 120, 9, FIXED[9]});
    return texts;
}

// A grey image: a barcode from the order number, a QR-like matrix, or the shared logo.
fz_pixmap* barcode(fz_context* ctx, int number) {
    fz_pixmap* pix = fz_new_pixmap(ctx, fz_device_gray(ctx), 380, 70, nullptr, 0);
    unsigned char* s = fz_pixmap_samples(ctx, pix);
    std::mt19937 bars(number);
    std::vector<unsigned char> row;
    // Runs are 2 to 7 pixels wide, and their colour follows the parity of the length so far, so
    // neighbours may share one: after a first black run of 4 the length is still even and the next
    // run is black too.
    while (row.size() < 380) {
        const unsigned char ink = row.size() % 2 ? 255 : 0;
        row.insert(row.end(), 2 + bars() % 6, ink);
    }
    // The last run may pass the edge, so just 380 pixels are copied. Grey without alpha takes one
    // byte per pixel, which makes a row 380 bytes.
    for (int y = 0; y < 70; ++y) std::copy(row.begin(), row.begin() + 380, s + y * 380);
    return pix;
}

fz_pixmap* qr_like(fz_context* ctx, int number) {
    const int modules = 33, scale = 5, size = modules * scale;
    fz_pixmap* pix = fz_new_pixmap(ctx, fz_device_gray(ctx), size, size, nullptr, 0);
    unsigned char* s = fz_pixmap_samples(ctx, pix);
    std::mt19937 bits(number * 31 + 7);
    std::vector<unsigned char> grid(modules * modules);
    for (auto& m : grid) m = bits() % 2 ? 0 : 255;
    // Each module fills 5 by 5 pixels, giving an image 165 pixels wide. The pixel at x = 12, y = 7
    // takes module column 2, row 1, which is grid[35].
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) s[y * size + x] = grid[(y / scale) * modules + x / scale];
    return pix;
}

// Takes no waybill number, so the pixels are the same in every file. Red stays within 201 to 240,
// green within 40 to 51 and blue within 50 to 79.
fz_pixmap* logo(fz_context* ctx) {
    fz_pixmap* pix = fz_new_pixmap(ctx, fz_device_rgb(ctx), 180, 60, nullptr, 0);
    unsigned char* s = fz_pixmap_samples(ctx, pix);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 180; ++x) {
            unsigned char* p = s + (y * 180 + x) * 3;
            p[0] = static_cast<unsigned char>(240 - (x * 3 + y) % 40);
            p[1] = static_cast<unsigned char>(40 + (x ^ y) % 12);
            p[2] = static_cast<unsigned char>(50 + (x * y) % 30);
        }
    return pix;
}

// Takes over `pix` and drops it on success and on failure, so callers can pass a freshly made
// pixmap directly. The returned reference belongs to the caller, who hands it on to
// pdf_dict_puts_drop.
pdf_obj* add_image(fz_context* ctx, pdf_document* doc, fz_pixmap* pix) {
    fz_image* image = nullptr;
    pdf_obj* ref = nullptr;
    // MuPDF reports errors by longjmp; fz_var makes sure the clean-up below sees the current
    // values of these locals.
    fz_var(image);
    fz_var(ref);
    fz_try(ctx) {
        image = fz_new_image_from_pixmap(ctx, pix, nullptr);
        ref = pdf_add_image(ctx, doc, image);
    }
    fz_always(ctx) {
        fz_drop_image(ctx, image);
        fz_drop_pixmap(ctx, pix);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
    return ref;
}

std::string waybill_content(const std::vector<Text>& texts) {
    std::string content =
        "0.2 w 0 G 30 30 535.28 781.89 re S 30 650 m 565.28 650 l S 30 500 m 565.28 500 l S\n";
    // PDF draws an image into a unit square, so cm gives it size and place: the logo is 120 by 40
    // points at (440, 770). Q undoes that matrix before the next image. The names must match the
    // XObject entries made in write_waybill.
    content +=
        "q 120 0 0 40 440 770 cm /Logo Do Q\nq 190 0 0 35 40 520 cm /Bar Do Q\nq 110 0 0 110 420 160 cm /Qr "
        "Do Q\n";
    for (const Text& t : texts) {
        char head[96];
        // Td moves relative to the current line start, and BT resets that to the origin. One BT/ET
        // pair per text therefore lets x and y be page coordinates.
        std::snprintf(head, sizeof head, "BT /F1 %.1f Tf %.1f %.1f Td ", t.size, t.x, t.y);
        content += head + encode_koi8u(t.utf8) + " Tj ET\n";
    }
    return content;
}

void write_waybill(fz_context* ctx, fz_font* font, int number, const std::filesystem::path& path) {
    // The seed depends on the waybill's number alone, so a run with a larger COUNT begins with the
    // same waybills.
    std::mt19937 rng(20240601u + number);
    const std::string content = waybill_content(waybill_texts(number, rng));
    const Document doc = new_pdf(ctx);
    // The holders live outside the lambda so that they release their objects when the function
    // ends, while the lambda keeps no local of its own that needs a destructor.
    Obj resources(nullptr, ObjDrop{ctx});
    Buffer buffer(nullptr, BufferDrop{ctx});
    Obj page(nullptr, ObjDrop{ctx});
    guarded(ctx, [&] {
        pdf_document* d = doc.get();
        resources.reset(pdf_new_dict(ctx, d, 2));
        pdf_obj* fonts = pdf_dict_put_dict(ctx, resources.get(), PDF_NAME(Font), 1);
        // This encoding must agree with encode_koi8u, which writes the text as KOI8-U codes.
        pdf_dict_puts_drop(ctx, fonts, "F1", pdf_add_simple_font(ctx, d, font, PDF_SIMPLE_ENCODING_CYRILLIC));
        pdf_obj* images = pdf_dict_put_dict(ctx, resources.get(), PDF_NAME(XObject), 3);
        pdf_dict_puts_drop(ctx, images, "Logo", add_image(ctx, d, logo(ctx)));
        pdf_dict_puts_drop(ctx, images, "Bar", add_image(ctx, d, barcode(ctx, number)));
        pdf_dict_puts_drop(ctx, images, "Qr", add_image(ctx, d, qr_like(ctx, number)));
        buffer.reset(fz_new_buffer_from_copied_data(
            ctx, reinterpret_cast<const unsigned char*>(content.data()), content.size()));
        page.reset(
            pdf_add_page(ctx, d, fz_make_rect(0, 0, 595.28f, 841.89f), 0, resources.get(), buffer.get()));
        // pdf_add_page only creates the page object; this call puts it into the page tree, where
        // -1 means at the end.
        pdf_insert_page(ctx, d, -1, page.get());
    });
    pdf_write_options options = pdf_default_write_options;
    options.do_compress = 1;
    options.do_garbage = 1;
    save_pdf(ctx, doc.get(), path, options);
}

std::set<int> used_glyphs(fz_context* ctx, fz_font* font) {
    std::string all;
    for (const auto& list : {std::vector<const char*>(std::begin(NAMES), std::end(NAMES)),
                             std::vector<const char*>(std::begin(STREETS), std::end(STREETS)),
                             std::vector<const char*>(std::begin(CITIES), std::end(CITIES)),
                             std::vector<const char*>(std::begin(ITEMS), std::end(ITEMS)),
                             std::vector<const char*>(std::begin(FIXED), std::end(FIXED))})
        for (const char* text : list) all += text;
    // The labels that waybill_texts spells out itself, and the '?' that stands in for unmapped
    // characters. A character missing from this collection would lose its outline in the subset
    // font.
    all += "Заказ г. д. кв. ?";
    // Glyph 0 is the one shown for missing characters and has to stay in a TrueType font.
    std::set<int> glyphs = {0};
    for (int rune : code_points(all)) {
        // The font is used through the KOI8-U code page: every code the text may produce needs its glyph.
        const int code = fz_koi8u_from_unicode(rune);
        int gid = 0;
        // fz_encode_character expects Unicode, so the KOI8-U code is mapped back before the glyph
        // is looked up.
        guarded(ctx,
                [&] { gid = fz_encode_character(ctx, font, code > 0 ? fz_unicode_from_koi8u[code] : '?'); });
        glyphs.insert(gid);
    }
    return glyphs;
}

// The returned font belongs to the caller, who must drop it; the buffer reference made here stays
// in `holder`.
fz_font* load_font(fz_context* ctx, const std::vector<unsigned char>& bytes, Buffer& holder) {
    fz_font* font = nullptr;
    guarded(ctx, [&] {
        holder.reset(fz_new_buffer_from_copied_data(ctx, bytes.data(), bytes.size()));
        font = fz_new_font_from_buffer(ctx, "DejaVuSans", holder.get(), 0, 0);
    });
    return font;
}

int generate(const std::vector<std::string>& args) {
    if (args.size() != 2) throw std::runtime_error("usage: brenvik-bench generate COUNT DIR");
    const int count = std::stoi(args[0]);
    const std::filesystem::path dir = args[1];
    std::filesystem::create_directories(dir);
    std::vector<unsigned char> bytes;
    for (const char* candidate : FONT_CANDIDATES)
        if (bytes.empty()) bytes = read_bytes(candidate);
    if (bytes.empty()) throw std::runtime_error("no TrueType font found (install fonts-dejavu-core)");
    PdfContext context;
    fz_context* ctx = context.get();
    // Declared after the context, so they are destroyed before it; their deleters still need ctx.
    Buffer full_bytes(nullptr, BufferDrop{ctx}), subset_bytes(nullptr, BufferDrop{ctx});
    // The font is loaded twice: in full to find which glyphs the texts need, then as the subset
    // that goes into the files.
    fz_font* full = load_font(ctx, bytes, full_bytes);
    const std::set<int> glyphs = used_glyphs(ctx, full);
    fz_drop_font(ctx, full);
    fz_font* font = load_font(ctx, subset_font(bytes, glyphs), subset_bytes);
    // `font` is a plain pointer, so it has to be dropped both here on an exception and after the
    // loop.
    try {
        for (int i = 1; i <= count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "waybill_%04d.pdf", i);
            write_waybill(ctx, font, i, dir / name);
        }
    } catch (...) {
        fz_drop_font(ctx, font);
        throw;
    }
    fz_drop_font(ctx, font);
    std::printf("generated=%d dir=%s\n", count, dir.string().c_str());
    return 0;
}

}  // namespace

BRENVIK_BENCH_COMMAND(generate, "COUNT DIR", generate);

}  // namespace brenvik::bench
