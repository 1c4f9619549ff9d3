#include <stdexcept>

#include "platform/shortcut.h"

namespace brenvik::platform {
namespace {

// Desktops here keep launchers of their own kind; the program makes none.
class NoShortcuts final : public ShortcutWriter {
public:
    void save(const Shortcut&) override { throw std::runtime_error("Shortcuts are made on Windows only."); }
};

}  // namespace

ShortcutWriter& system_shortcut_writer() {
    static NoShortcuts writer;
    return writer;
}

}  // namespace brenvik::platform
