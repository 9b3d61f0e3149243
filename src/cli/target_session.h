// One connected target for the length of a command: finds the box, connects with the
// target options, and disconnects again.
#pragma once

#include <memory>
#include <string>

#include "app/application.h"
#include "cli/cli.h"
#include "cli/command_messages.h"
#include "cli/options_wizard.h"
#include "cli/target_options.h"
#include "session/connect.h"

namespace pellox::sim {
class PtySimulator;
}

namespace pellox::cli {

class TargetSession {
public:
    TargetSession(const CommonOptions& common, const TargetOptions& target);
    ~TargetSession();

    // Finds the box and connects. Returns kExitOk when the target is connected, otherwise
    // kExitFailed (the message is on standard error, the supply switched off again).
    int Open();
    // Finds the box only, for the commands that talk to the box itself (Load into its
    // store, the firmware update). kExitOk when the box is ready, or with `firmwareUpdate`
    // also when it asks for new firmware; otherwise kExitFailed.
    int Find(bool firmwareUpdate = false);
    // Disconnects when Open sent anything. kExitOk, or kExitFailed when the box did not
    // acknowledge switching the supply off.
    int Close();

    Application& App() { return app_; }
    CommandMessages& Messages() { return messages_; }
    sim::PtySimulator* Simulator() { return simulator_.get(); }
    ConnectOutcome Outcome() const { return outcome_; }
    // The message that made Open fail.
    const std::string& Failure() const { return failure_; }

private:
    CommonOptions common_;
    CommandMessages messages_;
    SimulatedBox simulator_;
    Application app_;
    OptionsWizard wizard_;
    ConnectOutcome outcome_ = ConnectOutcome::NotStarted;
    bool needsDisconnect_ = false;
    std::string failure_;
};

// What an operation needs before it starts: a connected target (Erase, Write), the box
// (Load into its store), or the box also when it asks for new firmware (the update).
enum class SessionNeed { ConnectedTarget, Box, BoxForFirmware };

// Opens `session` as far as `need` says; when that fails and `json` is set, prints
// {"ok":false,"message":...} for it. Returns what TargetSession::Open or Find returns.
int OpenForOperation(TargetSession& session, SessionNeed need, bool json);

}  // namespace pellox::cli
