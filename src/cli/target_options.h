// The target options of the commands that connect a target (info, erase, write): the
// wizard's choices given on the command line, checked by the wizard's own rules, and a
// session that finds the box, connects, and disconnects again.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "core/application.h"
#include "core/messages.h"
#include "session/connect.h"
#include "session/wizard_model.h"
#include "session/wizard_runner.h"

namespace pellox::sim {
class PtySimulator;
}

namespace pellox::cli {

struct TargetOptions {
    WizardChoices choices;  // group RL78 unless --group says otherwise
    bool groupGiven = false;
};

// Takes argv[i] if it is a target option (advancing i past its value). Returns false with
// an empty error when argv[i] is not one.
//   --group NAME|CODE   rl78, rl78g10, rx1xx, rx61x, rx65x, ra2, ra4, ra6, or 0x10 ... 0x32
//   --supply 5V|3V|off  the supply the box gives the target board
//   --mode sci|fine     --bit-rate N     --clock MHZ
//   --id-code TEXT      --id-chars (TEXT is characters, not hexadecimal)   --forget-id
bool ParseTargetOption(int argc, char** argv, int& i, TargetOptions& options, std::string& error);
std::string TargetOptionsHelp();

// After parsing: checks the simulator options, lets a simulated target follow --group when
// no --target was given, and runs the choices through the wizard's rules on a scratch
// session (its refusal messages are printed on standard error). False: bad usage, with
// `error` set (possibly empty when the wizard's message already said why).
bool PrepareTargetOptions(TargetOptions& target, CommonOptions& common, std::string& error);

// A wizard that applies the target options through the wizard model.
class OptionsWizard final : public WizardRunner {
public:
    OptionsWizard(const WizardChoices& choices, MessageSink& messages)
        : choices_(choices), messages_(messages) {}
    bool Run(SessionSettings& settings) override;
    const WizardResult& Result() const { return result_; }

private:
    WizardChoices choices_;
    MessageSink& messages_;
    WizardResult result_;
};

// Messages of a command: every message box text goes to standard error (standard output
// carries only the command's result); questions are answered Yes. While `hold` is set,
// messages are kept instead and printed by Release().
class CommandMessages final : public MessageSink {
public:
    explicit CommandMessages(bool quiet = false) : quiet_(quiet) {}
    Answer Show(const Message& message) override;
    void Hold() { hold_ = true; }
    // Prints the held messages (unless `drop`) and stops holding.
    void Release(bool drop);
    std::vector<Message> shown;

private:
    void Print(const Message& message) const;
    bool quiet_;
    bool hold_ = false;
    std::vector<Message> held_;
};

// One connected target for the length of a command.
class TargetSession {
public:
    TargetSession(const CommonOptions& common, const TargetOptions& target);
    ~TargetSession();

    // Finds the box and connects. Returns kExitOk when the target is connected, otherwise
    // kExitFailed (the message is on standard error, the supply switched off again).
    int Open();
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
    std::unique_ptr<sim::PtySimulator> simulator_;
    Application app_;
    OptionsWizard wizard_;
    ConnectOutcome outcome_ = ConnectOutcome::NotStarted;
    bool needsDisconnect_ = false;
    std::string failure_;
};

// Opens `session` for a command that runs an operation; when that fails and `json` is
// set, prints {"ok":false,"message":...} for it. Returns what TargetSession::Open returns.
int OpenForOperation(TargetSession& session, bool json);

}  // namespace pellox::cli
