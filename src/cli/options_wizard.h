// The setup wizard of the command line: the target options applied through the wizard
// model, so that its checks and messages are the window's.
#pragma once

#include "session/wizard_model.h"
#include "session/wizard_runner.h"

namespace pellox {
class MessageSink;
}

namespace pellox::cli {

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

}  // namespace pellox::cli
