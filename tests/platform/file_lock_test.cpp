/*
 * Checks that the lock excludes other processes and other locks in the same process, that a wait
 * is announced, and that an impossible lock file raises an error. The process test lets forked
 * children raise one counter file and finds lost updates in the total. The thread test asks the
 * kernel whether the second thread is blocked, since elapsed time alone would not prove a wait.
 */
#include "platform/file_lock.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace brenvik;

namespace {

// Read, wait a moment, write back one more: without exclusion the processes overwrite each other.
void count_up(const fs::path& lock_path, const fs::path& counter, int times) {
    for (int i = 0; i < times; ++i) {
        platform::FileLock lock(lock_path);
        int value = std::stoi(testutil::read_file(counter));
        // Widens the gap between reading and writing, so that without the lock two processes would
        // likely read the same value.
        usleep(200);
        testutil::write_file(counter, std::to_string(value + 1));
    }
}

// Whether the thread `tid` of this process sleeps in flock(), where a FileLock waits for a lock held
// elsewhere: Linux shows the system call a sleeping thread is in, and "running" for a running one.
bool waits_in_flock(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long call = -1;
    // For a sleeping thread the file begins with the call's number. The word "running" is no
    // number, so the extraction fails and the result is false.
    return static_cast<bool>(in >> call) && call == SYS_flock;
}

}  // namespace

TEST(FileLock, KeepsProcessesOutOfEachOther) {
    testutil::TempDir dir;
    testutil::write_file(dir / "counter", "0");
    const int processes = 4, times = 50;
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        pid_t pid = fork();
        ASSERT_NE(pid, -1);
        if (pid == 0) {
            // The child must end here: returning, or letting an exception out, would carry on the
            // parent's test run in a second process. _exit also skips the destructors of the
            // copied objects, dir among them.
            try {
                count_up(dir / "the.lock", dir / "counter", times);
                _exit(0);
            } catch (...) {
                _exit(1);
            }
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // 4 processes with 50 rounds each make 200; a lost update would leave less.
    EXPECT_EQ(testutil::read_file(dir / "counter"), std::to_string(processes * times));
    EXPECT_TRUE(fs::is_regular_file(dir / "the.lock"));
}

TEST(FileLock, ASecondLockInTheSameProcessWaitsForTheFirst) {
    if (!std::ifstream("/proc/self/syscall")) GTEST_SKIP() << "no /proc/self/syscall to see a thread wait";
    testutil::TempDir dir;
    // Stays 0 until the thread has published its id.
    std::atomic<pid_t> second_thread{0};
    std::atomic<bool> second_held{false};
    std::atomic<int> told_to_wait{0};
    // Declared outside the block so that the first lock is released before the join. Joining while
    // it is held would deadlock, because the thread waits for that lock.
    std::thread other;
    {
        platform::FileLock first(dir / "the.lock");
        other = std::thread([&] {
            second_thread = static_cast<pid_t>(::syscall(SYS_gettid));
            platform::FileLock second(dir / "the.lock", [&] { ++told_to_wait; });
            second_held = true;
        });
        // However late the thread starts, the look ends only once it waits in the lock or has got past it.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        bool waiting = false;
        while (!second_held && !waiting && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            waiting = second_thread != 0 && waits_in_flock(second_thread);
        }
        EXPECT_FALSE(second_held) << "the second lock was taken while the first was held";
        EXPECT_TRUE(second_held || waiting) << "the second lock was never seen waiting";
    }
    other.join();
    EXPECT_TRUE(second_held);
    EXPECT_EQ(told_to_wait, 1) << "the wait was not announced once before it began";
}

TEST(FileLock, AFreeLockIsTakenWithoutAnnouncingAWait) {
    testutil::TempDir dir;
    int told_to_wait = 0;
    {
        platform::FileLock first(dir / "the.lock", [&] { ++told_to_wait; });
    }
    // The lock file is still there from the first lock, but a file without a holder does not count
    // as a held lock.
    platform::FileLock again(dir / "the.lock", [&] { ++told_to_wait; });
    EXPECT_EQ(told_to_wait, 0);
}

TEST(FileLock, FailsWhereNoFileCanBeCreated) {
    testutil::TempDir dir;
    testutil::write_file(dir / "plain", "x");
    // Here a plain file stands where the parent folder should be; below, a folder stands where the
    // lock file should be.
    EXPECT_THROW(platform::FileLock(dir / "plain" / "the.lock"), fs::filesystem_error);
    fs::create_directory(dir / "folder.lock");
    EXPECT_THROW(platform::FileLock(dir / "folder.lock"), fs::filesystem_error);
}
