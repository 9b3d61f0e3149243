// The production log of --log FILE: one JSON line for every box and job that changes a
// target or a box (erase, write, load, firmware), appended as the job ends. Several
// processes (a bench of several PCs on a shared folder, or several runs side by side) may
// append to one file: each line goes out whole in one append. The ID code never appears.
#pragma once

#include <string>
#include <vector>

#include "cli/append_file.h"
#include "cli/json_output.h"

namespace pellox::cli {

// What one job did on one box, as the log, the --json output and the summary of
// --every-box tell it.
struct BoxRun {
    std::string command;  // "write"
    std::string port;
    std::string serial;       // the box's USB serial number, where the system knows it
    std::string group;        // the target group's command-line name; empty for the firmware
    std::string device;       // the target's device name, where Connect read one
    std::string file;         // the file's name, without its folder; empty for Erase
    std::string pagesSha256;  // of the image's pages as sent; empty for Erase
    // The file's parameter values (Load writes them into the box's store).
    uint32_t pl = 0, snAddr = 0, snDate = 0, snStar = 0, snMax = 0;
    bool hasParameters = false;
    std::vector<uint16_t> blocks;  // Erase: the blocks asked for
    unsigned done = 0;             // pages or blocks acknowledged
    unsigned total = 0;
    std::string unit;     // "pages" or "blocks"
    std::string outcome;  // the outcome's name: "WriteCompleted", "TimeOut", "NoBox"
    std::string message;
    std::string details;     // where a failure happened; empty for none
    std::string disconnect;  // the Disconnect's failure; empty when it succeeded or none ran
    std::string boxAfter;    // the firmware update: what answered after the restart
    bool stopped = false;
    int status = 0;  // the exit status this box alone would give
    double seconds = 0;
    std::string time;  // when the job ended: UTC, ISO 8601 ("2026-12-18T09:55:01Z")
};

// The run's line of the log: every field of `run`, the host, and the time.
Json LogLine(const BoxRun& run, const std::string& host);

class ProductionLog {
public:
    // Opens `path` for appending before anything is sent: false with `error` set when it
    // cannot be.
    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const { return file_.IsOpen(); }
    // Appends the line of `run`; false (after a message on standard error) when the line did
    // not reach the file whole.
    bool Append(const BoxRun& run);

private:
    AppendFile file_;
    std::string path_;
    std::string host_ = HostName();
};

// The time now as the log writes it: UTC, ISO 8601, to the second.
std::string UtcNow();

}  // namespace pellox::cli
