// newpellox.exe under wine, on the virtual display that tools/under-openbox.sh gives, driven
// from the keyboard as a user would drive it: the window finds the simulated box on COM1,
// Connects through the wizard and Writes a file chosen in the file dialog, and the
// simulated flash holds the file afterwards. A picture of the connected window is left in
// the test's folder (docs/screenshots/ keeps one).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/cli_box.h"
#include "support/process.h"
#include "support/test_files.h"
#include "wine/wine_prefix.h"

namespace pellox {
namespace {

using testing::ProcessResult;
using testing::RunProcess;
using testing::WindowsPath;
using testing::WinePrefix;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

const std::string kNewPelloxExe = PELLOX_MINGW_BUILD_DIR "/src/ui/newpellox.exe";

const auto* const kPrefix = ::testing::AddGlobalTestEnvironment(new WinePrefix(true));

// xdotool on the display of the run.
ProcessResult Xdotool(std::vector<std::string> args) {
    return RunProcess(PELLOX_XDOTOOL, args, 10000);
}

// The shown windows whose title is `title`, as xdotool gives their ids (one per line).
std::string Windows(const std::string& title) {
    return Xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"}).out;
}

// Waits until a window titled `title` shows (or, with `shown` false, until none does).
bool WaitForWindow(const std::string& title, bool shown = true, int timeoutMs = 60000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
        if (Windows(title).empty() != shown) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

std::string ActiveTitle() {
    std::string title = Xdotool({"getactivewindow", "getwindowname"}).out;
    if (!title.empty() && title.back() == '\n') title.pop_back();
    return title;
}

// Waits until the window titled `title` has the keyboard, then sends `keys` to it.
void KeysTo(const std::string& title, std::vector<std::string> keys) {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (ActiveTitle() != title && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(ActiveTitle(), title);
    for (const std::string& key : keys) {
        Xdotool({"key", key});
        // Each key is taken before the next one goes (a focus change is a message away).
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
}

// newpellox.exe under wine, on a thread of its own from its start. Whatever fails, the
// program ends with the test: while it still runs, the end of this object ends wine's
// processes of the prefix.
class WindowProgram {
public:
    explicit WindowProgram(std::vector<std::string> args)
        : thread_([this, args] { result_ = WinePrefix::Wine(args, 300000); }) {}
    WindowProgram(const WindowProgram&) = delete;
    WindowProgram& operator=(const WindowProgram&) = delete;
    ~WindowProgram() {
        if (!thread_.joinable()) return;
        std::system(("WINEPREFIX='" + WinePrefix::Path() + "' " PELLOX_WINESERVER " -k").c_str());
        thread_.join();
    }

    // Waits until the program has ended by itself: its exit status and output.
    const ProcessResult& Ended() {
        thread_.join();
        return result_;
    }

private:
    ProcessResult result_;
    std::thread thread_;  // after result_: the thread writes it
};

class WineWindowTest : public testing::CliBoxTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(WinePrefix::SetUpError().empty()) << WinePrefix::SetUpError();
        ASSERT_FALSE(WinePrefix::Display().empty())
            << "no display: run this test under tools/under-openbox.sh";
        ASSERT_TRUE(std::filesystem::exists(kNewPelloxExe))
            << kNewPelloxExe << " is missing: build it with bash tools/build-qt-mingw.sh, "
            << "then cmake --preset mingw && cmake --build --preset mingw";
        Start();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(simulator->LinkDevice(WinePrefix::BoxLink()));
    }

    bool Received(const Bytes& frame) const {
        const std::vector<Bytes> frames = Frames();
        return std::find(frames.begin(), frames.end(), frame) != frames.end();
    }

    // The window's picture: the screen under the window titled `title`.
    void Picture(const std::string& title, const std::string& file) {
        std::string id = Windows(title);
        id = id.substr(0, id.find('\n'));
        ASSERT_FALSE(id.empty());
        ProcessResult shot = RunProcess(PELLOX_SCREEN_SHOT, {file, id}, 30000);
        EXPECT_EQ(shot.exitCode, 0) << shot.err;
    }

    // A failed run leaves a picture of the whole screen beside the test.
    void TearDown() override {
        if (HasFailure()) RunProcess(PELLOX_SCREEN_SHOT, {"newpellox_exe_failed.png", "0"}, 30000);
    }
};

TEST_F(WineWindowTest, TheWindowFindsTheBoxConnectsAndWritesTheFlash) {
    WindowProgram program({kNewPelloxExe});

    // Found on COM1: the probe and the capacity query, and the message that says so.
    ASSERT_TRUE(WaitForWindow("INFO")) << "no message after the start";
    EXPECT_TRUE(Received({0xAA, 0x00}));
    EXPECT_TRUE(Received({0xAA, 0x1D}));
    KeysTo("INFO", {"Return"});
    ASSERT_TRUE(WaitForWindow("INFO", false));

    // Connect has the keyboard; the wizard's defaults (RL78) are taken with Enter alone.
    KeysTo("NewPellox", {"space"});
    ASSERT_TRUE(WaitForWindow("Initiation"));
    for (int page = 0; page < 5 && !Windows("Initiation").empty(); ++page) {
        KeysTo("Initiation", {"Return"});
    }
    ASSERT_TRUE(WaitForWindow("Initiation", false));
    const auto connected = Clock::now() + std::chrono::seconds(30);
    while (!Received({0xAA, 0x60}) && Clock::now() < connected) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(Received({0xAA, 0x60})) << "the target's signature was never asked for";
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the flash map drawn
    Picture("NewPellox", "newpellox_exe_connected.png");

    // Write: from Disconnect past Load and Erase, then the file dialog of Windows.
    const std::string fileDialog = "Choose the image to write";
    KeysTo("NewPellox", {"Tab", "Tab", "Tab", "space"});
    ASSERT_TRUE(WaitForWindow(fileDialog));
    KeysTo(fileDialog, {});
    // Typed as Windows spells a path, with backslashes.
    std::string path = WindowsPath(PELLOX_TEST_DATA_DIR "/image/objcopy.hex");
    std::replace(path.begin(), path.end(), '/', '\\');
    Xdotool({"type", "--delay", "20", path});
    KeysTo(fileDialog, {"Return"});
    ASSERT_TRUE(WaitForWindow("INFO", true, 120000)) << "no message after the Write";
    const Bytes sample = testing::ReadFileBytes(PELLOX_TEST_DATA_DIR "/image/sample.bin");
    const auto flash = target->ReadFlash(0x1FF80, sample.size());
    ASSERT_TRUE(flash);
    EXPECT_EQ(*flash, sample);
    KeysTo("INFO", {"Return"});

    // Closed from the keyboard: the program ends by itself, the target's supply off.
    KeysTo("NewPellox", {"alt+F4"});
    const ProcessResult& window = program.Ended();
    EXPECT_EQ(window.exitCode, 0) << window.out << window.err;
    const auto frames = simulator->FramesReceived();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().bytes, (Bytes{0xAA, 0x30, 0x01, 0x00, 0x00}));
}

// newpellox.exe --simulate: the simulated box inside the window's own process, paced at the
// wire's speed, so that its replies come only as real time passes while the window waits on
// timers and pauses of its own. The box is found ("Pellox is OK!": its probe and capacity
// answered), Connect goes through, and the program ends with the target's supply off: the
// trace shows each step. The box on COM1 answers too, so the window names the box in use in
// its title and offers the other in its menu: COM1 hears the probe and the capacity query,
// and no frame of the Connect.
TEST_F(WineWindowTest, SimulateFindsTheBoxInsideTheProgramAndConnects) {
    const std::string trace = WinePrefix::Path() + "/simulate-trace.txt";
    const std::string kTitle = "NewPellox - simulated";
    WindowProgram program({kNewPelloxExe, "--simulate", "--paced", "--trace", WindowsPath(trace)});
    const auto traced = [&trace](const std::string& text) {
        return WinePrefix::ReadText(trace).find(text) != std::string::npos;
    };

    ASSERT_TRUE(WaitForWindow("INFO")) << "no message after the start";
    EXPECT_TRUE(traced("[probe simulated] > AA 00")) << WinePrefix::ReadText(trace);
    EXPECT_TRUE(traced("< 55 06 00 00 01 00")) << WinePrefix::ReadText(trace);
    EXPECT_TRUE(traced("< 55 1D 02 00 00 08 00")) << WinePrefix::ReadText(trace);
    Picture("INFO", "newpellox_exe_simulate_found.png");
    KeysTo("INFO", {"Return"});
    ASSERT_TRUE(WaitForWindow("INFO", false));

    KeysTo(kTitle, {"space"});
    ASSERT_TRUE(WaitForWindow("Initiation"));
    for (int page = 0; page < 5 && !Windows("Initiation").empty(); ++page) {
        KeysTo("Initiation", {"Return"});
    }
    ASSERT_TRUE(WaitForWindow("Initiation", false));
    const auto connected = Clock::now() + std::chrono::seconds(30);
    while (!traced("> AA 60") && Clock::now() < connected) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(traced("> AA 60")) << "the target's signature was never asked for";
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the flash map drawn
    Picture(kTitle, "newpellox_exe_simulate_connected.png");

    KeysTo(kTitle, {"alt+F4"});
    const ProcessResult& window = program.Ended();
    EXPECT_EQ(window.exitCode, 0) << window.out << window.err;
    const std::string text = WinePrefix::ReadText(trace);
    const std::size_t last = text.rfind(" > ");
    ASSERT_NE(last, std::string::npos) << text;
    EXPECT_EQ(text.substr(last, text.find('\n', last) - last).rfind(" > AA 30 01 00 00", 0), 0u)
        << text;
    for (const sim::Frame& frame : simulator->FramesReceived()) {
        EXPECT_TRUE(frame.code == 0x00 || frame.code == 0x1D)
            << "COM1 heard a frame of code " << int(frame.code);
    }
}

// Linked statically against Qt and the compiler's runtime, newpellox.exe runs alone: every
// DLL it names comes with Windows.
TEST(WineWindow, NewPelloxExeNeedsOnlyTheDllsOfWindows) {
    ProcessResult r = RunProcess(PELLOX_MINGW_OBJDUMP, {"-p", kNewPelloxExe});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::set<std::string> windows = {
        "advapi32.dll", "authz.dll",    "comdlg32.dll", "d3d11.dll",    "d3d9.dll",
        "dwmapi.dll",   "dxgi.dll",     "gdi32.dll",    "imm32.dll",    "kernel32.dll",
        "msvcrt.dll",   "netapi32.dll", "ole32.dll",    "oleaut32.dll", "shcore.dll",
        "shell32.dll",  "shlwapi.dll",  "user32.dll",   "userenv.dll",  "uxtheme.dll",
        "version.dll",  "winmm.dll",    "ws2_32.dll",   "wtsapi32.dll"};
    const std::string mark = "DLL Name: ";
    int dlls = 0;
    for (std::size_t at = r.out.find(mark); at != std::string::npos; at = r.out.find(mark, at)) {
        at += mark.size();
        std::string name = r.out.substr(at, r.out.find('\n', at) - at);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        ++dlls;
        // The api-ms-win-* sets are Windows' own names for parts of its system DLLs.
        EXPECT_TRUE(windows.count(name) || name.rfind("api-ms-win-", 0) == 0) << name;
    }
    EXPECT_GT(dlls, 0) << r.out;
}

}  // namespace
}  // namespace pellox
