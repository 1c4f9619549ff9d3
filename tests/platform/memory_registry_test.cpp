/*
 * Checks the in-memory registry's rules for matching names, listing and deleting subkeys, and
 * refusing writes. Each test fills a registry of its own, so none depends on another.
 */
#include "platform/memory_registry.h"

#include <gtest/gtest.h>

using namespace brenvik::platform;

namespace {

TEST(MemoryRegistry, NamesCompareWithoutLetterCaseAndKeepTheirFirstSpelling) {
    MemoryRegistry registry;
    registry.set_string("Software\\Classes\\Key", "Value", "1");
    registry.set_string("SOFTWARE\\classes\\KEY", "VALUE", "2");
    EXPECT_EQ(registry.read_string("software\\CLASSES\\key", "value"), "2");
    // Writing a deep key also creates its parents, without values. The second write changes the
    // value but adds no second key or name.
    MemoryRegistry::Snapshot expected = {
        {"Software", {}}, {"Software\\Classes", {}}, {"Software\\Classes\\Key", {{"Value", "2"}}}};
    EXPECT_EQ(registry.snapshot(), expected);
}

TEST(MemoryRegistry, EnumeratesInNameOrderAndDeletesOnlyLeafKeys) {
    MemoryRegistry registry;
    for (const char* name : {"b", "A", "c"})
        registry.set_string(std::string("Root\\") + name + "\\x", "", "v");
    EXPECT_EQ(registry.subkey_at("Root", 0), "A");
    EXPECT_EQ(registry.subkey_at("Root", 2), "c");
    EXPECT_EQ(registry.subkey_at("Root", 3), std::nullopt);
    // The key still holds x, so it can go only after x is deleted.
    EXPECT_FALSE(registry.delete_key("Root\\b"));
    EXPECT_TRUE(registry.delete_key("Root\\b\\x"));
    EXPECT_TRUE(registry.delete_key("Root\\b"));
    EXPECT_FALSE(registry.can_open("Root\\b"));
    // Later subkeys move up after a deletion: c was at 2 and is now at 1.
    EXPECT_EQ(registry.subkey_at("Root", 1), "c");
}

TEST(MemoryRegistry, RefusesWritesBelowAKeyButNotBesideIt) {
    MemoryRegistry registry;
    registry.refuse_writes_below("Root\\Locked");
    EXPECT_THROW(registry.set_string("Root\\Locked", "", "v"), RegistryError);
    EXPECT_THROW(registry.set_string("root\\locked\\deeper", "", "v"), RegistryError);
    // Shares the locked key's text as a prefix but is a sibling, so matching must respect the
    // separator.
    EXPECT_NO_THROW(registry.set_string("Root\\LockedNot", "", "v"));
}

}  // namespace
