// Times two commands as whole processes, run alternately (A, B, A, B, ...), and prints the
// median wall time of each in microseconds: "A B". Each process is started with
// posix_spawn, its standard output thrown away, and timed from its start to its end, so that
// no shell's own start-up is counted on either side.
//
//   alternate_runs ROUNDS COMMAND_A [ARGS...] -- COMMAND_B [ARGS...]
//
// One unmeasured run of each comes first (the page cache, the dynamic loader's caches).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace {

// Wall time of one run in microseconds; -1 when the command could not run or failed.
long long RunOnce(const std::vector<char*>& command) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, command[0], &actions, nullptr, command.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration_cast<std::chrono::microseconds>(end - start).count();
}

long long Median(std::vector<long long> times) {
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 0;
    std::vector<char*> a, b;
    bool second = false;
    for (int i = 2; i < argc; ++i) {
        if (!second && std::strcmp(argv[i], "--") == 0) {
            second = true;
            continue;
        }
        (second ? b : a).push_back(argv[i]);
    }
    if (rounds < 1 || a.empty() || b.empty()) {
        std::fprintf(stderr, "usage: alternate_runs ROUNDS COMMAND_A... -- COMMAND_B...\n");
        return 2;
    }
    a.push_back(nullptr);
    b.push_back(nullptr);
    if (RunOnce(a) < 0 || RunOnce(b) < 0) {
        std::fprintf(stderr, "alternate_runs: a command did not run or failed\n");
        return 1;
    }
    std::vector<long long> timesA, timesB;
    for (int round = 0; round < rounds; ++round) {
        const long long ta = RunOnce(a);
        const long long tb = RunOnce(b);
        if (ta < 0 || tb < 0) {
            std::fprintf(stderr, "alternate_runs: a command failed in round %d\n", round + 1);
            return 1;
        }
        timesA.push_back(ta);
        timesB.push_back(tb);
    }
    std::printf("%lld %lld\n", Median(timesA), Median(timesB));
    return 0;
}
