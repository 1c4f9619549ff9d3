#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace brenvik::platform {

// A registry kept in memory, with the Windows rules that matter to the program: key and value
// names compare without regard to letter case, a key with subkeys cannot be deleted, subkeys
// enumerate in name order. Tests can make it refuse writes below a key or the deletion of a key.
class MemoryRegistry final : public Registry {
public:
    // Every key as its full path (in the letter case it was created with) with its values;
    // the default value appears under the empty name.
    using Snapshot = std::map<std::string, std::map<std::string, std::string>>;

    MemoryRegistry();
    ~MemoryRegistry() override;

    bool available() const override { return true; }
    void set_string(std::string_view key, std::string_view name, std::string_view value) override;
    std::optional<std::string> read_string(std::string_view key, std::string_view name) override;
    bool can_open(std::string_view key) override;
    std::optional<std::string> subkey_at(std::string_view key, std::size_t index) override;
    bool delete_key(std::string_view key) override;

    // Writes to this key or any key below it throw RegistryError.
    void refuse_writes_below(std::string_view key);
    // delete_key on exactly this key fails.
    void refuse_delete(std::string_view key);

    Snapshot snapshot() const;
    // The part of the snapshot at and below `key`, with paths relative to it ("" for the key itself).
    Snapshot snapshot_below(std::string_view key) const;

private:
    struct Node;
    Node* find(std::string_view key) const;

    std::unique_ptr<Node> root_;
    std::set<std::string> refused_writes_;
    std::set<std::string> refused_deletes_;
};

}  // namespace brenvik::platform
