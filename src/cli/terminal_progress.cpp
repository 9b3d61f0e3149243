/*
 * Draws the bar by rewriting one line of standard error after a carriage return, skips redraws
 * that come too soon or would change nothing, and ends the line once.
 */
#include "cli/terminal_progress.h"

#include <unistd.h>

#include <cstdio>

#include "operations/operation_runner.h"

namespace pellox::cli {

TerminalProgress::TerminalProgress(const std::string& label, bool enabled)
    : label_(label), enabled_(enabled && ::isatty(STDERR_FILENO) == 1) {}

void TerminalProgress::Update(int position, unsigned done, unsigned total) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    // The first draw and a finished count pass at once, so a short operation still shows its full
    // bar.
    if (drawn_ && done < total && now - lastDraw_ < kRedrawInterval) return;
    std::string line = label_ + " " + ProgressBarText(position, done, total);
    if (line == last_) return;
    std::fprintf(stderr, "\r%s", line.c_str());
    std::fflush(stderr);
    last_ = line;
    drawn_ = true;
    lastDraw_ = now;
}

// Clearing `drawn_` makes a second call, such as the destructor's after an explicit one, print
// nothing.
void TerminalProgress::Finish() {
    if (!drawn_) return;
    std::fprintf(stderr, "\n");
    std::fflush(stderr);
    drawn_ = false;
    last_.clear();
}

}  // namespace pellox::cli
