// pellox: the command-line front end (cli/command_line.cpp).
#include "cli/cli.h"

int main(int argc, char** argv) {
    return pellox::cli::RunCommandLine(argc, argv);
}
