/*
 * Serves systems without a registry: reads, opens and deletions report nothing found, while a
 * write throws RegistryError so that a caller cannot take a lost value for a stored one. One
 * shared object answers all calls.
 */
#include "platform/registry.h"

namespace brenvik::platform {
namespace {

class NoRegistry final : public Registry {
public:
    bool available() const override { return false; }
    void set_string(std::string_view, std::string_view, std::string_view) override {
        throw RegistryError("The registry is not available on this system.");
    }
    std::optional<std::string> read_string(std::string_view, std::string_view) override { return {}; }
    bool can_open(std::string_view) override { return false; }
    std::optional<std::string> subkey_at(std::string_view, std::size_t) override { return {}; }
    bool delete_key(std::string_view) override { return false; }
};

}  // namespace

Registry& system_registry() {
    static NoRegistry registry;
    return registry;
}

}  // namespace brenvik::platform
