// newpellox: the window.
#include <cstdio>
#include <cstring>

#include "ui/application.h"
#include "ui/display_guard.h"
#include "ui/parent_console.h"
#include "ui/qt_arguments.h"
#include "ui/start_options.h"

int main(int argc, char** argv) {
    pellox::UseTheParentConsole();
    // The program's own options are read before the application object opens a display, so
    // that --help and a bad command line work without one; Qt's arguments are left to Qt.
    pellox::StartOptions options;
    std::string error;
    std::vector<char*> own = pellox::WithoutQtArguments(argc, argv);
    if (own.size() == 2 && std::strcmp(own[1], "--version") == 0) {
        std::fputs("newpellox " PELLOX_VERSION "\n", stdout);
        return 0;
    }
    if (!pellox::ParseStartOptions(static_cast<int>(own.size()), own.data(), options, error)) {
        std::fprintf(stderr, "newpellox: %s\nsee newpellox --help\n", error.c_str());
        return 2;
    }
    if (options.help || options.helpSim) {
        std::fputs((options.help ? pellox::StartUsage() : pellox::StartSimUsage()).c_str(), stdout);
        return 0;
    }

    std::optional<pellox::DisplayGuard> guard(std::in_place);
    pellox::Application app(argc, argv);
    guard.reset();
    return app.Run(options);
}
