/*
 * Passes the choices held to ApplyWizardChoices, keeps its full result and returns acceptance.
 */
#include "cli/options_wizard.h"

namespace pellox::cli {

bool OptionsWizard::Run(SessionSettings& settings) {
    result_ = ApplyWizardChoices(settings, messages_, choices_);
    return result_.outcome == WizardOutcome::Accepted;
}

}  // namespace pellox::cli
