// Every way a step of the program can end that the user hears of, and the one table that
// turns it into the text, caption and icon of its message. The core returns outcomes; the
// window shows them in message boxes, the command line prints them.
#pragma once

#include <cstdint>
#include <string>

#include "core/messages.h"

namespace pellox {

enum class Outcome : uint8_t {
    Ok,  // nothing to tell

    // The box and its port.
    ProgrammerBroken,  // a frame did not go out in full
    NoUsbDevice,
    NoBox,
    BoxAbnormal,
    FirmwareNotReady,
    BoxReady,

    // Connect.
    ConnectError,
    ConnectAbnormal,
    GroupNotSupported,
    IdCodeError,
    ClockModeError,
    MultiplierError,
    FrequencyError,
    UserBootAreaError,
    UserAreaError,
    FrequencySettingError,
    BitRateSettingError,
    IdAuthenticationError,
    AreasIdCodeError,  // the same refusal in the RX65x and RA sequences, worded their way

    // Image files.
    FileTooLarge,
    CanNotOpenFile,
    CanNotReadFile,
    CodeSizeOver,
    TooManyPages,
    AddressOutOfRange,
    FirmwareTooLarge,
    FirmwareBeyondBox,  // more pages than the box has addresses for
    BcdFormatErrorHex,
    BcdFormatErrorSRecord,
    ImageFormat,
    LoadTooLarge,
    ElfCutShort,  // ELF files; a sentence in Result::detail says where
    ElfDamaged,
    ElfSegmentPastEnd,
    ElfSegmentsOverlap,

    // The long operations.
    EraseCompleted,
    WriteCompleted,
    LoadCompleted,
    FirmwareCompleted,
    EraseError,
    WriteError,
    LoadError,
    FirmwareError,
    TimeOut,
    ResetGui,  // the box did not acknowledge its restart after a firmware update

    // Built texts: the whole text travels in Result::detail.
    BlockNotNameable,  // an erase block the target's frames cannot name
    Stopped,           // the user stopped an operation; says how far it got
};

struct OutcomeText {
    const char* text;  // empty for Ok and for the built texts
    const char* caption;
    Icon icon;
    bool success;  // the step did what was asked
};

// The row of `outcome` in the table.
const OutcomeText& TextOf(Outcome outcome);
// The outcome's name as the enumeration spells it ("WriteCompleted"), for a trace's last line.
const char* OutcomeName(Outcome outcome);

// How one step ended. `detail` is the text of the outcomes whose text is built, and for
// the others a sentence that follows their text (which segment of an ELF file, ...).
// `where` tells, apart from the text, where a failed operation stood: the page or block and
// its address, what the box answered, how far the operation had got.
struct Result {
    Outcome outcome = Outcome::Ok;
    std::string detail;
    std::string where;

    Result() = default;
    Result(Outcome outcome) : outcome(outcome) {}  // NOLINT: an outcome is a result
    Result(Outcome outcome, std::string detail) : outcome(outcome), detail(std::move(detail)) {}
    Result(Outcome outcome, std::string detail, std::string where)
        : outcome(outcome), detail(std::move(detail)), where(std::move(where)) {}

    // True for Ok and the outcomes that say something went as asked.
    bool Succeeded() const { return TextOf(outcome).success; }
    // True when there is something to tell the user.
    bool HasMessage() const { return outcome != Outcome::Ok; }
    // The text the user is told: the outcome's text, then the detail.
    std::string Text() const;
    bool operator==(const Result&) const = default;
};

// The message box of `result`.
Message MessageOf(const Result& result);

}  // namespace pellox
