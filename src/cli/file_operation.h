// The commands that put one file through one job: write, load and firmware. They share
// their options (FILE, --json, the target options where the job needs a session, the
// connection) and their run: find the box (and connect the target), read the file, run the
// job with a progress bar, print the result, disconnect.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "cli/cli.h"
#include "cli/target_options.h"

namespace pellox {
class Box;
class Job;
}  // namespace pellox

namespace pellox::cli {

// What a job needs before it starts: a connected target (Write), a session described by
// the target options (Load into the box's store), or only the box, also one that asks for
// new firmware (the firmware update).
enum class SessionNeed { ConnectedTarget, DescribedSession, BoxForFirmware };

struct FileOperation {
    const char* command;   // "write"
    const char* fileWhat;  // "image file to write": what FILE is, for "name the ..."
    SessionNeed need;
    bool firmwareFile;  // FILE is raw firmware bytes, not a record file
    // The image goes to the connected target's flash: data outside it is refused unless
    // --allow-outside-flash says to go on.
    bool toTargetFlash;
    std::unique_ptr<Job> (*make)(Box& box);
};

// Adds FILE and the options of `operation` to `app`; returns the command's run. With --json
// it prints {"ok":...,"message":...,"disconnect":...,"pages":...} (see JobJson).
std::function<int()> DefineFileCommand(CLI::App& app, const CommandEnvironment& env,
                                       const FileOperation& operation);

}  // namespace pellox::cli
