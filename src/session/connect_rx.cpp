#include "session/connect_rx.h"

#include <algorithm>

#include "link/frames.h"
#include "link/link.h"
#include "session/box_session.h"
#include "session/connect.h"
#include "session/connect_info.h"
#include "session/connect_steps.h"
#include "session/family_rx.h"

namespace pellox {

namespace {

constexpr uint8_t kStatusDeviceInquiry = 0x02;
constexpr uint8_t kStatusClockModeInquiry = 0x04;
constexpr uint8_t kStatusFrequency = 0x07;
constexpr uint8_t kStatusUserBootArea = 0x09;
constexpr uint8_t kStatusUserArea = 0x0A;
constexpr uint8_t kStatusBlocks = 0x0B;
constexpr uint8_t kStatusProgrammingUnit = 0x0C;
constexpr uint8_t kStatusDataAvailability = 0x40;
constexpr uint8_t kStatusDataArea = 0x41;
constexpr uint8_t kDataAreaPresentBit = 0x01;

constexpr uint8_t kClockModePayload[] = {0x00, 0x50};  // after the count 01 00
constexpr uint16_t kClockModeCount = 1;
constexpr uint16_t kBitRateCount = 7;  // bytes 4 to 11 follow
constexpr uint16_t kIdCodeCount = 18;  // the forget flag (2 bytes) and the 16-byte ID code
// Bytes 6-11 of the bit-rate frame for a device whose series name has '2' as its third
// character; for the others, the external clock and these four bytes.
constexpr uint8_t kSeriesTwoRateTail[6] = {0x0C, 0x80, 0x02, 0x01, 0x01, 0xC9};
constexpr uint8_t kClockRateTail[4] = {0x02, 0x04, 0x04, 0xC9};
constexpr std::size_t kSeriesCharacterIndex = 7;  // DeviceName byte, counting the length byte
constexpr uint8_t kSeriesTwo = '2';

// An area pair (4-byte big-endian start and end) is 8 bytes.
constexpr std::size_t kPairBytes = 8;
constexpr std::size_t kFirstPair = 5;
// The data bytes of the 0x41 reply that are read: byte 4 and the pair in bytes 5-12.
constexpr uint16_t kDataAreaCount = 1 + kPairBytes;
// Where the uniform 0x0B reply carries the code block size and count, and the data block
// size and count.
constexpr std::size_t kUniformCodeSize = 9;
constexpr std::size_t kUniformCodeCount = 13;
constexpr std::size_t kUniformDataSize = 21;
constexpr std::size_t kUniformDataCount = 25;

// Count field of a whole variable reply: nullopt unless the reply holds its head and
// count + 1 bytes after it exactly, and the count holds at least `read` data bytes (those
// from byte 4 on that are read).
std::optional<uint16_t> WholeCount(std::span<const uint8_t> reply, std::size_t read) {
    if (reply.size() < static_cast<std::size_t>(kReplyHeadLength)) return std::nullopt;
    const uint16_t count = GetLE16(&reply[2]);
    if (reply.size() != static_cast<std::size_t>(kReplyHeadLength) + count + 1) return std::nullopt;
    if (count < read) return std::nullopt;
    return count;
}

// The data bytes that n pairs after byte 4 take.
std::size_t PairsCount(std::size_t n) {
    return 1 + kPairBytes * n;
}

uint32_t PairStart(std::span<const uint8_t> reply, std::size_t i) {
    return GetBE32(&reply[kFirstPair + kPairBytes * i]);
}
uint32_t PairEnd(std::span<const uint8_t> reply, std::size_t i) {
    return GetBE32(&reply[kFirstPair + kPairBytes * i + 4]);
}

}  // namespace

std::optional<std::vector<RXDeviceRecord>> ParseRXDeviceInquiry(std::span<const uint8_t> reply) {
    if (reply.size() < static_cast<std::size_t>(kRXDeviceInquiryHeadLength)) return std::nullopt;
    const uint8_t n = reply[4];
    if (n > kRXMaxDeviceRecords) return std::nullopt;
    std::vector<RXDeviceRecord> records;
    std::size_t at = kRXDeviceInquiryHeadLength;
    for (uint8_t i = 0; i < n; ++i) {
        if (at >= reply.size()) return std::nullopt;
        const uint8_t length = reply[at];
        if (length > kDeviceNameCapacity || reply.size() - at - 1 < length) return std::nullopt;
        RXDeviceRecord record{};
        std::copy_n(&reply[at], 1 + length, record.begin());
        records.push_back(record);
        at += 1 + length;
    }
    // The count holds byte 4 and the records; whatever it adds stands before the closing
    // byte.
    if (!WholeCount(reply, at - kReplyHeadLength)) return std::nullopt;
    return records;
}

std::optional<std::vector<FlashArea>> ParseRXUserAreas(std::span<const uint8_t> reply) {
    if (!WholeCount(reply, 1)) return std::nullopt;
    const uint8_t k = reply[4];
    if (k > kMaxAreas || !WholeCount(reply, PairsCount(k))) return std::nullopt;
    std::vector<FlashArea> areas;
    for (std::size_t i = 0; i < k; ++i) {
        FlashArea a;
        a.Type = area_type::kCode;
        a.Start = PairStart(reply, i);
        a.End = PairEnd(reply, i);
        areas.push_back(a);
    }
    return areas;
}

void RXCodeFlashRange(std::span<const FlashArea> areas, uint32_t& start, uint32_t& end) {
    start = 0xFFFFFFFF;
    end = 0;
    for (const FlashArea& a : areas) {
        start = std::min(start, a.Start);
        end = std::max(end, a.End);
    }
}

std::optional<FlashArea> ParseRXDataArea(std::span<const uint8_t> reply) {
    if (!WholeCount(reply, kDataAreaCount)) return std::nullopt;
    FlashArea a;
    a.Type = area_type::kRXData;
    a.Start = PairStart(reply, 0);
    a.End = PairEnd(reply, 0);
    return a;
}

std::optional<RXBlockTable> ParseRXBlocks(std::span<const uint8_t> reply, uint32_t codeFlashEnd,
                                          uint32_t dataFlashStart) {
    const auto count = WholeCount(reply, 1);
    if (!count) return std::nullopt;
    const uint8_t mark = reply[4];
    RXBlockTable table;
    if (mark == kRXUniformMark && *count < kRXListedMarkCount) {
        if (*count < kRXUniformBlockCount) return std::nullopt;
        const uint32_t s = GetBE32(&reply[kUniformCodeSize]);
        const uint32_t c = GetBE32(&reply[kUniformCodeCount]);
        const uint32_t d = GetBE32(&reply[kUniformDataSize]);
        const bool withData = dataFlashStart != 0;
        const uint32_t e = withData ? GetBE32(&reply[kUniformDataCount]) : 0;
        if (static_cast<uint64_t>(c) + e > kMaxBlocks) return std::nullopt;
        if ((c > 0 && s == 0) || (e > 0 && d == 0)) return std::nullopt;
        table.form = kRXUniformMark;
        // Addresses are 32-bit: a description that runs below 0 or past 0xFFFFFFFF gives
        // the addresses the target's numbers give, as they stand.
        for (uint32_t j = 0; j < c; ++j) {
            const uint32_t blockEnd = codeFlashEnd - s * j;
            table.start.push_back(blockEnd + 1 - s);
            table.end.push_back(blockEnd);
        }
        for (uint32_t j = 0; j < e; ++j) {
            table.start.push_back(dataFlashStart + d * j);
            table.end.push_back(dataFlashStart + d * (j + 1) - 1);
        }
        return table;
    }
    // Listed: B blocks; at most 255, always within the table.
    if (!WholeCount(reply, PairsCount(mark))) return std::nullopt;
    table.form = 0;
    for (std::size_t j = 0; j < mark; ++j) {
        table.start.push_back(PairStart(reply, j));
        table.end.push_back(PairEnd(reply, j));
    }
    return table;
}

std::array<uint8_t, 8> RXBitRateBytes(const SessionSettings& s) {
    std::array<uint8_t, 8> bytes{};
    PutBE16(&bytes[0], s.BitRate / 100);
    if (s.DeviceName[kSeriesCharacterIndex] == kSeriesTwo) {
        std::copy(std::begin(kSeriesTwoRateTail), std::end(kSeriesTwoRateTail), &bytes[2]);
    } else {
        PutBE16(&bytes[2], static_cast<uint32_t>(s.ExternalClock) * 100);
        std::copy(std::begin(kClockRateTail), std::end(kClockRateTail), &bytes[4]);
    }
    return bytes;
}

std::string RXTypeLine(const SessionSettings& s) {
    std::string line = kRXTypeLinePrefix;
    const std::size_t length = std::min<std::size_t>(s.DeviceName[0], kDeviceNameCapacity);
    for (std::size_t i = 1; i <= length && s.DeviceName[i] != 0; ++i)
        line += static_cast<char>(s.DeviceName[i]);
    return line;
}

RXDeviceCollect CollectRXDeviceReply(Link& link, std::size_t& length) {
    const uint8_t n = link.Reply()[4];
    if (n > kRXMaxDeviceRecords) return RXDeviceCollect::Refused;
    std::size_t at = kRXDeviceInquiryHeadLength;
    for (uint8_t i = 0; i < n; ++i) {
        if (link.CollectInto(at, 1, kRXDevicePiecePolls) != 1) return RXDeviceCollect::Missing;
        const uint8_t recordLength = link.Reply()[at];
        if (recordLength > kDeviceNameCapacity) return RXDeviceCollect::Refused;
        if (recordLength > 0 &&
            link.CollectInto(at + 1, recordLength, kRXDevicePiecePolls) != recordLength)
            return RXDeviceCollect::Missing;
        at += 1 + recordLength;
    }
    // The count covers byte 4 and the records, and may add bytes of its own before the
    // closing byte; at most 65,535 of them, which the buffer always holds.
    const std::size_t whole =
        static_cast<std::size_t>(kReplyHeadLength) + GetLE16(&link.Reply()[2]) + 1;
    if (whole < at + 1) return RXDeviceCollect::Refused;
    const int rest = static_cast<int>(whole - at);
    if (link.CollectInto(at, rest) != rest) return RXDeviceCollect::Missing;
    length = whole;
    return RXDeviceCollect::Whole;
}

namespace {

std::span<const uint8_t> WholeReply(Link& link) {
    const std::size_t length =
        static_cast<std::size_t>(kReplyHeadLength) + GetLE16(&link.Reply()[2]) + 1;
    return std::span<const uint8_t>(link.Reply().data(), length);
}

bool Refuse(ConnectRun& run, Outcome outcome) {
    run.Fail(outcome);
    return false;
}

// Before the sequence: no area of a target connected before stays.
bool ClearAreas(ConnectRun& run) {
    run.session.settings.Areas.fill(FlashArea{});
    return true;
}

// The device inquiry's records after its head, then the device selection: the first record
// the target accepts becomes DeviceName. When the target accepts none, DeviceName is empty,
// as at a fresh start: nothing of the target connected before stays in it.
bool SelectDevice(ConnectRun& run) {
    Link& link = run.session.link;
    SessionSettings& s = run.session.settings;
    std::size_t inquiryLength = 0;
    const RXDeviceCollect collected = CollectRXDeviceReply(link, inquiryLength);
    if (collected != RXDeviceCollect::Whole) {
        return Refuse(run, collected == RXDeviceCollect::Missing ? Outcome::ConnectError
                                                                 : Outcome::ConnectAbnormal);
    }
    const auto records =
        ParseRXDeviceInquiry(std::span<const uint8_t>(link.Reply().data(), inquiryLength));
    if (!records) return Refuse(run, Outcome::ConnectAbnormal);
    for (const RXDeviceRecord& record : *records) {
        const uint8_t length = record[0];
        const int frame = link.StoreCommand(rx_cmd::kDeviceSelect, length,
                                            std::span<const uint8_t>(&record[1], length));
        if (!run.Exchange(
                frame, {kAckLength, std::nullopt, kRXDeviceSelectPolls, PollOrder::PauseFirst, {}},
                Outcome::ConnectError))
            return false;
        if (link.Reply()[1] == kStatusDone) {
            s.DeviceName = record;
            return true;
        }
    }
    s.DeviceName.fill(0);
    return true;
}

// The count 01 00 says 1 byte; the mode 0x50 follows the 00 it covers.
std::size_t ClockModePayload(const SessionSettings&, uint8_t* into) {
    std::copy(std::begin(kClockModePayload), std::end(kClockModePayload), into);
    return sizeof kClockModePayload;
}

// User areas: the code flash range and the first entries of Areas.
bool TakeUserAreas(ConnectRun& run) {
    SessionSettings& s = run.session.settings;
    const auto areas = ParseRXUserAreas(WholeReply(run.session.link));
    if (!areas) return Refuse(run, Outcome::ConnectAbnormal);
    RXCodeFlashRange(*areas, s.CodeFlashStart, s.CodeFlashEnd);
    s.AreaCount = static_cast<uint8_t>(areas->size());
    std::copy(areas->begin(), areas->end(), s.Areas.begin());
    return true;
}

// The data area, where the 0x40 reply says there is one: it takes the entry after the user
// areas (with 8 user areas there is none left).
bool ReadDataArea(ConnectRun& run) {
    Link& link = run.session.link;
    SessionSettings& s = run.session.settings;
    if (!(link.Reply()[4] & kDataAreaPresentBit)) {
        s.DataFlashStart = 0;
        s.DataFlashEnd = 0;
        return true;
    }
    if (!run.Report(
            link.VariableReply(link.StoreCommand(rx_cmd::kDataAreaInquiry),
                               rx_cmd::kDataAreaInquiry, kRXDataAreaPolls, PollOrder::ReadFirst),
            Outcome::ConnectAbnormal))
        return false;
    const auto data = ParseRXDataArea(WholeReply(link));
    if (!data || s.AreaCount >= kMaxAreas) return Refuse(run, Outcome::ConnectAbnormal);
    s.DataFlashStart = data->Start;
    s.DataFlashEnd = data->End;
    s.Areas[s.AreaCount++] = *data;
    return true;
}

bool TakeBlocks(ConnectRun& run) {
    SessionSettings& s = run.session.settings;
    const auto blocks =
        ParseRXBlocks(WholeReply(run.session.link), s.CodeFlashEnd, s.DataFlashStart);
    if (!blocks) return Refuse(run, Outcome::ConnectAbnormal);
    s.RXBlockInfoForm = blocks->form;
    // Listed blocks are named by number with block unit 1; the uniform form leaves the unit
    // as a fresh start has it (0, which the block dialog makes 1), whatever the target
    // connected before left in it.
    s.BlockUnit = blocks->form == kRXUniformMark ? 0 : 1;
    s.BlockCount = static_cast<uint16_t>(blocks->start.size());
    std::copy(blocks->start.begin(), blocks->start.end(), s.BlockStart.begin());
    std::copy(blocks->end.begin(), blocks->end.end(), s.BlockEnd.begin());
    return true;
}

bool Describe(ConnectRun& run) {
    run.MCUInfo =
        BuildMCUInfo(RXTypeLine(run.session.settings), run.session.settings, StartPrefix::None);
    return true;
}

std::size_t BitRatePayload(const SessionSettings& s, uint8_t* into) {
    const std::array<uint8_t, 8> rate = RXBitRateBytes(s);
    std::copy(rate.begin(), rate.end(), into);
    return rate.size();
}

// The ID code, where the 0x0D reply asks for it.
bool CheckIdCode(ConnectRun& run) {
    Link& link = run.session.link;
    const SessionSettings& s = run.session.settings;
    if (link.Reply()[4] != kRXIdCodeAsked) return true;
    std::array<uint8_t, 2 + kIdCodeSize> id{};
    PutLE16(&id[0], s.ForgetIDCode);
    std::copy(s.IDCode.begin(), s.IDCode.end(), &id[2]);
    if (!run.Exchange(link.StoreCommand(rx_cmd::kIdCodeCheck, kIdCodeCount, id),
                      {kAckLength, std::nullopt, kRXIdCodePolls, PollOrder::PauseFirst, {}},
                      Outcome::ConnectError))
        return false;
    const uint8_t status = link.Reply()[1];
    if (status != kStatusDone && status != kRXIdCodeAccepted2) {
        return Refuse(run, Outcome::IdCodeError);
    }
    return true;
}

bool Finish(ConnectRun& run) {
    run.session.settings.ProgramStateEntered = true;
    run.Finish();
    return true;
}

constexpr PollPlan Plan(int length, std::optional<uint8_t> status, int budget, PollOrder order) {
    return {length, status, budget, order, {}};
}

using E = StepExchange;
using O = PollOrder;

const ConnectStep kRXSteps[] = {
    {.exchange = E::None, .progress = 0, .store = ClearAreas},
    {.code = cmd::kConnectTarget,
     .plan = AckPoll(kRXGroupPolls),
     .failure = Outcome::ConnectError,
     .payload = GroupAndModePayload},
    // The device inquiry's head; its records follow in the next row.
    {.code = rx_cmd::kDeviceInquiry,
     .plan = Plan(kRXDeviceInquiryHeadLength, kStatusDeviceInquiry, kRXDeviceInquiryPolls,
                  O::ReadFirst),
     .failure = Outcome::ConnectError},
    {.exchange = E::Own, .own = SelectDevice},
    {.code = rx_cmd::kClockModeInquiry,
     .plan = Plan(kAckLength, kStatusClockModeInquiry, kRXClockModeInquiryPolls, O::ReadFirst),
     .failure = Outcome::ConnectAbnormal},
    {.code = rx_cmd::kClockModeSelect,
     .plan = Plan(kAckLength, kStatusDone, kRXClockModeSelectPolls, O::ReadFirst),
     .failure = Outcome::ClockModeError,
     .payload = ClockModePayload,
     .count = kClockModeCount},
    {.code = rx_cmd::kMultiplierInquiry,
     .exchange = E::Delayed,
     .plan = Plan(kRXMultiplierReplyLength, kStatusDone, 0, O::ReadFirst),
     .pauseMs = kRXMultiplierPauseMs,
     .failure = Outcome::MultiplierError},
    {.code = rx_cmd::kFrequencyInquiry,
     .plan = Plan(kRXFrequencyReplyLength, kStatusFrequency, kRXFrequencyPolls, O::ReadFirst),
     .failure = Outcome::FrequencyError},
    {.code = rx_cmd::kUserBootAreaInquiry,
     .plan =
         Plan(kRXUserBootAreaReplyLength, kStatusUserBootArea, kRXUserBootAreaPolls, O::PauseFirst),
     .failure = Outcome::UserBootAreaError},
    {.code = rx_cmd::kUserAreaInquiry,
     .exchange = E::Variable,
     .plan = Plan(0, {}, kRXUserAreaPolls, O::ReadFirst),
     .failure = Outcome::UserAreaError,
     .store = TakeUserAreas},
    {.code = rx_cmd::kDataAreaAvailability,
     .plan = Plan(kAckLength, kStatusDataAvailability, kRXDataAvailabilityPolls, O::ReadFirst),
     .failure = Outcome::ConnectAbnormal},
    {.exchange = E::Own, .own = ReadDataArea},
    {.code = rx_cmd::kEraseBlockInquiry,
     .exchange = E::Variable,
     .plan = Plan(0, {}, kRXBlockInquiryPolls, O::PauseFirst),
     .failure = Outcome::ConnectAbnormal,
     .store = TakeBlocks},
    {.exchange = E::None},
    {.code = rx_cmd::kProgrammingUnitInquiry,
     .plan = Plan(kRXProgrammingUnitReplyLength, kStatusProgrammingUnit, kRXProgrammingUnitPolls,
                  O::PauseFirst),
     .failure = Outcome::ConnectAbnormal},
    {.exchange = E::None, .store = Describe},
    {.code = rx_cmd::kNewBitRate,
     .plan = AckPoll(kRXBitRatePolls),
     .failure = Outcome::ConnectAbnormal,
     .payload = BitRatePayload,
     .count = kBitRateCount,
     .progress = 2},
    {.code = rx_cmd::kProgramEraseState,
     .plan = AckPoll(kRXProgramStatePolls),
     .failure = Outcome::ConnectAbnormal},
    {.exchange = E::Own, .own = CheckIdCode, .progress = 0},
    {.exchange = E::None, .store = Finish},
};

}  // namespace

bool RunRXSequence(ConnectRun& run) {
    return RunConnectSteps(run, kRXSteps);
}

}  // namespace pellox
