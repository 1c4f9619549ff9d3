#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace brenvik::platform {

// A refused registry operation; what() is the system's description of the error.
class RegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The part of the current user's registry hive (HKEY_CURRENT_USER) that the program uses.
// Key paths are relative to the hive and separated by backslashes; an empty value name
// stands for the key's default value. Every value is a string (REG_SZ).
class Registry {
public:
    virtual ~Registry() = default;

    // False where there is no registry at all (systems other than Windows).
    virtual bool available() const = 0;

    // Creates the key and every missing key above it, then writes the value. Throws RegistryError.
    virtual void set_string(std::string_view key, std::string_view name, std::string_view value) = 0;

    // The string value, or nothing when the key or value is missing, unreadable or not a string.
    virtual std::optional<std::string> read_string(std::string_view key, std::string_view name) = 0;

    // Whether the key exists and can be opened for reading and writing.
    virtual bool can_open(std::string_view key) = 0;

    // The name of the subkey at `index`, or nothing past the last one or when enumeration fails.
    virtual std::optional<std::string> subkey_at(std::string_view key, std::size_t index) = 0;

    // Deletes a key that has no subkeys; false when the registry refused.
    virtual bool delete_key(std::string_view key) = 0;
};

// The real registry on Windows; elsewhere a registry that is not available, whose writes throw
// and whose reads find nothing.
Registry& system_registry();

}  // namespace brenvik::platform
