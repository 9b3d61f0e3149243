// The wizard's memory of each family's last choices, kept with QSettings in the program's
// settings place (beside the remembered folders). The ID code is not among them.
#pragma once

#include "session/wizard_memory.h"

namespace pellox {

// What was stored; values that are not numbers read as absent (the model checks the rest).
WizardMemory ReadWizardMemory();
void StoreWizardMemory(const WizardMemory& memory);

}  // namespace pellox
