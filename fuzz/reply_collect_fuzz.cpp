// The collectors that write into the frame buffer at offsets a reply gives: the variable
// replies (0x0A, 0x0B, 0x41: a 4-byte head, then count + 1 bytes from byte 4) and the
// device inquiry (0x02: a 5-byte head, then records whose length bytes say how much
// follows, then what the count adds and the closing byte). They run on a link over a
// scripted line that hands out the input in pieces, one piece more at each pause. Every
// read must land inside the frame buffer; a reply taken whole must be exactly the last
// bytes the line handed out, as long as its count says, and read as the sequence reads it.
//
// Input: byte 0 picks the reply and the order of the polls, byte 1 the size of the pieces
// (0: all at once), the rest is what the line hands out.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "core/clock.h"
#include "link/byte_line.h"
#include "link/link.h"
#include "link/serial_port.h"
#include "session/connect_rx.h"
#include "session/family_rx.h"
#include "session/session_settings.h"

namespace {

class ScriptedLine final : public pellox::ByteLine {
public:
    void Start(std::span<const uint8_t> bytes, std::size_t piece) {
        bytes_ = bytes;
        piece_ = piece == 0 ? bytes.size() : piece;
        given_ = 0;
        available_ = 0;  // the first piece comes once the frame is written
    }
    // The buffer every read must land in.
    void Bounds(const uint8_t* begin, const uint8_t* end) {
        begin_ = begin;
        end_ = end;
    }
    void Release() { available_ = std::min(bytes_.size(), available_ + piece_); }

    int Read(uint8_t* buffer, int maximum) override {
        if (maximum < 0 || buffer < begin_ || buffer + maximum > end_) std::abort();
        const std::size_t n =
            std::min<std::size_t>(static_cast<std::size_t>(maximum), available_ - given_);
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(given_), n, buffer);
        given_ += n;
        return static_cast<int>(n);
    }
    int Write(const uint8_t*, int count) override {
        Release();
        return count;
    }
    int BytesWaiting() override { return static_cast<int>(available_ - given_); }

    // The last `n` bytes handed out.
    std::span<const uint8_t> LastGiven(std::size_t n) const {
        if (n > given_) std::abort();
        return bytes_.subspan(given_ - n, n);
    }

private:
    std::span<const uint8_t> bytes_;
    std::size_t piece_ = 1;
    std::size_t given_ = 0;
    std::size_t available_ = 0;
    const uint8_t* begin_ = nullptr;
    const uint8_t* end_ = nullptr;
};

class ReleasingPauser final : public pellox::Pauser {
public:
    explicit ReleasingPauser(ScriptedLine& line) : line_(line) {}
    void PauseMs(int) override { line_.Release(); }

private:
    ScriptedLine& line_;
};

constexpr int kHeadPolls = 20;

// The reply now in the buffer is the last `length` bytes handed out.
void CheckTakenWhole(const pellox::Link& link, const ScriptedLine& line, std::size_t length) {
    if (length > link.Reply().size()) std::abort();
    const std::span<const uint8_t> given = line.LastGiven(length);
    if (!std::equal(given.begin(), given.end(), link.Reply().begin())) std::abort();
}

void Variable(pellox::Link& link, const ScriptedLine& line, uint8_t code, pellox::PollOrder order) {
    int tail = -1;
    const auto result = link.VariableReply(link.StoreCommand(code), code, kHeadPolls, order, &tail);
    if (result != pellox::ExchangeResult::Ok) return;
    const std::size_t count = pellox::GetLE16(&link.Reply()[2]);
    if (tail != static_cast<int>(count) + 1 || link.Reply()[1] != code) std::abort();
    const std::size_t length = pellox::kReplyHeadLength + count + 1;
    CheckTakenWhole(link, line, length);
    const std::span<const uint8_t> reply(link.Reply().data(), length);
    if (code == pellox::rx_cmd::kUserAreaInquiry) {
        if (auto areas = pellox::ParseRXUserAreas(reply)) {
            if (areas->size() > pellox::kMaxAreas || areas->size() != reply[4]) std::abort();
        }
    } else if (code == pellox::rx_cmd::kEraseBlockInquiry) {
        if (auto table = pellox::ParseRXBlocks(reply, 0xFFFFFFFF, 0x00100000)) {
            if (table->start.size() > pellox::kMaxBlocks ||
                table->start.size() != table->end.size())
                std::abort();
        }
    } else {
        // Bytes 5-12 are always there when the count holds them.
        if (pellox::ParseRXDataArea(reply).has_value() != (count >= 9)) std::abort();
    }
}

void Devices(pellox::Link& link, const ScriptedLine& line, pellox::PollOrder order) {
    const pellox::PollPlan head{
        pellox::kRXDeviceInquiryHeadLength, pellox::rx_cmd::kDeviceInquiry, kHeadPolls, order, {}};
    if (link.PolledExchange(link.StoreCommand(pellox::rx_cmd::kDeviceInquiry), head) !=
        pellox::ExchangeResult::Ok)
        return;
    std::size_t length = 0;
    if (pellox::CollectRXDeviceReply(link, length) != pellox::RXDeviceCollect::Whole) return;
    const std::size_t count = pellox::GetLE16(&link.Reply()[2]);
    if (length != pellox::kReplyHeadLength + count + 1) std::abort();
    CheckTakenWhole(link, line, length);
    // What the collector took whole, the reading takes: the records the head announced.
    const auto records =
        pellox::ParseRXDeviceInquiry(std::span<const uint8_t>(link.Reply().data(), length));
    if (!records || records->size() != link.Reply()[4]) std::abort();
    for (const auto& r : *records)
        if (r[0] > pellox::kDeviceNameCapacity) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static pellox::SerialPort port;  // never opened: the frames go over the scripted line
    static ScriptedLine line;
    static ReleasingPauser pauser(line);
    static const std::unique_ptr<pellox::Link> link =
        std::make_unique<pellox::Link>(port, line, pauser);
    if (size < 2) return 0;
    line.Bounds(link->Reply().data(), link->Reply().data() + link->Reply().size());
    line.Start(std::span<const uint8_t>(data + 2, size - 2), data[1]);
    const pellox::PollOrder order =
        data[0] & 0x80 ? pellox::PollOrder::ReadFirst : pellox::PollOrder::PauseFirst;
    switch (data[0] & 0x03) {
        case 0:
            Devices(*link, line, order);
            break;
        case 1:
            Variable(*link, line, pellox::rx_cmd::kUserAreaInquiry, order);
            break;
        case 2:
            Variable(*link, line, pellox::rx_cmd::kEraseBlockInquiry, order);
            break;
        default:
            Variable(*link, line, pellox::rx_cmd::kDataAreaInquiry, order);
            break;
    }
    return 0;
}
