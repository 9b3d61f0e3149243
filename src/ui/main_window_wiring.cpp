#include "ui/main_window_wiring.h"

#include <QMetaObject>

#include "app/main_presenter.h"
#include "app/session_port.h"
#include "app/simulated_port.h"
#include "operations/box.h"
#include "ui/block_dialog.h"
#include "ui/loading_dialog.h"
#include "ui/main_window.h"
#include "ui/open_file_dialog.h"
#include "ui/qt_message_sink.h"
#include "ui/qt_pauser.h"
#include "ui/qt_ticker.h"
#include "ui/target_wizard.h"

namespace pellox {

struct MainWindowWiring::Parts {
    explicit Parts(const Options& options)
        : messages(options.messages ? *options.messages : boxes),
          box(options.pauser ? *options.pauser : pauser, port),
          wizard(messages),
          blocks(messages),
          presenter(box,
                    PresenterDialogs{options.wizard ? *options.wizard : wizard, blocks,
                                     options.files ? *options.files : files, loading, messages},
                    ticker),
          window(presenter.Window(), presenter, ticker) {
        boxes.SetParent(&window);
        wizard.SetParent(&window);
        blocks.SetParent(&window);
        files.SetParent(&window);
        loading.SetParent(&window);
        // Closing the window during an operation stops it first; the window closes once
        // the operation has ended, after the handler of the tick that ended it.
        presenter.SetCloseHandler([this] {
            QMetaObject::invokeMethod(
                &window, [this] { window.close(); }, Qt::QueuedConnection);
        });
    }

    QtMessageSink boxes;
    MessageSink& messages;
    QtPauser pauser;
    SessionPort port;  // the serial port, or a simulated box's in the process
    Box box;
    QtTicker ticker;
    TargetWizardRunner wizard;
    BlockDialogRunner blocks;
    OpenFileDialogRunner files;
    LoadingDialogRunner loading;
    MainPresenter presenter;
    MainWindow window;
};

MainWindowWiring::MainWindowWiring() : MainWindowWiring(Options{}) {}

MainWindowWiring::MainWindowWiring(const Options& options)
    : parts_(std::make_unique<Parts>(options)) {}

MainWindowWiring::~MainWindowWiring() {
    parts_->ticker.Stop();
}

void MainWindowWiring::OfferSimulatedBox(SimulatedPort& port) {
    port.FollowMachineTime();
    parts_->port.Offer(&port);
}

DiscoveryOutcome MainWindowWiring::Discover(const std::optional<std::vector<std::string>>& ports) {
    // The window shows after the discovery, but its message is centred over the window: the
    // window takes its place first.
    MainWindow& window = parts_->window;
    if (!window.isVisible()) window.PlaceOnScreen();
    const DiscoveryOutcome outcome = parts_->presenter.Discover(ports);
    // The port stays open for the rest of the run: watch it for answers.
    window.WatchPort(parts_->box.port.ArmInputWatch());
    return outcome;
}

MainWindow& MainWindowWiring::Window() {
    return parts_->window;
}

MainPresenter& MainWindowWiring::Presenter() {
    return parts_->presenter;
}

Box& MainWindowWiring::TheBox() {
    return parts_->box;
}

QtTicker& MainWindowWiring::TheTicker() {
    return parts_->ticker;
}

}  // namespace pellox
