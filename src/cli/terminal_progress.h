// The progress bar of a running operation on a terminal: one line on standard error,
// redrawn in place, and only when standard error is a terminal.
#pragma once

#include <chrono>
#include <string>

namespace pellox::cli {

class TerminalProgress {
public:
    // `enabled` false (for example with --json) draws nothing even on a terminal.
    TerminalProgress(const std::string& label, bool enabled);
    ~TerminalProgress() { Finish(); }

    // Redraws the line at most every kRedrawInterval, and always when `done` reaches
    // `total`.
    void Update(int position, unsigned done, unsigned total);
    // Ends the line, if one was drawn, so that messages start on a line of their own.
    void Finish();

private:
    static constexpr std::chrono::milliseconds kRedrawInterval{50};
    std::string label_;
    bool enabled_;
    bool drawn_ = false;
    std::string last_;
    std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace pellox::cli
