/*
 * Builds an argument vector like main's, runs the command line in this process and returns its
 * exit status with the captured output.
 */
#include "cli/run_pellox.h"

#include <gtest/gtest.h>

#include "cli/cli.h"

namespace pellox::testing {

PelloxRun RunPellox(const std::vector<std::string>& args,
                    const std::shared_ptr<InProcessSimulator>& simulator) {
    std::vector<std::string> words{"pellox"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of words, which must be complete by now: growing it
    // later could leave them dangling.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    PelloxRun run;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    run.exitCode = cli::RunCommandLine(static_cast<int>(words.size()), argv.data(),
                                       cli::CommandEnvironment{simulator});
    run.out = ::testing::internal::GetCapturedStdout();
    run.err = ::testing::internal::GetCapturedStderr();
    return run;
}

}  // namespace pellox::testing
