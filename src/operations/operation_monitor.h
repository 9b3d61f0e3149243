// The operation monitor: the handler of timer 102 that runs every job (Erase, Write, Load,
// the firmware update) one step per tick. On a tick it either sends the job's next step or
// reads the box's 6-byte answer to the step sent before; it counts missed answers against
// the job's budget and ends the job with its result. A job asked to stop ends after the
// step in flight. The monitor runs one job at a time and tells its listener how the job
// progresses and how it ended; it knows no window.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "link/exchange.h"
#include "link/frames.h"
#include "operations/job.h"

namespace pellox {

class Box;
class Link;
class TimerService;

// Timer periods the jobs are paced with.
inline constexpr int kFastTickPeriodMs = 1;   // Erase and Write
inline constexpr int kSlowTickPeriodMs = 10;  // Load and firmware update

// Ticks without an answer after a sent step before "Time out error!".
inline constexpr int32_t kEraseBudgetTicks = 200;
inline constexpr int32_t kWriteBudgetTicks = 5000;
inline constexpr int32_t kLoadBudgetTicks = 100;
inline constexpr int32_t kFirmwareBudgetTicks = 200;

// The end poll after a closing command: pause-first polls of 1 ms and one read.
inline constexpr int kEndPollBudget = 300;

// Progress factors of the acknowledge steps (the bar shows values above 100 as full).
inline constexpr uint32_t kProgressFactor = 150;          // Erase, Write, Load
inline constexpr uint32_t kFirmwareProgressFactor = 105;  // firmware update

// The end poll over `link`: up to kEndPollBudget pauses of 1 ms, each followed by a read of
// up to 6 bytes into the frame buffer, until one gives 6 bytes with byte 1 = 0x06.
bool EndPoll(Link& link);

// What the monitor's fixed table says about one operation code.
struct OperationProfile {
    int periodMs;
    int32_t budgetTicks;
    Outcome success;
    Outcome refused;  // an answer that is not an acknowledgement
    // A time-out takes the progress bar back to 0 (Erase and Write; Load and the firmware
    // update leave it where it stood).
    bool resetBarOnTimeOut;
};
// The profile of operation codes 0 to 3; nullptr for any other code.
const OperationProfile* ProfileOf(uint8_t operationCode);

// How the last job run by the monitor ended.
enum class MonitorOutcome {
    None,  // nothing was run since the last Reset
    Running,
    Completed,
    Refused,  // a 6-byte answer that was not 55 06
    TimedOut,
    WriteFailed,
    Failed,   // a step (or the start) ended it with its own result
    Stopped,  // it was asked to stop and did
};

// Told of the job the monitor runs.
class JobListener {
public:
    virtual ~JobListener() = default;
    // After every acknowledged step.
    virtual void JobProgressed(const Job& job) { (void)job; }
    // Once, when the job has ended (its result is set, the timer stopped).
    virtual void JobEnded(Job& job) { (void)job; }
    // Asked at every point where the job may stop (before its start exchanges, after them,
    // before each step): true stops it there, as Job::Cancel does. For a stop that comes
    // from outside the job (a signal) at any moment.
    virtual bool StopRequested() { return false; }
};

class OperationMonitor {
public:
    OperationMonitor(Box& box, TimerService& timers);
    OperationMonitor(const OperationMonitor&) = delete;
    OperationMonitor& operator=(const OperationMonitor&) = delete;

    void SetListener(JobListener* listener) { listener_ = listener; }

    // Runs `job`: its start exchanges, then timer 102 armed with the job's period. False
    // when the job ended at its start (its result says why; the listener has heard).
    // Refused while another job runs.
    bool Run(Job& job);

    // One tick of a window timer. Ticks of other ids and ticks while no job runs do nothing.
    void Tick(int timerId);
    // A tick, and when it took an acknowledgement, the send of the next step at once: the
    // next frame leaves as soon as the answer is in instead of at the next period (one
    // acknowledged frame at a time still). The budgets count only ticks that find nothing.
    void TickThrough(int timerId);

    bool Running() const { return job_ != nullptr; }
    Job* Current() const { return job_; }
    MonitorOutcome LastOutcome() const { return outcome_; }
    // True while the monitor awaits an answer and a whole one is already queued, so that
    // a tick now would take it. A tick driver may deliver a tick at once when this turns
    // true instead of waiting for the next period; the time-out still counts only ticks
    // that find no answer.
    bool AnswerWaiting() const;
    // Sleeps until bytes arrive from the box or `most` has passed.
    void WaitForInput(std::chrono::microseconds most);

private:
    // True when `job` is to stop at this point: asked of the job or of the listener.
    bool StopAsked(const Job& job) const;
    void AnswerPhase(const OperationProfile& profile, Job& job);
    void SendPhase(const OperationProfile& profile, Job& job);
    void End(MonitorOutcome outcome, Result result);
    // Where a failed job stood, for its message: the step in flight (its page or block and
    // address), what the box answered (`answer`, empty for nothing), how far it had got.
    std::string WhereItFailed(const Job& job, const std::string& answer) const;

    Box& box_;
    TimerService& timers_;
    JobListener* listener_ = nullptr;
    Job* job_ = nullptr;
    std::array<uint8_t, kAckLength> reply_{};  // the monitor's own reply buffer
    std::string stepInFlight_;                 // the name of the step sent last
    MonitorOutcome outcome_ = MonitorOutcome::None;
};

}  // namespace pellox
