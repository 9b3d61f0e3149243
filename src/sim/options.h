// Command-line settings of the simulated box, shared by pellox-sim and the --simulate
// option of the front ends.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/box.h"
#include "sim/replay.h"
#include "sim/target.h"

namespace pellox::sim {

class PtySimulator;

// Lawful forms of the replies an RX or RA target may give, which a host must take like the
// plain ones (--lawful-reply NAME).
enum class LawfulReply {
    DataAreaCount,  // 0x41 with byte 4 = 0 and spare bytes after the area
    NoUserArea,     // 0x0A listing no user area (K = 0)
    LongCounts,     // 0x02, 0x0A and 0x0B with counts larger than what they describe
    StartAboveEnd,  // a code area (and a listed block) whose first address lies above its last
    PartBlocks,     // areas that are not a whole number of their erase blocks
};
struct LawfulReplyInfo {
    LawfulReply reply;
    const char* name;
    std::vector<TargetKind> kinds;  // the kinds that can give it
    const char* help;
};
// One row per lawful form: its name on the command line, the kinds that give it, and what
// the target then sends.
const std::vector<LawfulReplyInfo>& LawfulReplyTable();

// The simulated target: its kind and what the options change of its default description.
struct SimTargetOptions {
    std::optional<TargetKind> kind;  // --target; rl78 when not given
    std::optional<uint32_t> codeFlashEnd;
    std::optional<uint32_t> dataFlashEnd;
    std::optional<std::array<uint8_t, 3>> deviceCode;
    std::optional<std::string> deviceName;
    // rx65x, ra2, ra4, ra6: the areas (replacing the default list), the area count reported,
    // an ID inquiry that does not ask for the ID code, the ID code the target takes.
    std::vector<SimArea> areas;
    std::optional<uint8_t> areaCount;
    bool noIdCode = false;
    std::optional<std::array<uint8_t, 16>> idCode;
    // rx1xx, rx61x: the block description of 0x0B (true: uniform, false: listed; unset: the
    // kind's default), no data area, a refused device record offered before the accepted
    // one. --target-id-code makes these targets ask for that ID code at 0x0D.
    std::optional<bool> rxUniformBlocks;
    bool noDataArea = false;
    bool refusedDeviceFirst = false;
    // rx1xx, rx61x, rx65x, ra: lawful forms of the replies (LawfulReplyTable).
    std::vector<LawfulReply> lawfulReplies;
    int pageProgramMs = 0;
};

struct SimOptions {
    BoxSettings box;
    SimTargetOptions target;
    std::vector<Fault> faults;
    std::string flashFile;  // --flash-file: the target's flash is written there at the end
    // --replay TRACE: the box answers as the box of the trace did (read when the option is
    // given); --replay-speed scales its delays.
    std::shared_ptr<const RecordedRun> replay;
    std::optional<double> replaySpeed;
    std::string link;
    bool quiet = false;
    bool help = false;
};

// Parses argv[1..] (with CLI11): the table's settings, --link PATH, --quiet and --help.
// Unknown options are errors.
bool ParseSimOptions(int argc, char** argv, SimOptions& options, std::string& error);
// Parses one option at argv[i] (advancing i past a value); false with an empty error
// when the option is not a simulator option.
bool ParseSimOption(int argc, char** argv, int& i, SimOptions& options, std::string& error);
// Applies the setting `name` (one of SimOptionTable) with its value (empty for a switch);
// false with `error` set when the value is wrong, or with `error` empty for an unknown name.
bool ApplySimOption(const std::string& name, const std::string& value, SimOptions& options,
                    std::string& error);
// Checks the target options against each other (sizes that the chosen kind can report).
bool CheckSimOptions(const SimOptions& options, std::string& error);
// How the box keeps the delays of a replay (--replay-speed); `firstPieceAtOnce` on the
// machine's clock (ReplayPace).
ReplayPace ReplayPaceOf(const SimOptions& options, bool firstPieceAtOnce);
// The description of the simulated target that the options ask for.
TargetConfig MakeTargetConfig(const SimTargetOptions& options);
// Adds the target and the faults of the options to a simulator on a pseudo-terminal that
// has not started (built where there are pseudo-terminals, not on Windows). Returns the
// target, so that a caller can look at its flash.
std::shared_ptr<FlashTarget> ApplyOptions(const SimOptions& options, PtySimulator& simulator);
std::string SimUsage();
std::string SimOptionsHelp();

// One setting as it is given: its name (for messages), its value (empty for a switch), the
// options it sets and the error it reports.
struct SimSetting {
    const std::string& name;
    const std::string& value;
    SimOptions& options;
    std::string& error;
    // The value as a number within lo..hi (0x for hexadecimal); false with the error set.
    bool Number(long long& out, long long lo, long long hi) const;
    // The fault the setting refines: the last --fault; null with the error set when none came.
    Fault* LastFault() const;
    bool Fail(std::string text) const;
};

// One setting of the simulated box on a command line: its name, the name of its value
// (null for a switch), its help, lines parted by '\n', and what it does to the options.
// `secret` marks a value that no trace may show (the target's ID code).
struct SimOptionInfo {
    const char* name;
    const char* value;
    const char* help;
    bool (*apply)(const SimSetting& setting);
    bool secret = false;
};
const std::vector<SimOptionInfo>& SimOptionTable();

}  // namespace pellox::sim
