#include "app/main_presenter.h"

#include "image/file_choice.h"
#include "operations/block_selection.h"
#include "session/wizard_runner.h"

namespace pellox {

MainPresenter::MainPresenter(Box& box, const PresenterDialogs& dialogs, TimerService& timers)
    : box_(box),
      dialogs_(dialogs),
      monitor_(box, timers),
      erase_(box),
      write_(box),
      load_(box),
      firmware_(box) {
    monitor_.SetListener(this);
}

void MainPresenter::Show(const Result& result) {
    if (result.HasMessage()) dialogs_.messages.Show(MessageOf(result));
}

DiscoveryOutcome MainPresenter::Discover(const std::optional<std::vector<std::string>>& ports,
                                         const PortRefused& refused) {
    const DiscoveryOutcome outcome = RunDiscovery(ports, box_.link, box_.programmer, refused);
    const Result result = OutcomeOf(outcome);
    WindowModel& w = window_;
    switch (outcome) {
        case DiscoveryOutcome::NoPortList:
        case DiscoveryOutcome::NoBox:
            w.statusText = result.Text();
            w.connect.enabled = false;
            break;
        case DiscoveryOutcome::FirmwareNotReady:
            w.firmware.visible = true;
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
    Show(result);
    return outcome;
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
        // The button keeps "Disconnect": its next click switches the supply off.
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

bool MainPresenter::ChooseFile(bool firmware) {
    const std::optional<Result> read =
        ChooseImageFile(box_.image, firmware, box_.settings.TargetGroup,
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

void MainPresenter::StartJob(Job& job) {
    const Result ready = job.Ready();
    if (!ready.Succeeded()) {
        Show(ready);
        return;
    }
    ShowOperationLayout(window_, box_.settings.TargetConnected);
    if (job.Code() == op::kFirmware) {
        window_.firmware.visible = false;
        window_.Changed();
    }
    monitor_.Run(job);
}

void MainPresenter::Erase() {
    {
        BlockSelection selection(box_.settings, box_.operation);
        if (!dialogs_.blocks.Run(selection)) return;
    }
    if (box_.operation.eraseRemaining == 0) return;
    StartJob(erase_);
}

void MainPresenter::Write() {
    if (!ChooseFile(false)) {
        FileNotChosen();
        return;
    }
    StartJob(write_);
}

void MainPresenter::Load() {
    // A connected RL78 target is described as it stands; any other Load asks the wizard.
    if (!ConnectedRL78Session(box_.settings) && !dialogs_.wizard.Run(box_.settings)) return;
    if (!ChooseFile(false)) {
        FileNotChosen();
        return;
    }
    StartJob(load_);
}

void MainPresenter::Firmware() {
    if (!ChooseFile(true)) {
        FileNotChosen();
        return;
    }
    StartJob(firmware_);
}

void MainPresenter::Stop() {
    if (Job* job = monitor_.Current()) job->Cancel();
}

void MainPresenter::Tick(int timerId) {
    monitor_.TickThrough(timerId);
}

bool MainPresenter::CloseRequested() {
    if (Job* job = monitor_.Current()) {
        if (dialogs_.messages.Show(Question(kCloseWhileRunningText)) != Answer::Yes) return false;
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
            break;
        case MonitorOutcome::TimedOut: {
            Show(result);
            const OperationProfile* profile = ProfileOf(job.Code());
            if (profile && profile->resetBarOnTimeOut) ShowOperationFailed(window_);
            break;
        }
        case MonitorOutcome::Stopped:
            // Stopped at the user's word: the window gives its buttons back, and a target in
            // the middle of programming is taken out of boot mode.
            ShowOperationCompleted(window_, connected);
            if (job.DisconnectAfterStop() && link_ != Link::Disconnected) DisconnectTarget();
            Show(result);
            break;
        case MonitorOutcome::WriteFailed:
        case MonitorOutcome::Failed:
        case MonitorOutcome::None:
        case MonitorOutcome::Running:
            Show(result);
            break;
    }
    if (closeWhenStopped_) {
        closeWhenStopped_ = false;
        if (link_ != Link::Disconnected) DisconnectTarget();
        if (close_) close_();
    }
}

}  // namespace pellox
