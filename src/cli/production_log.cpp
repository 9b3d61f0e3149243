/*
 * Turns a finished BoxRun into one line of JSON and appends it to the log file. Append does
 * nothing until Open has succeeded; it then has LogLine build the object, dumps it on a single
 * line and hands text and line feed to the file in one call. Fields without a value are written as
 * null, so that the keys stay the same from line to line, except for two that belong to one
 * command each.
 */
#include "cli/production_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "image/program_image.h"

namespace pellox::cli {

std::string UtcNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &now);
#else
    gmtime_r(&now, &utc);
#endif
    // The text takes 20 characters and its terminating null, so 32 bytes are enough.
    char text[32] = "";
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

Json LogLine(const BoxRun& run, const std::string& host) {
    Json line{{"time", run.time.empty() ? UtcNow() : run.time},
              {"host", host},
              {"command", run.command},
              {"port", run.port},
              {"serial", TextOrNull(run.serial)},
              {"group", TextOrNull(run.group)},
              {"device", TextOrNull(run.device)},
              {"file", TextOrNull(run.file)},
              {"pagesSha256", TextOrNull(run.pagesSha256)}};
    // A value the file does not give (all ones) is null.
    const auto value = [&run](uint32_t v) {
        // Without hasParameters the zeros of a fresh BoxRun would pass for real values; with it, a
        // 0 is logged as 0.
        return run.hasParameters && v != kNoParameter ? Json(v) : Json(nullptr);
    };
    line["pl"] = value(run.pl);
    // One value that is given is enough for the object; the others are then null inside it. With
    // none given, "sn" itself is null.
    const bool sn =
        run.hasParameters && (run.snAddr != kNoParameter || run.snDate != kNoParameter ||
                              run.snStar != kNoParameter || run.snMax != kNoParameter);
    line["sn"] = sn ? Json{{"addr", value(run.snAddr)},
                           {"date", value(run.snDate)},
                           {"star", value(run.snStar)},
                           {"max", value(run.snMax)}}
                    : Json(nullptr);
    if (run.command == "erase") line["blocks"] = run.blocks;
    line["done"] = run.done;
    line["total"] = run.total;
    line["unit"] = TextOrNull(run.unit);
    line["outcome"] = run.outcome;
    line["message"] = run.message;
    line["details"] = TextOrNull(run.details);
    line["disconnect"] = TextOrNull(run.disconnect);
    if (run.command == "firmware") line["boxAfterRestart"] = TextOrNull(run.boxAfter);
    line["stopped"] = run.stopped;
    line["exitStatus"] = run.status;
    // Cuts to whole milliseconds without rounding: 1.23456 becomes 1234, then 1.234.
    line["seconds"] = static_cast<double>(static_cast<long long>(run.seconds * 1000)) / 1000;
    return line;
}

bool ProductionLog::Open(const std::string& path, std::string& error) {
    path_ = path;
    if (file_.Open(path, error)) return true;
    // The right side is built before the assignment, so the reason AppendFile gave ends up behind
    // the path.
    error = "cannot append to the log '" + path + "': " + error;
    return false;
}

bool ProductionLog::Append(const BoxRun& run) {
    if (!file_.IsOpen()) return false;
    // Non-UTF-8 bytes (a device name from the box) become U+FFFD rather than failing.
    const std::string text =
        LogLine(run, host_).dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
    if (file_.Append(text)) return true;
    std::fprintf(stderr, "pellox: the line for %s did not reach the log '%s' whole\n",
                 run.port.c_str(), path_.c_str());
    return false;
}

}  // namespace pellox::cli
