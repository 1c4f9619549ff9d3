#pragma once

// Fonts that waybills embed alike, loaded once. Waybills of one marketplace embed the same fonts, each file
// its own copy; loading a font program again for every waybill is most of what finding what prints costs.

#include <array>
#include <map>

#include "merge/pdf_context.h"

namespace brenvik {

class SharedFonts {
public:
    explicit SharedFonts(fz_context* ctx) : ctx_(ctx) {}
    ~SharedFonts();
    SharedFonts(const SharedFonts&) = delete;
    SharedFonts& operator=(const SharedFonts&) = delete;

    // MuPDF keeps a loaded font in its store under the reference that resources hold. Each font of `form` (an
    // object of `doc`) and of the forms and patterns it draws whose content was loaded before is put there,
    // ready; one met for the first time is loaded and kept. Type 3 fonts draw with their own file's resources
    // and are never shared; a font that cannot be read is left for the drawing to load as it can.
    void put_in_store(pdf_document* doc, pdf_obj* form);

    // The SHA-256 digest of a font's objects and streams.
    using Fingerprint = std::array<unsigned char, 32>;

private:
    void put_fonts_of(pdf_document* doc, pdf_obj* form);
    void share(pdf_document* doc, pdf_obj* resources, pdf_obj* font);
    void forget();

    fz_context* ctx_;
    std::map<Fingerprint, pdf_font_desc*> fonts_;  // one reference each
};

}  // namespace brenvik
