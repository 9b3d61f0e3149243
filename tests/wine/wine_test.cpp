// The Windows build under wine: the unit tests as a Windows program, and pellox.exe finding
// the simulated box through the registry and programming its flash. One wine prefix serves
// the whole run; its COM1 leads to the pseudo-terminal of each test's simulated box.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/cli_box.h"
#include "support/elf_files.h"
#include "support/process.h"
#include "support/raw_pty.h"
#include "support/srecord_text.h"
#include "support/test_files.h"
#include "wine/wine_prefix.h"

namespace pellox {
namespace {

using testing::Bytes;
using testing::Has;
using testing::kSupplyOff;
using testing::ProcessResult;
using testing::RunProcess;
using testing::WindowsPath;
using testing::WinePrefix;

const std::string kMingwDir = PELLOX_MINGW_BUILD_DIR;
const std::string kPelloxExe = kMingwDir + "/src/pellox.exe";
const std::string kUnitTestsExe = kMingwDir + "/tests/pellox_unit_tests.exe";

const auto* const kPrefix = ::testing::AddGlobalTestEnvironment(new WinePrefix);

class WineTest : public testing::CliBoxTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(WinePrefix::SetUpError().empty()) << WinePrefix::SetUpError();
        ASSERT_TRUE(std::filesystem::exists(kPelloxExe))
            << kPelloxExe << " is missing: build it with cmake --preset mingw && "
            << "cmake --build --preset mingw";
    }
};

// A fresh simulated box with an RL78 target, reached as COM1.
class WineBoxTest : public WineTest {
protected:
    void SetUp() override {
        WineTest::SetUp();
        if (HasFatalFailure()) return;
        Start();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(simulator->LinkDevice(WinePrefix::BoxLink()));
    }
    ProcessResult Pellox(std::vector<std::string> args, int timeoutMs = 60000) {
        args.insert(args.begin(), kPelloxExe);
        return WinePrefix::Wine(args, timeoutMs);
    }
};

TEST_F(WineTest, TheUnitTestsPassAsAWindowsProgram) {
    ASSERT_TRUE(std::filesystem::exists(kUnitTestsExe)) << kUnitTestsExe << " is missing";
    // Run from the source tree's drive, where the tests' data paths lead.
    ProcessResult r = WinePrefix::Wine({kUnitTestsExe, "--gtest_brief=1"}, 180000);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "[  PASSED  ]")) << r.out;
    EXPECT_FALSE(Has(r.out, "[  FAILED  ]")) << r.out;
}

// The Win32 port on COM1, a bare pseudo-terminal whose other side this test plays (the
// Windows side is a case of the unit tests): the line settings that reach the terminal, the
// reads of what is queued, a write nobody takes.
TEST_F(WineTest, TheWin32PortOnAPseudoTerminal) {
    testing::RawPty pty;
    ASSERT_TRUE(pty.ok());
    std::error_code ec;
    std::filesystem::remove(WinePrefix::BoxLink(), ec);
    std::filesystem::create_symlink(pty.DevicePath(), WinePrefix::BoxLink(), ec);
    ASSERT_FALSE(ec) << ec.message();
    testing::ProcessInput input = WinePrefix::Environment();
    input.environment.emplace_back("PELLOX_WIN32_TEST_PORT", "COM1");
    ProcessResult windows;
    std::thread run([&] {
        windows = WinePrefix::Wine({kUnitTestsExe, "--gtest_filter=Win32SerialPortOnADevice.*"},
                                   60000, input);
    });
    const std::vector<uint8_t> hello = pty.Receive(2, 30000);
    const testing::LineSettings line = testing::ReadLineSettings(pty.DevicePath());
    if (hello.size() == 2) pty.Send({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    run.join();
    EXPECT_EQ(hello, (std::vector<uint8_t>{0xAA, 0x00}));
    EXPECT_EQ(windows.exitCode, 0) << windows.out << windows.err;
    EXPECT_TRUE(Has(windows.out, "[  PASSED  ] 1 test.")) << windows.out;
    EXPECT_EQ(line.outputRate, 1000000);
    EXPECT_TRUE(line.eightDataBits);
    EXPECT_TRUE(line.twoStopBits);
    EXPECT_FALSE(line.parity);
    EXPECT_FALSE(line.canonical);
    EXPECT_FALSE(line.echo);
    EXPECT_FALSE(line.softwareFlowControl);
}

TEST_F(WineBoxTest, TheRegistryListsTheBoxAsCom1AndDiscoveryFindsItThere) {
    ProcessResult ports = Pellox({"ports"});
    ASSERT_EQ(ports.exitCode, 0) << ports.err;
    EXPECT_EQ(ports.out.rfind("COM1\t\\Device\\Serial0\t", 0), 0u) << ports.out;

    ProcessResult probe = Pellox({"probe"});
    ASSERT_EQ(probe.exitCode, 0) << probe.out << probe.err;
    EXPECT_EQ(probe.out, "Pellox is OK!\nPort: COM1\nImage capacity: 2048 KB\n");
    auto frames = simulator->FramesReceived();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].bytes, (Bytes{0xAA, 0x00}));
    EXPECT_EQ(frames[1].bytes, (Bytes{0xAA, 0x1D}));

    ProcessResult json = Pellox({"probe", "--json", "--port", "com1"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_TRUE(Has(json.out, "\"outcome\":\"ready\"")) << json.out;
    EXPECT_TRUE(Has(json.out, "\"port\":\"com1\"")) << json.out;
}

// Without the SerialComm key there is no list of ports to look for the box on (wine makes
// the key again when its services start).
TEST_F(WineBoxTest, WithoutTheSerialCommKeyNoPortIsTried) {
    ProcessResult removed =
        WinePrefix::Wine({"reg", "delete", "HKLM\\Hardware\\DeviceMap\\SerialComm", "/f"});
    ASSERT_EQ(removed.exitCode, 0) << removed.out << removed.err;
    ProcessResult r = Pellox({"probe", "--json"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(
        Has(r.out,
            "{\"ok\":false,\"outcome\":\"no-port-list\",\"message\":\"Can not find USB device!\""))
        << r.out;
    EXPECT_TRUE(simulator->FramesReceived().empty());
    ASSERT_TRUE(WinePrefix::RestartServices()) << WinePrefix::SetUpError();
    EXPECT_EQ(Pellox({"probe"}).exitCode, 0);
}

// A box that does not answer is passed over at once: the reads return with nothing queued.
TEST_F(WineBoxTest, ASilentBoxIsNotFound) {
    sim::Fault silent;
    silent.kind = sim::Fault::Kind::NoAnswer;
    simulator->AddFault(silent);
    const auto started = std::chrono::steady_clock::now();
    ProcessResult r = Pellox({"probe"});
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(Has(r.out, "Can not find Pellox!")) << r.out << r.err;
    EXPECT_EQ(simulator->FramesReceived().size(), 1u);
    EXPECT_LT(took, std::chrono::seconds(10));
}

TEST_F(WineBoxTest, InfoConnectsPrintsTheFlashMapAndDisconnects) {
    ProcessResult r = Pellox({"info"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "Code Flash End Address:\t0x3FFFF")) << r.out;
    EXPECT_TRUE(Has(r.out, "Blocks: 260\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "\nEB255\t0x3FC00\t0x3FFFF\nDB0\t0xF1000\t0xF13FF\n")) << r.out;
    EXPECT_EQ(LastFrame(), kSupplyOff);
}

TEST_F(WineBoxTest, WriteProgramsTheFileIntoTheSimulatedFlash) {
    // The image reader's fixture written by objcopy (CRLF): sample.bin from 0x1FF80.
    ProcessResult r = Pellox({"write", WindowsPath(PELLOX_TEST_DATA_DIR "/image/objcopy.hex")});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(Has(r.err, "Write successfully completed.")) << r.err;
    Bytes sample = testing::ReadFileBytes(PELLOX_TEST_DATA_DIR "/image/sample.bin");
    auto flash = target->ReadFlash(0x1FF80, sample.size());
    ASSERT_TRUE(flash);
    EXPECT_EQ(*flash, sample);
    EXPECT_EQ(LastFrame(), kSupplyOff);

    // 64 KB that differ from page to page: 256 pages through the overlapped writes.
    const Bytes data = testing::Pattern(64 * 1024, 14);
    const std::string file = WinePrefix::Path() + "/pattern.mot";
    std::ofstream(file, std::ios::binary) << testing::SRecords(0x30000, data);
    const auto started = std::chrono::steady_clock::now();
    ProcessResult big = Pellox({"write", WindowsPath(file), "--json"}, 120000);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    ASSERT_EQ(big.exitCode, 0) << big.out << big.err;
    EXPECT_EQ(big.out,
              "{\"ok\":true,\"message\":\"Write successfully "
              "completed.\",\"disconnect\":null,\"pages\":256}\n");
    flash = target->ReadFlash(0x30000, data.size());  // up to the end of the code flash
    ASSERT_TRUE(flash);
    EXPECT_TRUE(*flash == data);
    // What lies before it is as it was (erased).
    EXPECT_EQ(target->ReadFlash(0x2FF00, 0x100), Bytes(0x100, 0xFF));
    std::printf("pellox.exe write of 64 KB (256 pages) under wine: %lld ms\n",
                static_cast<long long>(took.count()));
}

// Linked statically against the compiler's runtime, pellox.exe runs alone on Windows.
TEST_F(WineTest, PelloxExeNeedsOnlyTheDllsOfWindows) {
    ProcessResult r = RunProcess(PELLOX_MINGW_OBJDUMP, {"-p", kPelloxExe});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::set<std::string> windows = {"kernel32.dll", "msvcrt.dll", "advapi32.dll",
                                           "bcrypt.dll"};
    std::vector<std::string> needed;
    const std::string mark = "DLL Name: ";
    for (std::size_t at = r.out.find(mark); at != std::string::npos; at = r.out.find(mark, at)) {
        at += mark.size();
        std::string name = r.out.substr(at, r.out.find('\n', at) - at);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        needed.push_back(name);
    }
    EXPECT_FALSE(needed.empty()) << r.out;
    for (const std::string& dll : needed) EXPECT_TRUE(windows.count(dll)) << dll;
}

// newpellox.exe is a window program (no console window opens beside it from the Start menu),
// and what it writes still reaches the caller: --version and a bad command line, to a pipe.
TEST_F(WineTest, NewPelloxExeIsAWindowProgramThatStillAnswersOnItsOutput) {
    const std::string exe = kMingwDir + "/src/ui/newpellox.exe";
    if (!std::filesystem::exists(exe)) GTEST_SKIP() << exe << " is not built (no Qt for MinGW-w64)";
    const ProcessResult headers = RunProcess(PELLOX_MINGW_OBJDUMP, {"-p", exe});
    ASSERT_EQ(headers.exitCode, 0) << headers.err;
    EXPECT_TRUE(Has(headers.out, "(Windows GUI)")) << "subsystem: not a window program";
    const ProcessResult version = WinePrefix::Wine({exe, "--version"});
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_EQ(version.out, "newpellox " PELLOX_VERSION "\n");
    const ProcessResult wrong = WinePrefix::Wine({exe, "--no-such-option"});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_TRUE(Has(wrong.err, "see newpellox --help")) << wrong.err;
}

// --simulate on Windows: the simulated box runs inside pellox.exe, behind the in-process
// port, with the simulated box's settings as on Linux.
TEST_F(WineTest, SimulateStartsTheBoxInsideTheProgramWithItsSettings) {
    struct Case {
        std::vector<std::string> settings;
        int exitCode;
        std::string out;
    };
    const Case cases[] = {
        {{}, 0, "Pellox is OK!\nPort: simulated\nImage capacity: 2048 KB\n"},
        {{"--capacity", "1024"}, 0, "Pellox is OK!\nPort: simulated\nImage capacity: 1024 KB\n"},
        {{"--firmware-ready", "0"}, 1, "Please upgrade the firmware!\n"},
        {{"--fault", "silent"}, 1, "Can not find Pellox!\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {kPelloxExe, "probe", "--simulate"};
        args.insert(args.end(), c.settings.begin(), c.settings.end());
        ProcessResult r = WinePrefix::Wine(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << args.back() << ": " << r.out << r.err;
        EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << args.back() << ": " << r.out << r.err;
    }
    ProcessResult help = WinePrefix::Wine({kPelloxExe, "probe", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(Has(help.out, "-s, --simulate       start a simulated box inside the program"))
        << help.out;
}

// pellox.exe image --json reads the test ELF files into the same pages as the Linux program:
// both builds read ELF with the same code, and its output names no path.
TEST_F(WineTest, ImageJsonOfTheTestElfFilesEqualsTheLinuxOutput) {
    struct Case {
        const char* name;
        testing::ElfLayout elf;
        const char* group;
    };
    const Case cases[] = {
        {"rl78", testing::Rl78CodeAndDataFlash(), "0x10"},
        {"rx65x", testing::Rx65xToTheLastAddress(), "0x22"},
        {"ra6-data-first", testing::Ra6DataBeforeCode(), "0x32"},
        {"ra6-zero-filled", testing::Ra6ZeroFilled(), "0x32"},
    };
    const std::string dir = WinePrefix::Path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const std::string elf =
            testing::MakeElf(dir, std::string(c.name) + ".image.elf", c.elf, &error);
        ASSERT_FALSE(elf.empty()) << error;
        const ProcessResult onLinux =
            RunProcess(PELLOX_CLI_PATH, {"image", "--json", "-g", c.group, elf}, 60000);
        ASSERT_EQ(onLinux.exitCode, 0) << onLinux.out << onLinux.err;
        ASSERT_TRUE(Has(onLinux.out, "\"pagesSha256\"")) << onLinux.out;
        const ProcessResult onWindows =
            WinePrefix::Wine({kPelloxExe, "image", "--json", "-g", c.group, WindowsPath(elf)});
        EXPECT_EQ(onWindows.exitCode, 0) << onWindows.err;
        EXPECT_EQ(onWindows.out, onLinux.out);
    }
}

// pellox.exe write --simulate of an ELF file leaves the same flash (--flash-file) as the
// Linux program's write against its simulated box on a pseudo-terminal.
TEST_F(WineTest, WriteSimulateOfAnElfFileLeavesTheFlashOfTheLinuxBuild) {
    struct Case {
        const char* name;
        testing::ElfLayout elf;
        std::vector<std::string> settings;
    };
    const Case cases[] = {
        {"rl78", testing::Rl78CodeAndDataFlash(), {}},
        {"ra6", testing::Ra6DataBeforeCode(), {"--group", "ra6", "--target", "ra6"}},
    };
    const std::string dir = WinePrefix::Path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const std::string elf = testing::MakeElf(dir, std::string(c.name) + ".elf", c.elf, &error);
        ASSERT_FALSE(elf.empty()) << error;
        const std::string onLinux = dir + "/" + c.name + ".linux.flash";
        const std::string onWindows = dir + "/" + c.name + ".windows.flash";
        std::vector<std::string> linuxArgs = {"write", "--simulate", "--flash-file", onLinux, elf};
        linuxArgs.insert(linuxArgs.end(), c.settings.begin(), c.settings.end());
        ProcessResult r = RunProcess(PELLOX_CLI_PATH, linuxArgs, 60000);
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        std::vector<std::string> windowsArgs = {
            kPelloxExe,      "write", "--simulate", "--flash-file", WindowsPath(onWindows),
            WindowsPath(elf)};
        windowsArgs.insert(windowsArgs.end(), c.settings.begin(), c.settings.end());
        r = WinePrefix::Wine(windowsArgs);
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_TRUE(Has(r.err, "Write successfully completed.")) << r.err;

        const std::string flash = WinePrefix::ReadText(onWindows);
        EXPECT_FALSE(flash.empty());
        EXPECT_NE(flash.find_first_not_of('\xFF'), std::string::npos) << "nothing programmed";
        EXPECT_TRUE(flash == WinePrefix::ReadText(onLinux))
            << "the flash differs from the Linux build's";
    }
}

}  // namespace
}  // namespace pellox
