/*
 * Turns the simulator's command line into SimOptions and those into the target's configuration.
 * One table, SimOptionTable, drives parsing and help alike: a row's apply function checks its
 * value and stores it through a SimSetting, and ParseSimOptions runs these in the order given.
 * What depends on several options at once waits for CheckSimOptions, which ParseSimOptions calls
 * last; a caller of ApplySimOption or ParseSimOption has to call it itself. MakeTargetConfig
 * relies on that check and lays the options over the defaults of the target kind.
 */
#include "sim/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cstring>

namespace pellox::sim {

namespace {

// Numbers are read as 64-bit values: a 32-bit address range must fit where `long` has 32 bits
// (Windows).
bool ParseNumber(const std::string& text, long long& value) {
    // from_chars knows no 0x prefix, so it is skipped here. A bare "0x" is too short for that: it
    // is read as a decimal 0 that stops at the x, and fails.
    const char* begin = text.c_str();
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        begin += 2;
        base = 16;
    }
    auto [end, ec] = std::from_chars(begin, text.c_str() + text.size(), value, base);
    // The whole text must be used up, so "12k" fails although 12 was read. A minus sign is taken,
    // which leaves the range check to the caller.
    return ec == std::errc() && end == text.c_str() + text.size();
}

// "KIND" or "KIND:CODE", KIND one of silent, status, mark, split, stray, delay, gone.
bool ParseFault(const std::string& text, Fault& fault, std::string& error) {
    std::string kind = text, code;
    // Without a colon, `code` stays empty and the fault keeps the code it came with; "silent:"
    // ends the same way.
    if (auto colon = text.find(':'); colon != std::string::npos) {
        kind = text.substr(0, colon);
        code = text.substr(colon + 1);
    }
    if (kind == "silent")
        fault.kind = Fault::Kind::NoAnswer;
    else if (kind == "status")
        fault.kind = Fault::Kind::WrongStatus;
    else if (kind == "mark")
        fault.kind = Fault::Kind::WrongMark;
    else if (kind == "split")
        fault.kind = Fault::Kind::Split;
    else if (kind == "stray")
        fault.kind = Fault::Kind::StrayBefore;
    else if (kind == "delay")
        fault.kind = Fault::Kind::Delay;
    else if (kind == "gone")
        fault.kind = Fault::Kind::Unplug;
    else {
        error = "unknown fault '" + kind + "'";
        return false;
    }
    if (!code.empty()) {
        // A command code is hexadecimal wherever it is written (traces, the fault table), so
        // it is read so with or without its 0x: 62 and 0x62 are the same code.
        const std::string digits =
            code.size() > 2 && code[0] == '0' && (code[1] == 'x' || code[1] == 'X') ? code.substr(2)
                                                                                    : code;
        long long value = 0;
        const auto [end, ec] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
        // Nothing may follow the digits. A bare "0x" kept its prefix above, so it stops at the x
        // and is refused here.
        if (digits.empty() || digits.size() > 2 || ec != std::errc() ||
            end != digits.data() + digits.size()) {
            error = "bad command code '" + code + "': two hexadecimal digits, as 62 or 0x62";
            return false;
        }
        fault.code = static_cast<uint8_t>(value);
    }
    return true;
}

// "TYPE,START,END,BLOCKSIZE", each a number (0x for hexadecimal).
bool ParseArea(const std::string& text, std::vector<SimArea>& areas, std::string& error) {
    long long values[4] = {};
    std::size_t at = 0;
    for (int k = 0; k < 4; ++k) {
        std::size_t comma = text.find(',', at);
        // The first three numbers need a comma after them and the fourth must have none.
        // "1,0,0xFFFF" breaks off at k = 2 and a fifth number at k = 3, and both end in the error
        // below the loop.
        if ((k < 3) != (comma != std::string::npos)) break;
        std::string part = text.substr(at, k < 3 ? comma - at : std::string::npos);
        // The type has to fit a byte, the other three 32 bits, so that the casts below lose
        // nothing.
        const long long limit = k == 0 ? 0xFF : 0xFFFFFFFFLL;
        if (!ParseNumber(part, values[k]) || values[k] < 0 || values[k] > limit) {
            error = "bad area '" + text + "' (TYPE,START,END,BLOCKSIZE)";
            return false;
        }
        if (k == 3) {
            areas.push_back({static_cast<uint8_t>(values[0]), static_cast<uint32_t>(values[1]),
                             static_cast<uint32_t>(values[2]), static_cast<uint32_t>(values[3])});
            return true;
        }
        at = comma + 1;
    }
    error = "bad area '" + text + "' (TYPE,START,END,BLOCKSIZE)";
    return false;
}

// The uniform description of the code and data areas of an RX target, from their block
// sizes.
SimUniformBlocks UniformOfAreas(const std::vector<SimArea>& areas) {
    SimUniformBlocks u;
    for (const SimArea& a : areas) {
        // An area without a block size cannot be divided into blocks and adds nothing.
        if (a.blockSize == 0) continue;
        // Counted in 64 bits, because the full 32-bit range would wrap to a length of 0. An area
        // of 0x80000 bytes in blocks of 0x800 gives 256.
        const uint32_t n = static_cast<uint32_t>((uint64_t{a.end} - a.start + 1) / a.blockSize);
        if (a.type == sim_area::kRXData) {
            u.dataSize = a.blockSize;
            u.dataCount = n;
        } else {
            // The block counts of several code areas add up, while the size kept is that of the
            // last one: the uniform form has a single code block size.
            u.codeSize = a.blockSize;
            u.codeCount += n;
        }
    }
    return u;
}

// The row of `reply`, or null when the table has none. CheckSimOptions uses the result without a
// null test, so a new LawfulReply value needs its row in LawfulReplyTable.
const LawfulReplyInfo* FindLawfulReply(LawfulReply reply) {
    for (const LawfulReplyInfo& info : LawfulReplyTable())
        if (info.reply == reply) return &info;
    return nullptr;
}

bool IsCode(const SimArea& a) {
    return a.type == sim_area::kCode;
}

// A code area from the highest end of the code areas down to their lowest start: its first
// address lies above its last, and it widens neither end of the code flash.
void AddAreaStartingAboveItsEnd(TargetConfig& config) {
    uint32_t lowest = 0xFFFFFFFF, highest = 0, blockSize = 0;
    for (const SimArea& a : config.areas) {
        // An area that already starts above its end is passed over, so that one added earlier does
        // not shift the two bounds.
        if (!IsCode(a) || a.end < a.start) continue;
        lowest = std::min(lowest, a.start);
        highest = std::max(highest, a.end);
        blockSize = a.blockSize;
    }
    // With no code area found the bounds keep their starting values, 0 below 0xFFFFFFFF, and
    // nothing is added.
    if (highest <= lowest) return;
    // The bounds go in swapped: a code area 0xFFF80000-0xFFFFFFFF gives one that starts at
    // 0xFFFFFFFF and ends at 0xFFF80000.
    config.areas.push_back({sim_area::kCode, highest, lowest, blockSize});
    const bool rx12 = FamilyOf(config.kind) == Family::RX;
    // Without a uniform description, the block list needs the reversed range as well.
    if (rx12 && !config.rxUniform) config.blocks.push_back({highest, lowest});
}

// Code blocks of 24 KB in the default code area of RX65x-RX72x (1 MB at the top of the
// address space) and in the second one of RA (448 KB from 0x10000), and for RA a data
// area of 6.5 KB in blocks of 64 bytes, listed in units of 1 KB: none of them is a whole
// number of its blocks, so the last block of each reaches beyond its area.
void MakeAreasOfPartBlocks(TargetConfig& config) {
    // In blocks of 24 KB, 1 MB is 42 whole blocks and 16 KB more, and 448 KB is 18 whole blocks
    // and 16 KB more. The 0x1A00 data bytes are 6.5 units of 1 KB.
    constexpr uint32_t kPartBlockSize = 0x6000;
    constexpr uint32_t kRADataBytes = 0x1A00;
    bool firstCode = true;
    for (SimArea& a : config.areas) {
        if (IsCode(a)) {
            // On RX65x this changes the code areas one and all, on RA those after the first, so
            // the result depends on the order of config.areas.
            if (FamilyOf(config.kind) == Family::RX65x || !firstCode) a.blockSize = kPartBlockSize;
            firstCode = false;
        } else if (FamilyOf(config.kind) == Family::RA && a.type == sim_area::kRAData) {
            a.end = a.start + kRADataBytes - 1;
        }
    }
    config.blocks.clear();  // the blocks follow from the areas
}

// Changes only the configuration, so several replies can be combined by calling this once for
// each. Spare bytes are set by inquiry code, and setting them twice is harmless, but StartAboveEnd
// appends one more area each time it is applied.
void ApplyLawfulReply(LawfulReply reply, TargetConfig& config) {
    constexpr std::size_t kSpareBytes = 4;
    constexpr uint8_t kDataAreaInquiry = 0x41;
    constexpr uint8_t kCountedInquiries[] = {0x02, 0x0A, 0x0B};
    switch (reply) {
        case LawfulReply::DataAreaCount:
            config.rxDataAreaByte4 = 0;
            config.spareReplyBytes[kDataAreaInquiry] = kSpareBytes;
            break;
        case LawfulReply::NoUserArea:
            config.rxNoUserAreas = true;
            break;
        case LawfulReply::LongCounts:
            for (uint8_t code : kCountedInquiries) config.spareReplyBytes[code] = kSpareBytes;
            break;
        case LawfulReply::StartAboveEnd:
            AddAreaStartingAboveItsEnd(config);
            break;
        case LawfulReply::PartBlocks:
            MakeAreasOfPartBlocks(config);
            break;
    }
}

}  // namespace

// The one list of lawful replies: the help text, the name lookup of --lawful-reply and the check
// against the target kind in CheckSimOptions read it. The help keeps the order of the rows.
const std::vector<LawfulReplyInfo>& LawfulReplyTable() {
    using K = TargetKind;
    static const std::vector<LawfulReplyInfo> table = {
        {LawfulReply::DataAreaCount,
         "data-area-count",
         {K::RX1xx, K::RX61x},
         "0x41: 0 in byte 4, spare bytes"},
        {LawfulReply::NoUserArea,
         "no-user-area",
         {K::RX1xx, K::RX61x},
         "0x0A: no user area (listed blocks)"},
        {LawfulReply::LongCounts,
         "long-counts",
         {K::RX1xx, K::RX61x},
         "0x02, 0x0A, 0x0B: spare bytes"},
        {LawfulReply::StartAboveEnd,
         "start-above-end",
         {K::RX1xx, K::RX61x, K::RX65x, K::RA2, K::RA4, K::RA6},
         "a code area with start above end"},
        {LawfulReply::PartBlocks,
         "part-blocks",
         {K::RX65x, K::RA2, K::RA4, K::RA6},
         "rx65x, ra: areas not whole blocks"},
    };
    return table;
}

namespace {

// The help of --lawful-reply: one line per row of the table.
const char* LawfulReplyHelp() {
    // Built once and kept, because the option table stores the bare pointer returned below.
    static const std::string text = [] {
        constexpr std::size_t kNameColumn = 17;
        std::string t =
            "rx1xx, rx61x, rx65x, ra: send a lawful form of the\n"
            "replies; repeat for more. NAME is one of:";
        for (const LawfulReplyInfo& r : LawfulReplyTable()) {
            std::string name = r.name;
            // Pads the name to 17 characters, or by one space when it is longer, so that the help
            // texts line up.
            name.resize(std::max(kNameColumn, name.size() + 1), ' ');
            t += "\n" + name + r.help;
        }
        return t;
    }();
    return text.c_str();
}

}  // namespace

// Stores the message and gives false, so that a setter can report and leave in one return
// statement. The method can be const because the message goes to the caller's string, not into the
// setting.
bool SimSetting::Fail(std::string text) const {
    error = std::move(text);
    return false;
}

// Both limits are allowed values. `out` may already hold the number when the range test fails,
// which is why the setters read into a local variable first.
bool SimSetting::Number(long long& out, long long lo, long long hi) const {
    if (!ParseNumber(value, out) || out < lo || out > hi)
        return Fail("bad value '" + value + "' for " + name);
    return true;
}

// The fault that --fault-status, --fault-pause and --fault-after refine, or null with the error
// set when no --fault came before them. The pointer goes into the vector, so it must not be kept
// past the next --fault.
Fault* SimSetting::LastFault() const {
    if (options.faults.empty()) {
        Fail(name + " follows a --fault");
        return nullptr;
    }
    return &options.faults.back();
}

namespace {

// Points into the static table, so the result stays valid for the rest of the run; null means that
// no row has this name.
const SimOptionInfo* FindSimOption(const std::string& name) {
    const auto& table = SimOptionTable();
    const auto info = std::find_if(table.begin(), table.end(),
                                   [&name](const SimOptionInfo& o) { return name == o.name; });
    return info == table.end() ? nullptr : &*info;
}

// Shared by the registration in ParseSimOptions and by Explain, which words a missing value
// differently for this option.
constexpr const char* kLinkOption = "--link";

// CLI11's words for a wrong command line, in the simulator's own.
std::string Explain(const CLI::ParseError& e, const CLI::App& app) {
    if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
        // Words that matched no option are left over in the app; the first one is named in the
        // message.
        const std::vector<std::string> extra = app.remaining();
        return "unknown option '" + (extra.empty() ? std::string() : extra.front()) + "'";
    }
    // "--capacity: 1 required KB missing": the value is missing at the end of the line.
    const std::string text = e.what();
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) {
        // The option's name stands before the first colon, so the example above becomes
        // "--capacity needs a value".
        const std::string name = text.substr(0, text.find(':'));
        return name + (name == kLinkOption ? " needs a path" : " needs a value");
    }
    return text;
}

}  // namespace

// Applies one option by its table name; a flag takes an empty value. An unknown name gives false
// and leaves `error` as it was, while a setter that fails puts its reason there.
bool ApplySimOption(const std::string& name, const std::string& value, SimOptions& options,
                    std::string& error) {
    const SimOptionInfo* info = FindSimOption(name);
    return info && info->apply(SimSetting{name, value, options, error});
}

// Takes the option at argv[i], for a caller that walks the arguments itself. When a value is used,
// `i` moves on to it, so the caller's own step leads to the next option. An option that is not in
// the table, such as --link or --quiet, gives false with `error` untouched, which tells it from a
// bad value.
bool ParseSimOption(int argc, char** argv, int& i, SimOptions& options, std::string& error) {
    const std::string arg = argv[i];
    const SimOptionInfo* info = FindSimOption(arg);
    if (!info) return false;
    if (!info->value) return ApplySimOption(arg, {}, options, error);
    if (i + 1 >= argc) {
        error = arg + " needs a value";
        return false;
    }
    // The next word is the value whatever it looks like, even when it starts with a dash.
    return ApplySimOption(arg, argv[++i], options, error);
}

bool ParseSimOptions(int argc, char** argv, SimOptions& options, std::string& error) {
    CLI::App app;
    app.set_help_flag();  // the help is SimUsage, which the caller prints
    app.add_flag("-h,--help", options.help);
    app.add_flag("--quiet", options.quiet);
    app.add_option(kLinkOption, options.link)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // Taken in the order given: --fault-pause, --fault-after and --fault-status refine the
    // --fault before them.
    for (const SimOptionInfo& info : SimOptionTable()) {
        // `info` refers to a row of the static table, not to a copy in the loop, so the callback
        // may still use it when parsing starts.
        const auto apply = [&options, &info](const std::string& value) {
            std::string why;
            // The callback has no result to return, so a refused value leaves the parser as an
            // exception that carries the setter's message.
            if (!info.apply(SimSetting{info.name, value, options, why}))
                throw CLI::ValidationError(why);
        };
        CLI::Option* option = info.value ? app.add_option_function<std::string>(info.name, apply)
                                         : app.add_flag_callback(info.name, [apply] { apply({}); });
        // CLI11 otherwise runs the callbacks after the whole line is read, in the order of
        // registration. Run at once, "--fault split --fault-pause 50 --fault delay" gives the 50
        // ms to the split fault and not to the delay.
        option->trigger_on_parse();
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ValidationError& e) {
        error = e.what();
        return false;
    } catch (const CLI::ParseError& e) {
        error = Explain(e, app);
        return false;
    }
    // Checked only now, because an option may stand before the one it depends on, as --device-name
    // before --target.
    return CheckSimOptions(options, error);
}

// Refuses options that are valid alone but do not go together, and changes none of them. The first
// conflict found is the one reported, so the order of the tests decides which message the user
// sees.
bool CheckSimOptions(const SimOptions& options, std::string& error) {
    if (options.replaySpeed && !options.replay) {
        error = "--replay-speed scales the delays of a --replay";
        return false;
    }
    if (options.replay && !options.faults.empty()) {
        error = "--replay answers as the trace's box did: no --fault with it";
        return false;
    }
    const SimTargetOptions& t = options.target;
    // The kind assumed without --target must be the one MakeTargetConfig starts from, or the
    // checks would judge another target than the one built.
    TargetKind kind = t.kind.value_or(TargetKind::RL78);
    // Asks whether the options were given, not what they hold: --data-flash-end 0 counts as well.
    bool flashMapGiven = t.codeFlashEnd || t.dataFlashEnd || t.deviceCode || t.deviceName;
    if (FamilyOf(kind) != Family::RL78 && flashMapGiven) {
        error =
            "--code-flash-end, --data-flash-end, --device-code and --device-name describe "
            "rl78 and rl78g10 targets";
        return false;
    }
    const bool rx12 = FamilyOf(kind) == Family::RX;
    // "--rx-blocks listed" stores false, but in an optional that is set, so it counts as given.
    const bool rxGiven = t.rxUniformBlocks || t.noDataArea || t.refusedDeviceFirst;
    if (rxGiven && !rx12) {
        error =
            "--rx-blocks, --no-data-area and --refused-device-first describe rx1xx and rx61x "
            "targets";
        return false;
    }
    // An ID code also suits the RX family handled above, where it makes the target ask for it; for
    // that family it does not count here.
    bool areasGiven = !t.areas.empty() || t.areaCount || t.noIdCode || (t.idCode && !rx12);
    if (areasGiven && FamilyOf(kind) != Family::RX65x && FamilyOf(kind) != Family::RA) {
        error =
            "--area, --area-count, --no-id-code and --target-id-code describe rx65x and ra "
            "targets";
        return false;
    }
    for (LawfulReply reply : t.lawfulReplies) {
        const LawfulReplyInfo* info = FindLawfulReply(reply);
        if (std::find(info->kinds.begin(), info->kinds.end(), kind) == info->kinds.end()) {
            error = std::string("--lawful-reply ") + info->name + " does not describe a " +
                    TargetKindName(kind) + " target";
            return false;
        }
        // Works out the form MakeTargetConfig will arrive at: --rx-blocks if given, else the
        // default of the kind. By the help text rx1xx is uniform by default, so no-user-area needs
        // --rx-blocks listed there, while rx61x takes it as it is.
        const bool uniform =
            t.rxUniformBlocks.value_or(TargetConfig::Default(kind).rxUniform.has_value());
        if (reply == LawfulReply::NoUserArea && uniform) {
            error = "--lawful-reply no-user-area needs listed blocks (--rx-blocks listed)";
            return false;
        }
        // MakeAreasOfPartBlocks writes over block sizes and the end of a data area, which would
        // undo what --area asked for.
        if (reply == LawfulReply::PartBlocks && !t.areas.empty()) {
            error = "--lawful-reply part-blocks changes the default areas: no --area with it";
            return false;
        }
    }
    if (kind == TargetKind::RL78G10) {
        // The setter of --code-flash-end allows up to 0xFFFFFF, since the kind may not be known
        // yet when it runs. 0x10000 therefore passes there and is refused here.
        if (t.codeFlashEnd && *t.codeFlashEnd > 0xFFFF) {
            error = "an rl78g10 target reports its code flash end in 16 bits";
            return false;
        }
        if (t.dataFlashEnd || t.deviceCode || t.deviceName) {
            error = "an rl78g10 target reports only its code flash end";
            return false;
        }
    }
    return true;
}

// Without --replay-speed the trace's delays are kept as they are, a speed of 1.
ReplayPace ReplayPaceOf(const SimOptions& options, bool firstPieceAtOnce) {
    return {options.replaySpeed.value_or(1.0), firstPieceAtOnce};
}

// Builds the target from the defaults of its kind and the options given, which must have passed
// CheckSimOptions. The order matters: the areas are replaced before a uniform description is
// counted from them, and the lawful replies come last because they change areas and blocks that
// must be settled by then.
TargetConfig MakeTargetConfig(const SimTargetOptions& options) {
    TargetConfig config = TargetConfig::Default(options.kind.value_or(TargetKind::RL78));
    if (options.codeFlashEnd) config.codeFlashEnd = *options.codeFlashEnd;
    if (options.dataFlashEnd) config.dataFlashEnd = *options.dataFlashEnd;
    if (options.deviceCode) config.deviceCode = *options.deviceCode;
    if (options.deviceName) config.deviceName = *options.deviceName;
    if (!options.areas.empty()) {
        config.areas = options.areas;
        // The default blocks describe the default areas and would be wrong for the user's own.
        config.blocks.clear();
    }
    // Changes only the count that is reported, so it can differ from the number of areas on
    // purpose.
    if (options.areaCount) config.reportedAreaCount = options.areaCount;
    if (options.noIdCode) config.asksIdCode = false;
    if (options.idCode) config.idCode = *options.idCode;
    config.pageProgramMs = options.pageProgramMs;
    if (options.rxUniformBlocks) {
        // Cleared in both cases: "listed" leaves it empty, and "uniform" fills it anew from the
        // areas.
        config.rxUniform.reset();
        if (*options.rxUniformBlocks) config.rxUniform = UniformOfAreas(config.areas);
    }
    if (options.noDataArea) DropRXDataArea(config);
    if (options.idCode && FamilyOf(config.kind) == Family::RX) config.rxIdCode = options.idCode;
    if (options.refusedDeviceFirst && !config.rxDevices.empty()) {
        // A copy, since the insert below moves the elements. It differs from the accepted record
        // in its last byte alone, and the accepted record moves from index 0 to 1.
        Bytes refused = config.rxDevices.front();
        refused.back() = '?';
        config.rxDevices.insert(config.rxDevices.begin(), refused);
        config.rxAcceptedDevice = 1;
    }
    for (LawfulReply reply : options.lawfulReplies) ApplyLawfulReply(reply, config);
    return config;
}

namespace {

// --replay-speed: faster than this, a trace's delays are none at all.
constexpr double kFastestReplay = 1000;

// The setting's value, a number within lo..hi, into `out`.
template <typename T>
bool SetNumber(const SimSetting& s, T& out, long long lo, long long hi) {
    // `out` is written only once the number has passed, so a refused value leaves the option as it
    // was. The limits given must fit T, as the cast does not check.
    long long v = 0;
    if (!s.Number(v, lo, hi)) return false;
    out = static_cast<T>(v);
    return true;
}

// The same into a field of the last --fault.
template <typename T>
bool SetFaultNumber(const SimSetting& s, T Fault::*field, long long lo, long long hi) {
    long long v = 0;
    if (!s.Number(v, lo, hi)) return false;
    // Looked up after the number is read, so a bad number is reported before a missing --fault.
    Fault* fault = s.LastFault();
    if (fault) fault->*field = static_cast<T>(v);
    return fault != nullptr;
}

}  // namespace

// The options in the order of the help: name, placeholder of the value (null for a flag), help
// text and setter. The setters return whether the value was taken; those of flags return the true
// they have just assigned. A new row reaches the parsers and the help without further code, but
// combinations it must not enter belong in CheckSimOptions.
const std::vector<SimOptionInfo>& SimOptionTable() {
    using S = const SimSetting&;
    static const std::vector<SimOptionInfo> table = {
        {"--firmware-ready", "N", "byte 4 of the probe reply (default 1; 0 asks for new firmware)",
         [](S s) { return SetNumber(s, s.options.box.firmwareReady, 0, 255); }},
        {"--capacity", "KB", "image capacity the box reports (default 2048)",
         [](S s) { return SetNumber(s, s.options.box.capacityKb, 0, 65535); }},
        {"--wrong-signature", nullptr, "answer the probe with 55 15 instead of 55 06",
         [](S s) { return s.options.box.wrongSignature = true; }},
        {"--raw-line", nullptr,
         "make the terminal raw before a program opens it (by\n"
         "default it keeps the system's settings, as a real\n"
         "device does)",
         [](S s) { return s.options.box.rawLine = true; }},
        {"--paced", nullptr, "answer no sooner than the wire at 1,000,000 bit/s allows",
         [](S s) {
             s.options.box.pacedBitRate = 1000000;
             return true;
         }},
        {"--target", "KIND",
         "the target on the box: rl78 (default), rl78g10, rx1xx,\n"
         "rx61x, rx65x, ra2, ra4, ra6",
         [](S s) {
             s.options.target.kind = TargetKindFromName(s.value);
             // An empty kind marks an unknown name, and Fail then supplies the false.
             return s.options.target.kind || s.Fail("unknown target '" + s.value + "'");
         }},
        {"--code-flash-end", "N",
         "rl78, rl78g10: last code flash address (default 0x3FFFF,\n"
         "rl78g10 0xFFF)",
         [](S s) { return SetNumber(s, s.options.target.codeFlashEnd, 0, 0xFFFFFF); }},
        {"--data-flash-end", "N", "rl78: last data flash address, 0 for none (default 0xF1FFF)",
         [](S s) { return SetNumber(s, s.options.target.dataFlashEnd, 0, 0xFFFFFF); }},
        {"--device-code", "HEX", "rl78: signature bytes 4-6, as 0x10000A (default 0x100006)",
         [](S s) {
             long long v = 0;
             if (!s.Number(v, 0, 0xFFFFFF)) return false;
             // Highest byte first: 0x10000A becomes 10, 00, 0A.
             s.options.target.deviceCode =
                 std::array<uint8_t, 3>{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                                        static_cast<uint8_t>(v)};
             return true;
         }},
        {"--device-name", "TEXT", "rl78: device name, up to 10 characters",
         [](S s) {
             if (s.value.size() > kRL78DeviceNameLength)
                 return s.Fail(s.name + " takes at most 10 characters");
             s.options.target.deviceName = s.value;
             return true;
         }},
        {"--area", "T,START,END,BLOCK",
         "rx65x, ra: one flash area (type, first and last\n"
         "address, erase block size); repeat for more; replaces\n"
         "the default areas",
         [](S s) { return ParseArea(s.value, s.options.target.areas, s.error); }},
        {"--area-count", "N", "rx65x, ra: the area count reported (default: the areas)",
         [](S s) { return SetNumber(s, s.options.target.areaCount, 0, 255); }},
        {"--no-id-code", nullptr, "rx65x: the ID inquiry does not ask for the ID code",
         [](S s) { return s.options.target.noIdCode = true; }},
        {"--target-id-code", "HEX",
         "rx65x, ra: the ID code the target takes, 32 hexadecimal\n"
         "digits (default all F: never programmed); rx1xx, rx61x:\n"
         "the target asks for this ID code",
         [](S s) {
             std::array<uint8_t, 16> code{};
             // The length is tested first, so that the pairs below lie within the text.
             bool ok = s.value.size() == 32;
             for (std::size_t k = 0; ok && k < 16; ++k) {
                 long long byte = 0;
                 // Two digits per byte: k = 1 reads characters 2 and 3. ParseNumber would take
                 // "-5" as a number, so negative values are refused here.
                 ok = ParseNumber("0x" + s.value.substr(2 * k, 2), byte) && byte >= 0;
                 code[k] = static_cast<uint8_t>(byte);
             }
             if (!ok) return s.Fail(s.name + " takes 32 hexadecimal digits");
             s.options.target.idCode = code;
             return true;
         },
         /*secret=*/true},
        {"--rx-blocks", "FORM",
         "rx1xx, rx61x: describe the erase blocks uniform or listed\n"
         "(default: rx1xx uniform, rx61x listed)",
         [](S s) {
             if (s.value != "uniform" && s.value != "listed")
                 return s.Fail(s.name + " takes uniform or listed");
             s.options.target.rxUniformBlocks = s.value == "uniform";
             return true;
         }},
        {"--no-data-area", nullptr, "rx1xx, rx61x: the target has no data flash",
         [](S s) { return s.options.target.noDataArea = true; }},
        {"--refused-device-first", nullptr,
         "rx1xx, rx61x: offer a device record that is refused\n"
         "before the accepted one",
         [](S s) { return s.options.target.refusedDeviceFirst = true; }},
        {"--lawful-reply", "NAME", LawfulReplyHelp(),
         [](S s) {
             const auto& table = LawfulReplyTable();
             auto it = std::find_if(table.begin(), table.end(),
                                    [&s](const LawfulReplyInfo& r) { return s.value == r.name; });
             if (it == table.end()) return s.Fail("unknown lawful reply '" + s.value + "'");
             s.options.target.lawfulReplies.push_back(it->reply);
             return true;
         }},
        {"--page-program-ms", "N", "time the target takes to program one page (default 0)",
         [](S s) { return SetNumber(s, s.options.target.pageProgramMs, 0, 10000); }},
        {"--fault", "KIND[:CODE]",
         "misbehave on every reply (or on replies to CODE, a\n"
         "command code in hexadecimal, as 62 or 0x62):\n"
         "silent, status (wrong status byte), mark (00 in place\n"
         "of 55), split (reply in two pieces), stray (a stray\n"
         "byte before the reply), delay, gone (the device\n"
         "goes away instead of answering)",
         [](S s) {
             Fault fault;
             if (!ParseFault(s.value, fault, s.error)) return false;
             // Added at the end, where LastFault finds it for the refining options that follow.
             s.options.faults.push_back(fault);
             return true;
         }},
        {"--fault-status", "N", "the status byte of the last status fault (default 0x15)",
         [](S s) { return SetFaultNumber(s, &Fault::status, 0, 255); }},
        {"--fault-pause", "MS", "pause of the last split or delay fault (default 20)",
         [](S s) { return SetFaultNumber(s, &Fault::pauseMs, 0, 60000); }},
        {"--fault-after", "N", "the last fault lets its first N replies through",
         [](S s) { return SetFaultNumber(s, &Fault::after, 0, 60000); }},
        {"--replay", "TRACE",
         "answer as the box in TRACE (a trace of --trace) did:\n"
         "each frame is held against the trace's next one\n"
         "(** matches any byte) and answered with the bytes\n"
         "read after it, as late as they were read; a frame\n"
         "that differs ends the replay (the log says where)",
         [](S s) {
             auto run = std::make_shared<RecordedRun>();
             std::string why;
             // The run is stored only after the file was read whole, so a bad trace leaves no
             // replay set.
             if (!ReadRecordedRunFile(s.value, *run, why)) return s.Fail(s.name + ": " + why);
             s.options.replay = std::move(run);
             return true;
         }},
        {"--replay-speed", "N",
         "play the trace's delays N times as fast (default 1;\n"
         "0: every reply at once)",
         [](S s) {
             double speed = 0;
             const auto [end, ec] =
                 std::from_chars(s.value.data(), s.value.data() + s.value.size(), speed);
             // Written as !(speed >= 0) because from_chars also reads "nan", for which speed < 0
             // would be false. An infinite speed fails the upper limit.
             if (ec != std::errc() || end != s.value.data() + s.value.size() || !(speed >= 0) ||
                 speed > kFastestReplay)
                 return s.Fail("bad value '" + s.value + "' for " + s.name + " (0 to 1000)");
             s.options.replaySpeed = speed;
             return true;
         }},
        {"--flash-file", "FILE",
         "when the program ends, write the target's flash to\n"
         "FILE (its areas in rising addresses, one after\n"
         "another; 0xFF where erased)",
         [](S s) {
             // An empty name must not get through, since the program takes an empty flashFile to
             // mean that no file was asked for.
             if (s.value.empty()) return s.Fail(s.name + " needs a file");
             s.options.flashFile = s.value;
             return true;
         }},
    };
    return table;
}

std::string SimOptionsHelp() {
    constexpr std::size_t kHelpColumn = 23;
    std::string text;
    for (const SimOptionInfo& option : SimOptionTable()) {
        std::string line = std::string("  ") + option.name;
        if (option.value) line += std::string(" ") + option.value;
        // "  --capacity KB" has 15 characters and gets 8 spaces. A name that reaches the column,
        // as --refused-device-first does, is set off by two spaces instead.
        line += line.size() < kHelpColumn ? std::string(kHelpColumn - line.size(), ' ') : "  ";
        for (const char* c = option.help; *c; ++c) {
            line += *c;
            // Further lines of a help text start in the help column, so the table's texts carry
            // bare line breaks.
            if (*c == '\n') line += std::string(kHelpColumn, ' ');
        }
        text += line + "\n";
    }
    return text;
}

// --link and --quiet are written out because they are not rows of the table; their texts start at
// column 23 by hand and have to move with kHelpColumn.
std::string SimUsage() {
    return "usage: pellox-sim [options]\n"
           "Runs a simulated box on a pseudo-terminal, prints its device path and logs every\n"
           "frame received (<-) and every reply sent (->) on standard error. Stop with Ctrl-C.\n\n"
           "  --link PATH          also make PATH a symbolic link to the device\n"
           "  --quiet              no frame log\n" +
           SimOptionsHelp();
}

}  // namespace pellox::sim
