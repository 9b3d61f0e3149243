// pellox-sim: a simulated box on a pseudo-terminal, for demos and tests without hardware.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "sim/flash_file.h"
#include "sim/options.h"
#include "sim/pty_simulator.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) {
    g_stop = 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "pellox-sim " PELLOX_VERSION "\n";
        return 0;
    }
    pellox::sim::SimOptions options;
    std::string error;
    if (!pellox::sim::ParseSimOptions(argc, argv, options, error)) {
        std::cerr << "pellox-sim: " << error << "\n" << pellox::sim::SimUsage();
        return 2;
    }
    if (options.help) {
        std::cout << pellox::sim::SimUsage();
        return 0;
    }
    pellox::sim::PtySimulator simulator(options.box);
    const auto target = pellox::sim::ApplyOptions(options, simulator);
    if (!options.quiet) {
        // Every frame and reply, the ID code masked as a trace masks it, and each fault
        // where it reached the wire.
        simulator.SetLogListener([](const pellox::sim::LogEntry& e) {
            std::fprintf(stderr, "%s\n", pellox::sim::LogLine(e).c_str());
        });
    }
    if (!simulator.Start()) {
        std::cerr << "pellox-sim: cannot open a pseudo-terminal: " << std::strerror(errno) << "\n";
        return 1;
    }
    if (!options.link.empty() && !simulator.LinkDevice(options.link)) {
        std::cerr << "pellox-sim: cannot create link " << options.link << ": "
                  << std::strerror(errno) << "\n";
        return 1;
    }
    if (options.replay) {
        const pellox::sim::RecordedRun& run = *options.replay;
        std::string what =
            "replaying " + std::to_string(run.frames.size()) + " frames of '" + run.command + "'";
        // The program cannot be stopped from here: its user does it where the trace's did.
        if (run.framesBeforeStop)
            what += "; its user stopped it after frame " + std::to_string(*run.framesBeforeStop) +
                    ": press Ctrl+C in it there";
        std::fprintf(stderr, "%s\n", what.c_str());
    }
    std::cout << simulator.DevicePath() << std::endl;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (!g_stop) ::pause();
    simulator.Stop();
    if (!options.flashFile.empty() &&
        !pellox::sim::WriteFlashFile(*target, options.flashFile, error)) {
        std::cerr << "pellox-sim: " << error << "\n";
        return 1;
    }
    return 0;
}
