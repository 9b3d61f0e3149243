/*
 * Drives the real windows against simulated boxes and saves each as a PNG. TakeScreenshots makes
 * one Shooter and passes it through three kinds of run: a main window after discovery, a main
 * window after Connect, and the wizard page by page. Each run builds its own settings, messages
 * and windows, so only the Shooter's success flag carries over, and it becomes the exit status.
 * Messages are collected instead of shown, and a run reads them back where it wants a picture of
 * the box.
 */
#include "ui/screenshots.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <cstdio>
#include <functional>
#include <memory>

#include "app/application.h"
#include "app/main_controller.h"
#include "operations/write.h"
#include "session/wizard_model.h"
#include "sim/options.h"
#include "sim/pty_simulator.h"
#include "ui/c_about_dlg.h"
#include "ui/c_file_load.h"
#include "ui/c_new_pellox_dlg.h"
#include "ui/c_rx_block.h"
#include "ui/init_dlg.h"
#include "ui/main_window_actions_factory.h"
#include "ui/qt_file_dialog.h"
#include "ui/qt_message_sink.h"
#include "ui/qt_timer_service.h"

namespace pellox {

namespace {

// Keeps the messages instead of showing them, so that nothing waits for a click.
class KeptMessages final : public MessageSink {
public:
    // Answers Yes even where the message's default is No, so a step that asks for confirmation
    // goes on.
    Answer Show(const Message& message) override {
        shown.push_back(message);
        return message.yesNo ? Answer::Yes : Answer::Ok;
    }
    std::vector<Message> shown;
};

class Shooter {
public:
    explicit Shooter(const QString& dir) : dir_(dir) {}

    // The widget is shown and its pending events are handled before the grab, so that its show
    // handlers have run and its size is final. It is hidden again afterwards, and a caller may
    // save the same widget repeatedly, as the wizard run does.
    void Save(QWidget& widget, const QString& name) {
        widget.show();
        QApplication::processEvents();
        const QString path = dir_.filePath(name + ".png");
        if (widget.grab().save(path)) {
            std::printf("%s\n", qPrintable(path));
        } else {
            // A picture that cannot be written does not stop the run: the rest are still taken,
            // and the flag stays false to the end.
            std::fprintf(stderr, "newpellox: cannot write %s\n", qPrintable(path));
            ok_ = false;
        }
        widget.hide();
    }
    bool Ok() const { return ok_; }

private:
    QDir dir_;
    bool ok_ = true;
};

struct OutcomeCase {
    const char* name;
    // Called once the simulator has started, since a case may hand out its device path. No value
    // and an empty list are different outcomes: "no_usb_device" returns the first, "no_pellox" the
    // second.
    std::function<std::optional<std::vector<std::string>>(sim::PtySimulator&)> ports;
    sim::BoxSettings box;
    std::vector<sim::Fault> faults;
};

void ShootMainWindow(Shooter& shooter, const OutcomeCase& c) {
    sim::PtySimulator simulator(c.box);
    for (const auto& fault : c.faults) simulator.AddFault(fault);
    if (!simulator.Start()) return;
    KeptMessages messages;
    Application app(messages);
    QtTimerService timers;
    ForwardingActions nothing;  // no button is clicked here
    CNewPelloxDlg dialog(app, nothing, timers);
    dialog.Discover(c.ports(simulator));
    shooter.Save(dialog, QString("main_%1").arg(c.name));
    if (!messages.shown.empty()) {
        // The box is both a child of the dialog and held by a unique_ptr. It goes at the end of
        // this block, before the dialog does, so it is deleted only once.
        auto box = MakeMessageBox(messages.shown.back(), &dialog);
        shooter.Save(*box, QString("message_%1").arg(c.name));
    }
    if (std::string(c.name) == "ready") {
        CAboutDlg about(&dialog);
        shooter.Save(about, "about");
        QMenu* menu = dialog.WindowMenu();
        shooter.Save(*menu, "window_menu");
    }
}

// The wizard's default choices for an RL78 target, as if Next> and OK were clicked.
class DefaultWizard final : public WizardRunner {
public:
    // Only the group is set from outside; every other choice keeps the default of WizardChoices.
    DefaultWizard(MessageSink& messages, uint8_t group) : messages_(messages), group_(group) {}
    bool Run(SessionSettings& settings) override {
        WizardChoices choices;
        choices.group = group_;
        return ApplyWizardChoices(settings, messages_, choices).outcome == WizardOutcome::Accepted;
    }

private:
    MessageSink& messages_;
    uint8_t group_;
};

// The window after a real Connect to a simulated target of `kind` with the wizard's
// defaults; for RL78 also the block dialog of that target.
void ShootConnected(Shooter& shooter, sim::TargetKind kind, const QString& name) {
    sim::PtySimulator simulator;
    sim::SimOptions options;
    options.target.kind = kind;
    sim::ApplyOptions(options, simulator);
    if (!simulator.Start()) return;
    KeptMessages messages;
    Application app(messages);
    QtTimerService timers;
    // The dialog needs its actions at construction, but the controller that carries them out is
    // built later, from parts that need the dialog. This object stands between them and gets its
    // target once the controller exists, before Connect is clicked.
    ForwardingActions forwarding;
    CNewPelloxDlg dialog(app, forwarding, timers);
    DefaultWizard wizard(messages, sim::GroupOf(kind));
    QtBlockSelector blocks(messages);
    QtFileDialog files(&dialog);
    QtLoadingDialog loading(&dialog);
    DialogImageChooser images(app, files, loading);
    MainController controller(app, wizard, timers, blocks, images);
    forwarding.SetTarget(&controller);
    dialog.Discover(std::vector<std::string>{simulator.DevicePath()});
    dialog.show();
    static_cast<QPushButton*>(dialog.Control(main_id::kConnect))->click();
    shooter.Save(dialog, name);
    if (kind != sim::TargetKind::RL78) {
        // The controller is destroyed before the dialog and the forwarding object, so the target
        // is cleared on each way out after it was set; otherwise a dangling pointer would remain.
        forwarding.SetTarget(nullptr);
        return;
    }

    // The block dialog of that target, as Erase opens it, with two blocks ticked.
    BlockSelection selection(app.settings, app.operation);
    selection.SetChecked(3, true);
    selection.SetChecked(7, true);
    CRxBlock blockDialog(selection, messages, &dialog);
    shooter.Save(blockDialog, "block_dialog");
    forwarding.SetTarget(nullptr);
}

// The cast is unchecked: `id` must belong to an existing push button of the dialog.
QPushButton* Button(InitDlg& dialog, int id) {
    return static_cast<QPushButton*>(dialog.Control(id));
}

void ShootWizard(Shooter& shooter, const char* family, int familyRadio) {
    // Indexed by the model's page number, so the order must match the wizard's pages: for "rx" on
    // page 2 the file is wizard_rx_2_supply.png.
    static const char* const kPageNames[] = {"chip_type", "group",    "supply",
                                             "mode",      "bit_rate", "id_code"};
    SessionSettings settings;
    KeptMessages messages;
    InitDlg dialog(settings, messages);
    static_cast<QAbstractButton*>(dialog.Control(familyRadio))->click();
    // The first page is saved in the first family's run only, as its file name carries no family.
    if (familyRadio == wizard_id::kRadio1) shooter.Save(dialog, "wizard_0_chip_type");
    // Save leaves the dialog hidden, where isVisible() would be false for every child.
    // isVisibleTo() tells whether the button would show with the dialog, so the loop ends on the
    // page without Next.
    while (Button(dialog, wizard_id::kNext)->isVisibleTo(&dialog)) {
        Button(dialog, wizard_id::kNext)->click();
        const int page = dialog.Model().Page();
        shooter.Save(dialog,
                     QString("wizard_%1_%2_%3").arg(family).arg(page).arg(kPageNames[page]));
    }
}

}  // namespace

int TakeScreenshots(const std::string& dir) {
    const QString folder = QString::fromStdString(dir);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "newpellox: cannot create %s\n", dir.c_str());
        return 1;
    }
    Shooter shooter(folder);
    auto simulated = [](sim::PtySimulator& s) {
        return std::optional<std::vector<std::string>>({s.DevicePath()});
    };
    sim::BoxSettings wrongSignature;
    wrongSignature.wrongSignature = true;
    sim::BoxSettings oldFirmware;
    oldFirmware.firmwareReady = 0;
    sim::Fault noCapacity;
    noCapacity.kind = sim::Fault::Kind::NoAnswer;
    noCapacity.code = sim::kCodeCapacity;
    // A simulator is started for the first two cases as well, but their port functions ignore it,
    // so discovery is not given its path.
    const OutcomeCase cases[] = {
        {"no_usb_device", [](auto&) { return std::optional<std::vector<std::string>>(); }, {}, {}},
        {"no_pellox", [](auto&) { return std::optional(std::vector<std::string>{}); }, {}, {}},
        {"unnormal", simulated, wrongSignature, {}},
        {"upgrade_firmware", simulated, oldFirmware, {}},
        {"capacity_failed", simulated, {}, {noCapacity}},
        {"ready", simulated, {}, {}},
    };
    for (const auto& c : cases) ShootMainWindow(shooter, c);
    ShootConnected(shooter, sim::TargetKind::RL78, "main_connected");
    ShootConnected(shooter, sim::TargetKind::RX65x, "main_connected_rx65x");
    ShootConnected(shooter, sim::TargetKind::RA6, "main_connected_ra6");
    ShootWizard(shooter, "rl78", wizard_id::kRadio1);
    ShootWizard(shooter, "rx", wizard_id::kRadio2);
    ShootWizard(shooter, "ra", wizard_id::kRadio3);
    return shooter.Ok() ? 0 : 1;
}

}  // namespace pellox
