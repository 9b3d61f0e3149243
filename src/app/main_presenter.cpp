#include "app/main_presenter.h"

#include <algorithm>

#include "image/file_choice.h"
#include "operations/block_selection.h"
#include "session/wizard_runner.h"

namespace pellox {

Message OutsideFlashQuestion(const std::vector<AddressRange>& outside) {
    // A question that fits the screen: a few ranges in the text, the whole list behind its
    // details.
    Message question = CarefulQuestion(
        kOutsideFlashText + ShortRangesText(outside, kRangesInAQuestion) + "\nWrite it anyway?");
    if (outside.size() > kRangesInAQuestion) question.details = RangeLines(outside);
    return question;
}

MainPresenter::MainPresenter(Box& box, const PresenterDialogs& dialogs, Ticker& ticker)
    : box_(box), dialogs_(dialogs), monitor_(box, ticker) {
    monitor_.SetListener(this);
}

void MainPresenter::Show(const Result& result) {
    if (result.HasMessage()) dialogs_.messages.Show(MessageOf(result));
}

DiscoveryOutcome MainPresenter::Discover(const std::optional<std::vector<std::string>>& ports,
                                         const PortRefused& refused) {
    portsSeen_ = ports;
    seen_ = Seen(ports);
    const DiscoveryOutcome outcome = RunDiscovery(ports, box_.link, box_.programmer, refused);
    ShowDiscovery(outcome);
    return outcome;
}

void MainPresenter::ShowDiscovery(DiscoveryOutcome outcome) {
    const Result result = OutcomeOf(outcome);
    // The window as it stands before a discovery (a later one included), its view kept.
    std::function<void()> listener = std::move(window_.listener);
    window_ = WindowModel{};
    window_.listener = std::move(listener);
    WindowModel& w = window_;
    found_ = outcome;
    waitingForBox_ = !BoxAnswered(outcome);
    Result told = result;
    switch (outcome) {
        case DiscoveryOutcome::NoPortList:
        case DiscoveryOutcome::NoBox:
            // Not a dead end: the window watches the ports for a box plugged in later.
            w.statusText = result.Text() + "\n" + kWaitingForBoxText;
            w.connect.enabled = false;
            break;
        case DiscoveryOutcome::FirmwareNotReady:
            // The message says how; so does the status text while the window waits.
            w.firmware.visible = true;
            w.statusText = result.Text() + "\n" + kUpgradeHowText;
            told.where = kUpgradeHowText;
            break;
        case DiscoveryOutcome::Ready:
            w.load.enabled = true;
            w.firmware.visible = true;
            break;
        case DiscoveryOutcome::WrongSignature:
        case DiscoveryOutcome::CapacityFailed:
            break;
    }
    w.Changed();
    Show(told);
}

void MainPresenter::Progressed(int position) {
    window_.SetProgress(position);
}

ConnectOutcome MainPresenter::ClickConnect() {
    if (link_ != Link::Disconnected) {
        DisconnectTarget();
        return ConnectOutcome::Disconnected;
    }
    WindowModel& w = window_;
    w.connectText = kDisconnectText;
    w.Changed();
    if (!dialogs_.wizard.Run(box_.settings)) {
        // The window's wizard always ends with OK; a wizard left without it sends nothing.
        w.connectText = kConnectText;
        w.Changed();
        return ConnectOutcome::NotStarted;
    }
    w.progress.visible = true;
    w.progress.enabled = true;
    link_ = Link::SupplyMayBeOn;
    const ConnectResult connected = pellox::Connect(box_, this);
    if (connected.result.outcome != Outcome::Ok) {
        // A target that never connected is no reason to wait for a click on Disconnect: the
        // supply goes off at once and the window is as before the click. The user hears of
        // the failure once, even when the supply frame fails too (a box that stopped
        // answering fails both for the same reason).
        pellox::Disconnect(box_);
        link_ = Link::Disconnected;
        ShowDisconnected(w);
        Show(connected.result);
        return ConnectOutcome::Failed;
    }
    link_ = Link::Connected;
    ShowConnected(w, connected.description);
    return ConnectOutcome::Connected;
}

void MainPresenter::DisconnectTarget() {
    ShowDisconnected(window_);
    link_ = Link::Disconnected;
    Show(pellox::Disconnect(box_));
}

bool MainPresenter::ChooseFile(FilePurpose purpose) {
    const std::optional<Result> read =
        ChooseImageFile(box_.image, purpose, box_.settings.TargetGroup,
                        box_.programmer.programmerCapacity, dialogs_.files, dialogs_.loading);
    if (!read) return false;
    Show(*read);
    return read->Succeeded();
}

void MainPresenter::FileNotChosen() {
    window_.progress.visible = false;
    window_.connect.visible = true;
    window_.Changed();
}

void MainPresenter::StartJob(std::unique_ptr<Job> job, const std::function<bool()>& confirmed) {
    if (monitor_.Running()) return;
    const Result ready = job->Ready();
    if (!ready.Succeeded()) {
        Show(ready);
        return;
    }
    if (confirmed && !confirmed()) return;
    job_ = std::move(job);
    ShowOperationLayout(window_, box_.settings.TargetConnected);
    if (job_->RestartsTheBox()) {
        window_.firmware.visible = false;
        window_.Changed();
    }
    monitor_.Run(*job_);
}

void MainPresenter::Erase() {
    BlockSelection selection(box_.settings);
    if (!dialogs_.blocks.Run(selection) || selection.Blocks().empty()) return;
    StartJob(std::make_unique<EraseJob>(box_, selection.Blocks()));
}

void MainPresenter::Write() {
    if (!ChooseFile(FilePurpose::Write)) {
        FileNotChosen();
        return;
    }
    StartJob(std::make_unique<WriteJob>(box_, box_.image),
             [this] { return ConfirmOutsideFlash(); });
}

bool MainPresenter::ConfirmOutsideFlash() {
    const std::vector<AddressRange> outside = PagesOutsideFlash(box_.settings, box_.image);
    if (outside.empty()) return true;
    const Message question = OutsideFlashQuestion(outside);
    return dialogs_.messages.Show(question) == Answer::Yes;
}

void MainPresenter::DropFiles(const std::vector<std::string>& paths) {
    if (paths.size() != 1 || paths[0].empty()) {
        dialogs_.messages.Show(Info("Drop one image file at a time."));
        return;
    }
    const std::string& path = paths[0];
    if (monitor_.Running()) {
        dialogs_.messages.Show(
            Info("An operation is running: drop the file again once it has ended."));
        return;
    }
    if (box_.settings.TargetConnected != 1) {
        dialogs_.messages.Show(
            Info("Connect a target first: an image file dropped on the window is written to it."));
        return;
    }
    const std::string name = FileNameOf(path);
    if (dialogs_.messages.Show(CarefulQuestion("Write " + name + " to the target?")) !=
        Answer::Yes) {
        return;
    }
    const std::optional<Result> read = ReadChosenImage(
        box_.image,
        ImageRequest{path, false, box_.settings.TargetGroup, box_.programmer.programmerCapacity},
        dialogs_.loading);
    if (!read) return;
    Show(*read);
    if (!read->Succeeded()) return;
    StartJob(std::make_unique<WriteJob>(box_, box_.image),
             [this] { return ConfirmOutsideFlash(); });
}

void MainPresenter::Load() {
    // A connected RL78 target is described as it stands; any other Load asks the wizard.
    if (!ConnectedRL78Session(box_.settings) && !dialogs_.wizard.Run(box_.settings)) return;
    if (!ChooseFile(FilePurpose::Load)) {
        FileNotChosen();
        return;
    }
    StartJob(std::make_unique<LoadJob>(box_, box_.image, box_.settings));
}

void MainPresenter::Firmware() {
    if (!ChooseFile(FilePurpose::Firmware)) {
        FileNotChosen();
        return;
    }
    StartJob(std::make_unique<FirmwareUpdateJob>(box_, box_.image),
             [this] { return ConfirmFirmware(); });
}

bool MainPresenter::ConfirmFirmware() {
    // The update cannot be taken back: ask, naming the file, with No as the answer unless
    // the user says Yes.
    const std::string text =
        "Replace the Pellox's firmware with " + FileNameOf(box_.image.FilePath) + " (" +
        std::to_string(box_.image.FileSize) + " bytes)?\nThe Pellox restarts afterwards.";
    return dialogs_.messages.Show(CarefulQuestion(text)) == Answer::Yes;
}

void MainPresenter::Stop() {
    if (Job* job = monitor_.Current()) job->Cancel();
}

void MainPresenter::Tick() {
    monitor_.TickThrough();
}

void MainPresenter::WatchPorts() {
    if (monitor_.Running()) return;
    if (restartTriesLeft_ > 0) {
        TryRestartedBox();
        return;
    }
    if (!waitingForBox_) {
        if (box_.port.Gone()) BoxWentAway();
        return;
    }
    if (!listPorts_) return;
    std::optional<std::vector<std::string>> ports = listPorts_();
    std::vector<std::string> now = Seen(ports);
    if (now == seen_) return;
    // Only a port that was not there before (or stands for another device now) may be the
    // box plugged in.
    bool appeared = false;
    for (const std::string& port : now) {
        if (std::find(seen_.begin(), seen_.end(), port) == seen_.end()) appeared = true;
    }
    portsSeen_ = std::move(ports);
    seen_ = std::move(now);
    if (appeared) DiscoverAgain();
}

std::vector<std::string> MainPresenter::Seen(
    const std::optional<std::vector<std::string>>& ports) const {
    std::vector<std::string> seen;
    for (const std::string& port : ports.value_or(std::vector<std::string>{}))
        seen.push_back(identify_ ? port + "\n" + identify_(port) : port);
    return seen;
}

void MainPresenter::DiscoverAgain() {
    const DiscoveryOutcome outcome = RunDiscovery(portsSeen_, box_.link, box_.programmer);
    // Ports that do not answer as a box leave the window waiting, without a message each time.
    if (outcome == DiscoveryOutcome::NoBox || outcome == DiscoveryOutcome::NoPortList) return;
    // Something answered: the window as after a discovery at its start, and its message.
    ShowDiscovery(outcome);
}

void MainPresenter::ShowNoBox(const std::string& status) {
    box_.port.Close();
    box_.settings.ResetOnDisconnect();
    link_ = Link::Disconnected;
    std::function<void()> listener = std::move(window_.listener);
    window_ = WindowModel{};
    window_.listener = std::move(listener);
    window_.statusText = status;
    window_.connect.enabled = false;
    window_.Changed();
}

void MainPresenter::BoxWentAway() {
    ShowNoBox(std::string("The Pellox went away.\n") + kWaitingForBoxText);
    waitingForBox_ = true;
    found_ = DiscoveryOutcome::NoBox;
    portsSeen_ = listPorts_ ? listPorts_() : std::nullopt;
    seen_ = Seen(portsSeen_);
}

void MainPresenter::AwaitRestartedBox() {
    // The port the box had is closed, and tried first: the box comes back behind it, or
    // behind another device.
    restartPort_ = box_.port.Device();
    ShowNoBox(kRestartingText);
    found_ = DiscoveryOutcome::NoBox;
    restartTriesLeft_ = kRestartTries;
    TryRestartedBox();
}

void MainPresenter::TryRestartedBox() {
    if (listPorts_) portsSeen_ = listPorts_();
    std::vector<std::string> ports = portsSeen_.value_or(std::vector<std::string>{});
    if (!restartPort_.empty()) {
        std::erase(ports, restartPort_);
        ports.insert(ports.begin(), restartPort_);
    }
    const DiscoveryOutcome outcome = RunDiscovery(ports, box_.link, box_.programmer);
    if (BoxAnswered(outcome)) {
        restartTriesLeft_ = 0;
        seen_ = Seen(portsSeen_);
        ShowDiscovery(outcome);
        return;
    }
    if (--restartTriesLeft_ > 0) return;
    // Not back in time: the window waits for a box as after a start without one.
    ShowNoBox(std::string(kNotBackText) + "\n" + kWaitingForBoxText);
    waitingForBox_ = true;
    seen_ = Seen(portsSeen_);
}

std::string MainPresenter::WhyDisabled(WindowControl control) const {
    if (monitor_.Running()) return "An operation is running: it ends by itself, or with Stop.";
    if (restartTriesLeft_ > 0) return "The Pellox restarts: the window looks for it again.";
    if (waitingForBox_) return "No Pellox found: plug it in, and the window finds it.";
    const bool targetConnected = box_.settings.TargetConnected == 1;
    switch (control) {
        case WindowControl::Erase:
        case WindowControl::Write:
            return targetConnected ? "" : "Connect a target first.";
        case WindowControl::Load:
            if (found_ == DiscoveryOutcome::FirmwareNotReady)
                return std::string("The Pellox needs new firmware first. ") + kUpgradeHowText;
            if (found_ != DiscoveryOutcome::Ready)
                return "The Pellox did not answer as it should: plug it in again.";
            return "";
        case WindowControl::Connect:
        case WindowControl::Firmware:
            return "";
    }
    return "";
}

bool MainPresenter::CloseRequested() {
    if (Job* job = monitor_.Current()) {
        // Stopping loses the operation's work: No unless the user says Yes.
        if (dialogs_.messages.Show(CarefulQuestion(kCloseWhileRunningText)) != Answer::Yes)
            return false;
        // The window closes once the step in flight has ended and the job has stopped.
        closeWhenStopped_ = true;
        job->Cancel();
        return false;
    }
    // A target is not left in boot mode with its supply on.
    if (link_ != Link::Disconnected) DisconnectTarget();
    return true;
}

void MainPresenter::JobProgressed(const Job& job) {
    window_.SetProgress(job.Progress().position);
}

void MainPresenter::JobEnded(Job& job) {
    // Nothing runs any more that Stop could stop.
    window_.stop.visible = false;
    window_.Changed();
    const Result& result = job.EndResult();
    const bool connected = box_.settings.TargetConnected == 1;
    switch (monitor_.LastOutcome()) {
        case MonitorOutcome::Completed:
            Show(result);
            ShowOperationCompleted(window_, connected);
            Show(job.FollowUp());
            break;
        case MonitorOutcome::Refused:
            Show(result);
            ShowOperationFailed(window_);
            ShowOperationEnded(window_, connected);
            break;
        case MonitorOutcome::TimedOut:
            Show(result);
            if (job.Pacing().resetBarOnTimeOut) ShowOperationFailed(window_);
            ShowOperationEnded(window_, connected);
            break;
        case MonitorOutcome::Stopped:
            // Stopped at the user's word: the window gives its buttons back, and a target in
            // the middle of programming is taken out of boot mode. A stop for closing the
            // window asks for no further click: the window closes.
            ShowOperationCompleted(window_, connected);
            if (job.DisconnectAfterStop() && link_ != Link::Disconnected) DisconnectTarget();
            if (!closeWhenStopped_) Show(result);
            break;
        case MonitorOutcome::WriteFailed:
        case MonitorOutcome::Failed:
        case MonitorOutcome::None:
        case MonitorOutcome::Running:
            Show(result);
            // No dead end after a failure: the buttons of the state come back; the target
            // stays connected, so Disconnect (or another try) is a click away.
            ShowOperationEnded(window_, connected);
            break;
    }
    // A box that went away in the middle leaves a window that waits for it.
    if (box_.port.Gone()) {
        BoxWentAway();
    } else if (job.RestartsTheBox() && monitor_.LastOutcome() == MonitorOutcome::Completed &&
               !closeWhenStopped_) {
        // The box restarts into its new firmware (also when it did not acknowledge the
        // restart frame): it is found again, without a restart of the program.
        AwaitRestartedBox();
    }
    if (closeWhenStopped_) {
        closeWhenStopped_ = false;
        if (link_ != Link::Disconnected) DisconnectTarget();
        if (close_) close_();
    }
}

}  // namespace pellox
