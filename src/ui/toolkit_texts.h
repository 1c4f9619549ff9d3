#pragma once

// The toolkit's own windows that printing shows (on Windows a progress window with a Cancel button, and a
// message when printing cannot start) speak the seller's language: their texts come from the catalogue.

#include <string>

class wxTranslations;

namespace brenvik {

// While it lives, the toolkit's texts of printing are given in `lang`; the toolkit's translations in
// force before (none, as the program sets none) come back after. Where something else has set
// translations, it leaves them alone.
class ToolkitTexts {
public:
    explicit ToolkitTexts(const std::string& lang);
    ~ToolkitTexts();
    ToolkitTexts(const ToolkitTexts&) = delete;
    ToolkitTexts& operator=(const ToolkitTexts&) = delete;

private:
    // The translations this object set, owned by the toolkit; nothing when it set none.
    wxTranslations* installed_ = nullptr;
};

}  // namespace brenvik
