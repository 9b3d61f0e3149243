// newpellox: the window.
#include <cstdio>

#include "ui/c_new_pellox_app.h"
#include "ui/screenshots.h"
#include "ui/start_options.h"

int main(int argc, char** argv) {
    pellox::CNewPelloxApp app(argc, argv);
    pellox::StartOptions options;
    std::string error;
    if (!pellox::ParseStartOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "newpellox: %s\n%s", error.c_str(), pellox::StartUsage().c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(pellox::StartUsage().c_str(), stdout);
        return 0;
    }
    if (!options.screenshotDir.empty()) return pellox::TakeScreenshots(options.screenshotDir);
    return app.Run(options);
}
