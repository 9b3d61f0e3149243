// pellox write: connect the target, program an image file on the same operation monitor as
// the window's Write button, and disconnect.
#include <CLI/CLI.hpp>

#include "cli/file_operation.h"
#include "operations/box.h"
#include "operations/write.h"

namespace pellox::cli {
namespace {

const FileOperation kWrite{
    "write",
    "image file to write",
    SessionNeed::ConnectedTarget,
    /*firmwareFile=*/false,
    /*toTargetFlash=*/true,
    [](Box& box) -> std::unique_ptr<Job> { return std::make_unique<WriteJob>(box, box.image); },
};

std::function<int()> DefineWrite(CLI::App& app, const CommandEnvironment& env) {
    app.description(
        "Connects the target as the window's Connect button does, programs FILE (a\n"
        "Motorola S-record, Intel HEX or ELF file) as the window's Write button does,\n"
        "and disconnects. A progress bar is drawn on a terminal. Exit status 0 when\n"
        "the write completed, 1 when finding the box, connecting, reading the file,\n"
        "writing or disconnecting failed (the message is on standard error), 2 for\n"
        "bad usage.");
    return DefineFileCommand(app, env, kWrite);
}

const Registrar registrar({"write", "FILE [options]",
                           "connect the target, program an image file, disconnect", DefineWrite});

}  // namespace
}  // namespace pellox::cli
