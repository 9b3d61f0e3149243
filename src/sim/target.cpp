/*
 * Turns a target kind into behaviour through one table, whose rows hold a kind's name, group code,
 * family and the functions that describe it, build it and derive its erase blocks. The free
 * functions are lookups in that table. A FlashTarget uses it once, in its constructor, to make the
 * family object, and from then on passes each call straight to that object, which holds the
 * target's state.
 */
#include "sim/target.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "sim/target_family.h"

namespace pellox::sim {

namespace {

using K = TargetKind;
// In the order of TargetKind.
const KindRow kKinds[] = {
    {K::RL78, "rl78", 0x10, Family::RL78, DescribeRL78, MakeRL78, RL78DerivedBlocks},
    {K::RL78G10, "rl78g10", 0x11, Family::RL78, DescribeRL78G10, MakeRL78G10, RL78G10DerivedBlocks},
    {K::RX1xx, "rx1xx", 0x20, Family::RX, DescribeRX1xx, MakeRX1xx, nullptr},
    {K::RX61x, "rx61x", 0x21, Family::RX, DescribeRX61x, MakeRX61x, nullptr},
    {K::RX65x, "rx65x", 0x22, Family::RX65x, DescribeRX65x, MakeRX65x, RX65xDerivedBlocks},
    {K::RA2, "ra2", 0x30, Family::RA, DescribeRA, MakeRA, RADerivedBlocks},
    {K::RA4, "ra4", 0x31, Family::RA, DescribeRA, MakeRA, RADerivedBlocks},
    {K::RA6, "ra6", 0x32, Family::RA, DescribeRA, MakeRA, RADerivedBlocks},
};

}  // namespace

const KindRow& RowOf(TargetKind kind) {
    const auto row = std::find_if(std::begin(kKinds), std::end(kKinds),
                                  [kind](const KindRow& r) { return r.kind == kind; });
    // A kind without a row gets the RL78 row, so callers can use the result unchecked.
    return row != std::end(kKinds) ? *row : kKinds[0];
}

uint8_t GroupOf(TargetKind kind) {
    return RowOf(kind).group;
}

const char* TargetKindName(TargetKind kind) {
    return RowOf(kind).name;
}

// Matches the whole name with case: "rl78" gives RL78, while "RL78" gives nullopt, with no
// fallback to the first row.
std::optional<TargetKind> TargetKindFromName(const std::string& name) {
    for (const KindRow& row : kKinds) {
        if (name == row.name) return row.kind;
    }
    return std::nullopt;
}

Family FamilyOf(TargetKind kind) {
    return RowOf(kind).family;
}

TargetConfig TargetConfig::Default(TargetKind kind) {
    TargetConfig c;
    c.kind = kind;
    // The kind must be set before this call: RA2, RA4 and RA6 share DescribeRA, which is handed
    // nothing but c.
    RowOf(kind).describe(c);
    return c;
}

std::vector<SimBlock> DerivedBlocks(const TargetConfig& config) {
    const auto derive = RowOf(config.kind).derivedBlocks;
    // The RX1xx and RX61x rows hold a null function here, which must not be called; they give an
    // empty list.
    return derive ? derive(config) : std::vector<SimBlock>{};
}

std::vector<SimBlock> RL78Blocks(const TargetConfig& config) {
    return DerivedBlocks(config);
}

std::vector<SimBlock> BlocksFromAreas(TargetKind kind, const std::vector<SimArea>& areas) {
    // Fields other than the areas keep the kind's defaults.
    TargetConfig config = TargetConfig::Default(kind);
    config.areas = areas;
    return DerivedBlocks(config);
}

FlashTarget::FlashTarget(TargetConfig config) {
    // Looked up before the config is moved away, while its kind can still be read.
    const auto make = RowOf(config.kind).make;
    family_ = make(std::move(config));
}

// Defaulted here and not in the header, where TargetFamily is only declared and unique_ptr could
// not delete it.
FlashTarget::~FlashTarget() = default;

std::optional<std::size_t> FlashTarget::FrameLength(uint8_t code, uint16_t count) const {
    return family_->FrameLength(code, count);
}
std::optional<Bytes> FlashTarget::Handle(const Frame& frame) {
    return family_->Handle(frame);
}
bool FlashTarget::Connect(uint8_t group, uint8_t interfaceMode) {
    return family_->Connect(group, interfaceMode);
}
int FlashTarget::ReplyDelayMs(const Frame& frame) const {
    return family_->ReplyDelayMs(frame);
}
Secret FlashTarget::SecretOf(const Frame& frame) const {
    return family_->SecretOf(frame);
}
const TargetConfig& FlashTarget::Config() const {
    return family_->Config();
}
const std::vector<SimBlock>& FlashTarget::Blocks() const {
    return family_->Blocks();
}
std::optional<Bytes> FlashTarget::ReadFlash(uint32_t address, std::size_t length) const {
    return family_->ReadFlash(address, length);
}
Bytes FlashTarget::FlashContents() const {
    return family_->FlashContents();
}
bool FlashTarget::Preload(uint32_t address, const Bytes& bytes) {
    return family_->Preload(address, bytes);
}
FlashTarget::State FlashTarget::GetState() const {
    return family_->GetState();
}

}  // namespace pellox::sim
