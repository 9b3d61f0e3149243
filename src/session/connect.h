// Connect and Disconnect of a target: the session settings hold the target's description
// (from the wizard or the command line's options); Connect switches the box's supply on
// and runs the sequence of the chosen group, which reads the target's flash map into the
// session settings and builds the description MCUInfo. Neither knows a window: how far a
// Connect has come goes to its observer, and how it ended is the result it returns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/outcome.h"
#include "link/exchange.h"
#include "session/session_settings.h"

namespace pellox {

class BoxSession;
struct SessionSettings;

// Polls and pauses of the common part and of Disconnect.
inline constexpr int kSupplyPolls = 100;
inline constexpr int kSupplySettleMs = 500;  // after switching a supply on
inline constexpr int kSupplyOffReplyPauseMs = 50;

// The denominator of the progress bar while a group connects.
uint32_t ConnectStepTotal(const SessionSettings& settings);

// Hears how far a Connect has come, and may ask it to stop.
class ConnectObserver {
public:
    virtual ~ConnectObserver() = default;
    // The bar's position after a step (steps × 105 / total; above 100 shows full).
    virtual void Progressed(int position) { (void)position; }
    // Asked before every exchange: true stops the Connect there, after the exchange in
    // flight has ended.
    virtual bool StopRequested() { return false; }
};

// How a Connect ended: Ok with the target's description, or the step's failure. After any
// outcome but Ok the box may be supplying the target: Disconnect switches it off.
struct ConnectResult {
    Result result;
    std::string description;  // MCUInfo, what the status text shows
};

inline constexpr const char* kConnectStoppedText =
    "Connect stopped: the target's supply was switched off.";

// Connects the target that `box.settings` describes.
ConnectResult Connect(BoxSession& box, ConnectObserver* observer = nullptr);

// Returns the session to the disconnected state whatever the box answers, then switches
// the supply off: Ok, or the failure when the box does not acknowledge.
Result Disconnect(BoxSession& box);

// One run of Connect, as the group sequences see it: the exchanges with their failure
// outcomes, the progress steps, the description being built, and the finish.
class ConnectRun {
public:
    ConnectRun(BoxSession& session, ConnectObserver* observer);

    // Sends the first `frameLength` bytes of the frame buffer and polls per `waitFor`. On a
    // short write the Connect fails with ProgrammerBroken; when no valid reply comes, with
    // `failure`. Returns true only for a valid reply. A stop asked for before the exchange
    // fails the Connect with Stopped instead, and nothing is sent.
    bool Exchange(int frameLength, const PollPlan& waitFor, Outcome failure);
    // The same for an exchange the sequence ran itself: true only for Ok.
    bool Report(ExchangeResult result, Outcome failure);
    // Fails the Connect with an outcome that is not tied to an exchange.
    void Fail(Outcome outcome);

    void AdvanceProgress();
    // A connect step that does not move the bar.
    void SilentStep();
    // The end of every sequence that runs through: TargetConnected set.
    void Finish();
    // Tells the link's trace which step of the Connect the frames that follow belong to.
    void NameStep();

    // True when the observer asks to stop; the Connect then fails with Stopped.
    bool Stopping();

    BoxSession& session;
    std::string MCUInfo;
    // The areas a target listed, read before they are taken into the session.
    std::vector<FlashArea> listedAreas;
    Result failure;  // how the run failed, once it has

private:
    ConnectObserver* observer_;
    // The steps counted of the group's total (ConnectStepTotal): the bar stands at
    // steps × 105 / total.
    uint32_t steps_ = 0;
    uint32_t total_ = 1;
};

}  // namespace pellox
