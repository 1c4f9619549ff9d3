/*
 * Starts xdg-open through two forks and learns over a pipe whether execvp failed. The caller waits
 * for the short-lived first child, then for the pipe to close or deliver a byte.
 */
#include "platform/shell_open.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace brenvik::platform {
namespace {

// Starts xdg-open in a grandchild, so nothing is left to reap and the caller never waits on the viewer.
bool open_detached(const std::string& target) {
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(target.c_str()), nullptr};
    int status_pipe[2];
    // O_CLOEXEC closes the write end when execvp succeeds, which the parent reads as end of file;
    // after a failed execvp it is still open for one byte.
    if (::pipe2(status_pipe, O_CLOEXEC) != 0) return false;
    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(status_pipe[0]);
        ::close(status_pipe[1]);
        return false;
    }
    if (pid == 0) {
        ::setsid();
        if (::fork() != 0) ::_exit(0);
        int null_fd = ::open("/dev/null", O_RDWR);
        if (null_fd >= 0) {
            ::dup2(null_fd, 0);
            ::dup2(null_fd, 1);
            ::dup2(null_fd, 2);
        }
        ::execvp(argv[0], argv);
        char failed = 1;
        ssize_t ignored = ::write(status_pipe[1], &failed, 1);
        (void)ignored;
        ::_exit(127);
    }
    ::close(status_pipe[1]);
    ::waitpid(pid, nullptr, 0);
    char failed = 0;
    // The parent must have closed its own write end by now, or end of file would never come.
    ssize_t got = ::read(status_pipe[0], &failed, 1);
    ::close(status_pipe[0]);
    return got == 0;
}

}  // namespace

bool shell_open_url(std::string_view url) {
    return open_detached(std::string(url));
}

}  // namespace brenvik::platform
