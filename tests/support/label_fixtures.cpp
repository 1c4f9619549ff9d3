#include "support/label_fixtures.h"

#include <cstdio>
#include <stdexcept>

#include "merge/pdf_context.h"

namespace brenvik::testutil {

namespace {

// Code 128's symbols 0 to 105 as the widths of bar, space, bar, space, bar, space in modules (11 in all),
// then the stop pattern (13 modules).
constexpr const char* CODE128[] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};
constexpr int START_C = 105;
constexpr int STOP = 106;

// Appends the bars of one symbol at `module`, and moves `module` past it.
void add_symbol(int symbol, std::vector<Bar>& bars, int& module) {
    const std::string widths = CODE128[symbol];
    for (size_t i = 0; i < widths.size(); ++i) {
        const int width = widths[i] - '0';
        if (i % 2 == 0) bars.push_back({module, width});
        module += width;
    }
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

std::string rect(double x, double y, double w, double h) {
    return number(x) + " " + number(y) + " " + number(w) + " " + number(h) + " re ";
}

// A string of the label's font: its characters as KOI8-U codes, the simple Cyrillic encoding MuPDF
// gives the font, in hexadecimal.
std::string koi8_string(const std::string& utf8) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex = "<";
    for (size_t i = 0; i < utf8.size();) {
        int rune = 0;
        i += fz_chartorune(&rune, utf8.c_str() + i);
        const int code = fz_koi8u_from_unicode(rune);
        const unsigned char byte = static_cast<unsigned char>(code > 0 ? code : '?');
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex + ">";
}

std::string text_at(double x, double y, double size, const std::string& utf8) {
    return "BT /F1 " + number(size) + " Tf " + number(x) + " " + number(y) + " Td " + koi8_string(utf8) +
           " Tj ET\n";
}

// The barcode with its digits below it, centred on x = `middle`, its bars from y = `bottom` up.
std::string barcode(const std::string& digits, double middle, double bottom, double height) {
    const std::vector<Bar> bars = code128_bars(digits);
    const int modules = bars.back().start + bars.back().width;
    const double left = middle - modules * NARROW_BAR / 2;
    std::string drawing = "0 g\n";
    for (const Bar& bar : bars)
        drawing += rect(left + bar.start * NARROW_BAR, bottom, bar.width * NARROW_BAR, height);
    drawing += "f\n";
    return drawing + text_at(middle - digits.size() * 3, bottom - 14, 10, digits);
}

// A label of `w` x `h` points in its own space, from (0, 0): a frame whose outer edge is the label's
// edge, the sender and receiver in Russian and the barcode across the middle.
std::string label(double w, double h, const std::string& digits) {
    std::string drawing = "q 0 G 1 w " + rect(0.5, 0.5, w - 1, h - 1) + "S\n";
    drawing += "0.6 w " + rect(8, h - 52, w - 16, 0) + "S " + rect(8, h * 0.25, w - 16, 0) + "S Q\n";
    drawing += text_at(12, h - 26, 14, "Kaspi Доставка");
    // Only what the font's KOI8-U encoding holds: no "№", no guillemets.
    drawing += text_at(12, h - 44, 9, "Заказ " + digits);
    drawing += text_at(12, h - 70, 9, "Получатель: Айгерим Нурланова");
    drawing += text_at(12, h - 84, 9, "г. Алматы, ул. Абая, д. 52, кв. 17");
    drawing += barcode(digits, w / 2, h * 0.25 + 30, 22 * MM);
    drawing += text_at(12, 16, 8, "Отправитель: ТОО \"Магазин\"");
    return drawing;
}

// `content` drawn with its origin moved to (x, y).
std::string placed(double x, double y, const std::string& content) {
    return "q 1 0 0 1 " + number(x) + " " + number(y) + " cm\n" + content + "Q\n";
}

struct Drawn {
    LabelWaybill where;
    std::string content;
};

Drawn label_page(LabelPage page, const std::string& digits) {
    const double a4_w = A4_PORTRAIT_W, a4_h = A4_PORTRAIT_H;
    const double w = 100 * MM, h = 150 * MM;
    switch (page) {
        case LabelPage::a4_corner:
            return {{{0, 0, a4_w, a4_h}, {0, a4_h - h, w, a4_h}}, placed(0, a4_h - h, label(w, h, digits))};
        case LabelPage::a5_left_half: {
            const double a5_w = 210 * MM, a5_h = 148 * MM;
            const double lw = 95 * MM, lh = 138 * MM;
            return {{{0, 0, a5_w, a5_h}, {5 * MM, 5 * MM, 5 * MM + lw, 5 * MM + lh}},
                    placed(5 * MM, 5 * MM, label(lw, lh, digits))};
        }
        case LabelPage::a4_landscape_label: {
            const double x = 10 * MM, y = a4_h - 10 * MM - w;
            return {{{0, 0, a4_w, a4_h}, {x, y, x + h, y + w}}, placed(x, y, label(h, w, digits))};
        }
        case LabelPage::white_page_hidden: {
            const double x = 10 * MM, y = a4_h - 10 * MM - h;
            // White paper painted white, and text a reader can find but nothing prints (render mode 3).
            const std::string content = "1 g 0 0 " + number(a4_w) + " " + number(a4_h) + " re f\n" +
                                        placed(x, y, label(w, h, digits)) + "BT 3 Tr /F1 12 Tf 380 60 Td " +
                                        koi8_string("Скрытый текст") + " Tj ET\n";
            return {{{0, 0, a4_w, a4_h}, {x, y, x + w, y + h}}, content};
        }
        case LabelPage::full_label:
            return {{{0, 0, w, h}, {0, 0, w, h}}, label(w, h, digits)};
    }
    throw std::logic_error("no such label page");
}

}  // namespace

std::vector<Bar> code128_bars(const std::string& digits) {
    if (digits.empty() || digits.size() % 2 != 0 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        throw std::invalid_argument("code set C takes an even number of digits");
    std::vector<Bar> bars;
    int module = 0;
    add_symbol(START_C, bars, module);
    int check = START_C;
    for (size_t i = 0; i < digits.size(); i += 2) {
        const int value = std::stoi(digits.substr(i, 2));
        check += value * static_cast<int>(i / 2 + 1);
        add_symbol(value, bars, module);
    }
    add_symbol(check % 103, bars, module);
    add_symbol(STOP, bars, module);
    return bars;
}

std::string label_page_name(LabelPage page) {
    switch (page) {
        case LabelPage::a4_corner:
            return "a4_corner";
        case LabelPage::a5_left_half:
            return "a5_left_half";
        case LabelPage::a4_landscape_label:
            return "a4_landscape_label";
        case LabelPage::white_page_hidden:
            return "white_page_hidden";
        case LabelPage::full_label:
            return "full_label";
    }
    return "?";
}

LabelWaybill make_label_pdf(const std::filesystem::path& path, LabelPage page, const std::string& digits) {
    const Drawn drawn = label_page(page, digits);
    PdfContext context;
    fz_context* ctx = context.get();
    const Document doc = new_pdf(ctx);
    const Buffer content = copied_buffer(ctx, drawn.content);
    Obj resources(nullptr, ObjDrop{ctx});
    Obj pdf_page(nullptr, ObjDrop{ctx});
    guarded(ctx, [&] {
        resources.reset(pdf_new_dict(ctx, doc.get(), 1));
        fz_font* font = fz_new_base14_font(ctx, "Helvetica");
        fz_try(ctx) {
            pdf_obj* fonts = pdf_dict_put_dict(ctx, resources.get(), PDF_NAME(Font), 1);
            pdf_dict_puts_drop(ctx, fonts, "F1",
                               pdf_add_simple_font(ctx, doc.get(), font, PDF_SIMPLE_ENCODING_CYRILLIC));
        }
        fz_always(ctx) fz_drop_font(ctx, font);
        fz_catch(ctx) fz_rethrow(ctx);
        const Box& p = drawn.where.page;
        pdf_page.reset(pdf_add_page(ctx, doc.get(), fz_make_rect(p.x0, p.y0, p.x1, p.y1), 0, resources.get(),
                                    content.get()));
        pdf_insert_page(ctx, doc.get(), -1, pdf_page.get());
    });
    pdf_write_options options = pdf_default_write_options;
    options.do_compress = 1;
    save_pdf(ctx, doc.get(), path, options);
    return drawn.where;
}

}  // namespace brenvik::testutil
