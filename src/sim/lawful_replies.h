// Lawful forms of the replies an RX or RA target may give, which a host must take like the
// plain ones: the simulated target sends them when asked (--lawful-reply NAME).
#pragma once

#include <string>
#include <vector>

#include "sim/target.h"

namespace pellox::sim {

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
