// The operation monitor: the handler of timer 102 that runs every long operation (Erase,
// Write, Load, firmware update) one step per tick. On a tick it either sends the next step
// of the running operation or reads the box's 6-byte answer to the step sent before; it
// counts missed answers against the operation's budget and ends the operation with its
// message. Each operation plugs in its send and acknowledge steps through
// MonitoredOperation, so a new operation needs no change here.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "core/messages.h"
#include "link/exchange.h"
#include "link/frames.h"

namespace pellox {

class Link;
class SessionContext;
class TimerService;

// Timer periods the starters arm timer 102 with.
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

inline constexpr const char* kTimeOutText = "Time out error!";

// The end poll over `link`: up to kEndPollBudget pauses of 1 ms, each followed by a read of
// up to 6 bytes into the frame buffer, until one gives 6 bytes with byte 1 = 0x06.
bool EndPoll(Link& link);

// What one send step did.
struct StepOutcome {
    enum class Kind {
        Sent,         // the step's frames went out: the answer phase follows
        WriteFailed,  // a frame was not written in full: "Programmer is broken"
        Finished,     // nothing was left to send: the operation completes
        Failed,       // the step ended the operation with `message` (e.g. a failed end poll)
    };
    Kind kind = Kind::Sent;
    Message message;

    static StepOutcome Sent() { return {Kind::Sent, {}}; }
    static StepOutcome WriteFailed() { return {Kind::WriteFailed, {}}; }
    static StepOutcome Finished() { return {Kind::Finished, {}}; }
    static StepOutcome Failed(Message message) { return {Kind::Failed, std::move(message)}; }
};

// The two steps an operation gives the monitor.
class MonitoredOperation {
public:
    virtual ~MonitoredOperation() = default;
    // Sends the next step's frame (or frames) with the link, or reports that nothing is
    // left. Called on a tick of the send phase.
    virtual StepOutcome SendStep() = 0;
    // Counts the answered step and sets the progress position. Called on a tick that read
    // a whole acknowledgement.
    virtual void AcknowledgeStep() = 0;
    // Runs after the completion (its message shown, the buttons back): the firmware update
    // restarts the box here.
    virtual void Completed() {}
};

// What the monitor's fixed table says about one operation code.
struct OperationProfile {
    int periodMs;
    int32_t budgetTicks;
    const char* successText;
    const char* errorText;  // an answer that is not an acknowledgement
    bool resetBarOnTimeOut;
};
// The profile of operation codes 0 to 3; nullptr for any other code.
const OperationProfile* ProfileOf(uint8_t operationCode);

// How the last operation run by the monitor ended.
enum class MonitorOutcome {
    None,  // nothing was armed since the last Reset
    Running,
    Completed,
    Refused,  // a 6-byte answer that was not 55 06
    TimedOut,
    WriteFailed,
    Failed,  // a step ended it with its own message
};

class OperationMonitor {
public:
    OperationMonitor(SessionContext& app, TimerService& timers);
    OperationMonitor(const OperationMonitor&) = delete;
    OperationMonitor& operator=(const OperationMonitor&) = delete;

    // Plugs in the steps of operation code 0 to 3.
    void Attach(uint8_t operationCode, MonitoredOperation& operation);

    // The starters' common part before their own preparation: operation buttons off,
    // Connect hidden, the progress bar shown and enabled at position 0.
    void ShowOperationLayout();
    // Clears the awaiting-reply flag and arms timer 102 with the period of the operation
    // code already set in the operation state.
    void Arm();

    // One tick of a window timer. Ticks of other ids, ticks while no operation is armed
    // and ticks with an operation code outside 0 to 3 do nothing.
    void Tick(int timerId);
    // A tick, and when it took an acknowledgement, the send of the next step at once: the
    // next frame leaves as soon as the answer is in instead of at the next period (one
    // acknowledged frame at a time still). The budgets count only ticks that find nothing.
    void TickThrough(int timerId);

    // The end poll: up to kEndPollBudget pauses of 1 ms, each followed by a read of up to
    // 6 bytes into the frame buffer, until one gives 6 bytes with byte 1 = 0x06.
    bool EndPoll();

    bool Running() const { return running_; }
    MonitorOutcome LastOutcome() const { return outcome_; }
    void ResetOutcome() { outcome_ = running_ ? MonitorOutcome::Running : MonitorOutcome::None; }
    // True while the monitor awaits an answer and a whole one is already queued, so that
    // a tick now would take it. A tick driver may deliver a tick at once when this turns
    // true instead of waiting for the next period; the time-out still counts only ticks
    // that find no answer.
    bool AnswerWaiting() const;
    // Sleeps until bytes arrive from the box or `most` has passed.
    void WaitForInput(std::chrono::microseconds most);

private:
    void AnswerPhase(const OperationProfile& profile, MonitoredOperation& operation);
    void SendPhase(const OperationProfile& profile, MonitoredOperation& operation);
    void StopTimer();
    void Complete(const OperationProfile& profile);

    SessionContext& app_;
    TimerService& timers_;
    std::array<MonitoredOperation*, 4> operations_{};
    std::array<uint8_t, kAckLength> reply_{};  // the monitor's own reply buffer
    bool running_ = false;
    MonitorOutcome outcome_ = MonitorOutcome::None;
};

}  // namespace pellox
