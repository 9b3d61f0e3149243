#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "app/main_presenter.h"
#include "gui/own_settings.h"
#include "operations/block_selection.h"
#include "session/wizard_choices.h"
#include "session/wizard_runner.h"
#include "sim/options.h"
#include "sim/pty_simulator.h"
#include "support/recording_messages.h"
#include "support/test_dialogs.h"
#include "ui/about_box.h"
#include "ui/application.h"
#include "ui/block_dialog.h"
#include "ui/loading_dialog.h"
#include "ui/main_window.h"
#include "ui/main_window_wiring.h"
#include "ui/open_file_dialog.h"
#include "ui/qt_message_sink.h"
#include "ui/qt_pauser.h"
#include "ui/target_wizard.h"

namespace pellox {

namespace {

// Draws windows into PNG files. Offscreen each window draws itself; on a display with a
// window manager the picture is taken from the screen, frame and title bar included.
class Shooter {
public:
    explicit Shooter(const QString& dir)
        : dir_(dir), fromScreen_(QGuiApplication::platformName() == "xcb") {}

    // Shows `widget`, takes its picture and hides it again.
    void Save(QWidget& widget, const QString& name) {
        widget.show();
        Settle(widget);
        Write(Picture(widget, Frame(widget)), name);
        widget.hide();
    }
    // The picture of a window that is on the screen already.
    void SaveShown(QWidget& widget, const QString& name) {
        Settle(widget);
        Write(Picture(widget, Frame(widget)), name);
    }
    // The screen inside `area` (global coordinates), whatever windows are there.
    void SaveArea(QWidget& anyOnScreen, const QRect& area, const QString& name) {
        Write(fromScreen_ ? Grab(anyOnScreen, area) : anyOnScreen.grab(), name);
    }
    bool FromScreen() const { return fromScreen_; }
    // The area of a window with its frame, as the manager has drawn it (the window system's
    // own frame margins: the widget's copy is not renewed while the window stays in place).
    static QRect Frame(const QWidget& widget) {
        const QWindow* window = widget.windowHandle();
        return window ? window->frameGeometry() : widget.frameGeometry();
    }
    bool Ok() const { return ok_; }
    // Waits until the window is on the screen, framed by the manager (where there is one)
    // and drawn.
    void Settle(QWidget& widget) {
        QElapsedTimer clock;
        clock.start();
        auto ready = [&] {
            if (!fromScreen_) return true;
            QWindow* window = widget.windowHandle();
            const bool framed = widget.isWindow() && !(widget.windowFlags() & Qt::Popup) &&
                                widget.windowType() != Qt::ToolTip;
            return window && window->isExposed() && (!framed || window->frameMargins().top() > 0);
        };
        while (!ready() && clock.elapsed() < kSettleMs) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        // What the manager and the window draw after the window appears.
        QElapsedTimer drawing;
        drawing.start();
        while (drawing.elapsed() < (fromScreen_ ? kDrawMs : 0)) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        QApplication::processEvents();
    }

    // The picture of a shown window as it is this moment, without handling any event.
    void SaveNow(QWidget& widget, const QString& name) {
        Write(Picture(widget, Frame(widget)), name);
    }

private:
    QPixmap Picture(QWidget& widget, const QRect& frame) {
        return fromScreen_ ? Grab(widget, frame) : widget.grab();
    }
    static QPixmap Grab(QWidget& widget, const QRect& area) {
        return widget.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    }
    void Write(const QPixmap& picture, const QString& name) {
        const QString path = dir_.filePath(name + ".png");
        if (picture.save(path)) {
            std::printf("%s\n", qPrintable(path));
        } else {
            std::fprintf(stderr, "newpellox: cannot write %s\n", qPrintable(path));
            ok_ = false;
        }
    }

    // How long a window may take to appear and be framed, and to be drawn (milliseconds).
    static constexpr qint64 kSettleMs = 3000;
    static constexpr qint64 kDrawMs = 150;

    QDir dir_;
    bool fromScreen_;
    bool ok_ = true;
};

struct OutcomeCase {
    const char* name;
    std::function<std::optional<std::vector<std::string>>(sim::PtySimulator&)> ports;
    sim::BoxSettings box;
    std::vector<sim::Fault> faults;
};

void ShootMainWindow(Shooter& shooter, const OutcomeCase& c) {
    sim::PtySimulator simulator(c.box);
    for (const auto& fault : c.faults) simulator.AddFault(fault);
    if (!simulator.Start()) return;
    testing::RecordingMessages messages;
    MainWindowWiring wiring({&messages});
    MainWindow& dialog = wiring.Window();
    wiring.Discover(c.ports(simulator));
    if (!messages.shown.empty()) {
        // The discovery's message shows before the window, over the place where the window
        // will appear; on a screen the picture of that place shows where the box stands.
        auto box = MakeMessageBox(messages.shown.back(), &dialog);
        box->show();
        shooter.SaveShown(*box, QString("message_%1").arg(c.name));
        if (shooter.FromScreen() && std::string(c.name) == "ready") {
            shooter.SaveArea(*box, dialog.geometry().adjusted(-24, -40, 24, 24), "start_message");
        }
        box->hide();
    }
    shooter.Save(dialog, QString("main_%1").arg(c.name));
    if (std::string(c.name) == "ready") {
        AboutBox about(&dialog);
        shooter.Save(about, "about");
        QMenu* menu = dialog.WindowMenu();
        if (shooter.FromScreen()) {
            // The menu as a right click opens it over the window.
            dialog.show();
            shooter.Settle(dialog);
            menu->popup(dialog.mapToGlobal(QPoint(dialog.width() / 12, dialog.height() / 3)));
            shooter.Settle(*menu);
            shooter.SaveArea(dialog, Shooter::Frame(dialog).united(menu->geometry()),
                             "window_menu");
            menu->hide();
            dialog.hide();
        } else {
            shooter.Save(*menu, "window_menu");
        }
    }
}

// The window's pauses, which also take one picture of the window at the end of the first
// long one: during Connect, the supply's settling pause just after the wizard has closed.
class ShootingPauser final : public Pauser {
public:
    explicit ShootingPauser(Shooter& shooter) : shooter_(shooter) {}
    void PauseMs(int milliseconds) override {
        inner_.PauseMs(milliseconds);
        if (window && milliseconds >= kLongPauseMs) {
            shooter_.SaveNow(*window, name);
            window = nullptr;
        }
    }
    QWidget* window = nullptr;  // set when the picture is wanted
    QString name;

private:
    static constexpr int kLongPauseMs = 100;
    Shooter& shooter_;
    QtPauser inner_;
};

// The window as the program wires it against a simulated box on a pseudo-terminal that
// answers for a target of `kind` (none: the box alone), its messages recorded, with the
// seams a caller gives in the place of a user (the wizard, the file-open dialog, the
// pauses). The box is discovered and the window shown.
struct WindowOnBox {
    WindowOnBox(Shooter& shooter, std::optional<sim::TargetKind> kind,
                MainWindowWiring::Options seams) {
        if (kind) {
            sim::SimOptions options;
            options.target.kind = *kind;
            sim::ApplyOptions(options, simulator);
        }
        started = simulator.Start();
        seams.messages = &messages;
        wiring = std::make_unique<MainWindowWiring>(seams);
        if (!started) return;
        wiring->Discover(std::vector<std::string>{simulator.DevicePath()});
        Window().show();
        shooter.Settle(Window());
    }
    MainWindow& Window() { return wiring->Window(); }
    void Click(int id) { static_cast<QPushButton*>(Window().Control(id))->click(); }

    sim::PtySimulator simulator;
    bool started = false;
    testing::RecordingMessages messages;
    std::unique_ptr<MainWindowWiring> wiring;
};

// The window through a real Connect to the simulated RL78 target: the wizard's default
// choices clicked through, the window during the settling pause, the window connected.
void ShootConnected(Shooter& shooter) {
    ShootingPauser pauser(shooter);
    MainWindowWiring::Options seams;
    seams.pauser = &pauser;
    WindowOnBox window(shooter, sim::TargetKind::RL78, seams);
    if (!window.started) return;
    MainWindow& dialog = window.Window();

    QTimer clicker;  // Next> on each page, then OK, as a user would
    QObject::connect(&clicker, &QTimer::timeout, [&shooter] {
        auto* page = qobject_cast<TargetWizard*>(QApplication::activeModalWidget());
        if (!page || !page->isVisible()) return;
        shooter.Settle(*page);
        const int id =
            page->Control(wizard_id::kOk)->isVisible() ? wizard_id::kOk : wizard_id::kNext;
        static_cast<QPushButton*>(page->Control(id))->click();
    });
    clicker.start(100);
    pauser.window = &dialog;
    pauser.name = "connect_settling";
    window.Click(main_id::kConnect);
    clicker.stop();
    shooter.SaveShown(dialog, "main_connected");
    dialog.hide();

    // The block dialog of that target, as Erase opens it, with two blocks ticked.
    BlockSelection selection(window.wiring->TheBox().settings);
    selection.SetChecked(3, true);
    selection.SetChecked(7, true);
    BlockDialog blockDialog(selection, window.messages, &dialog);
    shooter.Save(blockDialog, "block_dialog");
}

// S-record lines of 32 KB of bytes from address 0, for a Load to show.
std::string LoadPictureImage() {
    std::string text;
    char line[96];
    for (uint32_t address = 0; address < 0x8000; address += 32) {
        unsigned sum = 32 + 5;
        int n = std::snprintf(line, sizeof line, "S325%08X", address);
        for (int k = 0; k < 4; ++k) sum += (address >> (8 * k)) & 0xFF;
        for (uint32_t k = 0; k < 32; ++k) {
            const unsigned byte = (address + k * 7) & 0xFF;
            n += std::snprintf(line + n, sizeof line - n, "%02X", byte);
            sum += byte;
        }
        std::snprintf(line + n, sizeof line - n, "%02X\n", ~sum & 0xFF);
        text += line;
    }
    return text + "S70500000000FA\n";
}

// 96 KB of box firmware, as a raw file.
std::string FirmwarePictureImage() {
    std::string bytes(96 * 1024, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13 + 5);
    return bytes;
}

// `message` as its box shows it over `window`, the window's frame and the box's together.
void SaveMessageOver(Shooter& shooter, QWidget& window, const Message& message,
                     const QString& name) {
    auto box = MakeMessageBox(message, &window);
    box->show();
    shooter.Settle(*box);
    shooter.SaveArea(window, Shooter::Frame(window).united(Shooter::Frame(*box)), name);
    box->hide();
}

// The first question among `messages`, or nullptr.
const Message* FirstQuestion(const std::vector<Message>& messages) {
    for (const Message& m : messages) {
        if (m.yesNo) return &m;
    }
    return nullptr;
}

// The window while the simulated box takes `fileText` (after a click on `button`), and its
// message at the end: the Load into the box's store and the firmware update. With `question`
// also the question the click asked first (answered Yes).
void ShootStoreTransfer(Shooter& shooter, int button, const char* fileName,
                        const std::string& fileText, const char* inProgress, const char* completed,
                        const char* question = nullptr) {
    QTemporaryDir folder;
    if (!folder.isValid()) return;
    const std::string path = folder.filePath(fileName).toStdString();
    std::ofstream(path, std::ios::binary) << fileText;
    // The wizard ends with OK on its defaults (an RL78 session); the file-open dialog
    // answers with the file.
    testing::ScriptedWizard wizard;
    wizard.choose = [](SessionSettings& s) {
        s.TargetFamily = family::kRL78;
        s.TargetGroup = group::kRL78;
        s.BitRate = 115200;
    };
    testing::PathDialog files;
    files.path = path;
    MainWindowWiring::Options seams;
    seams.wizard = &wizard;
    seams.files = &files;
    WindowOnBox window(shooter, std::nullopt, seams);
    if (!window.started) return;
    const std::vector<Message>& shown = window.messages.shown;
    MainWindow& dialog = window.Window();
    MainPresenter& presenter = window.wiring->Presenter();
    auto* control = static_cast<QPushButton*>(dialog.Control(button));
    if (!control) return;
    const auto before = static_cast<std::ptrdiff_t>(shown.size());
    control->click();
    QElapsedTimer clock;
    clock.start();
    auto runUntil = [&](const std::function<bool()>& done) {
        while (!done() && clock.elapsed() < 30000) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    };
    runUntil(
        [&] { return !presenter.OperationRunning() || presenter.Window().progressPosition >= 60; });
    if (presenter.OperationRunning()) shooter.SaveNow(dialog, inProgress);
    runUntil([&] { return !presenter.OperationRunning(); });
    // The job's own message: the first that is no question (after a firmware update the
    // box's "Pellox is OK!" follows it).
    const auto ended = std::find_if(shown.begin() + before, shown.end(),
                                    [](const Message& m) { return !m.yesNo; });
    if (ended != shown.end()) SaveMessageOver(shooter, dialog, *ended, completed);
    if (const Message* asked = question ? FirstQuestion(shown) : nullptr) {
        SaveMessageOver(shooter, dialog, *asked, question);
    }
    dialog.hide();
}

// The file dialog of Write over a folder of image files, under its first filter.
void ShootFileDialog(Shooter& shooter) {
    QTemporaryDir folder(QDir::tempPath() + "/images-XXXXXX");
    if (!folder.isValid()) return;
    const std::pair<const char*, std::string> files[] = {
        {"blink.mot", LoadPictureImage()},
        {"blink_release.mot", LoadPictureImage() + LoadPictureImage()},
        {"sensor.hex", std::string(24000, '0')},
        {"readme.txt", "not an image"},
        {"pellox_fw.bin", FirmwarePictureImage()}};
    for (const auto& [name, content] : files) {
        std::ofstream(folder.filePath(name).toStdString(), std::ios::binary) << content;
    }
    OpenFileDialog dialog(OpenFileRequest::For(FilePurpose::Write));
    dialog.setDirectory(folder.path());
    dialog.selectNameFilter(dialog.nameFilters().value(0));
    dialog.show();
    // The folder is read in the background: wait (bounded) for its three image files.
    QElapsedTimer clock;
    clock.start();
    auto* view = dialog.findChild<QAbstractItemView*>("treeView");
    while (view && view->model()->rowCount(view->rootIndex()) < 3 && clock.elapsed() < 3000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    shooter.SaveShown(dialog, "file_dialog_write");
    dialog.hide();
}

// The wizard ended with OK on the choices it preselects for `group`.
std::function<void(SessionSettings&)> GroupDefaults(uint8_t group) {
    return [group](SessionSettings& settings) {
        WizardChoices choices;
        choices.group = group;
        ApplyWizardChoices(settings, choices);
    };
}

// The window connected to a simulated target of `kind` (the wizard's defaults for its
// group): the flash map that the target described by its areas.
void ShootConnectedTo(Shooter& shooter, sim::TargetKind kind, const QString& name) {
    testing::ScriptedWizard wizard;
    wizard.choose = GroupDefaults(sim::GroupOf(kind));
    MainWindowWiring::Options seams;
    seams.wizard = &wizard;
    WindowOnBox window(shooter, kind, seams);
    if (!window.started) return;
    window.Click(main_id::kConnect);
    shooter.SaveShown(window.Window(), name);
    window.Window().hide();
}

// A Write whose file lies outside the flash of a connected RX61x-RX64x target: the question
// that names the ranges, then (answered Yes) the target's refusal, and the window after it,
// its buttons back.
void ShootFailedWrite(Shooter& shooter) {
    QTemporaryDir folder;
    if (!folder.isValid()) return;
    const std::string path = folder.filePath("blink.mot").toStdString();
    std::ofstream(path) << LoadPictureImage();  // from address 0: outside an RX61x's flash
    testing::ScriptedWizard wizard;
    wizard.choose = GroupDefaults(sim::GroupOf(sim::TargetKind::RX61x));
    testing::PathDialog files;
    files.path = path;
    MainWindowWiring::Options seams;
    seams.wizard = &wizard;
    seams.files = &files;
    WindowOnBox window(shooter, sim::TargetKind::RX61x, seams);
    if (!window.started) return;
    testing::RecordingMessages& messages = window.messages;
    MainWindow& dialog = window.Window();
    window.Click(main_id::kConnect);
    messages.shown.clear();
    window.Click(main_id::kWrite);
    QElapsedTimer clock;
    clock.start();
    while (window.wiring->Presenter().OperationRunning() && clock.elapsed() < 30000) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    if (const Message* asked = FirstQuestion(messages.shown)) {
        SaveMessageOver(shooter, dialog, *asked, "outside_flash_question");
    }
    // The same question about an image scattered over forty ranges: eight named, the whole
    // list behind its details.
    std::vector<AddressRange> scattered;
    for (uint32_t i = 0; i < 40; ++i) scattered.push_back({i * 0x2000, i * 0x2000 + 0x3FF});
    SaveMessageOver(shooter, dialog, OutsideFlashQuestion(scattered),
                    "outside_flash_question_many");
    if (!messages.shown.empty()) {
        SaveMessageOver(shooter, dialog, messages.shown.back(), "write_failed");
    }
    shooter.SaveShown(dialog, "main_after_failed_write");
    dialog.hide();
}

// No box at the start: the window that waits for one, and the box found when its terminal
// appears.
void ShootWaitingForBox(Shooter& shooter) {
    testing::RecordingMessages messages;
    MainWindowWiring wiring({&messages});
    std::optional<std::vector<std::string>> ports = std::vector<std::string>{};
    wiring.Presenter().SetPortLister([&ports] { return ports; });
    MainWindow& dialog = wiring.Window();
    wiring.Discover(ports);
    shooter.Save(dialog, "main_waiting_for_box");
    sim::PtySimulator simulator;  // plugged in now
    if (!simulator.Start()) return;
    ports->push_back(simulator.DevicePath());
    dialog.show();
    shooter.Settle(dialog);
    messages.shown.clear();
    wiring.Presenter().WatchPorts();  // what the window's watch does every second
    if (!messages.shown.empty()) {
        SaveMessageOver(shooter, dialog, messages.shown.back(), "box_found_later");
    }
    dialog.hide();
}

// Two boxes plugged in: the window names the one in use, and its menu offers the other.
void ShootBoxMenu(Shooter& shooter) {
    sim::PtySimulator first, second;
    if (!first.Start() || !second.Start()) return;
    testing::RecordingMessages messages;
    MainWindowWiring wiring({&messages});
    MainWindow& dialog = wiring.Window();
    wiring.Discover(std::vector<std::string>{first.DevicePath(), second.DevicePath()});
    QMenu* menu = dialog.WindowMenu();
    if (shooter.FromScreen()) {
        // The menu as a right click on the picture opens it, the status text left in view.
        dialog.show();
        shooter.Settle(dialog);
        menu->popup(dialog.mapToGlobal(QPoint(dialog.width() / 12, dialog.height() / 12)));
        shooter.Settle(*menu);
        shooter.SaveArea(dialog, Shooter::Frame(dialog).united(menu->geometry()), "box_menu");
        menu->hide();
        dialog.hide();
    } else {
        shooter.Save(*menu, "box_menu");
    }
}

QPushButton* Button(TargetWizard& dialog, int id) {
    return static_cast<QPushButton*>(dialog.Control(id));
}

void ShootWizard(Shooter& shooter, const char* family, int familyRadio) {
    static const char* const kPageNames[] = {"chip_type", "group",    "supply",
                                             "mode",      "bit_rate", "id_code"};
    SessionSettings settings;
    testing::RecordingMessages messages;
    TargetWizard dialog(settings, messages);
    static_cast<QAbstractButton*>(dialog.Control(familyRadio))->click();
    // Shown once and paged through, as a user sees it.
    dialog.show();
    if (familyRadio == wizard_id::kRadio1) shooter.SaveShown(dialog, "wizard_0_chip_type");
    while (Button(dialog, wizard_id::kNext)->isVisibleTo(&dialog)) {
        Button(dialog, wizard_id::kNext)->click();
        const int page = dialog.Model().Page();
        shooter.SaveShown(dialog,
                          QString("wizard_%1_%2_%3").arg(family).arg(page).arg(kPageNames[page]));
    }
    dialog.hide();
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
    const OutcomeCase cases[] = {
        {"no_usb_device", [](auto&) { return std::optional<std::vector<std::string>>(); }, {}, {}},
        {"no_pellox", [](auto&) { return std::optional(std::vector<std::string>{}); }, {}, {}},
        {"unnormal", simulated, wrongSignature, {}},
        {"upgrade_firmware", simulated, oldFirmware, {}},
        {"capacity_failed", simulated, {}, {noCapacity}},
        {"ready", simulated, {}, {}},
    };
    for (const auto& c : cases) ShootMainWindow(shooter, c);
    ShootConnected(shooter);
    ShootConnectedTo(shooter, sim::TargetKind::RX65x, "main_connected_rx65x");
    ShootConnectedTo(shooter, sim::TargetKind::RA6, "main_connected_ra6");
    ShootConnectedTo(shooter, sim::TargetKind::RX61x, "main_connected_rx61x");
    ShootStoreTransfer(shooter, main_id::kLoad, "blink.mot", LoadPictureImage(), "load_in_progress",
                       "load_completed");
    ShootStoreTransfer(shooter, main_id::kFirmware, "pellox_fw.bin", FirmwarePictureImage(),
                       "firmware_in_progress", "firmware_completed", "firmware_question");
    ShootFailedWrite(shooter);
    ShootWaitingForBox(shooter);
    ShootBoxMenu(shooter);
    ShootFileDialog(shooter);
    ShootWizard(shooter, "rl78", wizard_id::kRadio1);
    ShootWizard(shooter, "rx", wizard_id::kRadio2);
    ShootWizard(shooter, "ra", wizard_id::kRadio3);
    return shooter.Ok() ? 0 : 1;
}

}  // namespace pellox

// screenshots DIR: the pictures of docs/screenshots/ (tools/screenshots-wm.sh runs it under a
// window manager; offscreen with QT_QPA_PLATFORM=offscreen).
int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs(
            "usage: newpellox-screenshots DIR\n"
            "draws the main window, its messages and dialogs, and the wizard's pages into\n"
            "PNG files in DIR, against simulated boxes\n",
            stderr);
        return 2;
    }
    // The pictures start from nothing remembered, and the tool leaves the user's own
    // settings as they were.
    const pellox::testing::OwnSettings settings;
    if (!settings.Valid()) return 1;
    pellox::Application app(argc, argv);
    return pellox::TakeScreenshots(argv[1]);
}
