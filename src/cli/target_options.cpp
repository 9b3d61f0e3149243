/*
 * Fills TargetOptions from the command line and has the wizard's rules judge the result before a
 * command uses it. AddTargetOptions registers callbacks that store each value during parsing and
 * refuse those they cannot read. PrepareTargetOptions must run after parsing, because the ID code
 * from the environment and the simulated target both depend on the final group. Bad values end as
 * CLI::ValidationError while parsing and as UsageError afterwards.
 */
#include "cli/target_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

#include "core/target_groups.h"
#include "session/family_module.h"
#include "sim/options.h"
#include "sim/target.h"

namespace pellox::cli {

namespace {

// std::tolower is undefined for negative values, so each character goes through unsigned char
// first.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A command-line name of the table of target groups, or its code as "0x10" or "10".
const GroupInfo* FindGroupOption(const std::string& text) {
    // Names of the table are tried first, so a name that also reads as a hexadecimal code means
    // the named group.
    if (const GroupInfo* g = FindGroupByName(text)) return g;
    std::string t = Lower(text);
    std::string digits = t.rfind("0x", 0) == 0 ? t.substr(2) : t;
    // Exactly two hexadecimal digits are let through, so std::stoul cannot throw and the value
    // fits uint8_t. "0X1A" is lowered to "0x1a", cut to "1a" and looked up as 0x1A; "0x1" and
    // "010" give null.
    if (digits.size() != 2 || !std::isxdigit(static_cast<unsigned char>(digits[0])) ||
        !std::isxdigit(static_cast<unsigned char>(digits[1])))
        return nullptr;
    return FindGroup(static_cast<uint8_t>(std::stoul(digits, nullptr, 16)));
}

// "0x10 ... 0x32": the first and the last code of the table.
std::string CodeRange() {
    char text[32];
    std::snprintf(text, sizeof text, "0x%02X ... 0x%02X", TargetGroups().front().code,
                  TargetGroups().back().code);
    return text;
}

// "rl78, rl78g10, ...": the command-line names of the table, the first marked as the
// default when `markDefault`.
std::string GroupNames(bool markDefault) {
    std::string names;
    for (const GroupInfo& g : TargetGroups()) {
        if (!names.empty()) names += ", ";
        names += g.cliName;
        // The default is told by its address in the table, so g has to stay a reference; a copy
        // would never match.
        if (markDefault && &g == &TargetGroups().front()) names += " (default)";
    }
    return names;
}

// `text` broken into lines of at most `width` characters, at spaces.
std::string Wrap(const std::string& text, std::size_t width) {
    std::string out, line;
    std::size_t start = 0;
    // Takes one word per pass. At a width of 5, "aa bb cc" gives "aa bb" (2 + 1 + 2 fits) and then
    // "cc". A word longer than the width is not split but gets a line to itself. The last word
    // sets start to size + 1, which ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    return out + line;
}

// The first line of `path` (standard input for "-"), without its line end. Errors name the
// file, never its content. A longer line than any ID code is cut; the wizard's rules refuse
// it then.
bool ReadIdCodeFile(const std::string& path, std::string& code, std::string& error) {
    constexpr std::size_t kLongestLine = 256;
    std::ifstream file;
    std::istream* in = &std::cin;
    if (path != "-") {
        file.open(path);
        if (!file) {
            error = "cannot read the ID code from '" + path + "': " + std::strerror(errno);
            return false;
        }
        in = &file;
    }
    code.clear();
    // Reading stops at 257 characters, one more than kLongestLine, so an overlong line stays
    // recognizably too long instead of being cut to the limit. A last line without a line feed is
    // accepted, as the end of input just ends the loop.
    char c;
    while (code.size() <= kLongestLine && in->get(c) && c != '\n') code += c;
    // A file with CR LF line ends leaves the CR behind, which would otherwise count as part of the
    // code.
    if (!code.empty() && code.back() == '\r') code.pop_back();
    // Tests bad() and not fail(), because reaching the end of an empty file also sets the fail
    // bit. Empty input therefore succeeds with an empty code.
    if (code.empty() && in->bad()) {
        error = "cannot read the ID code from '" + path + "'";
        return false;
    }
    return true;
}

// Goes by the recorded source and not by the text, so even an empty code counts as given. A second
// code is refused and the first stays in place.
bool GiveIdCode(TargetOptions& options, IdCodeSource source, std::string code, std::string& error) {
    if (options.idCodeSource != IdCodeSource::None) {
        error = "give the ID code once: --id-code-file or --id-code";
        return false;
    }
    options.choices.idCode = std::move(code);
    options.idCodeSource = source;
    return true;
}

}  // namespace

void AddTargetOptions(CLI::App& app, TargetOptions& options) {
    constexpr const char* kGroup =
        "Target (the choices of the window's setup wizard, checked by its rules)";
    // The callbacks keep references to options and its choices, so the caller's TargetOptions must
    // outlive the parsing.
    WizardChoices& c = options.choices;
    // Each value is taken as it comes, so that a wrong one is named before anything else.
    auto add = [&app](const char* names, const char* value, std::string help,
                      std::function<std::string(const std::string&)> take) {
        // `take` stores the value and returns an error text, where empty means accepted.
        // trigger_on_parse runs it as soon as the option is met, not after the whole command line
        // has been read.
        app.add_option_function<std::string>(
               names,
               [take = std::move(take)](const std::string& text) {
                   if (std::string error = take(text); !error.empty())
                       throw CLI::ValidationError(error);
               },
               std::move(help))
            ->type_name(value)
            ->trigger_on_parse()
            ->group(kGroup);
    };
    add("-g,--group", "NAME", Wrap(GroupNames(true) + ", or the group code " + CodeRange(), 57),
        [&options, &c](const std::string& text) -> std::string {
            const GroupInfo* g = FindGroupOption(text);
            if (!g)
                return "unknown group '" + text + "' (" + GroupNames(false) + " or " + CodeRange() +
                       ")";
            c.group = g->code;
            options.groupGiven = true;
            return {};
        });
    add("--supply", "5V|3V|off",
        "supply output to the target board (default: the\n"
        "wizard's, 5V for RL78, 3V for RX and RA)",
        [&c](const std::string& text) -> std::string {
            // Plain numbers work too: 5 or 50 for 5V, 3 or 33 for 3V, 0 for off. Other spellings,
            // "3.3V" among them, are refused.
            const std::string t = Lower(text);
            if (t == "5v" || t == "5" || t == "50")
                c.powerOutput = kPowerOutput5V;
            else if (t == "3v" || t == "3" || t == "33")
                c.powerOutput = kPowerOutput3V;
            else if (t == "off" || t == "0")
                c.powerOutput = kPowerOutputOff;
            else
                return "bad supply '" + text + "' (5V, 3V or off)";
            return {};
        });
    add("--mode", "sci|fine", "interface mode", [&c](const std::string& text) -> std::string {
        const std::string t = Lower(text);
        if (t == "sci")
            c.interfaceMode = kInterfaceSci;
        else if (t == "fine")
            c.interfaceMode = kInterfaceFine;
        else
            return "bad mode '" + text + "' (sci or fine)";
        return {};
    });
    add("--bit-rate", "N", "115200, 250000 or 500000",
        [&c](const std::string& text) -> std::string {
            // std::stoul would accept a sign or leading spaces and throw on text without digits.
            // Up to seven digits give at most 9999999, which fits uint32_t. Whether the rate is
            // one of those offered is not checked here.
            if (text.empty() || text.size() > 7 ||
                !std::all_of(text.begin(), text.end(),
                             [](unsigned char d) { return std::isdigit(d); }))
                return "bad bit rate '" + text + "'";
            c.bitRate = static_cast<uint32_t>(std::stoul(text));
            return {};
        });
    add("--clock", "MHz", "RX: external clock, 1 to 20 (default 12)",
        [&c](const std::string& text) -> std::string {
            // Kept as text and not checked at this point; PrepareTargetOptions passes it to the
            // wizard's rules with the other choices.
            c.clock = text;
            return {};
        });
    add("--id-code-file", "FILE",
        "RX, RA: the ID code, the first line of FILE (- reads\n"
        "standard input), in hexadecimal (default 32 F); else\n"
        "the environment's PELLOX_ID_CODE",
        [&options](const std::string& path) -> std::string {
            // The file, or the first line of standard input, is read during parsing, even when
            // GiveIdCode then refuses it as a second code. Whichever step fails has set `error`.
            std::string code, error;
            if (!ReadIdCodeFile(path, code, error) ||
                !GiveIdCode(options, IdCodeSource::File, std::move(code), error))
                return error;
            return {};
        });
    add("--id-code", "TEXT",
        "the ID code on the command line, where every user of\n"
        "this machine can read it (a warning says so)",
        [&options](const std::string& text) -> std::string {
            std::string error;
            // The return value can be ignored, since `error` stays empty on success and empty
            // means accepted.
            GiveIdCode(options, IdCodeSource::CommandLine, text, error);
            return error;
        });
    app.add_flag("--id-chars", c.characterInput, "the ID code is typed as characters")
        ->group(kGroup);
    app.add_flag("--forget-id", c.forgetIdCode,
                 "set the forget-ID flag that goes with the ID code\n"
                 "to the target and into a Load's title record (the\n"
                 "wizard's \"Forget the ID code\" box)")
        ->group(kGroup);
}

void PrepareTargetOptions(TargetOptions& target, CommonOptions& common) {
    CheckCommonOptions(common);
    const GroupInfo* group = FindGroup(target.choices.group);
    // An option wins over the environment, and the variable is ignored for groups that take no ID
    // code, so it may stay set while working with those.
    if (target.idCodeSource == IdCodeSource::None && group && group->module->takesIdCode) {
        // A variable that is set but empty still counts as a source and gives an empty code.
        if (const char* code = std::getenv(kIdCodeVariable)) {
            target.choices.idCode = code;
            target.idCodeSource = IdCodeSource::Environment;
        }
    }
    // Printed ahead of the checks below, so the warning appears even when one of them throws.
    if (target.idCodeSource == IdCodeSource::CommandLine) {
        std::fprintf(stderr,
                     "pellox: warning: --id-code shows the ID code to every user of this "
                     "machine; give it with --id-code-file FILE (- for standard input) or in "
                     "%s\n",
                     kIdCodeVariable);
    }
    // Has to come before CheckSimOptions, so that the check sees the kind the simulator will use.
    // A kind already set is left alone.
    if (common.simulate && !common.sim.target.kind) {
        if (const GroupInfo* g = FindGroup(target.choices.group)) {
            common.sim.target.kind = sim::TargetKindFromName(g->cliName);
        }
    }
    if (std::string error; !sim::CheckSimOptions(common.sim, error)) throw UsageError(error);
    // Only the verdict matters here, so the settings are thrown away. TargetSession applies the
    // same choices again through OptionsWizard when it connects.
    SessionSettings scratch;
    const WizardResult result = ApplyWizardChoices(scratch, target.choices);
    // What the wizard would have said: its refusal, or its question about a short ID code,
    // answered Yes (a script has nobody to ask).
    if (result.message) {
        // A refusal prints its text alone; a yes/no question is followed by the line "(answered
        // Yes)".
        std::fprintf(stderr, "%s\n%s", result.message->text.c_str(),
                     result.message->yesNo ? "(answered Yes)\n" : "");
    }
    switch (result.outcome) {
        case WizardOutcome::Accepted:
            return;
        case WizardOutcome::Refused:
            throw UsageError("");  // the wizard's own message says why
        case WizardOutcome::Invalid:
            throw UsageError(result.error);
    }
}

}  // namespace pellox::cli
