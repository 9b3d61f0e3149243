#include "cli/target_options.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>

#include "link/port_access.h"
#include "sim/pty_simulator.h"

namespace pellox::cli {

namespace {

struct GroupName {
    const char* name;
    uint8_t code;
    sim::TargetKind kind;
};
constexpr GroupName kGroups[] = {
    {"rl78", group::kRL78, sim::TargetKind::RL78},
    {"rl78g10", group::kRL78G10, sim::TargetKind::RL78G10},
    {"rx1xx", group::kRX1xx, sim::TargetKind::RX1xx},
    {"rx61x", group::kRX61x, sim::TargetKind::RX61x},
    {"rx65x", group::kRX65x, sim::TargetKind::RX65x},
    {"ra2", group::kRA2, sim::TargetKind::RA2},
    {"ra4", group::kRA4, sim::TargetKind::RA4},
    {"ra6", group::kRA6, sim::TargetKind::RA6},
};

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A name of the table, or its code as "0x10" or "10".
const GroupName* FindGroup(const std::string& text) {
    std::string t = Lower(text);
    for (const GroupName& g : kGroups) {
        if (t == g.name) return &g;
    }
    std::string digits = t.rfind("0x", 0) == 0 ? t.substr(2) : t;
    if (digits.size() != 2 || !std::isxdigit(static_cast<unsigned char>(digits[0])) ||
        !std::isxdigit(static_cast<unsigned char>(digits[1])))
        return nullptr;
    auto code = static_cast<uint8_t>(std::stoul(digits, nullptr, 16));
    for (const GroupName& g : kGroups) {
        if (code == g.code) return &g;
    }
    return nullptr;
}

}  // namespace

bool ParseTargetOption(int argc, char** argv, int& i, TargetOptions& options, std::string& error) {
    const std::string arg = argv[i];
    auto value = [&](std::string& out) {
        if (i + 1 >= argc) {
            error = arg + " needs a value";
            return false;
        }
        out = argv[++i];
        return true;
    };
    WizardChoices& c = options.choices;
    std::string text;
    if (arg == "--group") {
        if (!value(text)) return false;
        const GroupName* g = FindGroup(text);
        if (!g) {
            error = "unknown group '" + text +
                    "' (rl78, rl78g10, rx1xx, rx61x, rx65x, ra2, ra4, ra6 or 0x10 ... 0x32)";
            return false;
        }
        c.group = g->code;
        options.groupGiven = true;
    } else if (arg == "--supply") {
        if (!value(text)) return false;
        std::string t = Lower(text);
        if (t == "5v" || t == "5" || t == "50")
            c.powerOutput = kPowerOutput5V;
        else if (t == "3v" || t == "3" || t == "33")
            c.powerOutput = kPowerOutput3V;
        else if (t == "off" || t == "0")
            c.powerOutput = kPowerOutputOff;
        else {
            error = "bad supply '" + text + "' (5V, 3V or off)";
            return false;
        }
    } else if (arg == "--mode") {
        if (!value(text)) return false;
        std::string t = Lower(text);
        if (t == "sci")
            c.interfaceMode = kInterfaceSci;
        else if (t == "fine")
            c.interfaceMode = kInterfaceFine;
        else {
            error = "bad mode '" + text + "' (sci or fine)";
            return false;
        }
    } else if (arg == "--bit-rate") {
        if (!value(text)) return false;
        if (text.empty() || text.size() > 7 ||
            !std::all_of(text.begin(), text.end(),
                         [](unsigned char d) { return std::isdigit(d); })) {
            error = "bad bit rate '" + text + "'";
            return false;
        }
        c.bitRate = static_cast<uint32_t>(std::stoul(text));
    } else if (arg == "--clock") {
        if (!value(text)) return false;
        c.clock = text;
    } else if (arg == "--id-code") {
        if (!value(text)) return false;
        c.idCode = text;
    } else if (arg == "--id-chars") {
        c.characterInput = true;
    } else if (arg == "--forget-id") {
        c.forgetIdCode = true;
    } else {
        return false;
    }
    return true;
}

std::string TargetOptionsHelp() {
    return "Target (the choices of the window's setup wizard, checked by its rules):\n"
           "  --group NAME         rl78 (default), rl78g10, rx1xx, rx61x, rx65x, ra2, ra4,\n"
           "                       ra6, or the group code 0x10 ... 0x32\n"
           "  --supply 5V|3V|off   supply output to the target board (default: the\n"
           "                       wizard's, 5V for RL78, 3V for RX and RA)\n"
           "  --mode sci|fine      interface mode\n"
           "  --bit-rate N         115200, 250000 or 500000\n"
           "  --clock MHZ          RX: external clock, 1 to 20 (default 12)\n"
           "  --id-code TEXT       RX, RA: ID code in hexadecimal (default 32 F)\n"
           "  --id-chars           the ID code is typed as characters\n"
           "  --forget-id          set \"Forget ther ID code\"\n";
}

bool PrepareTargetOptions(TargetOptions& target, CommonOptions& common, std::string& error) {
    if (common.simulate && !common.sim.target.kind) {
        for (const GroupName& g : kGroups) {
            if (g.code == target.choices.group) common.sim.target.kind = g.kind;
        }
    }
    if (!sim::CheckSimOptions(common.sim, error)) return false;
    SessionSettings scratch;
    CommandMessages messages;
    messages.Hold();
    WizardResult result = ApplyWizardChoices(scratch, messages, target.choices);
    switch (result.outcome) {
        case WizardOutcome::Accepted:
            messages.Release(true);
            return true;
        case WizardOutcome::Refused:
            messages.Release(false);  // the wizard's own message says why
            error.clear();
            return false;
        case WizardOutcome::Invalid:
            messages.Release(true);
            error = result.error;
            return false;
    }
    return false;
}

bool OptionsWizard::Run(SessionSettings& settings) {
    result_ = ApplyWizardChoices(settings, messages_, choices_);
    return result_.outcome == WizardOutcome::Accepted;
}

void CommandMessages::Print(const Message& message) const {
    if (quiet_) return;
    std::fprintf(stderr, "%s\n", message.text.c_str());
    if (message.yesNo) std::fprintf(stderr, "(answered Yes)\n");
    std::fflush(stderr);
}

Answer CommandMessages::Show(const Message& message) {
    shown.push_back(message);
    if (hold_)
        held_.push_back(message);
    else
        Print(message);
    return message.yesNo ? Answer::Yes : Answer::Ok;
}

void CommandMessages::Release(bool drop) {
    if (!drop) {
        for (const Message& m : held_) Print(m);
    }
    held_.clear();
    hold_ = false;
}

TargetSession::TargetSession(const CommonOptions& common, const TargetOptions& target)
    : common_(common), app_(messages_), wizard_(target.choices, messages_) {}

TargetSession::~TargetSession() {
    Close();
}

int TargetSession::Open() {
    std::string error;
    auto ports = PortsToTry(common_, simulator_, error);
    if (!error.empty()) {
        failure_ = error;
        std::fprintf(stderr, "%s\n", error.c_str());
        return kExitFailed;
    }
    // Discovery speaks only when it fails; "Pellox is OK!" is not a result of a command.
    messages_.Hold();
    // A port refused for permission is named, so that a box the user may not open is not
    // taken for a box that is missing.
    DiscoveryOutcome found = app_.Discover(ports, [](const RefusedPort& refused) {
        std::fprintf(stderr, "%s\n", RefusalText(refused).c_str());
    });
    messages_.Release(found == DiscoveryOutcome::Ready);
    if (found != DiscoveryOutcome::Ready) {
        failure_ = DiscoveryMessage(found);
        return kExitFailed;
    }

    outcome_ = ClickConnectButton(app_, wizard_);
    switch (outcome_) {
        case ConnectOutcome::Connected:
            needsDisconnect_ = true;
            return kExitOk;
        case ConnectOutcome::Failed:
            if (!messages_.shown.empty()) failure_ = messages_.shown.back().text;
            needsDisconnect_ = true;
            Close();
            return kExitFailed;
        case ConnectOutcome::NotStarted:
            failure_ = wizard_.Result().error;
            break;
        case ConnectOutcome::Disconnected:
            break;
    }
    return kExitFailed;
}

int OpenForOperation(TargetSession& session, bool json) {
    const int status = session.Open();
    if (status != kExitOk && json) {
        std::cout << "{\"ok\":false,\"message\":" << JsonString(session.Failure()) << "}\n";
    }
    return status;
}

int TargetSession::Close() {
    if (!needsDisconnect_) return kExitOk;
    needsDisconnect_ = false;
    std::size_t before = messages_.shown.size();
    ClickConnectButton(app_, wizard_);
    return messages_.shown.size() == before ? kExitOk : kExitFailed;
}

}  // namespace pellox::cli
