#pragma once

#include <filesystem>
#include <string>

#include "platform/special_folders.h"

namespace brenvik::platform {

// A shell shortcut: the file `name` in one of the user's special folders, starting `target` in
// `working_folder`, with `description` (UTF-8) as its tip.
struct Shortcut {
    SpecialFolder folder;
    std::string name;
    std::filesystem::path target;
    std::filesystem::path working_folder;
    std::string description;
};

// Writes shortcut files. On Windows through the shell's own link object (IShellLinkW saved with
// IPersistFile), in this process: no script host or PowerShell is started.
class ShortcutWriter {
public:
    virtual ~ShortcutWriter() = default;
    // Creates the shortcut, or saves over a file of that name. Throws std::runtime_error naming the
    // file and giving the system's message; elsewhere than on Windows it always throws.
    virtual void save(const Shortcut& shortcut) = 0;
};

ShortcutWriter& system_shortcut_writer();

}  // namespace brenvik::platform
