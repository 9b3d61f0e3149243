#include "link/trace_file.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include "link/frames.h"

namespace pellox {

namespace {

constexpr std::pair<uint8_t, const char*> kCommandNames[] = {
    {cmd::kProbe, "probe"},
    {cmd::kConnectTarget, "connect target"},
    {cmd::kRXDeviceInquiry, "RX device inquiry"},
    {cmd::kRXDeviceSelect, "RX device selection"},
    {cmd::kRXClockModeInquiry, "RX clock mode inquiry"},
    {cmd::kRXClockModeSelect, "RX clock mode selection"},
    {cmd::kRXMultiplierInquiry, "RX multiplier inquiry"},
    {cmd::kRXFrequencyInquiry, "RX operating frequency inquiry"},
    {cmd::kRXNewBitRate, "RX new bit rate"},
    {cmd::kRXUserBootAreaInquiry, "RX user boot area inquiry"},
    {cmd::kRXUserAreaInquiry, "RX user area inquiry"},
    {cmd::kRXEraseBlockInquiry, "RX erase block inquiry"},
    {cmd::kRXProgrammingUnitInquiry, "RX programming unit inquiry"},
    {cmd::kRXProgramEraseState, "RX program and erase state"},
    {cmd::kRXIdCodeCheck, "RX ID code check"},
    {cmd::kWriteStart, "write start"},
    {cmd::kRXProgramPage, "RX program page"},
    {cmd::kEraseStart, "erase start"},
    {cmd::kRXEraseBlock, "RX erase block"},
    {cmd::kCapacityQuery, "capacity query"},
    {cmd::kLoadStart, "load start"},
    {cmd::kLoadRecord, "load record"},
    {cmd::kLoadEnd, "load end"},
    {cmd::kFirmwareStart, "firmware start"},
    {cmd::kFirmwareRecord, "firmware record"},
    {cmd::kFirmwareEnd, "firmware end"},
    {cmd::kBoxRestart, "box restart"},
    {cmd::kTargetPower, "target power"},
    {cmd::kRXDataAreaAvailability, "RX data area availability inquiry"},
    {cmd::kRXDataAreaInquiry, "RX data area inquiry"},
    {cmd::kRL78Signature, "RL78 signature"},
    {cmd::kRL78EraseBlock, "RL78 erase block"},
    {cmd::kRL78ProgramPage, "RL78 program page"},
    {cmd::kRL78BitRate, "RL78 bit rate"},
    {cmd::kRX65xSignature, "RX65x signature"},
    {cmd::kRX65xBootStart, "RX65x boot start"},
    {cmd::kRX65xFrequency, "RX65x frequency setting"},
    {cmd::kRX65xBitRate, "RX65x bit rate setting"},
    {cmd::kRX65xIdInquiry, "RX65x ID authentication inquiry"},
    {cmd::kRX65xIdCode, "RX65x ID code"},
    {cmd::kRX65xEraseBlock, "RX65x erase block"},
    {cmd::kRX65xProgramPage, "RX65x program page"},
    {cmd::kRX65xDataAreaPage, "RX65x data area page"},
    {cmd::kRX65xAreaCount, "RX65x area availability inquiry"},
    {cmd::kRX65xAreaInquiry, "RX65x area inquiry"},
    {cmd::kRASignature, "RA signature"},
    {cmd::kRABitRate, "RA bit rate"},
    {cmd::kRAIdCode, "RA ID code"},
    {cmd::kRAEraseBlock, "RA erase block"},
    {cmd::kRAProgramPage, "RA program page"},
    {cmd::kRAAreaInquiry, "RA area inquiry"},
};

// " AA 60 ..." with "**" for the bytes of `hidden`.
std::string Hex(std::span<const uint8_t> bytes, FrameField hidden = {}) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text += ' ';
        if (hidden.Holds(i)) {
            text += "**";
        } else {
            text += kDigits[bytes[i] >> 4];
            text += kDigits[bytes[i] & 0x0F];
        }
    }
    return text;
}

}  // namespace

const char* CommandName(uint8_t code) {
    for (const auto& [c, name] : kCommandNames)
        if (c == code) return name;
    return "unknown command";
}

FrameField IdCodeField(std::span<const uint8_t> frame) {
    if (frame.size() < 2 || frame[0] != kCommandMark) return {};
    const uint8_t code = frame[1];
    std::size_t first = 0;
    if (code == cmd::kRXIdCodeCheck || code == cmd::kRX65xIdCode || code == cmd::kRAIdCode) {
        first = kIdCodeFrameCodeAt;
    } else if (code == cmd::kLoadRecord && frame.size() >= 8 &&
               GetLE32(&frame[4]) == box_address::kTitleRecord) {
        first = kTitleRecordIdCodeAt;
    } else {
        return {};
    }
    // Whatever part of the field the frame holds.
    return {first, kIdCodeBytes};
}

TraceFile::~TraceFile() {
    if (file_) std::fclose(file_);
}

bool TraceFile::Open(const std::string& path, const std::string& what, std::string& error) {
    if (file_) std::fclose(file_);
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
        error = "cannot write the trace '" + path + "': " + std::strerror(errno);
        return false;
    }
    start_ = std::chrono::steady_clock::now();
    const std::time_t now = std::time(nullptr);
    char when[32] = "";
    if (const std::tm* local = std::localtime(&now))
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", local);
    std::fprintf(file_,
                 "# %s, trace begun %s (local time)\n"
                 "# seconds since then [step] > frame sent, < bytes received, ! frame not sent "
                 "in full; ** the ID code\n",
                 what.c_str(), when);
    std::fflush(file_);
    step_ = "start";
    return true;
}

void TraceFile::Step(std::string_view name) {
    step_.assign(name.begin(), name.end());
}

void TraceFile::Line(char direction, const std::string& text) {
    if (!file_) return;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - start_)
                        .count();
    const auto seconds = static_cast<long long>(us / 1000000);
    const auto micro = static_cast<long long>(us % 1000000);
    std::fprintf(file_, "%6lld.%06lld [%s] %c%s\n", seconds, micro, step_.c_str(), direction,
                 text.c_str());
    std::fflush(file_);
}

void TraceFile::Sending(std::span<const uint8_t> frame) {
    lastFrameLength_ = frame.size();
    std::string text = Hex(frame, IdCodeField(frame));
    if (frame.size() >= 2) text += std::string("  (") + CommandName(frame[1]) + ")";
    Line('>', text);
}

void TraceFile::SendFailed(int written) {
    Line('!', " " + std::to_string(written) + " of " + std::to_string(lastFrameLength_) +
                  " bytes written");
}

void TraceFile::Received(std::span<const uint8_t> bytes) {
    Line('<', Hex(bytes));
}

void TraceFile::Dropped(std::span<const uint8_t> bytes) {
    Line('<', Hex(bytes) + "  (left over, dropped)");
}

}  // namespace pellox
