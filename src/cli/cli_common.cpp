#include <cstdio>
#include <iostream>

#include "cli/cli.h"

namespace pellox::cli {

namespace {
std::vector<Command>& Registry() {
    static std::vector<Command> commands;
    return commands;
}
}  // namespace

Registrar::Registrar(const Command& command) {
    Registry().push_back(command);
}
const std::vector<Command>& Commands() {
    return Registry();
}

bool ParseCommonOption(int argc, char** argv, int& i, CommonOptions& options, std::string& error) {
    std::string arg = argv[i];
    bool simSetting = false;
    if (ParsePortOption(argc, argv, i, options, error, &simSetting)) {
        if (simSetting && !options.simulate) {
            error = SimulateMissing(arg);
            return false;
        }
        return true;
    }
    if (!error.empty()) return false;
    if (arg == "--json") {
        options.json = true;
        return true;
    }
    if (arg == "--help" || arg == "-h") {
        options.help = true;
        return true;
    }
    return false;
}

std::string CommonOptionsHelp(bool withJson) {
    std::string text = PortOptionsHelp();
    if (withJson) text += "  --json               print the result as one JSON object\n";
    text += "  --help               this text\n";
    return text;
}

Answer ConsoleMessages::Show(const Message& message) {
    shown.push_back(message);
    if (!quiet_) {
        std::FILE* out = message.caption == kCaptionInfo ? stdout : stderr;
        std::fprintf(out, "%s\n", message.text.c_str());
        if (message.yesNo) std::fprintf(out, "(answered Yes)\n");
        std::fflush(out);
    }
    return message.yesNo ? Answer::Yes : Answer::Ok;
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

}  // namespace pellox::cli
