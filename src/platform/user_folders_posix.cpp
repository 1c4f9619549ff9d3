/*
 * Takes the home folder from HOME, or from the user database when that is unset or empty.
 */
#include "platform/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace brenvik::platform {

namespace {

std::filesystem::path home_from_user_record() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it knows no limit; 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd record{};
    passwd* found = nullptr;
    // A user without a record gives result 0 and a null found, so both are tested.
    if (::getpwuid_r(::getuid(), &record, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir || !*found->pw_dir) {
        throw std::runtime_error("Could not determine home directory.");
    }
    // pw_dir points into buffer, so it must be copied into the path before returning.
    return found->pw_dir;
}

}  // namespace

std::filesystem::path home_folder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    return home_from_user_record();
}

std::filesystem::path local_data_folder() {
    return home_folder() / ".local" / "share";
}

}  // namespace brenvik::platform
