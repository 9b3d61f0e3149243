// pellox: the command-line front end.
#include <cstring>
#include <iostream>
#include <string>

#include "cli/cli.h"

namespace {

void Usage(std::ostream& out) {
    out << "usage: pellox COMMAND [options]\n\nCommands:\n";
    for (const auto& c : pellox::cli::Commands()) {
        std::string name = c.name;
        name.resize(10, ' ');
        out << "  " << name << c.summary << "\n";
    }
    out << "\nRun 'pellox COMMAND --help' for the options of a command, 'pellox --version'\n"
           "for the version.\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        Usage(std::cerr);
        return pellox::cli::kExitUsage;
    }
    std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        Usage(std::cout);
        return pellox::cli::kExitOk;
    }
    if (name == "--version") {
        std::cout << "pellox " PELLOX_VERSION "\n";
        return pellox::cli::kExitOk;
    }
    for (const auto& c : pellox::cli::Commands()) {
        if (name == c.name) return c.run(argc - 1, argv + 1);
    }
    std::cerr << "pellox: unknown command '" << name << "'\n";
    Usage(std::cerr);
    return pellox::cli::kExitUsage;
}
