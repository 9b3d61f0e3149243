#include "app/main_presenter.h"

#include <algorithm>

#include "image/file_choice.h"
#include "operations/block_selection.h"
#include "session/wizard_runner.h"

namespace pellox {

Message OutsideFlashQuestion(const std::vector<AddressRange>& outside) {
    // A question that fits the screen: a few ranges in the text, the whole list behind its
    // details.
    Message question =
        CarefulQuestion(OutsideFlashText(outside, kRangesInAQuestion) + "\nWrite it anyway?");
    if (outside.size() > kRangesInAQuestion) question.details = RangeLines(outside);
    return question;
}

MainPresenter::MainPresenter(Box& box, const PresenterDialogs& dialogs, Ticker& ticker)
    : box_(box), dialogs_(dialogs), monitor_(box, ticker) {
    monitor_.SetListener(this);
}

void MainPresenter::Show(const Result& result) {
    if (!result.HasMessage()) return;
    lastShown_ = result;
    dialogs_.messages.Show(MessageOf(result));
}

DiscoveryOutcome MainPresenter::Discover(const std::optional<std::vector<std::string>>& ports,
                                         const PortRefused& refused) {
    seen_ = PortSnapshot(ports, identify_);
    boxes_.clear();
    inUse_.clear();
    const FoundBox found = FindFirstBox(ports, box_.link, box_.programmer, refused);
    if (BoxAnswered(found.outcome)) TakeBox(found, *ports, refused);
    ShowDiscovery(found.outcome);
    return found.outcome;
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
            // The message says how (the status text stays clear of the Firmware button).
            w.firmware.visible = true;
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
    KeepStatus();
    ShowBoxes();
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
    if (!box_.settings.TargetConnected) {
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
        if (box_.port.Gone()) {
            BoxWentAway();
            return;
        }
        // The other boxes are looked for only while no target is connected: a change in the
        // ports meanwhile is seen once the target is disconnected.
        if (link_ != Link::Disconnected || !listPorts_) return;
        PortSnapshot now(listPorts_(), identify_);
        if (now.SameAs(seen_)) return;
        seen_ = std::move(now);
        ProbeOtherBoxes();
        return;
    }
    if (!listPorts_) return;
    PortSnapshot now(listPorts_(), identify_);
    if (now.SameAs(seen_)) return;
    // Only a port that was not there before (or stands for another device now) may be the
    // box plugged in.
    const std::vector<std::string> appeared = now.AppearedSince(seen_);
    seen_ = std::move(now);
    if (!appeared.empty() && DiscoverAgain(appeared)) return;
    // Still waiting: the boxes found stay offered while their ports are listed.
    ForgetUnlisted();
    ShowBoxes();
    window_.Changed();
}

bool MainPresenter::DiscoverAgain(const std::vector<std::string>& first) {
    if (!seen_.Ports()) return false;
    // The port that appeared first: a box plugged in is the one its user wants. A box found
    // before and not in use is the user's to take from the menu.
    std::vector<std::string> order = first;
    for (const std::string& port : *seen_.Ports()) {
        const bool known = std::any_of(boxes_.begin(), boxes_.end(),
                                       [&port](const KnownBox& b) { return b.device == port; });
        if (!known && std::find(order.begin(), order.end(), port) == order.end())
            order.push_back(port);
    }
    const FoundBox found = FindFirstBox(order, box_.link, box_.programmer);
    // Ports that do not answer as a box leave the window waiting, without a message each time.
    if (!BoxAnswered(found.outcome)) return false;
    // Something answered: the window as after a discovery at its start, and its message.
    TakeBox(found, order);
    ShowDiscovery(found.outcome);
    return true;
}

void MainPresenter::TakeBox(const FoundBox& found, const std::vector<std::string>& order,
                            const PortRefused& refused) {
    inUse_ = found.device;
    // The ports before the box in `order` did not answer; the others were not tried: the
    // listed ports after it, and the boxes found before that the discovery left out.
    auto tried = std::find(order.begin(), order.end(), found.device);
    if (tried != order.end()) ++tried;
    std::vector<std::string> candidates = seen_.Ports().value_or(order);
    for (const KnownBox& b : boxes_) {
        if (std::find(candidates.begin(), candidates.end(), b.device) == candidates.end())
            candidates.push_back(b.device);
    }
    std::vector<std::string> others;
    for (const std::string& port : candidates) {
        if (port != inUse_ && std::find(order.begin(), tried, port) == tried)
            others.push_back(port);
    }
    boxes_ = {KnownBox{inUse_, SerialOf(inUse_)}};
    if (!others.empty()) {
        for (const FoundBox& other : FindEveryBox(others, Prober().link, refused))
            boxes_.push_back({other.device, SerialOf(other.device)});
    }
    OrderBoxes(candidates);
}

void MainPresenter::ProbeOtherBoxes() {
    const std::vector<std::string> listed = seen_.Listed();
    const std::string open = box_.port.IsOpen() ? box_.port.Device() : std::string();
    std::vector<std::string> others;
    for (const std::string& port : listed) {
        if (port != inUse_ && port != open) others.push_back(port);
    }
    std::erase_if(boxes_, [this](const KnownBox& b) { return b.device != inUse_; });
    if (!others.empty()) {
        for (const FoundBox& other : FindEveryBox(others, Prober().link))
            boxes_.push_back({other.device, SerialOf(other.device)});
    }
    OrderBoxes(listed);
    ShowBoxes();
    window_.Changed();
}

void MainPresenter::ForgetUnlisted() {
    if (!seen_.Ports()) return;
    std::erase_if(boxes_, [this](const KnownBox& b) {
        const std::vector<std::string>& listed = *seen_.Ports();
        return std::find(listed.begin(), listed.end(), b.device) == listed.end();
    });
}

void MainPresenter::OrderBoxes(const std::vector<std::string>& ports) {
    auto place = [&ports](const KnownBox& b) {
        return std::find(ports.begin(), ports.end(), b.device) - ports.begin();
    };
    std::stable_sort(boxes_.begin(), boxes_.end(), [&place](const KnownBox& a, const KnownBox& b) {
        return place(a) < place(b);
    });
}

BoxSession& MainPresenter::Prober() {
    if (!prober_) prober_ = std::make_unique<BoxSession>(&box_.pauser);
    return *prober_;
}

std::string MainPresenter::SerialOf(const std::string& device) const {
    return serialOf_ ? serialOf_(device) : std::string();
}

std::string MainPresenter::BoxLabel(const std::string& device) const {
    for (const KnownBox& b : boxes_) {
        if (b.device == device && !b.serial.empty()) return device + " (serial " + b.serial + ")";
    }
    return device;
}

std::vector<std::string> MainPresenter::BoxesFound() const {
    std::vector<std::string> devices;
    for (const KnownBox& b : boxes_) devices.push_back(b.device);
    return devices;
}

void MainPresenter::KeepStatus() {
    statusBase_ = window_.statusText;
    statusShown_ = window_.statusText;
}

void MainPresenter::ShowBoxes() {
    WindowModel& w = window_;
    const bool several = boxes_.size() >= 2;
    // With one box the window is as it always was; a box no longer in use leaves the others
    // to choose from, even one.
    const bool choice = several || (inUse_.empty() && !boxes_.empty());
    w.boxes.clear();
    if (choice) {
        for (const KnownBox& b : boxes_)
            w.boxes.push_back({BoxLabel(b.device), b.device == inUse_});
    }
    const bool named = several && !inUse_.empty();
    w.title = named ? std::string(kWindowTitle) + " - " + BoxLabel(inUse_) : kWindowTitle;
    // The status text names the box in use while it shows the presenter's own text (not a
    // connected target's description).
    if (w.statusText != statusShown_) return;
    std::string text = statusBase_;
    if (named) text += (text.empty() ? "" : "\n") + std::string(kBoxInUseText) + BoxLabel(inUse_);
    w.statusText = text;
    statusShown_ = text;
}

void MainPresenter::ChooseBox(std::size_t index) {
    if (!WhyDisabled(WindowControl::BoxChoice).empty()) return;
    if (index >= window_.boxes.size() || index >= boxes_.size()) return;
    const std::string device = boxes_[index].device;
    if (device == inUse_) return;
    box_.port.Close();
    const FoundBox found =
        FindFirstBox(std::vector<std::string>{device}, box_.link, box_.programmer);
    if (BoxAnswered(found.outcome)) {
        inUse_ = device;
    } else {
        // Gone meanwhile: the window waits, the other boxes found still offered.
        std::erase_if(boxes_, [&device](const KnownBox& b) { return b.device == device; });
        inUse_.clear();
    }
    ShowDiscovery(found.outcome);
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
    KeepStatus();
    ShowBoxes();
    window_.Changed();
}

void MainPresenter::BoxWentAway() {
    const std::string gone = box_.port.Device();
    std::erase_if(boxes_, [this, &gone](const KnownBox& b) {
        return b.device == inUse_ || b.device == gone;
    });
    inUse_.clear();
    seen_ = PortSnapshot(listPorts_ ? listPorts_() : std::nullopt, identify_);
    ForgetUnlisted();
    ShowNoBox(std::string("The Pellox went away.\n") + kWaitingForBoxText);
    waitingForBox_ = true;
    found_ = DiscoveryOutcome::NoBox;
}

void MainPresenter::AwaitRestartedBox() {
    // The port the box had is closed, and tried first: the box comes back behind it, or
    // behind another device. It stays the box in use meanwhile, and no other is taken.
    restartPort_ = box_.port.Device();
    ShowNoBox(kRestartingText);
    window_.boxChoiceEnabled = false;
    window_.Changed();
    found_ = DiscoveryOutcome::NoBox;
    restartTriesLeft_ = kRestartTries;
    TryRestartedBox();
}

void MainPresenter::TryRestartedBox() {
    if (listPorts_) seen_ = PortSnapshot(listPorts_(), identify_);
    // The other boxes found are not the one that restarts: they are never taken for it.
    std::vector<std::string> ports;
    if (!restartPort_.empty()) ports.push_back(restartPort_);
    for (const std::string& port : seen_.Listed()) {
        const bool other =
            std::any_of(boxes_.begin(), boxes_.end(), [this, &port](const KnownBox& b) {
                return b.device == port && b.device != restartPort_;
            });
        if (port != restartPort_ && !other) ports.push_back(port);
    }
    const FoundBox found = FindFirstBox(ports, box_.link, box_.programmer);
    if (BoxAnswered(found.outcome)) {
        restartTriesLeft_ = 0;
        std::erase_if(boxes_, [this](const KnownBox& b) { return b.device == restartPort_; });
        TakeBox(found, ports);
        ShowDiscovery(found.outcome);
        return;
    }
    if (--restartTriesLeft_ > 0) return;
    // Not back in time: the window waits for a box as after a start without one.
    std::erase_if(boxes_, [this](const KnownBox& b) { return b.device == restartPort_; });
    inUse_.clear();
    ShowNoBox(std::string(kNotBackText) + "\n" + kWaitingForBoxText);
    waitingForBox_ = true;
}

std::string MainPresenter::WhyDisabled(WindowControl control) const {
    if (monitor_.Running()) return "An operation is running: it ends by itself, or with Stop.";
    if (restartTriesLeft_ > 0) return "The Pellox restarts: the window looks for it again.";
    if (control == WindowControl::BoxChoice)
        return link_ != Link::Disconnected ? kDisconnectFirstText : "";
    if (waitingForBox_) return "No Pellox found: plug it in, and the window finds it.";
    const bool targetConnected = box_.settings.TargetConnected;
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
        case WindowControl::BoxChoice:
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
    const bool connected = box_.settings.TargetConnected;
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
