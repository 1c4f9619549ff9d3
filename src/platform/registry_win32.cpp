/*
 * Implements the registry below HKEY_CURRENT_USER, so key names are relative to the current user's
 * part of it. Text arrives as UTF-8, is widened for the Windows calls and narrowed again on the
 * way out. Methods that open a key leave closing it to KeyHandle, whichever way they return.
 * Failed writes throw RegistryError with the system's message; failed reads, opens and deletions
 * give an empty optional or false.
 */
#include "platform/registry.h"

#include "platform/win32_text.h"

namespace brenvik::platform {
namespace {

// Closes an open key when it goes out of scope.
class KeyHandle {
public:
    KeyHandle() = default;
    KeyHandle(const KeyHandle&) = delete;
    KeyHandle& operator=(const KeyHandle&) = delete;
    ~KeyHandle() {
        if (key_) ::RegCloseKey(key_);
    }
    // Takes the handle from one open or create call; a second call on the same object would
    // overwrite the first handle without closing it.
    HKEY* out() { return &key_; }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

class WindowsRegistry final : public Registry {
public:
    bool available() const override { return true; }

    void set_string(std::string_view key, std::string_view name, std::string_view value) override {
        KeyHandle handle;
        // Opens the key if it exists, otherwise creates it along with missing parents.
        LSTATUS status = ::RegCreateKeyExW(HKEY_CURRENT_USER, widen(key).c_str(), 0, nullptr, 0,
                                           KEY_SET_VALUE, nullptr, handle.out(), nullptr);
        if (status != ERROR_SUCCESS) throw RegistryError(system_message(static_cast<DWORD>(status)));
        std::wstring data = widen(value);
        std::wstring value_name = widen(name);
        // REG_SZ data is counted in bytes, terminating zero included: "abc" gives (3 + 1) * 2 = 8.
        auto bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
        // A null name addresses the key's default value.
        status = ::RegSetValueExW(handle.get(), value_name.empty() ? nullptr : value_name.c_str(), 0, REG_SZ,
                                  reinterpret_cast<const BYTE*>(data.c_str()), bytes);
        if (status != ERROR_SUCCESS) throw RegistryError(system_message(static_cast<DWORD>(status)));
    }

    std::optional<std::string> read_string(std::string_view key, std::string_view name) override {
        KeyHandle handle;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, widen(key).c_str(), 0, KEY_QUERY_VALUE, handle.out()) !=
            ERROR_SUCCESS)
            return std::nullopt;
        std::wstring value_name = widen(name);
        const wchar_t* wname = value_name.empty() ? nullptr : value_name.c_str();
        DWORD type = 0;
        DWORD bytes = 0;
        // Without a buffer this query yields only type and size; the second one below fetches the
        // data.
        if (::RegQueryValueExW(handle.get(), wname, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS)
            return std::nullopt;
        if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
        // One spare character so that a value stored without its terminating zero still ends in one.
        std::wstring data(bytes / sizeof(wchar_t) + 1, L'\0');
        // For "ab" stored with its zero, 6 bytes were reported, so data has 4 characters and 8
        // bytes are offered.
        bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        if (::RegQueryValueExW(handle.get(), wname, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                               &bytes) != ERROR_SUCCESS)
            return std::nullopt;
        // bytes now holds what was really read: 6 leave 3 characters, and the loop drops the zero.
        data.resize(bytes / sizeof(wchar_t));
        while (!data.empty() && data.back() == L'\0') data.pop_back();
        return narrow(data);
    }

    bool can_open(std::string_view key) override {
        KeyHandle handle;
        // Asks for write access too, so a key that can only be read counts as not openable.
        return ::RegOpenKeyExW(HKEY_CURRENT_USER, widen(key).c_str(), 0, KEY_READ | KEY_WRITE,
                               handle.out()) == ERROR_SUCCESS;
    }

    std::optional<std::string> subkey_at(std::string_view key, std::size_t index) override {
        KeyHandle handle;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, widen(key).c_str(), 0, KEY_ENUMERATE_SUB_KEYS, handle.out()) !=
            ERROR_SUCCESS)
            return std::nullopt;
        // Key names are at most 255 characters.
        wchar_t name[256];
        DWORD length = 256;
        // Fails past the last subkey, so counting up from 0 ends with nothing. On success length
        // excludes the terminating zero.
        if (::RegEnumKeyExW(handle.get(), static_cast<DWORD>(index), name, &length, nullptr, nullptr, nullptr,
                            nullptr) != ERROR_SUCCESS)
            return std::nullopt;
        return narrow(std::wstring_view(name, length));
    }

    bool delete_key(std::string_view key) override {
        // RegDeleteKeyW refuses a key that still has subkeys, so those must be deleted first.
        return ::RegDeleteKeyW(HKEY_CURRENT_USER, widen(key).c_str()) == ERROR_SUCCESS;
    }
};

}  // namespace

Registry& system_registry() {
    static WindowsRegistry registry;
    return registry;
}

}  // namespace brenvik::platform
