#include "session/connect_areas.h"

#include <array>
#include <span>

#include "core/target_groups.h"
#include "link/frames.h"
#include "session/area_map.h"
#include "session/box_session.h"
#include "session/connect.h"
#include "session/connect_info.h"
#include "session/session_settings.h"

namespace pellox {

namespace {

// Bytes 4 onward of an ID code frame: ForgetIDCode as a 16-bit little-endian number,
// then the 16 bytes of IDCode.
constexpr uint16_t kIdCodePayload = 2 + kIdCodeSize;

PollPlan Reply(int length, uint8_t status, int budget) {
    return {length, status, budget, PollOrder::PauseFirst, {}};
}

bool SendIdCode(ConnectRun& run, uint8_t code, int budget, Outcome failure) {
    const SessionSettings& s = run.session.settings;
    std::array<uint8_t, kIdCodePayload> payload{};
    PutLE16(payload.data(), s.ForgetIDCode);
    std::copy(s.IDCode.begin(), s.IDCode.end(), payload.begin() + 2);
    return run.Exchange(run.session.link.StoreCommand(code, kIdCodePayload, payload),
                        AckPoll(budget), failure);
}

bool SendBitRate(ConnectRun& run, uint8_t code, int budget, Outcome failure) {
    uint8_t rate[2];
    PutBE16(rate, run.session.settings.BitRate / 100);
    return run.Exchange(run.session.link.StoreCommand(code, 2, rate), AckPoll(budget), failure);
}

// Reads `count` areas, one frame of `code` with the area's index each, into `areas`.
bool ReadAreas(ConnectRun& run, uint8_t code, std::size_t count, int budget,
               std::array<FlashArea, kMaxAreas>& areas) {
    Link& link = run.session.link;
    for (std::size_t i = 0; i < count; ++i) {
        uint8_t index[2];
        PutLE16(index, static_cast<uint32_t>(i));
        if (!run.Exchange(link.StoreCommand(code, 2, index), Reply(kAreaReplyLength, code, budget),
                          Outcome::ConnectAbnormal))
            return false;
        areas[i] = ParseAreaReply(std::span<const uint8_t>(link.Buffer().data(), kAreaReplyLength));
    }
    return true;
}

// Derives the flash map of the areas and stores it with them; a refusal is shown as an
// abnormal target and stores nothing.
bool TakeAreas(ConnectRun& run, AreaListing listing, std::span<const FlashArea> areas) {
    FlashMap map;
    if (DeriveFlashMap(listing, areas, map) != AreaRefusal::None) {
        run.Fail(Outcome::ConnectAbnormal);
        return false;
    }
    StoreFlashMap(areas, map, run.session.settings);
    return true;
}

}  // namespace

bool RunRX65xSequence(ConnectRun& run) {
    SessionSettings& s = run.session.settings;
    Link& link = run.session.link;

    const uint8_t connect[] = {s.TargetGroup, s.InterfaceMode};
    PollPlan group = AckPoll(kRX65xGroupPolls);
    group.abortStatus = kRX65xGroupRefusedStatus;
    if (!run.Exchange(link.StoreCommand(cmd::kConnectTarget, 2, connect), group,
                      Outcome::ConnectError))
        return false;
    run.AdvanceProgress();

    // The signature's content is not used.
    if (!run.Exchange(link.StoreCommand(cmd::kRX65xSignature),
                      Reply(kRX65xSignatureLength, cmd::kRX65xSignature, kRX65xSignaturePolls),
                      Outcome::ConnectError))
        return false;
    run.AdvanceProgress();

    if (!run.Exchange(link.StoreCommand(cmd::kRX65xBootStart), AckPoll(kRX65xBootStartPolls),
                      Outcome::ConnectAbnormal))
        return false;
    run.AdvanceProgress();

    uint8_t clocks[8];
    PutLE32(clocks, kRX65xInputClockHz);
    PutLE32(clocks + 4, kRX65xPeripheralClockHz);
    if (!run.Exchange(link.StoreCommand(cmd::kRX65xFrequency, sizeof clocks, clocks),
                      AckPoll(kRX65xFrequencyPolls), Outcome::FrequencySettingError))
        return false;
    run.AdvanceProgress();

    if (!SendBitRate(run, cmd::kRX65xBitRate, kRX65xBitRatePolls, Outcome::BitRateSettingError))
        return false;
    run.AdvanceProgress();

    if (!run.Exchange(link.StoreCommand(cmd::kRX65xIdInquiry),
                      Reply(kRX65xIdInquiryLength, cmd::kRX65xIdInquiry, kRX65xIdInquiryPolls),
                      Outcome::IdAuthenticationError))
        return false;
    run.AdvanceProgress();
    if (link.Buffer()[kRX65xIdAskedByte] == 0 &&
        !SendIdCode(run, cmd::kRX65xIdCode, kRX65xIdCodePolls, Outcome::IdCodeErr))
        return false;
    run.AdvanceProgress();  // whether or not the ID code was asked for

    if (!run.Exchange(link.StoreCommand(cmd::kRX65xAreaCount),
                      Reply(kRX65xAreaCountLength, cmd::kRX65xAreaCount, kRX65xAreaCountPolls),
                      Outcome::ConnectAbnormal))
        return false;
    run.AdvanceProgress();
    const std::size_t count = link.Buffer()[kRX65xAreaCountByte];
    if (count > kMaxAreas) {
        run.Fail(Outcome::ConnectAbnormal);
        return false;
    }
    std::array<FlashArea, kMaxAreas> areas{};
    if (!ReadAreas(run, cmd::kRX65xAreaInquiry, count, kRX65xAreaPolls, areas)) return false;
    run.SilentStep();

    if (!TakeAreas(run, AreaListing::RX65x, std::span<const FlashArea>(areas.data(), count)))
        return false;
    s.DeviceName.fill(0);
    run.MCUInfo = BuildMCUInfo(kRX65xTypeLine, s, StartPrefix::None);

    run.AdvanceProgress();
    s.ProgramStateEntered = 1;
    run.Finish();
    return true;
}

bool RunRASequence(ConnectRun& run) {
    SessionSettings& s = run.session.settings;
    Link& link = run.session.link;

    const uint8_t connect[] = {s.TargetGroup, s.InterfaceMode};
    if (!run.Exchange(link.StoreCommand(cmd::kConnectTarget, 2, connect), AckPoll(kRAGroupPolls),
                      Outcome::ConnectError))
        return false;
    run.AdvanceProgress();

    // Always, also for an ID code that was never programmed (all 0xFF).
    if (!SendIdCode(run, cmd::kRAIdCode, kRAIdCodePolls, Outcome::ConnectAbnormal)) return false;
    run.AdvanceProgress();

    if (!run.Exchange(link.StoreCommand(cmd::kRASignature),
                      Reply(kRASignatureLength, cmd::kRASignature, kRASignaturePolls),
                      Outcome::ConnectError))
        return false;
    run.AdvanceProgress();
    const std::size_t count = link.Buffer()[kRAAreaCountByte];
    if (count > kMaxAreas) {
        run.Fail(Outcome::ConnectAbnormal);
        return false;
    }
    std::array<FlashArea, kMaxAreas> areas{};
    if (!ReadAreas(run, cmd::kRAAreaInquiry, count, kRAAreaPolls, areas)) return false;

    run.AdvanceProgress();
    run.AdvanceProgress();
    if (!TakeAreas(run, AreaListing::RA, std::span<const FlashArea>(areas.data(), count)))
        return false;
    run.AdvanceProgress();

    if (!SendBitRate(run, cmd::kRABitRate, kRABitRatePolls, Outcome::ConnectAbnormal)) return false;
    run.AdvanceProgress();

    s.DeviceName.fill(0);
    run.MCUInfo = BuildMCUInfo(RATypeLine(s.TargetGroup), s, StartPrefix::RL78AndRA);
    run.AdvanceProgress();
    s.ProgramStateEntered = 1;
    run.Finish();
    return true;
}

}  // namespace pellox
