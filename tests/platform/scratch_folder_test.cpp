#include "platform/scratch_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <set>

#include "support/temp_dir.h"

namespace fs = std::filesystem;
using brenvik::testutil::TempDir;

namespace brenvik::platform {
namespace {

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

void make_old(const fs::path& path) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - STALE_SCRATCH_AGE - std::chrono::minutes(5));
}

TEST(StaleScratchFolders, OnlyOldFoldersOfEarlierRunsGoAndLinksAreNotFollowed) {
    TempDir base;
    TempDir elsewhere;
    testutil::write_file(elsewhere / "keep.pdf", "a file outside");

    // A killed run's folder, with waybills and a link that leads out of it.
    testutil::write_file(base / "brenvik_123" / "sub" / "a.pdf", "waybill");
    fs::create_directory_symlink(elsewhere.path(), base / "brenvik_123" / "link");
    fs::create_directory_symlink(elsewhere.path(), base / "brenvik_123" / "sub" / "link");
    make_old(base / "brenvik_123" / "sub");
    make_old(base / "brenvik_123");
    // A running job's folder, and names that are not the job's.
    fs::create_directory(base / "brenvik_456");
    for (const char* name : {"brenvik_", "brenvik_12a", "brenvik-789", "other_789", "brenvik_789.pdf"}) {
        if (std::string(name).find('.') != std::string::npos) {
            testutil::write_file(base / name, "a file");
        } else {
            fs::create_directory(base / name);
        }
        make_old(base / name);
    }
    // A link named like an old folder leads elsewhere; it is left alone, and so is its target.
    fs::create_directory_symlink(elsewhere.path(), base / "brenvik_999");
    // Another user's folder (only root can make one here).
    std::set<std::string> kept = {"brenvik_",        "brenvik_12a", "brenvik-789", "other_789",
                                  "brenvik_789.pdf", "brenvik_456", "brenvik_999"};
    if (::geteuid() == 0) {
        fs::create_directory(base / "brenvik_321");
        ASSERT_EQ(::chown((base / "brenvik_321").c_str(), 65534, 65534), 0);
        make_old(base / "brenvik_321");
        kept.insert("brenvik_321");
    }

    remove_stale_scratch_folders(base.path());

    EXPECT_EQ(names_in(base.path()), kept);
    EXPECT_EQ(testutil::read_file(elsewhere / "keep.pdf"), "a file outside");
}

// Runs `work` on a thread whose stack holds 64 KiB.
void on_a_small_stack(void (*work)(const fs::path&), const fs::path& argument) {
    struct Call {
        void (*work)(const fs::path&);
        const fs::path* argument;
    } call{work, &argument};
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 64 << 10), 0);
    pthread_t thread;
    const auto run = [](void* data) -> void* {
        const auto* c = static_cast<Call*>(data);
        c->work(*c->argument);
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, &call), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// A killed run's folder a thousand levels deep goes on a stack far smaller than a walk that took a
// frame per level would need.
TEST(StaleScratchFolders, AFolderOfAnyDepthGoesWithoutAFramePerLevel) {
    TempDir base;
    fs::path deepest = base / "brenvik_77";
    fs::create_directory(deepest);
    for (int level = 0; level < 1000; ++level) fs::create_directory(deepest /= "d");
    testutil::write_file(deepest / "a.pdf", "waybill");
    make_old(base / "brenvik_77");
    on_a_small_stack(remove_stale_scratch_folders, base.path());
    EXPECT_FALSE(fs::exists(base / "brenvik_77"));
}

TEST(StaleScratchFolders, AFolderOfTheJobIsFreshAndGoesWithIt) {
    fs::path kept;
    {
        ScratchFolder scratch;
        kept = scratch.path();
        EXPECT_TRUE(fs::is_directory(kept));
        EXPECT_THAT(kept.filename().string(), ::testing::MatchesRegex("brenvik_[0-9]+"));
        EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all, fs::perms::owner_all);
        testutil::write_file(kept / "a" / "b.pdf", "waybill");
    }
    EXPECT_FALSE(fs::exists(kept));
}

}  // namespace
}  // namespace brenvik::platform
