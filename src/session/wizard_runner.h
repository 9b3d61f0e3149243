// The target setup wizard as the core sees it: something that runs modally and leaves
// the user's choices in the session settings. The window shows TargetWizard; the command
// line fills the settings from its options; tests fill them directly.
#pragma once

namespace pellox {

struct SessionSettings;

class WizardRunner {
public:
    virtual ~WizardRunner() = default;
    // True when the wizard ended with OK and `settings` holds a complete description.
    virtual bool Run(SessionSettings& settings) = 0;
};

}  // namespace pellox
