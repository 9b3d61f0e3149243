#include "session/wizard_memory.h"

namespace pellox {

const FamilyChoices* WizardMemory::Of(uint8_t family) const {
    if (family >= families.size() || !families[family]) return nullptr;
    return &*families[family];
}

void WizardMemory::Remember(const SessionSettings& settings, const std::string& clockText) {
    const FamilyInfo* f = FindFamily(settings.TargetFamily);
    if (!f || f->code >= families.size()) return;
    family = f->code;
    families[f->code] =
        FamilyChoices{settings.TargetGroup, settings.PowerOutput, settings.InterfaceMode,
                      settings.BitRate, f->externalClock ? clockText : std::string()};
}

}  // namespace pellox
