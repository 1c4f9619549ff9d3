#pragma once

#include "foundation/dialogs.h"

class wxWindow;

namespace brenvik {

// The desktop's own message boxes, file-open dialog and launchers, owned by `owner` when one is given.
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
    wxWindow* owner_;
};

}  // namespace brenvik
