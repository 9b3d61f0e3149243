#include "session/connect_rl78.h"

#include "link/frames.h"
#include "session/box_session.h"
#include "session/connect.h"
#include "session/connect_info.h"
#include "session/connect_steps.h"
#include "session/family_rl78.h"
#include "session/session_settings.h"

namespace pellox {

namespace {
// Device code (signature bytes 4-6) of the parts whose code flash is erased in 2 KB blocks.
constexpr uint8_t kTwoKbDeviceCode[3] = {0x10, 0x00, 0x0A};
constexpr std::size_t kDeviceNameBytes = 10;

// The fields that RL78 targets do not describe (areas, the RX block form, and the data
// flash start of a target without data flash) as a fresh start holds them, so that
// nothing of the target connected before stays behind in them.
void ClearFieldsNotDescribed(SessionSettings& s) {
    s.AreaCount = 0;
    s.Areas.fill(FlashArea{});
    s.RXBlockInfoForm = 0;
    s.DataFlashStart = 0;
}
}  // namespace

uint32_t RL78CodeBlockCount(uint32_t codeFlashEnd, uint8_t blockUnit) {
    if (blockUnit == 0) return 0;
    return static_cast<uint32_t>(((static_cast<uint64_t>(codeFlashEnd) + 1) >> 10) / blockUnit);
}

uint32_t RL78DataBlockCount(uint32_t dataFlashEnd) {
    // One block for each a = 0xF1000, 0xF1400, ... below DataFlashEnd.
    if (dataFlashEnd <= kRL78DataFlashStart) return 0;
    return (dataFlashEnd - kRL78DataFlashStart + kRL78DataBlockSize - 1) / kRL78DataBlockSize;
}

bool ApplyRL78Signature(std::span<const uint8_t> reply, SessionSettings& s) {
    if (reply.size() < static_cast<std::size_t>(kRL78SignatureLength)) return false;
    const bool twoKb = reply[4] == kTwoKbDeviceCode[0] && reply[5] == kTwoKbDeviceCode[1] &&
                       reply[6] == kTwoKbDeviceCode[2];
    const uint8_t unit = twoKb ? 2 : 1;
    const uint32_t codeEnd = GetLE24(&reply[17]);
    const uint32_t dataEnd = GetLE24(&reply[20]);
    const uint32_t codeBlocks = RL78CodeBlockCount(codeEnd, unit);
    const uint32_t dataBlocks = dataEnd != 0 ? RL78DataBlockCount(dataEnd) : 0;
    // A 24-bit code flash end can describe up to 16384 blocks; the table holds 2000. No
    // RL78 part has that much flash, so such a reply is taken as abnormal and not stored.
    if (static_cast<uint64_t>(codeBlocks) + dataBlocks > kMaxBlocks) return false;

    ClearFieldsNotDescribed(s);
    s.BlockUnit = unit;
    s.DeviceName.fill(0);
    s.DeviceName[0] = kDeviceNameBytes;
    std::copy_n(&reply[7], kDeviceNameBytes, s.DeviceName.begin() + 1);
    s.CodeFlashStart = 0;
    s.CodeFlashEnd = codeEnd;
    s.DataFlashEnd = dataEnd;

    const uint32_t size = unit * kRL78BlockUnitBytes;
    uint16_t n = 0;
    for (uint32_t i = 0; i < codeBlocks; ++i, ++n) {
        s.BlockStart[n] = i * size;
        s.BlockEnd[n] = (i + 1) * size - 1;
    }
    if (dataEnd != 0) {
        s.DataFlashStart = kRL78DataFlashStart;
        for (uint32_t a = kRL78DataFlashStart; a < dataEnd; a += kRL78DataBlockSize, ++n) {
            s.BlockStart[n] = a;
            s.BlockEnd[n] = a + kRL78DataBlockSize - 1;
        }
    }
    s.BlockCount = n;
    return true;
}

void ApplyRL78G10Signature(std::span<const uint8_t> reply, SessionSettings& s) {
    if (reply.size() < static_cast<std::size_t>(kRL78G10SignatureLength)) return;
    ClearFieldsNotDescribed(s);
    s.DataFlashEnd = 0;
    s.CodeFlashStart = 0;
    s.CodeFlashEnd = GetLE16(&reply[4]);
    s.BlockUnit = 1;
    // At most 64 blocks: a 16-bit end always fits the table.
    const uint32_t n = (s.CodeFlashEnd + 1) >> 10;
    for (uint32_t i = 0; i < n; ++i) {
        s.BlockStart[i] = i * kRL78BlockUnitBytes;
        s.BlockEnd[i] = (i + 1) * kRL78BlockUnitBytes - 1;
    }
    s.BlockCount = static_cast<uint16_t>(n);
    s.DeviceName.fill(0);
}

std::string RL78TypeLine(const SessionSettings& s) {
    std::string line = "MCU Type: RL78_";
    for (std::size_t i = 1; i <= kDeviceNameBytes && s.DeviceName[i] != 0; ++i) {
        line += static_cast<char>(s.DeviceName[i]);
    }
    return line;
}

namespace {

// The signature gives the flash map and the description; the bar's last step follows the
// finish.
bool TakeSignature(ConnectRun& run) {
    SessionSettings& s = run.session.settings;
    const auto reply =
        std::span<const uint8_t>(run.session.link.Reply().data(), kRL78SignatureLength);
    if (!ApplyRL78Signature(reply, s)) {
        run.Fail(Outcome::ConnectAbnormal);
        return false;
    }
    run.MCUInfo = BuildMCUInfo(RL78TypeLine(s), s, StartPrefix::RL78AndRA);
    run.Finish();
    return true;
}

bool TakeG10Signature(ConnectRun& run) {
    ApplyRL78G10Signature(
        std::span<const uint8_t>(run.session.link.Reply().data(), kRL78G10SignatureLength),
        run.session.settings);
    return true;
}

// The RL78G10 finishes after the bar's last step.
bool DescribeG10AndFinish(ConnectRun& run) {
    run.MCUInfo = BuildMCUInfo(kRL78G10TypeLine, run.session.settings, StartPrefix::RL78G10);
    run.Finish();
    return true;
}

const ConnectStep kRL78Steps[] = {
    {.code = cmd::kConnectTarget,
     .plan = AckPoll(kRL78ConnectPolls),
     .failure = Outcome::ConnectError,
     .payload = GroupAndModePayload},
    {.code = rl78_cmd::kBitRate,
     .plan = AckPoll(kRL78BitRatePolls),
     .failure = Outcome::ConnectError,
     .payload = BitRateHundredsPayload},
    {.code = rl78_cmd::kSignature,
     .plan = {kRL78SignatureLength, kStatusDone, kRL78SignaturePolls, PollOrder::PauseFirst, {}},
     .failure = Outcome::ConnectAbnormal,
     .store = TakeSignature},
    {.exchange = StepExchange::None},
};

const ConnectStep kRL78G10Steps[] = {
    {.code = cmd::kConnectTarget,
     .plan = AckPoll(kRL78G10ConnectPolls),
     .failure = Outcome::ConnectError,
     .payload = GroupAndModePayload},
    {.code = rl78_cmd::kSignature,
     .plan = {kRL78G10SignatureLength, kStatusDone, kRL78SignaturePolls, PollOrder::PauseFirst, {}},
     .failure = Outcome::ConnectAbnormal,
     .progress = 0,
     .silent = true,
     .store = TakeG10Signature},
    {.exchange = StepExchange::None, .store = DescribeG10AndFinish},
};

}  // namespace

bool RunRL78Sequence(ConnectRun& run) {
    return RunConnectSteps(run, kRL78Steps);
}

bool RunRL78G10Sequence(ConnectRun& run) {
    return RunConnectSteps(run, kRL78G10Steps);
}

}  // namespace pellox
