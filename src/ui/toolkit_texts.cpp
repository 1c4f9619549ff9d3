#include "ui/toolkit_texts.h"

#include <wx/arrstr.h>
#include <wx/translation.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/texts.h"

namespace brenvik {

namespace {

// The toolkit's texts as its source writes them, and the catalogue's key for each.
constexpr std::pair<std::string_view, std::string_view> TOOLKIT_TEXTS[] = {
    {"Printing", "print_progress_title"},
    {"Please wait while printing...", "print_progress_wait"},
    {"Document:", "print_progress_document"},
    {"Progress:", "print_progress_label"},
    {"Preparing", "print_progress_preparing"},
    {"Printing page %d", "print_progress_page"},
    {"Printing page %d of %d", "print_progress_page_of"},
    {" (copy %d of %d)", "print_progress_copy_of"},
    {"&Cancel", "print_progress_cancel"},
    {"Cancel", "print_progress_cancel"},
    {"Could not start printing.", "print_progress_not_started"},
    {"Printing Error", "print_progress_error_title"},
};

void put_u32(std::string& out, std::size_t at, std::size_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// A message catalogue in the toolkit's binary form (GNU .mo, little-endian): the header entry naming the
// encoding, then the pairs sorted by original, each string followed by a NUL.
std::string mo_catalogue(std::vector<std::pair<std::string, std::string>> pairs) {
    pairs.emplace_back("", "Content-Type: text/plain; charset=UTF-8\n");
    std::sort(pairs.begin(), pairs.end());
    const std::size_t count = pairs.size();
    const std::size_t originals = 28;
    const std::size_t translations = originals + 8 * count;
    std::string out(translations + 8 * count, '\0');
    put_u32(out, 0, 0x950412de);
    put_u32(out, 8, count);
    put_u32(out, 12, originals);
    put_u32(out, 16, translations);
    const auto add = [&out](std::size_t table, std::size_t index, const std::string& text) {
        put_u32(out, table + 8 * index, text.size());
        put_u32(out, table + 8 * index + 4, out.size());
        out += text;
        out += '\0';
    };
    for (std::size_t i = 0; i < count; ++i) add(originals, i, pairs[i].first);
    for (std::size_t i = 0; i < count; ++i) add(translations, i, pairs[i].second);
    return out;
}

// Hands the toolkit the catalogue's texts in one language, whatever catalogue it asks for.
class CatalogueLoader : public wxTranslationsLoader {
public:
    explicit CatalogueLoader(std::string lang) : lang_(std::move(lang)) {}

    wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString& lang) override {
        if (lang.BeforeFirst('.').BeforeFirst('_') != wxString::FromUTF8(lang_)) return nullptr;
        std::vector<std::pair<std::string, std::string>> pairs;
        for (const auto& [original, key] : TOOLKIT_TEXTS) pairs.emplace_back(original, t(key, lang_));
        const std::string data = mo_catalogue(std::move(pairs));
        return wxMsgCatalog::CreateFromData(wxScopedCharBuffer::CreateNonOwned(data.data(), data.size()),
                                            domain);
    }

    wxArrayString GetAvailableTranslations(const wxString&) const override {
        wxArrayString languages;
        languages.push_back(wxString::FromUTF8(lang_));
        return languages;
    }

private:
    std::string lang_;
};

}  // namespace

ToolkitTexts::ToolkitTexts(const std::string& lang) {
    if (wxTranslations::Get()) return;
    auto* translations = new wxTranslations();
    translations->SetLoader(new CatalogueLoader(lang));
    translations->SetLanguage(wxString::FromUTF8(lang));
    translations->AddStdCatalog();
    // The toolkit owns it from here and deletes it when set to nothing.
    wxTranslations::Set(translations);
    installed_ = translations;
}

ToolkitTexts::~ToolkitTexts() {
    if (installed_ && wxTranslations::Get() == installed_) wxTranslations::Set(nullptr);
}

}  // namespace brenvik
