// The window against the command line, writing the same 1024 pages (256 KB) to the same
// simulated box paced at the wire's speed (1,000,000 bit/s), in one run and alternately:
//
//   window_vs_cli [ROUNDS] [PELLOX]
//
// The window is the program's own: the real widgets (offscreen unless a display is asked
// for) with the presenter's wiring, the wizard answered with the RL78 defaults and the
// file-open dialog with the file, message boxes kept instead of shown. A window round is
// Connect, Write and Disconnect clicked as a user would, timed from the Connect click until
// the supply is off again. A command-line round is a whole `pellox write --port DEVICE FILE`
// process (Connect, Write and Disconnect too), timed from its start to its end. Both connect
// with the wizard's default supply, so both pause 500 ms for it. Prints each median and the
// ratio window / command line.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/main_presenter.h"
#include "image/file_choice.h"
#include "session/wizard_choices.h"
#include "session/wizard_runner.h"
#include "sim/options.h"
#include "sim/pty_simulator.h"
#include "support/srecord_text.h"
#include "ui/main_window.h"
#include "ui/main_window_wiring.h"

extern char** environ;

namespace pellox {
namespace {

constexpr int kPages = 1024;

class KeptMessages final : public MessageSink {
public:
    Answer Show(const Message& message) override {
        last = message.text;
        return message.yesNo ? Answer::Yes : Answer::Ok;
    }
    std::string last;
};

// The wizard ended with OK on its defaults for an RL78 target.
class DefaultWizard final : public WizardRunner {
public:
    bool Run(SessionSettings& settings) override {
        return ApplyWizardChoices(settings, WizardChoices{}).outcome == WizardOutcome::Accepted;
    }
};

class GivenFile final : public FileDialog {
public:
    explicit GivenFile(std::string path) : path_(std::move(path)) {}
    std::optional<std::string> Open(const OpenFileRequest&) override { return path_; }

private:
    std::string path_;
};

// 1024 pages of S3 records of 32 bytes from address 0.
std::string MakeImage() {
    const std::string path = "/tmp/pellox-window-bench-" + std::to_string(::getpid()) + ".mot";
    std::ofstream(path) << testing::SRecords(0, testing::Pattern(kPages * 256, 7), 32);
    return path;
}

void Click(MainWindow& window, int id) {
    static_cast<QPushButton*>(window.Control(id))->click();
}

// One window round: -1 when the Write did not complete.
double WindowRound(const std::string& device, const std::string& image) {
    KeptMessages messages;
    DefaultWizard wizard;
    GivenFile files(image);
    MainWindowWiring::Options seams;
    seams.messages = &messages;
    seams.wizard = &wizard;
    seams.files = &files;
    MainWindowWiring wiring(seams);
    MainWindow& window = wiring.Window();
    if (wiring.Discover(std::vector<std::string>{device}) != DiscoveryOutcome::Ready) return -1;
    window.show();
    QApplication::processEvents();
    MainPresenter& presenter = wiring.Presenter();
    const auto start = std::chrono::steady_clock::now();
    Click(window, main_id::kConnect);
    Click(window, main_id::kWrite);
    while (presenter.OperationRunning()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const bool written = messages.last == "Write successfully completed.";
    Click(window, main_id::kConnect);
    const auto end = std::chrono::steady_clock::now();
    window.hide();
    if (!written) std::fprintf(stderr, "window: %s\n", messages.last.c_str());
    return written ? std::chrono::duration<double>(end - start).count() : -1;
}

// One command-line round: -1 when pellox failed.
double CliRound(const std::string& pellox, const std::string& device, const std::string& image) {
    std::vector<std::string> words{pellox, "write", "--port", device, image};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double>(end - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace
}  // namespace pellox

int main(int argc, char** argv) {
    using namespace pellox;
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string pellox = argc > 2 ? argv[2] : PELLOX_CLI_PATH;
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    char* qtArgv[] = {argv[0], nullptr};
    int qtArgc = 1;
    QApplication app(qtArgc, qtArgv);

    sim::BoxSettings box;
    box.pacedBitRate = 1000000;
    sim::PtySimulator simulator(box);
    sim::ApplyOptions(sim::SimOptions{}, simulator);  // the default RL78 target
    if (!simulator.Start()) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    const std::string image = MakeImage();
    std::vector<double> window, cli;
    for (int round = 0; round <= rounds; ++round) {
        const double w = WindowRound(simulator.DevicePath(), image);
        const double c = CliRound(pellox, simulator.DevicePath(), image);
        if (w < 0 || c < 0) {
            std::fprintf(stderr, "round %d failed (window %.3f s, pellox %.3f s)\n", round, w, c);
            std::remove(image.c_str());
            return 1;
        }
        if (round == 0) continue;  // the first round warms the caches
        window.push_back(w);
        cli.push_back(c);
        std::printf("round %d: window %.3f s, pellox write %.3f s\n", round, w, c);
    }
    std::remove(image.c_str());
    const double w = Median(window), c = Median(cli);
    std::printf("median of %d: window %.3f s, pellox write %.3f s, ratio %.3f\n", rounds, w, c,
                w / c);
    return 0;
}
