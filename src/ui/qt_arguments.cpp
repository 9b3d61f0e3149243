/*
 * Filters a command line by comparing each argument after argv[0] with three tables: names
 * followed by a separate value, names alone, and prefixes with the value attached. What matches
 * none is kept.
 */
#include "ui/qt_arguments.h"

#include <string_view>

namespace pellox {

namespace {

// What QApplication and its X11 platform take out of the command line, written with one
// dash (Qt accepts two as well).
constexpr std::string_view kWithValue[] = {
    "-platform",
    "-platformpluginpath",
    "-platformtheme",
    "-plugin",
    "-qwindowgeometry",
    "-geometry",
    "-qwindowtitle",
    "-title",
    "-qwindowicon",
    "-icon",
    "-session",
    "-display",
    "-name",
    "-visual",
    "-style",
    "-stylesheet",
};
constexpr std::string_view kFlags[] = {
    "-reverse", "-testability", "-sync", "-nograb", "-dograb", "-widgetcount",
};
constexpr std::string_view kJoinedValue[] = {"-style=", "-stylesheet=", "-qmljsdebugger="};

template <std::size_t N>
bool Contains(const std::string_view (&list)[N], std::string_view arg) {
    for (std::string_view item : list) {
        if (item == arg) return true;
    }
    return false;
}

}  // namespace

std::vector<char*> WithoutQtArguments(int argc, char** argv) {
    std::vector<char*> kept;
    if (argc > 0) kept.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Only the copy used for comparing loses a dash: "--style=x" is matched as "-style=x",
        // while a kept argument retains both. A bare "--" is left alone and kept.
        if (arg.size() > 2 && arg.substr(0, 2) == "--") arg.remove_prefix(1);
        bool joined = false;
        for (std::string_view prefix : kJoinedValue) {
            joined = joined || arg.substr(0, prefix.size()) == prefix;
        }
        if (joined || Contains(kFlags, arg)) continue;
        if (Contains(kWithValue, arg)) {
            // For "-platform x" both are dropped. If the name comes last, i passes argc and the
            // loop simply ends.
            ++i;  // and its value
            continue;
        }
        kept.push_back(argv[i]);
    }
    return kept;
}

}  // namespace pellox
