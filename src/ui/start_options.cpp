#include "ui/start_options.h"

#include <vector>

namespace pellox {

bool ParseStartOptions(int argc, char** argv, StartOptions& options, std::string& error) {
    std::vector<std::string> simOnly;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        bool simSetting = false;
        if (ParsePortOption(argc, argv, i, options, error, &simSetting)) {
            if (simSetting) simOnly.push_back(arg);
        } else if (!error.empty()) {
            return false;
        } else if (arg == "--screenshots") {
            if (i + 1 >= argc) {
                error = arg + " needs a folder";
                return false;
            }
            options.screenshotDir = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else {
            error = "unknown option '" + arg + "'";
            return false;
        }
    }
    if (!simOnly.empty() && !options.simulate) {
        error = SimulateMissing(simOnly.front());
        return false;
    }
    return true;
}

std::string StartUsage() {
    return "usage: newpellox [--simulate [SIMULATOR OPTIONS]] [--port DEVICE]... [--trace FILE]\n"
           "\n" +
           PortOptionsHelp() +
           "  --screenshots DIR    draw the main window and the wizard into PNG files in DIR\n"
           "                       (against simulated boxes) and end\n"
           "  --help               this text\n";
}

}  // namespace pellox
