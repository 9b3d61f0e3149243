// Lawful forms of the replies an RX or RA target may give, which a host must take like the
// plain ones: the simulated target sends them when asked (--lawful-reply NAME).
#pragma once

#include <string>
#include <vector>

#include "sim/target.h"

namespace pellox::sim {

enum class LawfulReply {
    // The data area reply (0x41) with 0 in byte 4 and spare bytes after the area.
    DataAreaCount,
    // The user area reply (0x0A) that lists no user area (K = 0).
    NoUserArea,
    // Inquiry replies (0x02, 0x0A, 0x0B) whose counts are larger than what they describe.
    LongCounts,
    // A code area (and a listed block) whose first address lies above its last.
    StartAboveEnd,
    // Areas that are not a whole number of their erase blocks.
    PartBlocks,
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
// The row of `reply`.
const LawfulReplyInfo* FindLawfulReply(LawfulReply reply);
// The help of --lawful-reply: one line per row of the table.
const char* LawfulReplyHelp();

// Changes the target's description so that it sends `reply`.
void ApplyLawfulReply(LawfulReply reply, TargetConfig& config);

struct SimTargetOptions;
// Checks the lawful forms asked for against the target: each one a form the kind gives,
// and with what it needs of the other options. False with `error` set otherwise.
bool CheckLawfulReplies(const SimTargetOptions& options, TargetKind kind, std::string& error);

}  // namespace pellox::sim
