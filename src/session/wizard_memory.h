// What the wizard remembers between its runs: one set of choices a family, from the last
// time it ended with OK for that family, so that the next run preselects them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

#include "core/target_groups.h"
#include "session/session_settings.h"

namespace pellox {

// One remembered set of choices a family, at the family's code.
inline constexpr std::size_t kFamilyCount = std::size(kTargetFamilies);

// Every field is checked again before it is used (the memory comes from a settings file
// that anyone may have edited). The ID code is never remembered, nor the choice to forget
// it.
struct FamilyChoices {
    uint8_t group = group::kNone;
    uint8_t powerOutput = kPowerOutput5V;
    uint8_t interfaceMode = kInterfaceFine;
    uint32_t bitRate = 0;
    std::string clock;  // the clock edit's text (RX)
    bool operator==(const FamilyChoices&) const = default;
};

struct WizardMemory {
    std::optional<uint8_t> family;  // the family of the last run that ended with OK
    std::array<std::optional<FamilyChoices>, kFamilyCount> families;
    bool operator==(const WizardMemory&) const = default;

    // The memory of `family` (nullptr for none, or a code outside the table).
    const FamilyChoices* Of(uint8_t family) const;
    // Takes the choices of a wizard that ended with OK: the settings' family and its
    // choices, the clock edit's text.
    void Remember(const SessionSettings& settings, const std::string& clockText);
};

}  // namespace pellox
