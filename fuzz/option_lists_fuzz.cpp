// The lists a user types on a command line: `pellox erase --blocks LIST`, the simulated
// box's `--area TYPE,START,END,BLOCKSIZE` (with the target it describes) and the ID code of
// the target options, in both of its forms. The first byte picks the parser, the rest is the
// text. A list is taken exactly when it reads back the same, and nothing reads, writes or
// loops past its bounds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/block_list.h"
#include "session/session_settings.h"
#include "session/wizard_choices.h"
#include "session/wizard_rules.h"
#include "sim/options.h"

namespace {

using namespace pellox;

void BlockList(const std::string& text) {
    const auto blocks = cli::ParseBlockList(text);
    if (!blocks) return;
    if (blocks->empty() || *blocks->rbegin() >= kMaxBlocks) std::abort();
    // The list as numbers one by one is the same list.
    std::string again;
    for (unsigned long b : *blocks) again += (again.empty() ? "" : ",") + std::to_string(b);
    if (cli::ParseBlockList(again) != blocks) std::abort();
}

void Area(const std::string& text, bool ra) {
    sim::SimOptions options;
    std::string error;
    if (!sim::ApplySimOption("--area", text, options, error)) {
        if (error.empty()) std::abort();  // a refusal always says why
        return;
    }
    if (options.target.areas.size() != 1) std::abort();
    const sim::SimArea a = options.target.areas[0];
    char again[64];
    std::snprintf(again, sizeof again, "0x%X,0x%X,0x%X,0x%X", a.type, a.start, a.end, a.blockSize);
    sim::SimOptions reread;
    if (!sim::ApplySimOption("--area", again, reread, error) || reread.target.areas.size() != 1 ||
        reread.target.areas[0].start != a.start || reread.target.areas[0].end != a.end ||
        reread.target.areas[0].blockSize != a.blockSize || reread.target.areas[0].type != a.type)
        std::abort();
    // The target the area describes, when the settings hold together.
    std::string kind = ra ? "ra6" : "rx65x";
    if (!sim::ApplySimOption("--target", kind, options, error)) std::abort();
    if (sim::CheckSimOptions(options, error)) (void)sim::MakeTargetConfig(options.target);
}

void IdCode(const std::string& text, bool characters, bool ra) {
    SessionSettings settings;
    WizardChoices choices;
    choices.group = ra ? group::kRA6 : group::kRX61x;
    choices.idCode = text;
    choices.characterInput = characters;
    const WizardResult result = ApplyWizardChoices(settings, choices);
    const std::size_t limit = characters ? kIdCharacterLimit : kIdHexLimit;
    if (text.size() > limit && result.outcome != WizardOutcome::Invalid) std::abort();
    if (result.outcome != WizardOutcome::Accepted) return;
    if (characters && text.size() == kIdCodeSize) {
        for (std::size_t i = 0; i < kIdCodeSize; ++i)
            if (settings.IDCode[i] != static_cast<uint8_t>(text[i])) std::abort();
    }
    if (!characters && text.size() == 2 * kIdCodeSize) {
        // A whole code in digits: the bytes, most significant digit first.
        for (std::size_t i = 0; i < kIdCodeSize; ++i) {
            const unsigned byte =
                static_cast<unsigned>(std::stoul(text.substr(2 * i, 2), nullptr, 16));
            if (settings.IDCode[i] != byte) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
        case 0:
            BlockList(text);
            break;
        case 1:
            Area(text, data[0] & 4);
            break;
        default:
            IdCode(text, data[0] & 4, data[0] & 8);
            break;
    }
    return 0;
}
