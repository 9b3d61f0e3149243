// One wine prefix for a whole test program: made fresh in a temporary folder, with wine's
// serial-port list told that COM1 is a link that each test points at its simulated box.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/test_files.h"

namespace pellox::testing {

// A path of this machine as a program under wine names it (wine's drive Z: is /).
inline std::string WindowsPath(const std::string& path) {
    return "Z:" + path;
}

// The prefix of this run: made fresh in a temporary folder, with wine's serial-port list
// told that COM1 is the link `BoxLink()`, which each test points at its simulated box. The
// wine server and its services stay up for the run, so that each program starts at once
// and ends without leaving wine processes behind on its output.
class WinePrefix : public ::testing::Environment {
public:
    // With `onDisplay`, the programs of the prefix show their windows on the caller's X
    // display ($DISPLAY); otherwise they have none.
    explicit WinePrefix(bool onDisplay = false) {
        const char* display = std::getenv("DISPLAY");
        display_ = onDisplay && display ? display : "";
    }
    static const std::string& Display() { return display_; }
    static const std::string& Path() { return path_; }
    static std::string BoxLink() { return path_ + "/pellox-box"; }
    // What a wine program of this run needs in its environment: the prefix, no debug
    // output, the display chosen (or none), Qt's own platform for Windows programs (whatever
    // the caller's Qt was told), no installers of .NET or a browser engine, and no menu
    // entries of this machine's desktop made from the prefix's Start-menu shortcuts (the
    // installer's).
    static ProcessInput Environment() {
        ProcessInput input;
        input.environment = {{"WINEPREFIX", path_},
                             {"WINEDEBUG", "-all"},
                             {"DISPLAY", display_},
                             {"QT_QPA_PLATFORM", "windows"},
                             {"WINEDLLOVERRIDES", kDllOverrides}};
        return input;
    }
    // Runs a program under wine. Its text output has Windows line ends, which are made
    // "\n" here.
    static std::string Env() {
        return "WINEPREFIX='" + path_ + "' WINEDEBUG=-all DISPLAY='" + display_ +
               "' QT_QPA_PLATFORM=windows WINEDLLOVERRIDES='" + std::string(kDllOverrides) + "' ";
    }
    static ProcessResult Wine(std::vector<std::string> args, int timeoutMs = 60000,
                              ProcessInput input = Environment()) {
        ProcessResult r = RunProcess(PELLOX_WINE, args, input, timeoutMs);
        for (std::string* text : {&r.out, &r.err}) std::erase(*text, '\r');
        return r;
    }
    static const std::string& SetUpError() { return error_; }

    void SetUp() override {
        char pattern[] = "/tmp/pellox-wine-XXXXXX";
        if (!::mkdtemp(pattern)) {
            error_ = "no temporary folder for the wine prefix";
            return;
        }
        path_ = pattern;
        const auto started = std::chrono::steady_clock::now();
        const std::string ports = "'HKLM\\Software\\Wine\\Ports'";
        if (!Shell(PELLOX_WINEBOOT " -i") ||
            !Shell(PELLOX_WINE " reg add " + ports + " /v COM1 /t REG_SZ /d '" + BoxLink() +
                   "' /f")) {
            error_ = "wine prefix set-up failed; see " + path_ + "/setup.log";
            return;
        }
        // The device manager reads the port settings when it starts.
        if (!RestartServices()) return;
        const auto seconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - started)
                                 .count() /
                             1000.0;
        std::printf("wine prefix %s ready in %.1f s\n", path_.c_str(), seconds);
    }

    // Stops wine and starts its server and services again, as at a machine's start: the
    // SerialComm key is made anew. False (with SetUpError() set) when COM1 is not there.
    static bool RestartServices() {
        if (!Shell(PELLOX_WINESERVER " -k; " + Env() + PELLOX_WINESERVER " -w") ||
            !Shell(PELLOX_WINESERVER " -p" + std::to_string(kPersistSeconds))) {
            error_ = "the wine server did not start again; see " + path_ + "/setup.log";
            return false;
        }
        // The key is filled in as the services start, a moment after the first program.
        const std::string listed = path_ + "/serialcomm.txt";
        for (int tries = 0; tries < 60; ++tries) {
            if (Shell(PELLOX_WINE " reg query " + std::string(kSerialCommKey) + " >'" + listed +
                      "'") &&
                ReadText(listed).find("COM1") != std::string::npos) {
                return true;
            }
            std::system("sleep 0.5");
        }
        error_ = "wine lists no COM1 under " + std::string(kSerialCommKey);
        return false;
    }

    // Runs `command` in a shell with the prefix's environment, its output added to the
    // set-up log: the wine processes started here keep that open for as long as they run.
    static bool Shell(const std::string& command) {
        const std::string log = " >>'" + path_ + "/setup.log' 2>&1";
        return std::system(("{ " + Env() + command + "; }" + log).c_str()) == 0;
    }

    static constexpr const char* kSerialCommKey = "'HKLM\\Hardware\\DeviceMap\\SerialComm'";

    void TearDown() override {
        if (path_.empty()) return;
        const std::string kill =
            "WINEPREFIX='" + path_ + "' " PELLOX_WINESERVER " -k >/dev/null 2>&1";
        std::system(kill.c_str());
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    static std::string ReadText(const std::string& path) { return ReadFileText(path); }

private:
    static constexpr const char* kDllOverrides = "mscoree,mshtml=;winemenubuilder.exe=d";
    // How long the wine server outlives its last program: longer than any pause between
    // two tests, short enough to go by itself should the run end without TearDown.
    static constexpr int kPersistSeconds = 120;
    static inline std::string path_;
    static inline std::string error_;
    static inline std::string display_;
};

}  // namespace pellox::testing
