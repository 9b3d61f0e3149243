// The wizard's choices given as plain values, for the command line: stored as the wizard
// would store them after its OK, by the same rules (wizard_rules.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/messages.h"
#include "session/session_settings.h"

namespace pellox {

// Absent values keep what the wizard preselects when its page is passed with Next>.
struct WizardChoices {
    uint8_t group = group::kRL78;
    std::optional<uint8_t> powerOutput;    // 50, 33 or 0
    std::optional<uint8_t> interfaceMode;  // 0 SCI, 1 FINE
    std::optional<uint32_t> bitRate;       // 115200, 250000, 500000
    std::optional<std::string> clock;      // the clock edit's text (RX)
    std::optional<std::string> idCode;     // the ID edit's text (RX, RA)
    bool characterInput = false;
    bool forgetIdCode = false;
};

enum class WizardOutcome {
    Accepted,  // the wizard ended with OK; `settings` holds the choices
    Refused,   // OK's checks refused the input; the message went to the sink
    Invalid,   // a value the wizard does not offer for this group; see `error`
};

struct WizardResult {
    WizardOutcome outcome = WizardOutcome::Invalid;
    std::string error;  // for Invalid: what is wrong
    // The message the dialog would have shown: the refusal, or the question about a short
    // ID code, which counts as answered Yes.
    std::optional<Message> message;
};

// Stores the choices in `settings` as the wizard would after its OK: each absent value as
// the wizard's page preselects it when passed with Next>, the clock and the ID code checked
// by the rules of the wizard's OK. Settings are changed only when the outcome is Accepted.
WizardResult ApplyWizardChoices(SessionSettings& settings, const WizardChoices& choices);

}  // namespace pellox
