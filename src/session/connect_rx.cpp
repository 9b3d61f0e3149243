#include "session/connect_rx.h"

#include <algorithm>

#include "link/frames.h"
#include "link/link.h"
#include "session/box_session.h"
#include "session/connect.h"
#include "session/connect_info.h"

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

// Count field of a whole variable reply, or nullopt when the reply does not hold its head
// and count + 1 bytes after it exactly.
std::optional<uint16_t> WholeCount(std::span<const uint8_t> reply) {
    if (reply.size() < static_cast<std::size_t>(kReplyHeadLength) + 1) return std::nullopt;
    const uint16_t count = GetLE16(&reply[2]);
    if (reply.size() != static_cast<std::size_t>(kReplyHeadLength) + count + 1) return std::nullopt;
    return count;
}

// Count 1 + 8n for the n pairs announced by byte 4.
bool CountMatchesPairs(uint16_t count, uint8_t n) {
    return count == 1 + kPairBytes * n;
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
    // Exactly one closing byte, and the count of byte 4 and the records.
    if (reply.size() != at + 1) return std::nullopt;
    if (GetLE16(&reply[2]) != at - kReplyHeadLength) return std::nullopt;
    return records;
}

std::optional<std::vector<FlashArea>> ParseRXUserAreas(std::span<const uint8_t> reply) {
    const auto count = WholeCount(reply);
    if (!count || *count < 1) return std::nullopt;
    const uint8_t k = reply[4];
    if (k == 0 || k > kMaxAreas || !CountMatchesPairs(*count, k)) return std::nullopt;
    std::vector<FlashArea> areas;
    for (std::size_t i = 0; i < k; ++i) {
        FlashArea a;
        a.Type = area_type::kCode;
        a.Start = GetBE32(&reply[kFirstPair + kPairBytes * i]);
        a.End = GetBE32(&reply[kFirstPair + kPairBytes * i + 4]);
        if (a.Start > a.End) return std::nullopt;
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
    const auto count = WholeCount(reply);
    if (!count || *count < 1) return std::nullopt;
    const uint8_t n = reply[4];
    if (n == 0 || !CountMatchesPairs(*count, n)) return std::nullopt;
    FlashArea a;
    a.Type = area_type::kRXData;
    a.Start = GetBE32(&reply[kFirstPair]);
    a.End = GetBE32(&reply[kFirstPair + 4]);
    if (a.Start > a.End) return std::nullopt;
    return a;
}

std::optional<RXBlockTable> ParseRXBlocks(std::span<const uint8_t> reply, uint32_t codeFlashEnd,
                                          uint32_t dataFlashStart) {
    const auto count = WholeCount(reply);
    if (!count || *count < 1) return std::nullopt;
    const uint8_t mark = reply[4];
    RXBlockTable table;
    if (mark == kRXUniformMark && *count == kRXUniformBlockCount) {
        const uint64_t s = GetBE32(&reply[9]);
        const uint64_t c = GetBE32(&reply[13]);
        const uint64_t d = GetBE32(&reply[21]);
        const bool withData = dataFlashStart != 0;
        const uint64_t e = withData ? GetBE32(&reply[25]) : 0;
        if (c + e > kMaxBlocks) return std::nullopt;
        if ((c > 0 && s == 0) || (e > 0 && d == 0)) return std::nullopt;
        // The lowest code block must start at or above 0, the last data block end at or
        // below 0xFFFFFFFF.
        if (s * c > static_cast<uint64_t>(codeFlashEnd) + 1) return std::nullopt;
        if (dataFlashStart + d * e > 0x100000000ull) return std::nullopt;
        table.form = kRXUniformMark;
        for (uint64_t j = 0; j < c; ++j) {
            const uint64_t blockEnd = codeFlashEnd - s * j;
            table.start.push_back(static_cast<uint32_t>(blockEnd + 1 - s));
            table.end.push_back(static_cast<uint32_t>(blockEnd));
        }
        for (uint64_t j = 0; j < e; ++j) {
            table.start.push_back(static_cast<uint32_t>(dataFlashStart + d * j));
            table.end.push_back(static_cast<uint32_t>(dataFlashStart + d * (j + 1) - 1));
        }
        return table;
    }
    // Listed: B blocks; at most 255, always within the table.
    if (!CountMatchesPairs(*count, mark)) return std::nullopt;
    table.form = 0;
    for (std::size_t j = 0; j < mark; ++j) {
        const uint32_t start = GetBE32(&reply[kFirstPair + kPairBytes * j]);
        const uint32_t end = GetBE32(&reply[kFirstPair + kPairBytes * j + 4]);
        if (start > end) return std::nullopt;
        table.start.push_back(start);
        table.end.push_back(end);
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

namespace {

// Reads the records and the closing byte of the device inquiry after its head, each piece
// waited for with a bounded budget. Returns the length of the whole reply in the buffer,
// or 0 after the step's message.
std::size_t CollectDeviceRecords(ConnectRun& run) {
    Link& link = run.session.link;
    const uint8_t n = link.Buffer()[4];
    if (n > kRXMaxDeviceRecords) {
        run.Fail(Outcome::ConnectAbnormal);
        return 0;
    }
    std::size_t at = kRXDeviceInquiryHeadLength;
    for (uint8_t i = 0; i < n; ++i) {
        if (link.CollectInto(at, 1, kRXDevicePiecePolls) != 1) {
            run.Fail(Outcome::ConnectError);
            return 0;
        }
        const uint8_t length = link.Buffer()[at];
        if (length > kDeviceNameCapacity) {
            run.Fail(Outcome::ConnectAbnormal);
            return 0;
        }
        if (length > 0 && link.CollectInto(at + 1, length, kRXDevicePiecePolls) != length) {
            run.Fail(Outcome::ConnectError);
            return 0;
        }
        at += 1 + length;
    }
    if (link.CollectInto(at, 1, kRXDevicePiecePolls) != 1) {
        run.Fail(Outcome::ConnectError);
        return 0;
    }
    return at + 1;
}

// A variable reply's head and data; false after the step's message.
bool VariableStep(ConnectRun& run, uint8_t code, int budget, PollOrder order, Outcome failure) {
    Link& link = run.session.link;
    return run.Report(link.VariableReply(link.StoreCommand(code), code, budget, order), failure);
}

std::span<const uint8_t> WholeReply(Link& link) {
    const std::size_t length =
        static_cast<std::size_t>(kReplyHeadLength) + GetLE16(&link.Buffer()[2]) + 1;
    return std::span<const uint8_t>(link.Buffer().data(), length);
}

}  // namespace

bool RunRXSequence(ConnectRun& run) {
    SessionSettings& s = run.session.settings;
    Link& link = run.session.link;

    s.Areas.fill(FlashArea{});

    const uint8_t connect[] = {s.TargetGroup, s.InterfaceMode};
    if (!run.Exchange(link.StoreCommand(cmd::kConnectTarget, 2, connect), AckPoll(kRXGroupPolls),
                      Outcome::ConnectError))
        return false;
    run.AdvanceProgress();

    // Device inquiry: the head, then the records piece by piece.
    if (!run.Exchange(link.StoreCommand(cmd::kRXDeviceInquiry),
                      {kRXDeviceInquiryHeadLength,
                       kStatusDeviceInquiry,
                       kRXDeviceInquiryPolls,
                       PollOrder::ReadFirst,
                       {}},
                      Outcome::ConnectError))
        return false;
    run.AdvanceProgress();
    const std::size_t inquiryLength = CollectDeviceRecords(run);
    if (inquiryLength == 0) return false;
    const auto records =
        ParseRXDeviceInquiry(std::span<const uint8_t>(link.Buffer().data(), inquiryLength));
    if (!records) {
        run.Fail(Outcome::ConnectAbnormal);
        return false;
    }

    // Device selection: the first record the target accepts becomes DeviceName.
    for (const RXDeviceRecord& record : *records) {
        const uint8_t length = record[0];
        const int frame = link.StoreCommand(cmd::kRXDeviceSelect, length,
                                            std::span<const uint8_t>(&record[1], length));
        if (!run.Exchange(
                frame, {kAckLength, std::nullopt, kRXDeviceSelectPolls, PollOrder::PauseFirst, {}},
                Outcome::ConnectError))
            return false;
        if (link.Buffer()[1] == kStatusDone) {
            s.DeviceName = record;
            break;
        }
    }
    run.AdvanceProgress();

    if (!run.Exchange(link.StoreCommand(cmd::kRXClockModeInquiry),
                      {kAckLength,
                       kStatusClockModeInquiry,
                       kRXClockModeInquiryPolls,
                       PollOrder::ReadFirst,
                       {}},
                      Outcome::ConnectAbnormal))
        return false;
    run.AdvanceProgress();

    if (!run.Exchange(
            link.StoreCommand(cmd::kRXClockModeSelect, kClockModeCount, kClockModePayload),
            {kAckLength, kStatusDone, kRXClockModeSelectPolls, PollOrder::ReadFirst, {}},
            Outcome::ClockModeError))
        return false;
    run.AdvanceProgress();

    if (!run.Report(
            link.DelayedExchange(link.StoreCommand(cmd::kRXMultiplierInquiry), kRXMultiplierPauseMs,
                                 kRXMultiplierReplyLength, kStatusDone),
            Outcome::MultiplierError))
        return false;
    run.AdvanceProgress();

    if (!run.Exchange(link.StoreCommand(cmd::kRXFrequencyInquiry),
                      {kRXFrequencyReplyLength,
                       kStatusFrequency,
                       kRXFrequencyPolls,
                       PollOrder::ReadFirst,
                       {}},
                      Outcome::FrequencyError))
        return false;
    run.AdvanceProgress();

    if (!run.Exchange(link.StoreCommand(cmd::kRXUserBootAreaInquiry),
                      {kRXUserBootAreaReplyLength,
                       kStatusUserBootArea,
                       kRXUserBootAreaPolls,
                       PollOrder::PauseFirst,
                       {}},
                      Outcome::UserBootAreaError))
        return false;
    run.AdvanceProgress();

    // User areas: the code flash range and the first entries of Areas.
    if (!VariableStep(run, cmd::kRXUserAreaInquiry, kRXUserAreaPolls, PollOrder::ReadFirst,
                      Outcome::UserAreaError))
        return false;
    run.AdvanceProgress();
    const auto areas = ParseRXUserAreas(WholeReply(link));
    if (!areas) {
        run.Fail(Outcome::ConnectAbnormal);
        return false;
    }
    RXCodeFlashRange(*areas, s.CodeFlashStart, s.CodeFlashEnd);
    s.AreaCount = static_cast<uint8_t>(areas->size());
    std::copy(areas->begin(), areas->end(), s.Areas.begin());

    if (!run.Exchange(link.StoreCommand(cmd::kRXDataAreaAvailability),
                      {kAckLength,
                       kStatusDataAvailability,
                       kRXDataAvailabilityPolls,
                       PollOrder::ReadFirst,
                       {}},
                      Outcome::ConnectAbnormal))
        return false;
    run.AdvanceProgress();

    if (link.Buffer()[4] & kDataAreaPresentBit) {
        if (!VariableStep(run, cmd::kRXDataAreaInquiry, kRXDataAreaPolls, PollOrder::ReadFirst,
                          Outcome::ConnectAbnormal))
            return false;
        const auto data = ParseRXDataArea(WholeReply(link));
        // The data area takes the entry after the user areas; with 8 user areas there is
        // none left.
        if (!data || s.AreaCount >= kMaxAreas) {
            run.Fail(Outcome::ConnectAbnormal);
            return false;
        }
        s.DataFlashStart = data->Start;
        s.DataFlashEnd = data->End;
        s.Areas[s.AreaCount++] = *data;
    } else {
        s.DataFlashStart = 0;
        s.DataFlashEnd = 0;
    }
    run.AdvanceProgress();

    if (!VariableStep(run, cmd::kRXEraseBlockInquiry, kRXBlockInquiryPolls, PollOrder::PauseFirst,
                      Outcome::ConnectAbnormal))
        return false;
    run.AdvanceProgress();
    const auto blocks = ParseRXBlocks(WholeReply(link), s.CodeFlashEnd, s.DataFlashStart);
    if (!blocks) {
        run.Fail(Outcome::ConnectAbnormal);
        return false;
    }
    s.RXBlockInfoForm = blocks->form;
    if (blocks->form != kRXUniformMark) s.BlockUnit = 1;
    s.BlockCount = static_cast<uint16_t>(blocks->start.size());
    std::copy(blocks->start.begin(), blocks->start.end(), s.BlockStart.begin());
    std::copy(blocks->end.begin(), blocks->end.end(), s.BlockEnd.begin());
    run.AdvanceProgress();

    if (!run.Exchange(link.StoreCommand(cmd::kRXProgrammingUnitInquiry),
                      {kRXProgrammingUnitReplyLength,
                       kStatusProgrammingUnit,
                       kRXProgrammingUnitPolls,
                       PollOrder::PauseFirst,
                       {}},
                      Outcome::ConnectAbnormal))
        return false;
    run.AdvanceProgress();

    run.MCUInfo = BuildMCUInfo(RXTypeLine(s), s, StartPrefix::None);
    run.AdvanceProgress();

    const std::array<uint8_t, 8> rate = RXBitRateBytes(s);
    if (!run.Exchange(link.StoreCommand(cmd::kRXNewBitRate, kBitRateCount, rate),
                      AckPoll(kRXBitRatePolls), Outcome::ConnectAbnormal))
        return false;
    run.AdvanceProgress();
    run.AdvanceProgress();

    if (!run.Exchange(link.StoreCommand(cmd::kRXProgramEraseState), AckPoll(kRXProgramStatePolls),
                      Outcome::ConnectAbnormal))
        return false;
    run.AdvanceProgress();

    if (link.Buffer()[4] == kRXIdCodeAsked) {
        std::array<uint8_t, 2 + kIdCodeSize> id{};
        PutLE16(&id[0], s.ForgetIDCode);
        std::copy(s.IDCode.begin(), s.IDCode.end(), &id[2]);
        if (!run.Exchange(link.StoreCommand(cmd::kRXIdCodeCheck, kIdCodeCount, id),
                          {kAckLength, std::nullopt, kRXIdCodePolls, PollOrder::PauseFirst, {}},
                          Outcome::ConnectError))
            return false;
        const uint8_t status = link.Buffer()[1];
        if (status != kStatusDone && status != kRXIdCodeAccepted2) {
            run.Fail(Outcome::IdCodeError);
            return false;
        }
    }

    run.AdvanceProgress();
    s.ProgramStateEntered = 1;
    run.Finish();
    return true;
}

}  // namespace pellox
