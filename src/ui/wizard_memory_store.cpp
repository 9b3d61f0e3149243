/*
 * Keeps the wizard's memory in one settings group, where the last family has a single key and each
 * family's choices have keys prefixed with its label. Reading and writing both walk
 * kTargetFamilies and build their keys with FamilyKey, so they must keep using the same names.
 * Writing skips a family without choices, which leaves its earlier keys as they were.
 */
#include "ui/wizard_memory_store.h"

#include <QSettings>
#include <QString>

namespace pellox {

namespace {

constexpr const char* kGroup = "Wizard";
constexpr const char* kLastFamilyKey = "LastFamily";

// A number stored under `key`, or nullopt when there is none or it is not a number in range.
std::optional<uint32_t> ReadNumber(const QSettings& settings, const QString& key, uint32_t most) {
    if (!settings.contains(key)) return std::nullopt;
    bool ok = false;
    const uint value = settings.value(key).toUInt(&ok);
    // The limit matters to the callers that pass 0xFF and then narrow to uint8_t: a stored 256
    // would otherwise turn into 0.
    if (!ok || value > most) return std::nullopt;
    return value;
}

// The family's keys are named after the family ("RX/Group"), so that the file reads plainly.
QString FamilyKey(const FamilyInfo& family, const char* name) {
    return QString::fromLatin1(family.label) + '/' + QString::fromLatin1(name);
}

}  // namespace

WizardMemory ReadWizardMemory() {
    WizardMemory memory;
    QSettings settings;
    settings.beginGroup(kGroup);
    if (auto f = ReadNumber(settings, kLastFamilyKey, 0xFF)) memory.family = uint8_t(*f);
    for (const FamilyInfo& family : kTargetFamilies) {
        const auto group = ReadNumber(settings, FamilyKey(family, "Group"), 0xFF);
        const auto supply = ReadNumber(settings, FamilyKey(family, "Supply"), 0xFF);
        const auto mode = ReadNumber(settings, FamilyKey(family, "Mode"), 0xFF);
        const auto bitRate = ReadNumber(settings, FamilyKey(family, "BitRate"), 0xFFFFFFFF);
        // The four numbers count only together: a missing BitRate also discards a stored Group.
        // The code is the array index below, so it must be less than the array's size.
        if (!group || !supply || !mode || !bitRate || family.code >= memory.families.size())
            continue;
        // An absent Clock reads as an empty string and does not discard the family, since it is
        // stored only for families with an external clock.
        memory.families[family.code] =
            FamilyChoices{uint8_t(*group), uint8_t(*supply), uint8_t(*mode), *bitRate,
                          settings.value(FamilyKey(family, "Clock")).toString().toStdString()};
    }
    return memory;
}

void StoreWizardMemory(const WizardMemory& memory) {
    QSettings settings;
    settings.beginGroup(kGroup);
    if (memory.family) settings.setValue(kLastFamilyKey, uint(*memory.family));
    for (const FamilyInfo& family : kTargetFamilies) {
        const FamilyChoices* c = memory.Of(family.code);
        if (!c) continue;
        settings.setValue(FamilyKey(family, "Group"), uint(c->group));
        settings.setValue(FamilyKey(family, "Supply"), uint(c->powerOutput));
        settings.setValue(FamilyKey(family, "Mode"), uint(c->interfaceMode));
        settings.setValue(FamilyKey(family, "BitRate"), uint(c->bitRate));
        if (family.externalClock) {
            settings.setValue(FamilyKey(family, "Clock"), QString::fromStdString(c->clock));
        }
    }
}

}  // namespace pellox
