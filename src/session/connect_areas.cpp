/*
 * Runs two connect sequences as tables of steps, handed to RunConnectSteps with the run that
 * carries all state. Exchanges leave their reply in the link, and several own steps take a count
 * or a flag from the reply of the step before, so the order of the tables matters. Areas are first
 * gathered in the run, then turned into a flash map and stored in the session; the description is
 * built from the stored ranges, and the connected flags are set last.
 */
#include "session/connect_areas.h"

#include <array>
#include <span>

#include "core/target_groups.h"
#include "link/frames.h"
#include "session/area_map.h"
#include "session/box_session.h"
#include "session/connect.h"
#include "session/connect_info.h"
#include "session/connect_steps.h"
#include "session/family_ra.h"
#include "session/family_rx65x.h"
#include "session/session_settings.h"

namespace pellox {

namespace {

// For replies that carry data. The callers pass the command's own code as the expected status.
PollPlan Reply(int length, uint8_t status, int budget) {
    return {length, status, budget, PollOrder::PauseFirst, {}};
}

// Reads `count` areas, one frame of `code` with the area's index each, into the run's
// listed areas.
bool ReadAreas(ConnectRun& run, uint8_t code, std::size_t count, int budget) {
    Link& link = run.session.link;
    // Entries must line up with the index sent, so nothing from an earlier reading may remain.
    run.listedAreas.clear();
    // The count is a byte from the target and can be as high as 255, so it is checked before any
    // area is asked for.
    if (count > kMaxAreas) {
        run.Fail(Outcome::ConnectAbnormal);
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        uint8_t index[2];
        // The index counts from 0 and goes out low byte first: area 3 is sent as 03 00, although
        // the numbers in the reply are big-endian.
        PutLE16(index, static_cast<uint32_t>(i));
        if (!run.Exchange(link.StoreCommand(code, 2, index), Reply(kAreaReplyLength, code, budget),
                          Outcome::ConnectAbnormal))
            return false;
        run.listedAreas.push_back(
            ParseAreaReply(std::span<const uint8_t>(link.Reply().data(), kAreaReplyLength)));
    }
    return true;
}

// Derives the flash map of the areas and stores it with them; a refusal is shown as an
// abnormal target and stores nothing.
bool TakeAreas(ConnectRun& run, AreaListing listing, std::span<const FlashArea> areas) {
    // Derived into a local map, so the session changes only once the whole list has been accepted.
    FlashMap map;
    if (DeriveFlashMap(listing, areas, map) != AreaRefusal::None) {
        run.Fail(Outcome::ConnectAbnormal);
        return false;
    }
    StoreFlashMap(areas, map, run.session.settings);
    return true;
}

// Returns the number of bytes written. The input clock goes first: 120000000 is 0x07270E00 and is
// sent as 00 0E 27 07.
std::size_t FrequencyPayload(const SessionSettings&, uint8_t* into) {
    PutLE32(into, kRX65xInputClockHz);
    PutLE32(into + 4, kRX65xPeripheralClockHz);
    return 8;
}

// The ID code, where the inquiry's reply asks for it (byte 4 is 0).
bool IdCodeIfAsked(ConnectRun& run) {
    // Reads the reply of the ID inquiry, so no other exchange may come between the two steps. Any
    // value but 0 succeeds without sending anything.
    if (run.session.link.Reply()[kRX65xIdAskedByte] != 0) return true;
    std::array<uint8_t, kStepPayloadSize> payload{};
    const std::size_t n = IdCodePayload(run.session.settings, payload.data());
    return run.Exchange(run.session.link.StoreCommand(rx65x_cmd::kIdCode, static_cast<uint16_t>(n),
                                                      std::span<const uint8_t>(payload.data(), n)),
                        AckPoll(kRX65xIdCodePolls), Outcome::AreasIdCodeError);
}

// The area count is in the reply of the step before; it is read out before the first area frame is
// sent and passed by value.
bool ReadRX65xAreas(ConnectRun& run) {
    return ReadAreas(run, rx65x_cmd::kAreaInquiry, run.session.link.Reply()[kRX65xAreaCountByte],
                     kRX65xAreaPolls);
}

bool TakeRX65xAreas(ConnectRun& run) {
    SessionSettings& s = run.session.settings;
    // Must precede BuildMCUInfo, which prints the flash ranges that this call stores.
    if (!TakeAreas(run, AreaListing::RX65x, run.listedAreas)) return false;
    s.DeviceName.fill(0);
    run.MCUInfo = BuildMCUInfo(kRX65xTypeLine, s, StartPrefix::None);
    return true;
}

// The RA sequence has no count command: the count is a byte of the signature reply, so this step
// must directly follow the signature.
bool ReadRAAreas(ConnectRun& run) {
    return ReadAreas(run, ra_cmd::kAreaInquiry, run.session.link.Reply()[kRAAreaCountByte],
                     kRAAreaPolls);
}

bool TakeRAAreas(ConnectRun& run) {
    return TakeAreas(run, AreaListing::RA, run.listedAreas);
}

// Needs the ranges stored by TakeRAAreas. With a code flash from 0 to 0x7FFFF the start address
// reads 0x00000: four zeros from the prefix and the digit itself.
bool DescribeRA(ConnectRun& run) {
    SessionSettings& s = run.session.settings;
    s.DeviceName.fill(0);
    run.MCUInfo = BuildMCUInfo(RATypeLine(s.TargetGroup), s, StartPrefix::RL78AndRA);
    return true;
}

// Last step of both tables, so a sequence that fails earlier sets neither flag.
bool Finish(ConnectRun& run) {
    run.session.settings.ProgramStateEntered = true;
    run.Finish();
    return true;
}

// The abort status ends the polling as soon as the box refuses the group, instead of using up the
// 500 polls.
PollPlan GroupPlan() {
    PollPlan group = AckPoll(kRX65xGroupPolls);
    group.abortStatus = kRX65xGroupRefusedStatus;
    return group;
}

using E = StepExchange;

const ConnectStep kRX65xSteps[] = {
    {.code = cmd::kConnectTarget,
     .plan = GroupPlan(),
     .failure = Outcome::ConnectError,
     .payload = GroupAndModePayload},
    // The signature's content is not used.
    {.code = rx65x_cmd::kSignature,
     .plan = Reply(kRX65xSignatureLength, rx65x_cmd::kSignature, kRX65xSignaturePolls),
     .failure = Outcome::ConnectError},
    {.code = rx65x_cmd::kBootStart,
     .plan = AckPoll(kRX65xBootStartPolls),
     .failure = Outcome::ConnectAbnormal},
    {.code = rx65x_cmd::kFrequency,
     .plan = AckPoll(kRX65xFrequencyPolls),
     .failure = Outcome::FrequencySettingError,
     .payload = FrequencyPayload},
    {.code = rx65x_cmd::kBitRate,
     .plan = AckPoll(kRX65xBitRatePolls),
     .failure = Outcome::BitRateSettingError,
     .payload = BitRateHundredsPayload},
    {.code = rx65x_cmd::kIdInquiry,
     .plan = Reply(kRX65xIdInquiryLength, rx65x_cmd::kIdInquiry, kRX65xIdInquiryPolls),
     .failure = Outcome::IdAuthenticationError},
    // The bar moves whether or not the ID code was asked for.
    {.exchange = E::Own, .own = IdCodeIfAsked},
    {.code = rx65x_cmd::kAreaCount,
     .plan = Reply(kRX65xAreaCountLength, rx65x_cmd::kAreaCount, kRX65xAreaCountPolls),
     .failure = Outcome::ConnectAbnormal},
    {.exchange = E::Own,
     .own = ReadRX65xAreas,
     .progress = 0,
     .silent = true,
     .store = TakeRX65xAreas},
    {.exchange = E::None, .store = Finish},
};

// The ID code goes out before the signature is read. The flash map is stored before the bit rate
// is set, so a failure there leaves the new map in the session, but no description and no
// connected flag.
const ConnectStep kRASteps[] = {
    {.code = cmd::kConnectTarget,
     .plan = AckPoll(kRAGroupPolls),
     .failure = Outcome::ConnectError,
     .payload = GroupAndModePayload},
    // Always, also for an ID code that was never programmed (all 0xFF).
    {.code = ra_cmd::kIdCode,
     .plan = AckPoll(kRAIdCodePolls),
     .failure = Outcome::ConnectAbnormal,
     .payload = IdCodePayload},
    {.code = ra_cmd::kSignature,
     .plan = Reply(kRASignatureLength, ra_cmd::kSignature, kRASignaturePolls),
     .failure = Outcome::ConnectError},
    {.exchange = E::Own, .own = ReadRAAreas, .progress = 2, .store = TakeRAAreas},
    {.exchange = E::None},
    {.code = ra_cmd::kBitRate,
     .plan = AckPoll(kRABitRatePolls),
     .failure = Outcome::ConnectAbnormal,
     .payload = BitRateHundredsPayload},
    {.exchange = E::None, .store = DescribeRA},
    {.exchange = E::None, .progress = 0, .store = Finish},
};

}  // namespace

bool RunRX65xSequence(ConnectRun& run) {
    return RunConnectSteps(run, kRX65xSteps);
}

bool RunRASequence(ConnectRun& run) {
    return RunConnectSteps(run, kRASteps);
}

}  // namespace pellox
