/*
 * Keeps the keys as a tree of nodes that is walked from an unnamed root, one path component at a
 * time. The maps are indexed by lower-cased names while nodes and values keep their first
 * spelling, so lookups ignore case and snapshots show names as created. The refusal sets hold
 * folded full paths and are checked before a write or delete changes the tree.
 */
#include "platform/memory_registry.h"

#include <algorithm>
#include <vector>

namespace brenvik::platform {
namespace {

// Folds ASCII letters only: 'A' (65) becomes 'a' (97), other bytes pass unchanged.
std::string fold(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}

std::vector<std::string> split_key(std::string_view key) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= key.size()) {
        size_t end = key.find('\\', start);
        if (end == std::string_view::npos) end = key.size();
        if (end > start) parts.emplace_back(key.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool below(std::string_view key, const std::set<std::string>& prefixes) {
    std::string folded = fold(key);
    for (const std::string& prefix : prefixes) {
        // The separator check keeps the prefix a\b from covering a\bc. Equality is tested first,
        // so a key that reaches the index is longer than the prefix.
        if (folded == prefix || (folded.starts_with(prefix) && folded[prefix.size()] == '\\')) return true;
    }
    return false;
}

}  // namespace

struct MemoryRegistry::Node {
    std::string name;
    std::map<std::string, std::unique_ptr<Node>> children;              // by folded name, so in name order
    std::map<std::string, std::pair<std::string, std::string>> values;  // folded name -> (name, value)
};

MemoryRegistry::MemoryRegistry() : root_(std::make_unique<Node>()) {}
MemoryRegistry::~MemoryRegistry() = default;

// Gives the root for an empty key and null at the first missing component. The tree keeps
// ownership; the pointer holds until that key is deleted.
MemoryRegistry::Node* MemoryRegistry::find(std::string_view key) const {
    Node* node = root_.get();
    for (const std::string& part : split_key(key)) {
        auto it = node->children.find(fold(part));
        if (it == node->children.end()) return nullptr;
        node = it->second.get();
    }
    return node;
}

void MemoryRegistry::set_string(std::string_view key, std::string_view name, std::string_view value) {
    // Checked before the walk, so a refused write leaves no newly created keys behind.
    if (below(key, refused_writes_)) throw RegistryError("Access is denied.");
    Node* node = root_.get();
    for (const std::string& part : split_key(key)) {
        auto& child = node->children[fold(part)];
        if (!child) {
            child = std::make_unique<Node>();
            child->name = part;
        }
        node = child.get();
    }
    // An existing entry is left alone here, so overwriting changes the value but not the spelling
    // of its name.
    auto [it, added] = node->values.try_emplace(fold(name), std::string(name), std::string());
    it->second.second = value;
}

std::optional<std::string> MemoryRegistry::read_string(std::string_view key, std::string_view name) {
    Node* node = find(key);
    if (!node) return std::nullopt;
    auto it = node->values.find(fold(name));
    if (it == node->values.end()) return std::nullopt;
    return it->second.second;
}

bool MemoryRegistry::can_open(std::string_view key) {
    return find(key) != nullptr;
}

std::optional<std::string> MemoryRegistry::subkey_at(std::string_view key, std::size_t index) {
    Node* node = find(key);
    if (!node || index >= node->children.size()) return std::nullopt;
    // Positions shift after a deletion: once index 0 is deleted, the former index 1 answers to 0.
    return std::next(node->children.begin(), static_cast<std::ptrdiff_t>(index))->second->name;
}

bool MemoryRegistry::delete_key(std::string_view key) {
    std::vector<std::string> parts = split_key(key);
    // An empty path names the root, which has no parent to erase it from.
    if (parts.empty() || refused_deletes_.count(fold(key))) return false;
    std::string last = parts.back();
    parts.pop_back();
    Node* parent = root_.get();
    for (const std::string& part : parts) {
        auto it = parent->children.find(fold(part));
        if (it == parent->children.end()) return false;
        parent = it->second.get();
    }
    auto it = parent->children.find(fold(last));
    if (it == parent->children.end() || !it->second->children.empty()) return false;
    parent->children.erase(it);
    return true;
}

void MemoryRegistry::refuse_writes_below(std::string_view key) {
    refused_writes_.insert(fold(key));
}
void MemoryRegistry::refuse_delete(std::string_view key) {
    refused_deletes_.insert(fold(key));
}

namespace {
void collect(const auto& node, const std::string& path, MemoryRegistry::Snapshot& out) {
    // Indexing creates the entry, so a key without values still appears.
    auto& values = out[path];
    for (const auto& [folded, entry] : node.values) values[entry.first] = entry.second;
    for (const auto& [folded, child] : node.children)
        collect(*child, path.empty() ? child->name : path + "\\" + child->name, out);
}
}  // namespace

MemoryRegistry::Snapshot MemoryRegistry::snapshot() const {
    Snapshot out;
    // Starts at the root's children, so values stored in the root itself are left out;
    // snapshot_below with an empty key includes them.
    for (const auto& [folded, child] : root_->children) collect(*child, child->name, out);
    return out;
}

MemoryRegistry::Snapshot MemoryRegistry::snapshot_below(std::string_view key) const {
    Snapshot out;
    if (const Node* node = find(key)) collect(*node, "", out);
    return out;
}

}  // namespace brenvik::platform
