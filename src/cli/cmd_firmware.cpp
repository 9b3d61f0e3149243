// pellox firmware: replace the box's firmware with a raw binary file, on the same operation
// monitor as the window's Firmware button.
#include <CLI/CLI.hpp>

#include "cli/file_operation.h"
#include "firmware/firmware_update.h"
#include "operations/box.h"

namespace pellox::cli {
namespace {

// Describes the firmware update as a FileOperation, whose last member makes the job for a box, and
// registers the command that DefineFileCommand builds from it.
const FileOperation kFirmware{
    "firmware",
    "firmware file",
    SessionNeed::BoxForFirmware,
    /*firmwareFile=*/true,
    /*toTargetFlash=*/false,
    [](Box& box) -> std::unique_ptr<Job> {
        // The job works on the box's own image, the one BoxCommand::ReadImage reads the file into.
        return std::make_unique<FirmwareUpdateJob>(box, box.image);
    },
};

std::function<int()> DefineFirmware(CLI::App& app, const CommandEnvironment& env) {
    app.description(
        "Finds the box (also one that asks for new firmware) and replaces its\n"
        "firmware with FILE, taken as raw bytes, as the window's Firmware button\n"
        "does; then the box is restarted and found again (\"Pellox is OK!\"), for\n"
        "up to 15 seconds. A progress bar is drawn on a terminal.\n"
        "Exit status 0 when the update completed and the box came back ready, 1\n"
        "when finding the box, reading the file, the update or the restart failed,\n"
        "or the box did not come back ready (the message is on standard error), 2\n"
        "for bad usage.");
    // The description has static storage, so it still exists when the command runs, after this
    // function has returned.
    return DefineFileCommand(app, env, kFirmware);
}

// Constructed before main looks for commands; its constructor adds the entry to the list that
// Commands() returns.
const Registrar registrar({"firmware", "FILE.bin [options]",
                           "replace the box's firmware with a binary file", DefineFirmware});

}  // namespace
}  // namespace pellox::cli
