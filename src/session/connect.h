// Connect and Disconnect: the click handler of the main window's Connect button.
//
// The button's text is the session's state: "Connect" while no target is connected,
// "Disconnect" from the moment a Connect starts. A Connect that stops on an error keeps
// "Disconnect", so the next click runs Disconnect and switches the supply off.
//
// Connect runs the wizard, switches the box's supply on, and runs the sequence of the
// chosen group, which reads the target's flash map into the session settings and builds
// the description MCUInfo that the status text shows at the finish.
#pragma once

#include <cstdint>
#include <string>

#include "link/exchange.h"

namespace pellox {

class SessionContext;
class WizardRunner;
struct SessionSettings;

inline constexpr const char* kConnectErrorText = "Target board connect error!";
// A reply that is not what the step expects; also the preparation of Erase and Write.
inline constexpr const char* kConnectAbnormalText = "Target board connect is abnormal!";
// A group whose connect sequence this program does not have yet.
inline constexpr const char* kGroupNotSupportedText = "This target group is not supported yet!";

// Polls and pauses of the common part and of Disconnect.
inline constexpr int kSupplyPolls = 100;
inline constexpr int kSupplySettleMs = 500;  // after switching a supply on
inline constexpr int kSupplyOffReplyPauseMs = 50;

// The denominator of the progress bar while a group connects.
uint32_t ConnectStepTotal(const SessionSettings& settings);

enum class ConnectOutcome {
    Connected,     // the sequence ran to its finish
    Failed,        // stopped on an error after its message: the button says "Disconnect"
    NotStarted,    // the wizard did not end with OK: nothing was sent, the button says "Connect"
    Disconnected,  // the click ran Disconnect
};

// The click on the Connect/Disconnect button: Connect when its text is exactly "Connect",
// Disconnect for any other text.
ConnectOutcome ClickConnectButton(SessionContext& session, WizardRunner& wizard);

ConnectOutcome Connect(SessionContext& session, WizardRunner& wizard);
// Returns to the disconnected state whatever the box answers; then switches the supply off
// and shows a message when the box does not acknowledge.
void Disconnect(SessionContext& session);

// One run of Connect, as the group sequences see it: the exchanges with their failure
// messages, the progress steps, the description being built, and the finish.
class ConnectRun {
public:
    explicit ConnectRun(SessionContext& session) : session(session) {}

    // Sends the first `frameLength` bytes of the frame buffer and polls per `waitFor`. On a
    // short write shows "Programmer is broken"; when no valid reply comes, `failure`
    // (caption "INFO", information icon). Returns true only for a valid reply.
    bool Exchange(int frameLength, const PollSpec& waitFor, const char* failure);
    // Shows a failure message that is not tied to an exchange.
    void Fail(const char* text);

    void AdvanceProgress();
    // A connect step that does not move the bar.
    void SilentStep();
    // The end of every sequence that runs through: the status text shows MCUInfo, Erase
    // and Write become available, the bar goes away, TargetConnected := 1.
    void Finish();

    SessionContext& session;
    std::string MCUInfo;
};

}  // namespace pellox
