/*
 * Writes the target's flash contents to a binary file, replacing what the path held.
 */
#include "sim/flash_file.h"

#include <fstream>

#include "sim/target.h"

namespace pellox::sim {

bool WriteFlashFile(const FlashTarget& target, const std::string& path, std::string& error) {
    const Bytes contents = target.FlashContents();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(contents.data()),
              static_cast<std::streamsize>(contents.size()));
    // Close flushes the buffer, so the test after it catches late write errors too.
    out.close();
    if (out) return true;
    error = "cannot write the simulated flash to " + path;
    return false;
}

}  // namespace pellox::sim
