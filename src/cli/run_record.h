// What one run of the command line keeps for its traces (--trace): each trace stays open
// until the command has returned its exit status, so that its last line can tell it
// (TraceFile::End). RunCommandLine holds the record; a command hands it each trace it opens.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "link/trace_file.h"

namespace pellox::cli {

// The options of pellox whose values no trace may show (the simulated box's own are marked
// in its table): the ID code given on the command line.
inline const std::vector<std::string> kSecretOptions = {"--id-code"};

class RunRecord {
public:
    explicit RunRecord(std::string command) : command_(std::move(command)) {}

    // The command line as the traces' headings show it.
    const std::string& Command() const { return command_; }
    // Keeps `trace` open until the run ends.
    void Keep(std::shared_ptr<TraceFile> trace) {
        std::lock_guard lock(mutex_);
        traces_.push_back(std::move(trace));
    }
    // The last line of every trace kept.
    void End(int exitStatus) {
        std::lock_guard lock(mutex_);
        for (const auto& trace : traces_) trace->End(exitStatus);
        traces_.clear();
    }

private:
    std::string command_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<TraceFile>> traces_;
};

// Hands an open trace of a command to the run's record.
inline void KeepTrace(const CommonOptions& options, const std::shared_ptr<TraceFile>& trace) {
    if (options.record && trace->IsOpen()) options.record->Keep(trace);
}

}  // namespace pellox::cli
