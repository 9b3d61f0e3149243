/*
 * Runs a command's job on one box, or on several at the same time, and turns each result into a
 * log line, JSON and an exit status. For several boxes, the ports are first probed one after
 * another; then each box found gets a thread with its own BoxCommand, which calls the function the
 * command passed in. That function fills a BoxResult, with EndBeforeTheJob when it gives up early
 * or EndAfterTheJob once a job has reported. The threads share the terminal lines, the log and the
 * JSON output, so each of these is used under a mutex.
 */
#include "cli/every_box.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "app/in_process_simulator.h"
#include "app/session_port.h"
#include "cli/stop_signal.h"
#include "link/port_list.h"
#include "operations/job.h"
#include "operations/operation_runner.h"
#include "session/box_session.h"
#include "session/discovery.h"

namespace pellox::cli {

namespace {

constexpr std::chrono::milliseconds kRedrawInterval{100};
constexpr int kBarWidth = 20;

// The lines of the boxes as they run: on a terminal, one line a box redrawn in place on
// standard error; elsewhere nothing until a box ends, then its lines.
class BoxLines {
public:
    // Prints one line a box at once, since Redraw moves the cursor up over lines that must already
    // be there. It runs before the threads start, so it takes no lock.
    BoxLines(const std::vector<BoxToRun>& boxes, bool terminal) : terminal_(terminal) {
        for (const BoxToRun& b : boxes) {
            Line line;
            line.head = b.device + (b.serial.empty() ? "" : "  serial " + b.serial);
            line.state = "starting";
            lines_.push_back(std::move(line));
        }
        if (terminal_) {
            for (const Line& l : lines_) std::fprintf(stderr, "%s\n", Text(l).c_str());
            std::fflush(stderr);
        }
    }

    void Progress(std::size_t i, const std::string& device, const JobProgress& p,
                  const char* name) {
        std::lock_guard lock(mutex_);
        lines_[i].device = device;
        // Stored even when Redraw skips the drawing, so the next redraw, whichever box causes it,
        // shows the newest state.
        lines_[i].state =
            std::string(name) + " " + ProgressBarText(p.position, p.done, p.total, kBarWidth);
        Redraw(false);
    }
    void Device(std::size_t i, const std::string& device) {
        std::lock_guard lock(mutex_);
        lines_[i].device = device;
        Redraw(false);
    }
    // The box's end: its result, and (elsewhere than on a terminal) its lines at once.
    void Ended(std::size_t i, const BoxRun& run, const std::vector<std::string>& told) {
        std::lock_guard lock(mutex_);
        Line& l = lines_[i];
        l.device = run.device;
        l.state = run.message + Seconds(run.seconds);
        l.told = told;
        if (terminal_) {
            // The final state is drawn regardless of the interval, as no later progress of this
            // box would bring it up.
            Redraw(true);
            return;
        }
        for (const std::string& t : told)
            std::fprintf(stderr, "%s: %s\n", run.port.c_str(), t.c_str());
        std::fflush(stderr);
    }
    // After the last box: on a terminal, what each box told, under its lines.
    void Finish() {
        std::lock_guard lock(mutex_);
        if (!terminal_) return;
        Redraw(true);
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            // The port is what stands before the first double space: "/dev/ttyUSB0  serial 12"
            // gives "/dev/ttyUSB0". Without a serial number, find returns npos and the whole head
            // is taken.
            const std::string port = lines_[i].head.substr(0, lines_[i].head.find("  "));
            for (const std::string& t : lines_[i].told)
                std::fprintf(stderr, "%s: %s\n", port.c_str(), t.c_str());
        }
        std::fflush(stderr);
    }

    static std::string Seconds(double s) {
        char text[32];
        std::snprintf(text, sizeof text, " (%.1f s)", s);
        return text;
    }

private:
    struct Line {
        std::string head;  // port and serial number
        std::string device;
        std::string state;
        std::vector<std::string> told;
    };

    static std::string Text(const Line& l) {
        std::string text = l.head;
        if (!l.device.empty()) text += "  " + l.device;
        return text + "  " + l.state;
    }

    // The caller holds mutex_, which is not recursive, so it must not be locked again here. Unless
    // `now` is set, a call within 100 ms of the last drawing draws nothing.
    void Redraw(bool now) {
        if (!terminal_) return;
        const auto at = std::chrono::steady_clock::now();
        if (!now && at - lastDraw_ < kRedrawInterval) return;
        lastDraw_ = at;
        // With three boxes this moves up three lines. Each line is then cleared, rewritten and
        // ended with a newline, which leaves the cursor below the block again, where the next
        // redraw expects it.
        std::string out = "\x1b[" + std::to_string(lines_.size()) + "A";
        for (const Line& l : lines_) out += "\r\x1b[K" + Text(l) + "\n";
        std::fputs(out.c_str(), stderr);
        std::fflush(stderr);
    }

    // Guards lines_ and lastDraw_, which the box threads change through the public methods.
    std::mutex mutex_;
    bool terminal_;
    std::vector<Line> lines_;
    std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace

// The device name is a counted string: byte 0 holds the length and the characters start at index
// 1. The count is capped at kDeviceNameCapacity, a zero byte ends the name early, and trailing
// spaces are dropped: a count of 5 before "AB   " gives "AB". When nothing is left, the first line
// of the box's description is used.
std::string TargetName(const BoxCommand& box) {
    const SessionSettings& s = box.Settings();
    std::string name;
    const std::size_t length = std::min<std::size_t>(s.DeviceName[0], kDeviceNameCapacity);
    for (std::size_t i = 1; i <= length && s.DeviceName[i] != 0; ++i)
        name += static_cast<char>(s.DeviceName[i]);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (!name.empty()) return name;
    const std::string& d = box.Description();
    return d.substr(0, d.find('\n'));
}

namespace {

void PrintSummary(const std::vector<BoxRun>& runs) {
    // The widths start at those of the headings "box" and "device". The 3 added for a serial
    // number are a space and two parentheses: "ttyS0 (A12)" takes 5 + 3 + 3 = 11.
    std::size_t port = 3, device = 6;
    for (const BoxRun& r : runs) {
        port = std::max(port, r.port.size() + (r.serial.empty() ? 0 : r.serial.size() + 3));
        device = std::max(device, r.device.size());
    }
    const auto row = [&](const std::string& a, const std::string& b, const std::string& c,
                         const std::string& d) {
        // The fourth argument is printed before the third: the time has a fixed column, while the
        // result text can have any length and so ends the line.
        std::printf("%-*s  %-*s  %-8s  %s\n", static_cast<int>(port), a.c_str(),
                    static_cast<int>(device), b.c_str(), d.c_str(), c.c_str());
    };
    row("box", "device", "result", "time");
    for (const BoxRun& r : runs) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f s", r.seconds);
        row(r.port + (r.serial.empty() ? "" : " (" + r.serial + ")"),
            r.device.empty() ? "-" : r.device, r.message, seconds);
    }
    std::fflush(stdout);
}

}  // namespace

// CLI11 keeps references to both variables and fills them while parsing, so they must live until
// then.
void AddEveryBoxOptions(CLI::App& app, bool& everyBox, std::string& log) {
    app.add_flag("--every-box", everyBox,
                 "the same on every box found, all at once (with --port,\n"
                 "on those ports only); exit status 0 only when every\n"
                 "box succeeded")
        ->group(kConnectionGroup);
    app.add_option("--log", log,
                   "append one JSON line a box to FILE as each job ends\n"
                   "(the production log: time, host, port, box, target,\n"
                   "file, outcome; never the ID code)")
        ->type_name("FILE");
}

// Returns nullopt with `error` set when PortsToTry reports an error, but an empty list when no
// port has a usable box; RunOnEveryBox words the two differently. The simulator belongs to the
// caller, because the box threads still use it after this returns.
std::optional<std::vector<BoxToRun>> FindBoxesToRun(const CommonOptions& options,
                                                    SimulatedBox& simulator, bool firmwareUpdate,
                                                    std::string& error) {
    std::vector<std::string> devices;
    if (options.ports.empty()) {
        // Every serial port of the machine (after the simulated box).
        auto ports = PortsToTry(options, simulator, error);
        if (!error.empty()) return std::nullopt;
        // A system that lists no ports ends up as "no box found", not as an error of its own.
        devices = ports.value_or(std::vector<std::string>{});
    } else {
        // The ports named, and the simulated box: nothing else.
        CommonOptions named = options;
        named.ports.clear();
        if (options.simulate) {
            // Called for the simulator only: the ports it returns are not used, and the named ones
            // are added below, after the simulated box.
            auto ports = PortsToTry(named, simulator, error);
            if (!error.empty()) return std::nullopt;
            if (simulator) devices.push_back(simulator.Device());
        }
        devices.insert(devices.end(), options.ports.begin(), options.ports.end());
    }
    std::vector<BoxToRun> found;
    for (const std::string& device : devices) {
        // A box already found is not taken twice, as with the same --port given twice; two threads
        // would otherwise want one port. The names are compared as text.
        if (std::any_of(found.begin(), found.end(),
                        [&](const BoxToRun& b) { return b.device == device; }))
            continue;
        // A session of its own for the probe; the box's thread opens the port again.
        SessionPort port;
        if (simulator.inProcess && device == SimulatedPort::kDevice)
            port.Offer(&simulator.inProcess->port);
        BoxSession probe(port, port);
        const DiscoveryOutcome outcome = ProbePort(device, probe.link, probe.programmer);
        probe.port.Close();
        // A box whose firmware is not ready is of use only to a firmware update; other commands
        // pass over it.
        const bool usable = outcome == DiscoveryOutcome::Ready ||
                            (firmwareUpdate && outcome == DiscoveryOutcome::FirmwareNotReady);
        if (!usable) continue;
        found.push_back({device, DetailsOfPort(device).serialNumber, probe.programmer});
    }
    return found;
}

// Fields the caller has already filled, such as the command or the blocks, stay as they are; the
// JSON becomes the short failure object.
BoxResult& EndBeforeTheJob(BoxCommand& box, BoxResult& out, int status, Outcome outcome,
                           const std::string& message) {
    // Closing comes before DisconnectFailure is read below, so that a failure to disconnect gets
    // into the run.
    box.Close();
    BoxRun& run = out.run;
    run.status = status;
    run.outcome = OutcomeName(outcome);
    run.message = message;
    run.stopped = status == kExitStopped;
    run.disconnect = box.DisconnectFailure();
    out.json = Json{{"ok", false}, {"message", message}};
    return out;
}

// The box must already be closed, as this only reads from it. EraseOnBox ensures that by calling
// Close() within the status argument, which is evaluated before this body runs.
BoxResult& EndAfterTheJob(const BoxCommand& box, BoxResult& out, const JobReport& report,
                          int status) {
    out.json = JobJson(report, status, box);
    BoxRun& run = out.run;
    run.status = status;
    run.outcome = OutcomeName(report.outcome);
    run.message = report.message;
    run.details = report.where;
    run.stopped = report.stopped;
    run.done = report.done;
    run.total = report.total;
    run.unit = report.unit;
    run.disconnect = box.DisconnectFailure();
    return out;
}

BoxResult RunOnOneBox(const CommonOptions& common, const char* command, ProductionLog& log,
                      const std::function<BoxResult(BoxCommand& box)>& runOnBox) {
    BoxCommand box(common, command);
    // The time includes finding the box, while RunOnEveryBox starts its clocks after the probing.
    const auto start = std::chrono::steady_clock::now();
    BoxResult result = runOnBox(box);
    if (log.IsOpen()) {
        BoxRun& run = result.run;
        // Read after the run, because finding the box is part of it.
        run.port = box.TheBox().port.Device();
        run.serial = DetailsOfPort(run.port).serialNumber;
        run.device = TargetName(box);
        run.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.time = UtcNow();
        log.Append(run);
    }
    return result;
}

int RunOnEveryBox(const CommonOptions& common, const char* command, bool firmwareUpdate,
                  ProductionLog& log, const std::function<BoxResult(BoxCommand& box)>& runOnBox) {
    SimulatedBox simulator;
    std::string error;
    const auto boxes = FindBoxesToRun(common, simulator, firmwareUpdate, error);
    if (!boxes) {
        std::fprintf(stderr, "%s\n", error.c_str());
        if (common.json) PrintFailureJson(error);
        return kExitFailed;
    }
    if (boxes->empty()) {
        const std::string none = Result(Outcome::NoBox).Text();
        std::fprintf(stderr, "%s\n", none.c_str());
        if (common.json) PrintFailureJson(none);
        return kExitFailed;
    }

    // With --json no line is redrawn, even on a terminal.
    BoxLines lines(*boxes, !common.json && ::isatty(STDERR_FILENO) == 1);
    std::mutex output;  // the JSON lines and the log, one box at a time
    // One slot a box, sized before the threads start: each thread writes only its own, so this
    // needs no lock, and the summary keeps the order in which the boxes were found.
    std::vector<BoxRun> runs(boxes->size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < boxes->size(); ++i) {
        // `i` is copied because the loop goes on changing it. The rest is captured by reference
        // and outlives the threads, which are joined below.
        threads.emplace_back([&, i] {
            const BoxToRun& found = (*boxes)[i];
            const auto start = std::chrono::steady_clock::now();
            std::vector<std::string> told;
            BoxCommand box(common, command);
            box.UseDevice(found.device, simulator, found.programmer);
            // Messages are gathered instead of printed, as text written between redraws would
            // shift the block of lines.
            box.SetTeller([&told](const std::string& line) { told.push_back(line); });
            box.SetProgress([&](const Job& job) {
                lines.Progress(i, TargetName(box), job.Progress(), job.Name());
            });
            BoxResult result = runOnBox(box);
            BoxRun& run = result.run;
            run.command = command;
            run.port = found.device;
            run.serial = found.serial;
            if (run.device.empty()) run.device = TargetName(box);
            run.seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            run.time = UtcNow();
            lines.Ended(i, run, told);
            {
                std::lock_guard lock(output);
                if (log.IsOpen()) log.Append(run);
                if (common.json) {
                    Json out{{"port", run.port},
                             {"serial", TextOrNull(run.serial)},
                             {"device", TextOrNull(run.device)}};
                    // A key of the job's JSON that equals one above replaces its value; "seconds"
                    // is set afterwards and so wins.
                    for (auto& [key, value] : result.json.items()) out[key] = value;
                    out["seconds"] = run.seconds;
                    PrintJson(out);
                }
            }
            // Must come last: `run` refers into `result`, and the log and the JSON need it before
            // it is moved from.
            runs[i] = std::move(run);
        });
    }
    for (std::thread& t : threads) t.join();
    lines.Finish();

    const auto succeeded = static_cast<std::size_t>(std::count_if(
        runs.begin(), runs.end(), [](const BoxRun& r) { return r.status == kExitOk; }));
    const bool stopped = std::any_of(runs.begin(), runs.end(),
                                     [](const BoxRun& r) { return r.status == kExitStopped; });
    // A stop outranks a failure: with one box succeeded, one failed and one stopped, the status is
    // kExitStopped. `runs` is not empty here, so zero successes cannot pass for all.
    const int status = succeeded == runs.size() ? kExitOk : stopped ? kExitStopped : kExitFailed;
    if (common.json) {
        // Follows the objects of all boxes, since the threads have been joined. "failed" includes
        // stopped boxes: the same three boxes give succeeded 1 and failed 2.
        PrintJson({{"summary", true},
                   {"ok", status == kExitOk},
                   {"boxes", runs.size()},
                   {"succeeded", succeeded},
                   {"failed", runs.size() - succeeded},
                   {"stopped", stopped}});
    } else {
        PrintSummary(runs);
    }
    return status;
}

}  // namespace pellox::cli
