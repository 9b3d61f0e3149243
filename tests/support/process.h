// Running the programs themselves from end-to-end tests.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pellox::testing {

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs `program` with `args`, waits at most `timeoutMs` (then kills it), and returns its
// exit code and output.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         int timeoutMs = 30000);

// What a run gets besides its arguments: a text on standard input (otherwise /dev/null)
// and variables added to its environment; `started` hears the process id once it runs (a
// test may send it signals).
struct ProcessInput {
    std::optional<std::string> standardInput;
    std::vector<std::pair<std::string, std::string>> environment;
    std::function<void(int pid)> started;
};
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessInput& input, int timeoutMs = 30000);

// A program left running in the background until the object is destroyed (SIGTERM, then
// SIGKILL). ReadLine waits (bounded) for one line of its standard output.
class BackgroundProcess {
public:
    BackgroundProcess(const std::string& program, const std::vector<std::string>& args);
    ~BackgroundProcess();
    bool Started() const { return pid_ > 0; }
    std::string ReadLine(int timeoutMs = 5000);

private:
    int pid_ = -1;
    int outFd_ = -1;
    std::string buffered_;
};

}  // namespace pellox::testing
