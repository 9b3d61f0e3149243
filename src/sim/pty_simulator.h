// Runs a simulated Box behind a pseudo-terminal on a thread of its own. The slave side
// is an ordinary terminal device that SerialPort opens like a real port.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "sim/box.h"

namespace pellox::sim {

class PtySimulator {
public:
    explicit PtySimulator(BoxSettings settings = {});
    ~PtySimulator();
    PtySimulator(const PtySimulator&) = delete;
    PtySimulator& operator=(const PtySimulator&) = delete;

    // Opens the pseudo-terminal and starts answering. False when no terminal could be had.
    bool Start();
    void Stop();
    // Path of the terminal device a host opens, such as /dev/pts/3.
    const std::string& DevicePath() const { return devicePath_; }
    // Makes `link` a symbolic link to the device (replacing an old link); false on failure.
    bool LinkDevice(const std::string& link);

    // Runs `fn` on the box while no frame is being handled.
    template <typename F>
    auto WithBox(F&& fn) {
        std::lock_guard lock(boxMutex_);
        return fn(box_);
    }
    std::vector<LogEntry> Log() const;
    std::vector<Frame> FramesReceived() const;
    void ClearLog();
    void AddFault(Fault fault);

    // Called with every log entry as it happens (from the simulator's thread).
    void SetLogListener(std::function<void(const LogEntry&)> listener);

    // The box goes away: the terminal hangs up, as when a USB device is pulled out. The
    // host's reads and writes fail from then on. Returns once it has happened.
    void Unplug();
    bool Unplugged() const { return unplugged_; }

    // Waits, at most `timeoutMs`, until the box has taken every byte the host wrote and
    // its answers are queued for the host. A pause the box keeps on purpose (a delayed or
    // split reply, the wire pacing) does not count as working. False on time-out.
    bool WaitUntilAnswered(int timeoutMs);
    // Waits, at most `timeoutMs`, until the box has sent everything it is going to send,
    // late pieces and delayed replies included. False on time-out.
    bool WaitUntilQuiet(int timeoutMs);

private:
    void Run();
    void HangUp();
    bool WaitUntilSettled(int timeoutMs, const std::atomic<bool>& busy);

    mutable std::mutex boxMutex_;
    Box box_;
    int master_ = -1;
    int slaveKeeper_ = -1;  // keeps the terminal alive while no host has it open
    std::string devicePath_;
    std::string linkPath_;
    std::atomic<bool> running_{false};
    std::atomic<bool> answering_{false};  // taking input or writing replies
    std::atomic<bool> sending_{false};    // the same, and the pauses kept on purpose
    std::atomic<bool> unplugRequested_{false};
    std::atomic<bool> unplugged_{false};
    mutable std::mutex lineMutex_;  // guards master_ and slaveKeeper_ against HangUp
    std::thread thread_;
    std::function<void(const LogEntry&)> listener_;
};

}  // namespace pellox::sim
