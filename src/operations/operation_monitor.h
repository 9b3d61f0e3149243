// The operation monitor runs every job (Erase, Write, Load, the firmware update) one step a
// tick. On a tick it either sends the job's next step or reads the box's 6-byte answer to
// the step sent before; it counts missed answers against the job's budget and ends the job
// with its result. A job asked to stop ends after the step in flight. The exchange in flight
// (an answer awaited, its length, the ticks left) is the monitor's; how the job is paced
// (its period, its budget, the bar on a time-out) is the job's. The monitor runs one job at
// a time and tells its listener how the job progresses and how it ended; the ticks come
// from a Ticker that it arms, whatever delivers them.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "link/exchange.h"
#include "link/frames.h"
#include "operations/job.h"

namespace pellox {

class BoxSession;
class Link;
class Ticker;

// The end poll after a closing command: pause-first polls of 1 ms and one read.
inline constexpr int kEndPollBudget = 300;

// The end poll over `link`: up to kEndPollBudget pauses of 1 ms, each followed by a read of
// up to 6 bytes into the reply buffer, until one gives 6 bytes with byte 1 = 0x06.
bool EndPoll(Link& link);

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
    OperationMonitor(BoxSession& box, Ticker& ticker);
    OperationMonitor(const OperationMonitor&) = delete;
    OperationMonitor& operator=(const OperationMonitor&) = delete;

    void SetListener(JobListener* listener) { listener_ = listener; }

    // Runs `job`: its start exchanges, then the ticker armed with the job's period. False
    // when the job ended at its start (its result says why; the listener has heard).
    // Refused while another job runs. The job must outlive its run.
    bool Run(Job& job);

    // One tick. Ticks while no job runs do nothing.
    void Tick();
    // A tick, and when it took an acknowledgement, the send of the next step at once: the
    // next frame leaves as soon as the answer is in instead of at the next period (one
    // acknowledged frame at a time still). The budgets count only ticks that find nothing.
    void TickThrough();

    bool Running() const { return job_ != nullptr; }
    Job* Current() const { return job_; }
    // True while the step sent last awaits its answer.
    bool AwaitingAnswer() const { return awaitingReply_; }
    // The ticks the step in flight may still go without its answer.
    int32_t TicksLeft() const { return ticksLeft_; }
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
    void AnswerPhase(Job& job);
    void SendPhase(Job& job);
    void End(MonitorOutcome outcome, Result result);
    // Where a failed job stood, for its message: the step in flight (its page or block and
    // address), what the box answered (`answer`, empty for nothing), how far it had got.
    std::string WhereItFailed(const Job& job, const std::string& answer) const;

    BoxSession& box_;
    Ticker& ticker_;
    JobListener* listener_ = nullptr;
    Job* job_ = nullptr;
    JobPacing pacing_;  // the running job's
    // The exchange in flight.
    bool awaitingReply_ = false;
    int32_t ticksLeft_ = 0;
    std::array<uint8_t, kAckLength> reply_{};  // the monitor's own reply buffer
    std::string stepInFlight_;                 // the name of the step sent last
    MonitorOutcome outcome_ = MonitorOutcome::None;
};

}  // namespace pellox
