#include "session/wizard_choices.h"

#include "core/target_groups.h"
#include "session/wizard_rules.h"

namespace pellox {

WizardResult ApplyWizardChoices(SessionSettings& settings, const WizardChoices& c) {
    auto invalid = [](std::string error) {
        return WizardResult{WizardOutcome::Invalid, std::move(error), std::nullopt};
    };
    const uint8_t family = FamilyOfGroup(c.group);
    const FamilyInfo* traits = FindFamily(family);
    if (!traits) return invalid("unknown target group");
    const std::string label = GroupLabel(c.group);

    if (c.powerOutput && ChoiceIndex(kSupplyChoices, *c.powerOutput) < 0) {
        return invalid("the supply is 50 (5 V), 33 (3 V) or 0");
    }
    if (c.interfaceMode) {
        if (*c.interfaceMode > kInterfaceFine) return invalid("the mode is SCI or FINE");
        if (SupplyPageLast(c.group) && *c.interfaceMode != kInterfaceFine) {
            return invalid(label + " always uses FINE Mode");
        }
        if (SciOnly(c.group) && *c.interfaceMode != kInterfaceSci) {
            return invalid(label + " offers only SCI Mode");
        }
    }
    if (c.bitRate) {
        if (ChoiceIndex(kBitRateChoices, *c.bitRate) < 0) {
            return invalid("the bit rate is 115200, 250000 or 500000");
        }
        if (SupplyPageLast(c.group) && *c.bitRate != kBitRateChoices[0]) {
            return invalid(label + " always uses 115200 bps");
        }
    }
    if (!traits->idCode && (c.clock || c.idCode || c.characterInput || c.forgetIdCode)) {
        return invalid(std::string(traits->label) +
                       " targets take no ID code and no external clock");
    }
    if (!traits->externalClock && c.clock) {
        return invalid(std::string(traits->label) + " targets take no external clock");
    }
    if (c.clock && c.clock->size() > kClockLimit) {
        return invalid("the external clock has at most 2 characters");
    }
    const std::size_t idLimit = c.characterInput ? kIdCharacterLimit : kIdHexLimit;
    if (c.idCode && c.idCode->size() > idLimit) {
        return invalid("the ID code has at most " + std::to_string(idLimit) + " characters");
    }

    // The values the wizard's pages preselect when they are passed with Next>.
    SessionSettings chosen = settings;
    chosen.TargetFamily = family;
    chosen.TargetGroup = c.group;
    chosen.PowerOutput = c.powerOutput.value_or(PreselectedSupply(family));
    chosen.InterfaceMode = ModeForGroup(c.group, c.interfaceMode.value_or(kInterfaceFine));
    chosen.BitRate = BitRateForGroup(c.group, c.bitRate.value_or(chosen.BitRate));
    WizardResult result{WizardOutcome::Accepted, {}, std::nullopt};
    if (traits->idCode) {
        chosen.ForgetIDCode = c.forgetIdCode ? 1 : 0;
        if (traits->externalClock) {
            if (auto message = ClockMessage(
                    ReadClock(c.clock.value_or(kDefaultClockText), chosen.ExternalClock))) {
                return {WizardOutcome::Refused, {}, message};
            }
        }
        // The character box clears the ID edit; without it the edit offers 32 F.
        const std::string text = c.idCode           ? *c.idCode
                                 : c.characterInput ? std::string()
                                                    : std::string(kIdHexLimit, 'F');
        const IdCodeCheck check = ReadIdCode(text, c.characterInput, chosen.IDCode);
        result.message = IdCodeMessage(check, c.characterInput);
        // A short code is taken filled with 0xFF, as the dialog's question answered Yes.
        if (check != IdCodeCheck::Ok && check != IdCodeCheck::Short) {
            result.outcome = WizardOutcome::Refused;
            return result;
        }
    }
    settings = chosen;
    return result;
}

}  // namespace pellox
