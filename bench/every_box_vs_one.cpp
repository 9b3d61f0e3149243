// pellox write --every-box on 1, 2 and 4 boxes, each a pellox-sim of its own paced at the
// wire's speed (1,000,000 bit/s), writing the same 1024 pages (256 KB) to each:
//
//   every_box_vs_one [ROUNDS]
//
// A round runs the three box counts one after another; each run is a whole pellox process
// (find the boxes, connect, write, disconnect), timed from its start to its end, with the CPU
// time it used (user and system, from the kernel's account of the child). Prints each
// count's median time and CPU share, and the ratio of 4 boxes to 1: the boxes work side by
// side, so four take about the time of one, and the process keeps at most one core busy.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/srecord_text.h"

extern char** environ;

namespace {

constexpr int kPages = 1024;
constexpr int kCounts[] = {1, 2, 4};

// 1024 pages of S3 records of 32 bytes from address 0, within an RL78 target's code flash.
std::string MakeImage() {
    const std::string path = "/tmp/pellox-every-box-bench-" + std::to_string(::getpid()) + ".mot";
    std::ofstream(path) << pellox::testing::SRecords(0, pellox::testing::Pattern(kPages * 256, 7),
                                                     32);
    return path;
}

pid_t Spawn(const std::vector<std::string>& args, bool quiet) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

struct Run {
    double seconds = 0;
    double cpuSeconds = 0;
    int status = -1;
};

Run WriteEveryBox(const std::vector<std::string>& links, const std::string& image) {
    std::vector<std::string> args{PELLOX_CLI_PATH, "write", "--every-box", image};
    for (const std::string& link : links) args.insert(args.end(), {"--port", link});
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = Spawn(args, true);
    Run run;
    if (pid < 0) return run;
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                     usage.ru_stime.tv_usec / 1e6;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string image = MakeImage();
    // Four simulated boxes, each its own process behind a link, for the whole run.
    std::vector<std::string> links;
    std::vector<pid_t> sims;
    for (int i = 0; i < 4; ++i) {
        const std::string link =
            "/tmp/pellox-every-box-bench-" + std::to_string(::getpid()) + "-" + std::to_string(i);
        ::unlink(link.c_str());
        sims.push_back(Spawn({PELLOX_SIM_PATH, "--link", link, "--paced"}, true));
        links.push_back(link);
    }
    for (const std::string& link : links) {
        struct stat st {};
        for (int tries = 0; tries < 500 && ::lstat(link.c_str(), &st) != 0; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::vector<std::vector<double>> times(std::size(kCounts)), cpu(std::size(kCounts));
    bool failed = false;
    for (int round = 1; round <= rounds && !failed; ++round) {
        std::printf("round %d:", round);
        for (std::size_t c = 0; c < std::size(kCounts); ++c) {
            const std::vector<std::string> used(links.begin(), links.begin() + kCounts[c]);
            const Run run = WriteEveryBox(used, image);
            if (run.status != 0) {
                std::printf(" %d boxes failed (exit status %d)\n", kCounts[c], run.status);
                failed = true;
                break;
            }
            times[c].push_back(run.seconds);
            cpu[c].push_back(run.cpuSeconds / run.seconds);
            std::printf(" %d box%s %.3f s (CPU %.0f%%)", kCounts[c], kCounts[c] == 1 ? "" : "es",
                        run.seconds, 100 * run.cpuSeconds / run.seconds);
        }
        std::printf("\n");
    }
    for (pid_t pid : sims) ::kill(pid, SIGTERM);
    for (pid_t pid : sims) ::waitpid(pid, nullptr, 0);
    for (const std::string& link : links) ::unlink(link.c_str());
    std::remove(image.c_str());
    if (failed) return 1;
    std::printf("median of %d:", rounds);
    for (std::size_t c = 0; c < std::size(kCounts); ++c) {
        std::printf(" %d box%s %.3f s (CPU %.0f%% of one core)", kCounts[c],
                    kCounts[c] == 1 ? "" : "es", Median(times[c]), 100 * Median(cpu[c]));
    }
    std::printf(", ratio 4 boxes / 1 box %.3f\n", Median(times[2]) / Median(times[0]));
    return 0;
}
