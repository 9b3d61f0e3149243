/*
 * Turns an outcome into what the user reads by using its numeric value as the index of a constant
 * table. A check at compile time ties each row's position to its enumerator, which is what lets
 * the lookups index directly instead of searching. TextOf and OutcomeName read the table;
 * Result::Text joins the fixed text of a row with the detail the result carries, and MessageOf
 * wraps that text with the row's caption and icon into a message box. The table is constant and
 * the functions keep no state, so they can be called in any order.
 */
#include "core/outcome.h"

#include <array>

namespace pellox {

namespace {

// One row of the table. The position alone would identify the row; the outcome is stored as well
// so that InOrder can compare the two.
struct Row {
    Outcome outcome;
    const char* name;  // as the enumeration spells it
    // Holds the success flag too, which Result::Succeeded reads. An empty text here makes
    // Result::Text use the detail alone.
    OutcomeText text;
};

// Short names that keep the rows readable. The icon does not tell success from failure: BoxReady
// and ConnectError both carry the information icon, and the completed operations carry none. Code
// that needs to know how a step ended has to read the success flag.
constexpr Icon kNone = Icon::None;
constexpr Icon kInfoIcon = Icon::Information;
constexpr Icon kErrorIcon = Icon::Error;
constexpr Icon kWarningIcon = Icon::Warning;

// In the order of the enumeration, checked when the program is compiled.
constexpr std::array kTable{
    Row{Outcome::Ok, "Ok", {"", kCaptionInfo, kNone, true}},

    Row{Outcome::ProgrammerBroken,
        "ProgrammerBroken",
        {"Programmer is broken", kCaptionError, kErrorIcon, false}},
    Row{Outcome::NoUsbDevice,
        "NoUsbDevice",
        {"Can not find USB device!", kCaptionInfo, kInfoIcon, false}},
    Row{Outcome::NoBox, "NoBox", {"Can not find Pellox!", kCaptionInfo, kInfoIcon, false}},
    Row{Outcome::BoxAbnormal,
        "BoxAbnormal",
        {"Pellox is unnormal!", kCaptionInfo, kInfoIcon, false}},
    Row{Outcome::FirmwareNotReady,
        "FirmwareNotReady",
        {"Please upgrade the firmware!", kCaptionInfo, kInfoIcon, false}},
    Row{Outcome::BoxReady, "BoxReady", {"Pellox is OK!", kCaptionInfo, kInfoIcon, true}},

    Row{Outcome::ConnectError,
        "ConnectError",
        {"Target board connect error!", kCaptionInfo, kInfoIcon, false}},
    Row{Outcome::ConnectAbnormal,
        "ConnectAbnormal",
        {"Target board connect is abnormal!", kCaptionInfo, kInfoIcon, false}},
    Row{Outcome::GroupNotSupported,
        "GroupNotSupported",
        {"This target group is not supported yet!", kCaptionInfo, kInfoIcon, false}},
    Row{Outcome::IdCodeError, "IdCodeError", {"ID code error!", kCaptionInfo, kInfoIcon, false}},
    Row{Outcome::ClockModeError,
        "ClockModeError",
        {"Clock Mode Selection Err!", kCaptionInfo, kInfoIcon, false}},
    Row{Outcome::MultiplierError,
        "MultiplierError",
        {"Inquiry on Frequency Multipliers Err!", kCaptionInfo, kInfoIcon, false}},
    Row{Outcome::FrequencyError,
        "FrequencyError",
        {"Inquiry on Operation Frequency Err!", kCaptionInfo, kInfoIcon, false}},
    Row{Outcome::UserBootAreaError,
        "UserBootAreaError",
        {"Inquiry on User Boot ROM Information Err!", kCaptionInfo, kInfoIcon, false}},
    Row{Outcome::UserAreaError,
        "UserAreaError",
        {"Inquiry on User ROM Information Err!", kCaptionInfo, kInfoIcon, false}},
    Row{Outcome::FrequencySettingError,
        "FrequencySettingError",
        {"Frequency Setting Err!", kCaptionInfo, kInfoIcon, false}},
    Row{Outcome::BitRateSettingError,
        "BitRateSettingError",
        {"Bit Rate Setting Err!", kCaptionInfo, kInfoIcon, false}},
    Row{Outcome::IdAuthenticationError,
        "IdAuthenticationError",
        {"ID Authentication Err!", kCaptionInfo, kInfoIcon, false}},
    Row{Outcome::AreasIdCodeError,
        "AreasIdCodeError",
        {"ID Code  Err!", kCaptionInfo, kInfoIcon, false}},  // two blanks

    Row{Outcome::FileTooLarge,
        "FileTooLarge",
        {"Selected file is too large!", kCaptionError, kErrorIcon, false}},
    Row{Outcome::CanNotOpenFile,
        "CanNotOpenFile",
        {"Can not open file!", kCaptionError, kErrorIcon, false}},
    Row{Outcome::CanNotReadFile,
        "CanNotReadFile",
        {"Can not read file!", kCaptionError, kErrorIcon, false}},
    Row{Outcome::CodeSizeOver,
        "CodeSizeOver",
        {"CodeSize Over!", kCaptionError, kErrorIcon, false}},
    Row{Outcome::TooManyPages,
        "TooManyPages",
        {"Too many pages in file!", kCaptionError, kErrorIcon, false}},
    Row{Outcome::AddressOutOfRange,
        "AddressOutOfRange",
        {"Address out of range!", kCaptionError, kErrorIcon, false}},
    Row{Outcome::FirmwareTooLarge,
        "FirmwareTooLarge",
        {"Firmware file is too large!", kCaptionError, kErrorIcon, false}},
    Row{Outcome::FirmwareBeyondBox,
        "FirmwareBeyondBox",
        {"Firmware file is too large for the Pellox: 741376 bytes at most!", kCaptionError,
         kErrorIcon, false}},
    Row{Outcome::BcdFormatErrorHex,
        "BcdFormatErrorHex",
        {"BCD Format ERROR!", kCaptionError, kErrorIcon, false}},
    Row{Outcome::BcdFormatErrorSRecord,
        "BcdFormatErrorSRecord",
        {"BCD Format ERR!", kCaptionError, kErrorIcon, false}},
    Row{Outcome::ImageFormat,
        "ImageFormat",
        {"Input file's format is not correct!", kCaptionInfo, kWarningIcon, false}},
    Row{Outcome::LoadTooLarge,
        "LoadTooLarge",
        {"Image is too large for the Pellox store!", kCaptionError, kErrorIcon, false}},
    Row{Outcome::ElfCutShort,
        "ElfCutShort",
        {"ELF file is cut short!", kCaptionError, kErrorIcon, false}},
    Row{Outcome::ElfDamaged,
        "ElfDamaged",
        {"ELF file is damaged!", kCaptionError, kErrorIcon, false}},
    Row{Outcome::ElfSegmentPastEnd,
        "ElfSegmentPastEnd",
        {"ELF segment runs past the end of the file!", kCaptionError, kErrorIcon, false}},
    Row{Outcome::ElfSegmentsOverlap,
        "ElfSegmentsOverlap",
        {"ELF segments overlap!", kCaptionError, kErrorIcon, false}},

    Row{Outcome::EraseCompleted,
        "EraseCompleted",
        {"Erase successfully completed.", kCaptionInfo, kNone, true}},
    Row{Outcome::WriteCompleted,
        "WriteCompleted",
        {"Write successfully completed.", kCaptionInfo, kNone, true}},
    Row{Outcome::LoadCompleted,
        "LoadCompleted",
        {"Load successfully completed.", kCaptionInfo, kNone, true}},
    Row{Outcome::FirmwareCompleted,
        "FirmwareCompleted",
        {"Firmware successfully updated.", kCaptionInfo, kNone, true}},
    Row{Outcome::EraseError, "EraseError", {"Erase error!", kCaptionError, kErrorIcon, false}},
    Row{Outcome::WriteError, "WriteError", {"Write error!", kCaptionError, kErrorIcon, false}},
    Row{Outcome::LoadError, "LoadError", {"Load error!", kCaptionError, kErrorIcon, false}},
    Row{Outcome::FirmwareError,
        "FirmwareError",
        {"Frimware error!", kCaptionError, kErrorIcon, false}},
    Row{Outcome::TimeOut, "TimeOut", {"Time out error!", kCaptionError, kErrorIcon, false}},
    Row{Outcome::ResetGui, "ResetGui", {"Reset The Pellox GUI!", kCaptionInfo, kInfoIcon, false}},

    Row{Outcome::BlockNotNameable, "BlockNotNameable", {"", kCaptionInfo, kInfoIcon, false}},
    Row{Outcome::Stopped, "Stopped", {"", kCaptionWarning, kWarningIcon, false}},
};

// Compares each row's outcome with its index. NoUsbDevice has the value 2 and must stand in row 2;
// were it swapped with NoBox, row 2 would hold the value 3 and the result would be false. A new
// outcome therefore needs its row at the same place in the table as in the enumeration.
constexpr bool InOrder() {
    for (std::size_t i = 0; i < kTable.size(); ++i) {
        if (static_cast<std::size_t>(kTable[i].outcome) != i) return false;
    }
    return true;
}
// A misplaced row stops the build here. Without this, a lookup would quietly give the text,
// caption and success flag of another outcome.
static_assert(InOrder(), "the rows of the outcome table follow the enumeration");

}  // namespace

// The reference points into the constant table, so it stays valid for the whole run and callers
// may hold on to it.
const OutcomeText& TextOf(Outcome outcome) {
    const auto i = static_cast<std::size_t>(outcome);
    // The enumeration is unsigned, so only the upper bound needs a test. A value past the last row
    // takes row 0, the row of Ok with its empty text, instead of reading beyond the table.
    return kTable[i < kTable.size() ? i : 0].text;
}

const char* OutcomeName(Outcome outcome) {
    const auto i = static_cast<std::size_t>(outcome);
    // Unlike TextOf, a value without a row is not given Ok's entry here: a trace shows "unknown"
    // for it.
    return i < kTable.size() ? kTable[i].name : "unknown";
}

// Combines the two sources of text. ElfDamaged with the detail "Segment 2." gives "ELF file is
// damaged! Segment 2."; without a detail it gives the fixed sentence with no trailing blank.
// Stopped has no fixed text, so its detail comes back as it is.
std::string Result::Text() const {
    const char* fixed = TextOf(outcome).text;
    // Tests the first character, not the pointer: each row holds a string literal, so the pointer
    // is never null. Ok without a detail also leaves here, with an empty text.
    if (!*fixed) return detail;
    return detail.empty() ? std::string(fixed) : std::string(fixed) + " " + detail;
}

// Builds a message even for Ok, then with an empty text unless a detail was given;
// Result::HasMessage tells beforehand whether there is anything to show.
Message MessageOf(const Result& result) {
    const OutcomeText& t = TextOf(result.outcome);
    // The values follow the order of Message's fields, so a field inserted there in the middle
    // shifts those after it. The two false values make it a plain notice instead of a question,
    // the longer details text stays empty, and `where` goes to the informative text, apart from
    // the main sentence.
    return {result.Text(), t.caption, t.icon, false, false, {}, result.where};
}

}  // namespace pellox
