// The RX family of the older boot protocol: the RX1xx-RX2xx and RX61x-RX64x groups. Their
// erase frame (0x12) names a block by one byte (0xFF: the end marker), or, for RX1xx-RX2xx
// targets that describe their blocks as uniform, by its 32-bit start address; a page is
// written whole (0x10) at its big-endian address. An Erase and a Write first enter the
// program and erase state (0x0D, once a connection), then start erasing (0x11) or writing
// (0x0F), and close their list with an end marker. Their connect sequence is in
// connect_rx.cpp; the Load parameters carry the clock.
#include "session/family_rx.h"

#include "core/target_groups.h"
#include "link/frames.h"
#include "link/link.h"
#include "session/box_session.h"
#include "session/connect_rx.h"
#include "session/family_module.h"
#include "session/session_settings.h"

namespace pellox {

namespace {

constexpr uint8_t kBlockNumberEndMarker = 0xFF;
constexpr uint32_t kAddressEndMarker = 0xFFFFFFFF;

// Polls (1 ms pause, then one read) for the answer to the program and erase state (0x0D),
// before an Erase and before a Write.
constexpr int kEraseProgramStatePolls = 800;
constexpr int kWriteProgramStatePolls = 500;
// Pause before the one read of the answer to the erase start (0x11).
constexpr int kEraseStartPauseMs = 100;
// Polls for the answer to the write start (0x0F 0x01 0x00 0x43), and its mode byte.
constexpr int kWriteStartPolls = 100;
constexpr uint8_t kWriteStartMode = 0x43;

bool IsRX61x(const GroupInfo& group) {
    return group.code == group::kRX61x;
}

bool Connect(const GroupInfo&, ConnectRun& run) {
    return RunRXSequence(run);
}

uint32_t NameableBlocks(const GroupInfo& group, const SessionSettings& s) {
    const bool byNumber = IsRX61x(group) || s.RXBlockInfoForm != kRXBlockInfoUniform;
    return byNumber ? kOneByteBlockLimit : kMaxBlocks;
}

// The erase frame of `block`, or the end marker when `endMarker` is set.
int BlockFrame(const GroupInfo& group, const SessionSettings& s, const EraseBlock& block,
               bool endMarker, uint8_t* frame) {
    const uint8_t number = endMarker ? kBlockNumberEndMarker : static_cast<uint8_t>(block.number);
    if (IsRX61x(group)) {
        StoreFrameHead(frame, rx_cmd::kEraseBlock, 1);
        frame[4] = number;
        frame[5] = BlockUnitOf(s);
        return 6;
    }
    if (s.RXBlockInfoForm == kRXBlockInfoUniform) {
        StoreFrameHead(frame, rx_cmd::kEraseBlock, 4);
        PutLE32(frame + 4, endMarker ? kAddressEndMarker : block.start);
        return 8;
    }
    StoreFrameHead(frame, rx_cmd::kEraseBlock, 1);
    frame[4] = number;
    return 5;
}

int EraseFrame(const GroupInfo& group, const SessionSettings& s, const EraseBlock& block,
               uint8_t* frame) {
    return BlockFrame(group, s, block, false, frame);
}

int EraseEndMarker(const GroupInfo& group, const SessionSettings& s, uint8_t* frame) {
    return BlockFrame(group, s, EraseBlock{}, true, frame);
}

// The program and erase state, polled `polls` times; once a connection (Ok at once when
// Connect or an earlier Erase or Write entered it).
Result EnterProgramEraseState(BoxSession& box, int polls) {
    if (box.settings.ProgramStateEntered) return Outcome::Ok;
    Result entered = ExchangeOutcome(
        box.link.PolledExchange(box.link.StoreCommand(rx_cmd::kProgramEraseState), AckPoll(polls)),
        Outcome::ConnectAbnormal);
    if (entered.Succeeded()) box.settings.ProgramStateEntered = true;
    return entered;
}

Result PrepareErase(BoxSession& box) {
    if (Result entered = EnterProgramEraseState(box, kEraseProgramStatePolls);
        !entered.Succeeded()) {
        return entered;
    }
    return ExchangeOutcome(box.link.DelayedExchange(box.link.StoreCommand(rx_cmd::kEraseStart),
                                                    kEraseStartPauseMs, kAckLength, kStatusDone),
                           Outcome::ConnectAbnormal);
}

Result PrepareWrite(BoxSession& box) {
    if (Result entered = EnterProgramEraseState(box, kWriteProgramStatePolls);
        !entered.Succeeded()) {
        return entered;
    }
    const uint8_t mode[] = {kWriteStartMode};
    return ExchangeOutcome(
        box.link.PolledExchange(box.link.StoreCommand(rx_cmd::kWriteStart, 1, mode),
                                AckPoll(kWriteStartPolls)),
        Outcome::ConnectAbnormal);
}

int WriteFrame(const GroupInfo&, const SessionSettings& s, uint32_t page, const uint8_t* data,
               uint8_t* frame) {
    return AreaPageFrame(s, page, data, rx_cmd::kProgramPage, std::nullopt, 0, frame);
}

// The end of a Write's list of pages: the page frame with the address FFFFFFFF and no data.
int WriteEndMarker(uint8_t* frame) {
    StoreFrameHead(frame, rx_cmd::kProgramPage, 4);
    PutBE32(frame + 4, kAddressEndMarker);
    return 8;
}

}  // namespace

extern const FamilyModule kRXFamily{
    .name = "RX",
    .connect = Connect,
    .nameableBlocks = NameableBlocks,
    .eraseFrame = EraseFrame,
    .prepareErase = PrepareErase,
    .prepareWrite = PrepareWrite,
    .eraseEndMarker = EraseEndMarker,
    .writeFrame = WriteFrame,
    .writeEndMarker = WriteEndMarker,
    .loadClockParams = true,
    .codeFlashAtTop = true,
    .loadTakesConnectedSession = false,
    .takesIdCode = true,
    .commands = kRXCommands,
};

}  // namespace pellox
