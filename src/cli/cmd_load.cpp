// pellox load: copy an image file into the box's own store with the session description,
// on the same operation monitor as the window's Load button. The target options describe
// the session as the wizard would; no target needs to be connected.
#include <CLI/CLI.hpp>

#include "cli/file_operation.h"
#include "operations/box.h"
#include "operations/load.h"

namespace pellox::cli {
namespace {

const FileOperation kLoad{
    "load",
    "image file to load",
    SessionNeed::DescribedSession,
    /*firmwareFile=*/false,
    /*toTargetFlash=*/false,
    [](Box& box) -> std::unique_ptr<Job> {
        return std::make_unique<LoadJob>(box, box.image, box.settings);
    },
};

std::function<int()> DefineLoad(CLI::App& app, const CommandEnvironment& env) {
    app.description(
        "Finds the box and loads FILE (a Motorola S-record, Intel HEX or ELF file)\n"
        "into its own store as the window's Load button does, with the session that\n"
        "the target options describe (an RL78 session unless --group says otherwise)\n"
        "and the file's parameter values. A progress bar is drawn on a terminal. Exit\n"
        "status 0 when the load completed, 1 when finding the box, reading the file\n"
        "or loading failed (the message is on standard error), 2 for bad usage.");
    return DefineFileCommand(app, env, kLoad);
}

const Registrar registrar({"load", "FILE [options]", "load an image file into the box's own store",
                           DefineLoad});

}  // namespace
}  // namespace pellox::cli
