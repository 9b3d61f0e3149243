/*
 * Turns the simulator's command line into a SimOptions, checks the settings against one another
 * and builds the target's description from them. SimOptionTable ties option names to setters:
 * ParseSimOptions registers its rows with CLI11, ParseSimOption and ApplySimOption look one up by
 * name, and SimOptionsHelp prints them. A setter receives a SimSetting, writes straight into the
 * options and reports failure as false with the error text set. Settings take effect in
 * command-line order because the fault refinements change the latest fault, while rules that span
 * several options wait for CheckSimOptions. ParseSimOption and ApplySimOption do not run that
 * check, so a caller using them has to call it before MakeTargetConfig.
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
    // std::from_chars does not take a 0x prefix even in base 16, so the prefix is recognised and
    // stepped over here. A bare "0x" is too short for that test: it is read as decimal, stops at
    // the x and fails.
    const char* begin = text.c_str();
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        begin += 2;
        base = 16;
    }
    auto [end, ec] = std::from_chars(begin, text.c_str() + text.size(), value, base);
    // The number must use up the whole text, so "12k" fails, as do an empty text and a value too
    // large for 64 bits. A minus sign is accepted, which is why the callers check a lower bound
    // themselves.
    return ec == std::errc() && end == text.c_str() + text.size();
}

// "KIND" or "KIND:CODE", KIND one of silent, status, mark, split, stray, delay, gone.
bool ParseFault(const std::string& text, Fault& fault, std::string& error) {
    std::string kind = text, code;
    // "status:62" splits into the kind "status" and the code "62". With no colon, or with nothing
    // after it, code stays empty and fault.code keeps its default.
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
        // The length limit keeps the value within one byte: "162" is refused here although it
        // parses. A lone "0x" keeps its prefix in digits, stops at the x and is refused by the end
        // check.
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
        // A comma must follow each of the first three fields and none may follow the fourth.
        // "1,2,3" breaks off at k = 2 and "1,2,3,4,5" at k = 3, and both reach the error below the
        // loop.
        if ((k < 3) != (comma != std::string::npos)) break;
        std::string part = text.substr(at, k < 3 ? comma - at : std::string::npos);
        // The limits match the casts below: the type goes into 8 bits, the addresses and the block
        // size into 32.
        const long long limit = k == 0 ? 0xFF : 0xFFFFFFFFLL;
        if (!ParseNumber(part, values[k]) || values[k] < 0 || values[k] > limit) {
            error = "bad area '" + text + "' (TYPE,START,END,BLOCKSIZE)";
            return false;
        }
        if (k == 3) {
            // The area is added only after all four fields have passed, so a bad text leaves the
            // list as it was.
            areas.push_back({static_cast<uint8_t>(values[0]), static_cast<uint32_t>(values[1]),
                             static_cast<uint32_t>(values[2]), static_cast<uint32_t>(values[3])});
            return true;
        }
        at = comma + 1;
    }
    error = "bad area '" + text + "' (TYPE,START,END,BLOCKSIZE)";
    return false;
}

}  // namespace

// Always gives false, so that a setter can report and leave in one statement, `return
// s.Fail(...)`. It can be const because the text goes to the caller's string, not into the
// setting.
bool SimSetting::Fail(std::string text) const {
    error = std::move(text);
    return false;
}

// The range lo..hi is inclusive. On false, `out` may already hold the number that was out of
// range, so pass a local variable and copy it after success, as SetNumber does.
bool SimSetting::Number(long long& out, long long lo, long long hi) const {
    if (!ParseNumber(value, out) || out < lo || out > hi)
        return Fail("bad value '" + value + "' for " + name);
    return true;
}

// Gives the stored fault itself, so a write through the pointer changes the options. With no fault
// yet it sets the error and gives nullptr, which the caller must test for.
Fault* SimSetting::LastFault() const {
    if (options.faults.empty()) {
        Fail(name + " follows a --fault");
        return nullptr;
    }
    return &options.faults.back();
}

namespace {

// Matches the exact name. The result points into the static table and so stays valid; nullptr
// stands for a name without a row, which includes --link, --quiet and --help, since
// ParseSimOptions registers those by hand.
const SimOptionInfo* FindSimOption(const std::string& name) {
    const auto& table = SimOptionTable();
    const auto info = std::find_if(table.begin(), table.end(),
                                   [&name](const SimOptionInfo& o) { return name == o.name; });
    return info == table.end() ? nullptr : &*info;
}

// Shared by the registration in ParseSimOptions and by Explain, which words a missing value as
// "needs a path" for this option alone.
constexpr const char* kLinkOption = "--link";

// CLI11's words for a wrong command line, in the simulator's own.
std::string Explain(const CLI::ParseError& e, const CLI::App& app) {
    // CLI11 keeps the arguments it could not place in the app, so the first of them is named from
    // there and not cut out of the exception's text.
    if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
        const std::vector<std::string> extra = app.remaining();
        return "unknown option '" + (extra.empty() ? std::string() : extra.front()) + "'";
    }
    // "--capacity: 1 required KB missing": the value is missing at the end of the line.
    const std::string text = e.what();
    // The option's name is whatever stands before the first colon of CLI11's message: "--capacity:
    // 1 required KB missing" becomes "--capacity needs a value".
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) {
        const std::string name = text.substr(0, text.find(':'));
        return name + (name == kLinkOption ? " needs a path" : " needs a value");
    }
    return text;
}

}  // namespace

// An unknown name gives false and leaves `error` untouched; a refused value gives false with
// `error` set. A caller that must tell the two apart should pass an empty error string.
bool ApplySimOption(const std::string& name, const std::string& value, SimOptions& options,
                    std::string& error) {
    const SimOptionInfo* info = FindSimOption(name);
    return info && info->apply(SimSetting{name, value, options, error});
}

// Takes the single option at argv[i] for a caller that runs its own loop over the arguments. `i`
// is left on the last argument used, so the caller still steps past it. False with `error`
// untouched means the argument is not in the table and may belong to the caller.
bool ParseSimOption(int argc, char** argv, int& i, SimOptions& options, std::string& error) {
    const std::string arg = argv[i];
    const SimOptionInfo* info = FindSimOption(arg);
    if (!info) return false;
    if (!info->value) return ApplySimOption(arg, {}, options, error);
    if (i + 1 >= argc) {
        error = arg + " needs a value";
        return false;
    }
    // The next argument is taken as the value whatever it looks like, even when it starts with
    // dashes.
    return ApplySimOption(arg, argv[++i], options, error);
}

// The callbacks write into `options` during the parse, so after a failure it may already hold the
// settings that came before the bad one.
bool ParseSimOptions(int argc, char** argv, SimOptions& options, std::string& error) {
    CLI::App app;
    app.set_help_flag();  // the help is SimUsage, which the caller prints
    app.add_flag("-h,--help", options.help);
    app.add_flag("--quiet", options.quiet);
    // A repeated --link replaces the earlier path; by default CLI11 would refuse the second one.
    app.add_option(kLinkOption, options.link)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // Taken in the order given: --fault-pause, --fault-after and --fault-status refine the
    // --fault before them.
    for (const SimOptionInfo& info : SimOptionTable()) {
        // `info` refers to a row of the static table, and `options` outlives the parse, so
        // capturing both by reference holds for as long as CLI11 keeps the callback. A refusal has
        // to leave the callback as an exception, which carries the setter's text out of app.parse.
        const auto apply = [&options, &info](const std::string& value) {
            std::string why;
            if (!info.apply(SimSetting{info.name, value, options, why}))
                throw CLI::ValidationError(why);
        };
        CLI::Option* option = info.value ? app.add_option_function<std::string>(info.name, apply)
                                         : app.add_flag_callback(info.name, [apply] { apply({}); });
        // Runs the callback at each occurrence instead of after the whole line. In "--fault delay
        // --fault-pause 50 --fault split" the pause therefore reaches the delay fault, and
        // repeated --fault or --area options add one entry each.
        option->trigger_on_parse();
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ValidationError& e) {
        // A setter's own text is passed on as it stands; the other parse errors are reworded by
        // Explain.
        error = e.what();
        return false;
    } catch (const CLI::ParseError& e) {
        error = Explain(e, app);
        return false;
    }
    // Only now is the whole line known, so --replay-speed may stand before --replay, and --area
    // before --target.
    return CheckSimOptions(options, error);
}

// The checks run in a fixed order and stop at the first failure, so `error` describes one problem
// even when there are several.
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
    // The same default as in MakeTargetConfig; the two must stay equal, or the options would be
    // checked against one kind and applied to another.
    const TargetKind kind = t.kind.value_or(TargetKind::RL78);
    return CheckRL78Options(t, kind, error) && CheckRXOptions(t, kind, error) &&
           CheckAreaOptions(t, kind, error) && CheckLawfulReplies(t, kind, error);
}

// Without --replay-speed the trace's delays are kept as recorded, a factor of 1.
ReplayPace ReplayPaceOf(const SimOptions& options, bool firstPieceAtOnce) {
    return {options.replaySpeed.value_or(1.0), firstPieceAtOnce};
}

// Starts from the kind's defaults and lays the given options over them. It checks nothing itself
// and expects options that CheckSimOptions has accepted.
TargetConfig MakeTargetConfig(const SimTargetOptions& options) {
    TargetConfig config = TargetConfig::Default(options.kind.value_or(TargetKind::RL78));
    ApplyRL78Options(options, config);
    ApplyAreaOptions(options, config);
    if (options.idCode) config.idCode = *options.idCode;
    config.pageProgramMs = options.pageProgramMs;
    ApplyRXOptions(options, config);
    // The lawful replies come last because they rework the finished description: StartAboveEnd
    // derives its extra area from the areas already present and looks at rxUniform, and PartBlocks
    // resizes areas and clears the block list. They are applied in the order given.
    for (LawfulReply reply : options.lawfulReplies) ApplyLawfulReply(reply, config);
    return config;
}

namespace {

// --replay-speed: faster than this, a trace's delays are none at all.
constexpr double kFastestReplay = 1000;

// The setting's value, a number within lo..hi, into `out`.
template <typename T>
bool SetNumber(const SimSetting& s, T& out, long long lo, long long hi) {
    // Read into a local variable so that a refused value leaves the option unchanged. The cast
    // below does not check anything, so lo..hi must fit T, as 0..255 does for a byte.
    long long v = 0;
    if (!s.Number(v, lo, hi)) return false;
    out = static_cast<T>(v);
    return true;
}

// The same into a field of the last --fault.
template <typename T>
bool SetFaultNumber(const SimSetting& s, T Fault::*field, long long lo, long long hi) {
    // The number is checked before the fault is looked up, so a bad value is reported even when no
    // --fault precedes it. `field` picks the member, which lets one function serve the status, the
    // pause and the count.
    long long v = 0;
    if (!s.Number(v, lo, hi)) return false;
    Fault* fault = s.LastFault();
    if (fault) fault->*field = static_cast<T>(v);
    return fault != nullptr;
}

}  // namespace

// A row holds the option's name, the word for its value (nullptr for a flag), its help and its
// setter; a new row is parsed and listed in the help without further code. Flag setters often
// return the assignment itself, which is true and so counts as accepted.
const std::vector<SimOptionInfo>& SimOptionTable() {
    using S = const SimSetting&;
    // Built once, on the first call, and kept until the program ends; FindSimOption and the
    // callbacks of ParseSimOptions hold pointers and references into it. The help from
    // LawfulReplyHelp() can be stored as a plain pointer because its text is static too.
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
             // An unknown name leaves the kind empty, which would later be read as RL78, so the
             // failure has to be reported here.
             s.options.target.kind = TargetKindFromName(s.value);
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
             // The length is counted in bytes. The message spells the limit out, so it has to
             // change together with kRL78DeviceNameLength.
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
             // The length is tested first, and `ok` guards the loop, so substr never runs on a
             // text of the wrong size.
             bool ok = s.value.size() == 32;
             for (std::size_t k = 0; ok && k < 16; ++k) {
                 long long byte = 0;
                 // Each pair of digits is read as one byte, so a code that begins 0A1B gives
                 // code[0] = 0x0A and code[1] = 0x1B. The lower bound refuses a pair such as "-1",
                 // which ParseNumber would read as a negative number.
                 ok = ParseNumber("0x" + s.value.substr(2 * k, 2), byte) && byte >= 0;
                 code[k] = static_cast<uint8_t>(byte);
             }
             // The row is marked secret, and the message does not repeat the value, as those of
             // other setters do.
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
             // Stored only when the option is given; while it is empty, CheckLawfulReplies falls
             // back on the default of the target's kind.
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
             // Only the name is checked here. Whether the target's kind can give this form is left
             // to CheckLawfulReplies, since --target may come later on the line.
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
             // Filled in locally and added only when it parsed. From then on it is the fault that
             // --fault-status, --fault-pause and --fault-after change, until another --fault
             // follows.
             Fault fault;
             if (!ParseFault(s.value, fault, s.error)) return false;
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
             // The trace is read while the command line is parsed, so an unreadable file is
             // reported like any other bad value. options.replay is set only once the whole read
             // has succeeded.
             auto run = std::make_shared<RecordedRun>();
             std::string why;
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
             // Written as !(speed >= 0) because std::from_chars also reads "nan", which compares
             // false with everything and would slip past speed < 0. "inf" is stopped by the upper
             // bound.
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
             // An empty flashFile means that no file is wanted, so an empty name would drop the
             // request without a word.
             if (s.value.empty()) return s.Fail(s.name + " needs a file");
             s.options.flashFile = s.value;
             return true;
         }},
    };
    return table;
}

// Lays out one entry per row of the table, in table order.
std::string SimOptionsHelp() {
    constexpr std::size_t kHelpColumn = 23;
    std::string text;
    for (const SimOptionInfo& option : SimOptionTable()) {
        std::string line = std::string("  ") + option.name;
        if (option.value) line += std::string(" ") + option.value;
        // "  --capacity KB" is 15 characters long and gets 8 spaces, so its help starts in column
        // 23. "  --area T,START,END,BLOCK" is already 26 long, so its help follows after two
        // spaces instead.
        line += line.size() < kHelpColumn ? std::string(kHelpColumn - line.size(), ' ') : "  ";
        for (const char* c = option.help; *c; ++c) {
            line += *c;
            // A line break inside a help text is followed by the same indent, so the table's texts
            // carry no padding of their own.
            if (*c == '\n') line += std::string(kHelpColumn, ' ');
        }
        text += line + "\n";
    }
    return text;
}

// --link and --quiet are written out by hand because they have no row in the table; their spacing
// has to match kHelpColumn in SimOptionsHelp.
std::string SimUsage() {
    return "usage: pellox-sim [options]\n"
           "Runs a simulated box on a pseudo-terminal, prints its device path and logs every\n"
           "frame received (<-) and every reply sent (->) on standard error. Stop with Ctrl-C.\n\n"
           "  --link PATH          also make PATH a symbolic link to the device\n"
           "  --quiet              no frame log\n" +
           SimOptionsHelp();
}

}  // namespace pellox::sim
