// The command-line arguments that belong to Qt itself (-platform, -style, -display, ...).
// The program reads its own options before the application object exists, so that --help
// and a bad command line need no display; it leaves Qt's arguments to Qt.
#pragma once

#include <vector>

namespace pellox {

// argv without Qt's arguments and their values: argv[0] first, then the program's own
// arguments in their order. The pointers are those of argv.
std::vector<char*> WithoutQtArguments(int argc, char** argv);

}  // namespace pellox
