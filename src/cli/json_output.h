// The --json output of the commands, written by nlohmann-json.
#pragma once

#include <nlohmann/json.hpp>

namespace pellox::cli {

// An object keeps its members in the order they were set: the order the README shows.
using Json = nlohmann::ordered_json;

// Prints `value` on standard output as one line. Bytes that are not UTF-8 (a device name
// from the box, a port description) print as U+FFFD.
void PrintJson(const Json& value);

// A failure before anything was done (no box, no connection): {"ok":false,"message":...}.
void PrintFailureJson(const std::string& message);

// Null for an empty text.
Json TextOrNull(const std::string& text);

}  // namespace pellox::cli
