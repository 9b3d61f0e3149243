/*
 * Starts programs with fork and execv and collects their output through pipes, either for one
 * bounded run or line by line from a background process. Both go through Spawn, which puts the
 * given descriptors on the child's 0, 1 and 2. The pipes are close-on-exec, so the new program
 * keeps only the copies dup2 made. The parent closes its own write ends after the fork, since end
 * of file arrives only when no writer is left.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

namespace pellox::testing {

namespace {

// Returns the child's id, or -1 when fork fails. The child never returns from here: execv replaces
// it, or it exits with 127 when the program cannot be run.
int Spawn(const std::string& program, const std::vector<std::string>& args, int outFd, int errFd,
          int inFd = -1, const std::vector<std::pair<std::string, std::string>>& env = {}) {
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::dup2(outFd, 1);
    ::dup2(errFd, 2);
    int input = inFd >= 0 ? inFd : ::open("/dev/null", O_RDONLY);
    if (input >= 0) ::dup2(input, 0);
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    // The pointers borrow the strings of program and args; execv wants the program itself first
    // and a null pointer last.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         int timeoutMs) {
    return RunProcess(program, args, ProcessInput{}, timeoutMs);
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessInput& input, int timeoutMs) {
    ProcessResult result;
    int outPipe[2], errPipe[2], inPipe[2] = {-1, -1};
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) return result;
    if (input.standardInput && ::pipe2(inPipe, O_CLOEXEC) != 0) return result;
    int pid = Spawn(program, args, outPipe[1], errPipe[1], inPipe[0], input.environment);
    // Runs before standard input is written and before the timeout starts to count.
    if (input.started && pid > 0) input.started(pid);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (input.standardInput) {
        // Small texts only: the pipe holds them whole, so this cannot block.
        ::close(inPipe[0]);
        ssize_t ignored =
            ::write(inPipe[1], input.standardInput->data(), input.standardInput->size());
        (void)ignored;
        ::close(inPipe[1]);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Both pipes are polled together, so a child that fills one is not stuck while the parent
    // waits on the other.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        // A timeout or an interrupted poll goes back to the deadline check, which decides whether
        // to kill.
        if (::poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP counts as well, because a pipe closed without data must still reach the read
            // that returns 0.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                (i == 0 ? result.out : result.err).append(buf, static_cast<std::size_t>(n));
            } else {
                ::close(fds[i].fd);
                // poll skips a negative descriptor, and the cleanup below sees that this one is
                // closed.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) ::close(f.fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // An exit with 3 gives 3; a child ended by a signal, the timeout's SIGKILL included, gives -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

BackgroundProcess::BackgroundProcess(const std::string& program,
                                     const std::vector<std::string>& args) {
    int outPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0) return;
    int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    pid_ = Spawn(program, args, outPipe[1], devnull >= 0 ? devnull : 2);
    ::close(outPipe[1]);
    if (devnull >= 0) ::close(devnull);
    outFd_ = outPipe[0];
}

BackgroundProcess::~BackgroundProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        // Up to 100 checks 10 ms apart give the program about a second to act on SIGTERM.
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                // Marks the child as reaped, so the SIGKILL below is skipped.
                pid_ = -1;
                break;
            }
            ::usleep(10000);
        }
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    if (outFd_ >= 0) ::close(outFd_);
}

// Bytes past the newline stay in buffered_: after reading "a\nb" this call returns "a" and the
// next one starts with "b". An empty result means a blank line, a timeout or the end of output; an
// unfinished line is kept for the next call.
std::string BackgroundProcess::ReadLine(int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        auto nl = buffered_.find('\n');
        if (nl != std::string::npos) {
            std::string line = buffered_.substr(0, nl);
            buffered_.erase(0, nl + 1);
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || outFd_ < 0) return {};
        pollfd pfd{outFd_, POLLIN, 0};
        if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) return {};
        char buf[512];
        ssize_t n = ::read(outFd_, buf, sizeof buf);
        if (n <= 0) return {};
        buffered_.append(buf, static_cast<std::size_t>(n));
    }
}

}  // namespace pellox::testing
