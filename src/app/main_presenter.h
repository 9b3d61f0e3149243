// The presenter of the main window: what its buttons do around the core's API. It asks the
// dialogs (the wizard, the block dialog, the file-open and loading dialogs), calls Connect,
// Disconnect and the image reader, runs the jobs on the operation monitor, and renders how
// they go and end on the window-state model and in messages. The Qt window renders the
// model and forwards its clicks here; tests drive it with dialogs of their own.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/main_window_actions.h"
#include "core/messages.h"
#include "core/window_model.h"
#include "firmware/firmware_update.h"
#include "link/port_snapshot.h"
#include "operations/box.h"
#include "operations/erase.h"
#include "operations/load.h"
#include "operations/operation_monitor.h"
#include "operations/write.h"
#include "session/connect.h"
#include "session/discovery.h"

namespace pellox {

class BlockSelector;
class FileDialog;
class LoadingRunner;
enum class FilePurpose;
class Ticker;
class WizardRunner;

// The dialogs the presenter asks, each modal to the window.
struct PresenterDialogs {
    WizardRunner& wizard;
    BlockSelector& blocks;
    FileDialog& files;
    LoadingRunner& loading;
    MessageSink& messages;
};

// How a click on the Connect/Disconnect button ended.
enum class ConnectOutcome {
    Connected,     // the sequence ran to its finish
    Failed,        // stopped on an error after its message: the button says "Disconnect"
    NotStarted,    // the wizard did not end with OK: nothing was sent, the button says "Connect"
    Disconnected,  // the click ran Disconnect
};

// The question before closing the window while an operation runs.
// The address ranges a question names before "and N more".
inline constexpr std::size_t kRangesInAQuestion = 8;
// The question before a Write whose image has data outside the target's flash (No unless
// the user says Yes): the first ranges, the whole list as its details.
Message OutsideFlashQuestion(const std::vector<AddressRange>& outside);
inline constexpr const char* kCloseWhileRunningText =
    "An operation is running.\nStop it and close NewPellox?";
// The status text while the window waits for a box to be plugged in.
inline constexpr const char* kWaitingForBoxText = "Waiting for the Pellox to be plugged in...";
// How the window's user updates a box that asks for new firmware.
inline constexpr const char* kUpgradeHowText =
    "Click Firmware and choose the Pellox's firmware file (*.bin).";
// The status text's line that names the box in use where several were found, before its
// port and serial number.
inline constexpr const char* kBoxInUseText = "Pellox in use: ";
// Why no other box can be taken while a target is connected.
inline constexpr const char* kDisconnectFirstText = "Disconnect the target first.";
// The status text while the box restarts after a firmware update, and when it did not come
// back in time.
inline constexpr const char* kRestartingText = "The Pellox restarts with its new firmware...";
inline constexpr const char* kNotBackText = "The Pellox did not come back after its restart.";
// The watch's tries for the box after its restart, one a kPortWatchPeriodMs (the first right
// after the update): kRestartWaitMs in all.
inline constexpr int kRestartTries = kRestartWaitMs / kPortWatchPeriodMs;

// The ports to look for the box on, in order; nullopt when the system lists none at all.
using PortLister = std::function<std::optional<std::vector<std::string>>()>;

class MainPresenter final : public MainWindowActions, private JobListener, private ConnectObserver {
public:
    MainPresenter(Box& box, const PresenterDialogs& dialogs, Ticker& ticker);
    MainPresenter(const MainPresenter&) = delete;
    MainPresenter& operator=(const MainPresenter&) = delete;

    // Finds the box among `ports` (nullopt: the system lists no ports at all), leaves the
    // window in the state of the outcome and tells it. `refused` hears of the ports
    // skipped for a reason the user can change.
    DiscoveryOutcome Discover(const std::optional<std::vector<std::string>>& ports,
                              const PortRefused& refused = {});

    void Connect() override { ClickConnect(); }
    ConnectOutcome ClickConnect();
    void Erase() override;
    void Write() override;
    void Load() override;
    void Firmware() override;
    void Stop() override;
    void Tick() override;
    bool OperationRunning() const override { return monitor_.Running(); }
    bool AnswerWaiting() const override { return monitor_.AnswerWaiting(); }
    bool CloseRequested() override;
    void DropFiles(const std::vector<std::string>& paths) override;
    intptr_t ArmAnswerWatch() override { return box_.port.ArmInputWatch(); }
    std::string WhyDisabled(WindowControl control) const override;

    // Where the window finds the ports when it looks for a box plugged in after the start.
    void SetPortLister(PortLister lister) { listPorts_ = std::move(lister); }
    // What each port stands for (PortIdentity): a port listed before whose device was
    // replaced behind its name (the --port device of a box plugged in again) counts as one
    // that appeared. Without it, only a name new to the list does.
    void SetPortIdentity(std::function<std::string(const std::string&)> identity) {
        identify_ = std::move(identity);
    }
    // The USB serial number of the device on a port, as the system tells it (empty where it
    // tells none, as for a pseudo-terminal); it names the boxes found where there are several.
    void SetSerialNumbers(std::function<std::string(const std::string&)> serialOf) {
        serialOf_ = std::move(serialOf);
    }
    // True while no box is found (none at the start, or the box went away while idle): the
    // window then watches the ports.
    bool WaitingForBox() const { return waitingForBox_ || restartTriesLeft_ > 0; }
    // Called every kPortWatchPeriodMs while no operation runs: while the window waits for
    // the box, a port that appeared is tried (the discovery again, that port first); while
    // a box is there, a box that went away turns the window into one that waits for it, and
    // while no target is connected a change in the ports listed has the other ports probed
    // again, so that the boxes found stay those plugged in.
    void WatchPorts() override;

    // Takes the box of the model's boxes at `index` in place of the one in use: its port is
    // closed and the discovery runs on the chosen port, with its message. Only while no
    // operation runs and no target is connected (the menu's entries are disabled then).
    void ChooseBox(std::size_t index) override;
    // The devices of the boxes found, in the order of the ports, and the one in use (empty
    // when none is).
    std::vector<std::string> BoxesFound() const;
    const std::string& BoxInUse() const { return inUse_; }

    // Called when a stop that closing the window asked for has ended the operation.
    void SetCloseHandler(std::function<void()> close) { close_ = std::move(close); }

    WindowModel& Window() { return window_; }
    const WindowModel& Window() const { return window_; }
    // The result whose message the window showed last (Ok before any).
    const Result& LastShown() const { return lastShown_; }
    Box& TheBox() { return box_; }
    OperationMonitor& Monitor() { return monitor_; }

private:
    // Where the Connect button stands: a target connected, or a Connect that sent something
    // (the next click switches the supply off), or neither.
    enum class Link { Disconnected, Connected, SupplyMayBeOn };

    void DisconnectTarget();
    // The file-open dialog, then the read of the chosen file (the loading dialog unless the
    // image holds the file already). False when no file was chosen or it could not be read
    // (its message shown).
    bool ChooseFile(FilePurpose purpose);
    // A file choice that gave nothing: the bar goes away and Connect comes back.
    void FileNotChosen();
    // The job's refusal before anything is shown, or (when `confirmed` agrees) the operation
    // layout and the job run. The job is the presenter's until the next one starts.
    void StartJob(std::unique_ptr<Job> job, const std::function<bool()>& confirmed = {});
    // The question before a Write of an image that has data outside the target's flash;
    // true to go on.
    bool ConfirmOutsideFlash();
    // The question before the box's firmware is replaced; true to go on.
    bool ConfirmFirmware();
    // The window after a discovery, and its message.
    void ShowDiscovery(DiscoveryOutcome outcome);
    // The discovery again, on the ports the lister gave last: `first` before the others, the
    // boxes found already and not in use left to the menu. Its message only when it found
    // something that answers; false when nothing did.
    bool DiscoverAgain(const std::vector<std::string>& first);
    // The box `found` is the one in use now; `order` is the ports as the discovery tried
    // them. The ports it did not try (those after the box, and the boxes found before) are
    // probed with a port of their own and closed again: the boxes found are the one in use
    // and those that answered.
    void TakeBox(const FoundBox& found, const std::vector<std::string>& order,
                 const PortRefused& refused = {});
    // The ports listed other than the box in use, probed again: the boxes found follow the
    // ports after one appeared or went away.
    void ProbeOtherBoxes();
    // Forgets the boxes whose ports are no longer listed.
    void ForgetUnlisted();
    // The boxes in the order of `ports`; those not among them last.
    void OrderBoxes(const std::vector<std::string>& ports);
    // The port that probes the other ports (made at its first use).
    BoxSession& Prober();
    std::string SerialOf(const std::string& device) const;
    // The boxes found as the model shows them: the menu's entries (with two or more, or any
    // while none is in use), the window's title and the status text's line that names the
    // box in use (with two or more). The model is told by the caller.
    void ShowBoxes();
    // The status text the window shows now is the presenter's own: ShowBoxes may add the
    // line that names the box in use.
    void KeepStatus();
    // What the menu, the title and the status text call the box on `device`.
    std::string BoxLabel(const std::string& device) const;
    // The box went away while idle: the session is forgotten and the window waits for a box.
    void BoxWentAway();
    // The window without a box, with `status`: every button off, the session forgotten.
    void ShowNoBox(const std::string& status);
    // After a firmware update: the box restarts; the window looks for it again (TryRestartedBox)
    // until it answers or the tries run out.
    void AwaitRestartedBox();
    void TryRestartedBox();
    void Show(const Result& result);

    void JobProgressed(const Job& job) override;
    void JobEnded(Job& job) override;
    void Progressed(int position) override;

    Box& box_;
    PresenterDialogs dialogs_;
    OperationMonitor monitor_;
    WindowModel window_;
    std::unique_ptr<Job> job_;  // the job run last
    Result lastShown_;
    Link link_ = Link::Disconnected;
    bool closeWhenStopped_ = false;
    std::function<void()> close_;
    // The ports as the watch saw them last: each name with what stands behind it.

    PortLister listPorts_;
    std::function<std::string(const std::string&)> identify_;
    bool waitingForBox_ = false;
    int restartTriesLeft_ = 0;
    std::string restartPort_;                           // the port the box had before its restart
    DiscoveryOutcome found_ = DiscoveryOutcome::NoBox;  // what the last discovery found
    PortSnapshot seen_;                                 // the ports at the last look

    // A box found on the ports: its device and its USB serial number (empty where unknown).
    struct KnownBox {
        std::string device;
        std::string serial;
    };
    std::function<std::string(const std::string&)> serialOf_;
    std::vector<KnownBox> boxes_;  // in the order of the ports
    std::string inUse_;            // the device of the box in use; empty when none is
    // The port the other ports are probed with, the box's own staying open on the box in use.
    std::unique_ptr<BoxSession> prober_;
    // The status text as the presenter set it last, before and after the box's line: the
    // line follows the boxes found only while the window still shows that text.
    std::string statusBase_;
    std::string statusShown_;
};

}  // namespace pellox
