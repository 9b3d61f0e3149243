// The Windows installer under wine, as a user or an administrator's script runs it: a silent
// install (/S) into the run's fresh prefix, the installed programs (the version resources
// Explorer shows, pellox on the PATH of a new command prompt), the Start-menu entry and the
// "Apps & features" entry, then a silent uninstall that leaves none of it behind and takes
// off the PATH exactly the entry it added. And the portable archive holds the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/cli_box.h"
#include "support/process.h"
#include "wine/wine_prefix.h"

namespace pellox {
namespace {

using testing::Has;
using testing::ProcessResult;
using testing::RunProcess;
using testing::WinePrefix;
namespace fs = std::filesystem;

const std::string kMingwDir = PELLOX_MINGW_BUILD_DIR;
const std::string kPackage = "NewPellox-" PELLOX_VERSION "-win64";
const std::string kInstaller = kMingwDir + "/" + kPackage + ".exe";
const std::string kArchive = kMingwDir + "/" + kPackage + ".zip";
const std::string kVersionInfoExe = kMingwDir + "/tests/pellox_version_info.exe";
// The window is in the installer when the Windows build has it.
const bool kWithWindow = fs::exists(kMingwDir + "/src/ui/newpellox.exe");

const std::string kInstallDir = "C:\\Program Files\\NewPellox";
const std::string kEnvironmentKey =
    "HKLM\\System\\CurrentControlSet\\Control\\Session Manager\\Environment";
const std::string kUninstallKey =
    "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NewPellox";

// Where a path of the prefix's drive C: lies on this machine.
fs::path OnDriveC(const std::string& windowsPath) {
    std::string rest = windowsPath.substr(3);  // after "C:\"
    std::replace(rest.begin(), rest.end(), '\\', '/');
    return fs::path(WinePrefix::Path()) / "drive_c" / rest;
}

// A value of the registry as `reg query` gives it; nullopt when the key or value is missing.
std::optional<std::string> RegValue(const std::string& key, const std::string& name) {
    ProcessResult r = WinePrefix::Wine({"reg", "query", key, "/v", name});
    if (r.exitCode != 0) return std::nullopt;
    for (std::size_t at = 0; at < r.out.size();) {
        const std::size_t end = std::min(r.out.find('\n', at), r.out.size());
        const std::string line = r.out.substr(at, end - at);
        at = end + 1;
        const std::size_t type = line.find("    REG_");
        if (type == std::string::npos) continue;
        const std::size_t value = line.find("    ", type + 4);
        return value == std::string::npos ? "" : line.substr(value + 4);
    }
    return std::nullopt;
}

bool KeyExists(const std::string& key) {
    return WinePrefix::Wine({"reg", "query", key}).exitCode == 0;
}

// Whether `bytes` hold `text`, as 8-bit or as UTF-16LE characters (a shortcut keeps its
// target either way).
bool HoldsName(const std::string& bytes, const std::string& text) {
    std::string wide;
    for (char c : text) wide += {c, '\0'};
    return Has(bytes, text) || Has(bytes, wide);
}

class WineInstaller : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WinePrefix::SetUpError().empty()) << WinePrefix::SetUpError();
        ASSERT_TRUE(fs::exists(kInstaller))
            << kInstaller << " is missing: make it with cmake --build --preset mingw "
            << "--target package";
    }
};

TEST_F(WineInstaller, InstallsSilentlyRunsAndUninstallsWithoutATrace) {
    const std::optional<std::string> pathBefore = RegValue(kEnvironmentKey, "PATH");
    ASSERT_TRUE(pathBefore);
    ProcessResult about = WinePrefix::Wine({kVersionInfoExe, testing::WindowsPath(kInstaller)});
    EXPECT_TRUE(Has(about.out, "ProductName=NewPellox\nProductVersion=" PELLOX_VERSION "\n"))
        << about.out;
    const auto started = std::chrono::steady_clock::now();
    ProcessResult install = WinePrefix::Wine({kInstaller, "/S"}, 180000);
    ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
    std::printf("silent install under wine: %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());

    // The programs, as the build made them.
    const std::string bin = kInstallDir + "\\bin";
    std::vector<std::string> programs = {"pellox"};
    if (kWithWindow) programs.push_back("newpellox");
    for (const std::string& program : programs) {
        const fs::path installed = OnDriveC(bin + "\\" + program + ".exe");
        ASSERT_TRUE(fs::exists(installed)) << installed;
        const std::string built =
            kMingwDir + "/src/" + (program == "newpellox" ? "ui/" : "") + program + ".exe";
        EXPECT_TRUE(WinePrefix::ReadText(installed) == WinePrefix::ReadText(built)) << program;
        // Their version information and icon, as Explorer's Properties read them.
        ProcessResult info = WinePrefix::Wine({kVersionInfoExe, bin + "\\" + program + ".exe"});
        EXPECT_EQ(info.exitCode, 0) << info.err;
        for (const std::string& line : std::vector<std::string>{
                 "CompanyName=NewPellox developers", "ProductName=NewPellox",
                 "FileVersion=" PELLOX_VERSION, "ProductVersion=" PELLOX_VERSION,
                 "OriginalFilename=" + program + ".exe", "Icons=1"}) {
            EXPECT_TRUE(Has(info.out, line + "\n")) << program << ": " << line << "\n" << info.out;
        }
        EXPECT_TRUE(
            Has(info.out,
                "FileDescription=" + std::string(program == "pellox" ? "pellox: " : "NewPellox: ")))
            << info.out;
    }
    // Nothing else: the programs need only the DLLs of Windows.
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(OnDriveC(kInstallDir))) {
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), OnDriveC(kInstallDir)).generic_string());
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> expected = {"LICENSE.txt", "Uninstall.exe", "bin/pellox.exe"};
    if (kWithWindow) expected.insert(expected.begin() + 2, "bin/newpellox.exe");
    EXPECT_EQ(files, expected);

    // The installed pellox runs, with the simulated box inside it.
    const std::string pellox = bin + "\\pellox.exe";
    ProcessResult version = WinePrefix::Wine({pellox, "--version"});
    EXPECT_EQ(version.out, "pellox " PELLOX_VERSION "\n") << version.err;
    ProcessResult probe = WinePrefix::Wine({pellox, "probe", "--simulate"});
    EXPECT_EQ(probe.exitCode, 0) << probe.out << probe.err;
    EXPECT_TRUE(Has(probe.out, "Pellox is OK!")) << probe.out;

    // On the machine's PATH: a new command prompt finds pellox by its name.
    const std::optional<std::string> path = RegValue(kEnvironmentKey, "PATH");
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, *pathBefore + ";" + bin);
    ProcessResult byName = WinePrefix::Wine({"cmd", "/c", "pellox", "--version"});
    EXPECT_EQ(byName.out, "pellox " PELLOX_VERSION "\n") << byName.err;

    // The Start-menu entry of the window (all users), and the entry of "Apps & features".
    const fs::path menu =
        OnDriveC("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs") / "NewPellox";
    if (kWithWindow) {
        const std::string shortcut = WinePrefix::ReadText(menu / "NewPellox.lnk");
        EXPECT_TRUE(HoldsName(shortcut, "newpellox.exe")) << menu / "NewPellox.lnk";
    }
    EXPECT_EQ(RegValue(kUninstallKey, "DisplayName"), "NewPellox");
    EXPECT_EQ(RegValue(kUninstallKey, "DisplayVersion"), PELLOX_VERSION);
    EXPECT_EQ(RegValue(kUninstallKey, "Publisher"), "NewPellox developers");
    EXPECT_EQ(RegValue(kUninstallKey, "UninstallString"), "\"" + kInstallDir + "\\Uninstall.exe\"");
    EXPECT_EQ(RegValue(kUninstallKey, "DisplayIcon"),
              bin + (kWithWindow ? "\\newpellox.exe" : "\\pellox.exe"));

    // The user puts a folder of their own on the PATH after ours: it stays, ours goes.
    const std::string own = *path + ";C:\\Tools";
    ASSERT_EQ(WinePrefix::Wine({"reg", "add", kEnvironmentKey, "/v", "PATH", "/t", "REG_EXPAND_SZ",
                                "/d", own, "/f"})
                  .exitCode,
              0);

    // The uninstaller copies itself away and returns at once: wait for its work.
    ProcessResult uninstall = WinePrefix::Wine({kInstallDir + "\\Uninstall.exe", "/S"});
    EXPECT_EQ(uninstall.exitCode, 0) << uninstall.out << uninstall.err;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((fs::exists(OnDriveC(kInstallDir)) || KeyExists(kUninstallKey)) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    EXPECT_FALSE(fs::exists(OnDriveC(kInstallDir))) << "files left behind";
    EXPECT_FALSE(fs::exists(menu)) << "the Start-menu folder is left";
    EXPECT_FALSE(KeyExists(kUninstallKey));
    EXPECT_FALSE(KeyExists("HKLM\\Software\\NewPellox developers"));
    EXPECT_EQ(RegValue(kEnvironmentKey, "PATH"), *pathBefore + ";C:\\Tools");
    WinePrefix::Wine({"reg", "add", kEnvironmentKey, "/v", "PATH", "/t", "REG_EXPAND_SZ", "/d",
                      *pathBefore, "/f"});
}

// The portable archive: the installer's files in one folder, nothing else.
TEST_F(WineInstaller, ThePortableArchiveHoldsTheSameFiles) {
    ASSERT_TRUE(fs::exists(kArchive)) << kArchive << " is missing";
    ProcessResult list = RunProcess(PELLOX_CMAKE, {"-E", "tar", "tf", kArchive});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    std::vector<std::string> files;
    for (std::size_t at = 0; at < list.out.size();) {
        const std::size_t end = std::min(list.out.find('\n', at), list.out.size());
        const std::string entry = list.out.substr(at, end - at);
        if (!entry.empty() && entry.back() != '/') files.push_back(entry);
        at = end + 1;
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> expected = {kPackage + "/LICENSE.txt", kPackage + "/bin/pellox.exe"};
    if (kWithWindow) expected.insert(expected.begin() + 1, kPackage + "/bin/newpellox.exe");
    EXPECT_EQ(files, expected) << list.out;
}

}  // namespace
}  // namespace pellox
