// The simulated target's flash in a file (--flash-file): what a program that ran the
// simulated box leaves behind for a comparison, since a box inside the program ends with it.
#pragma once

#include <string>

namespace pellox::sim {

class FlashTarget;

// Writes the target's flash to `path`: every region in rising addresses, one after
// another, erased bytes as 0xFF. False with `error` set when the file cannot be written.
bool WriteFlashFile(const FlashTarget& target, const std::string& path, std::string& error);

}  // namespace pellox::sim
