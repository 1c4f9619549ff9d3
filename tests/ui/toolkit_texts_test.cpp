// The toolkit's own printing progress window (shown on Windows while sheets go to the printer), made as
// the toolkit makes it, in the seller's language.

#include "ui/toolkit_texts.h"

#include <gtest/gtest.h>
#include <wx/control.h>
#include <wx/prntbase.h>
#include <wx/translation.h>

#include <string>
#include <vector>

#include "foundation/texts.h"
#include "ui/gui_test_support.h"

namespace brenvik {
namespace {

using testutil::utf8;

// The title and every text of the window after it reported page 3 of 12.
std::vector<std::string> progress_window_texts() {
    auto* dialog = new wxPrintAbortDialog(nullptr, "orders_Brenvik_MERGED_4up.pdf");
    dialog->SetProgress(3, 12, 1, 1);
    std::vector<std::string> texts = {utf8(dialog->GetTitle())};
    for (wxWindow* child : dialog->GetChildren()) {
        if (auto* control = dynamic_cast<wxControl*>(child)) texts.push_back(utf8(control->GetLabelText()));
    }
    dialog->Destroy();
    return texts;
}

std::string format(const std::string& pattern, int a, int b) {
    return utf8(wxString::Format(wxString::FromUTF8(pattern), a, b));
}

TEST(ToolkitTexts, ThePrintingProgressWindowSpeaksTheSellersLanguageWhileItLives) {
    for (const std::string lang : {"ru", "kk"}) {
        SCOPED_TRACE(lang);
        std::vector<std::string> shown;
        std::string failed_start;
        {
            const ToolkitTexts texts(lang);
            shown = progress_window_texts();
            failed_start = utf8(wxGetTranslation("Could not start printing."));
        }
        const std::vector<std::string> expected = {
            t("print_progress_title", lang),    t("print_progress_wait", lang),
            t("print_progress_document", lang), "orders_Brenvik_MERGED_4up.pdf",
            t("print_progress_label", lang),    format(t("print_progress_page_of", lang), 3, 12),
            t("print_progress_cancel", lang),
        };
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(failed_start, t("print_progress_not_started", lang));
        // Gone with the object: the toolkit is as the program found it.
        EXPECT_EQ(wxTranslations::Get(), nullptr);
        EXPECT_EQ(progress_window_texts()[1], "Please wait while printing...");
    }
}

}  // namespace
}  // namespace brenvik

int main(int argc, char** argv) {
    return brenvik::testutil::run_gui_tests(argc, argv);
}
