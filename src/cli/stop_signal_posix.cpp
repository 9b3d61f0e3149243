#include <signal.h>
#include <unistd.h>

#include <csignal>

#include "cli/stop_signal.h"

namespace pellox::cli {

namespace {

volatile std::sig_atomic_t requested = 0;
struct sigaction previousInt;
struct sigaction previousTerm;

void OnSignal(int) {
    if (requested) _exit(kExitStopped);
    requested = 1;
}

}  // namespace

StopSignal::StopSignal() {
    requested = 0;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait for the box returns at once, so the stop is seen without delay.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);
}

StopSignal::~StopSignal() {
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
}

bool StopSignal::Requested() {
    return requested != 0;
}

}  // namespace pellox::cli
