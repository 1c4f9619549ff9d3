#pragma once

#include "foundation/dialogs.h"

class wxWindow;

namespace brenvik {

// The desktop's own message boxes, file-open dialog and launchers, owned by `owner` when one is given, else
// by the program's active window.
class WxDialogs : public Dialogs {
public:
    explicit WxDialogs(wxWindow* owner = nullptr) : owner_(owner) {}

    void show_info(std::string_view text) override;
    void show_error(std::string_view text) override;
    bool ask_yes_no(std::string_view text) override;
    std::optional<std::filesystem::path> choose_file(std::string_view title, std::string_view filter_label,
                                                     std::string_view filter_pattern,
                                                     const std::filesystem::path& folder) override;
    bool open_path(const std::filesystem::path& path) override;
    bool open_url(std::string_view url) override;

private:
    // The window a box or question opens over and is centred on: the owner given, else the window of the
    // program the seller works in, if any.
    wxWindow* owner() const;

    wxWindow* owner_;
};

}  // namespace brenvik
