#include "ui/c_new_pellox_app.h"

#include <cstdio>
#include <memory>

#include "app/application.h"
#include "sim/pty_simulator.h"
#include "ui/c_new_pellox_dlg.h"
#include "ui/fonts.h"
#include "ui/main_window_actions_factory.h"
#include "ui/qt_message_sink.h"
#include "ui/qt_pauser.h"
#include "ui/qt_timer_service.h"

namespace pellox {

CNewPelloxApp::CNewPelloxApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("NewPellox");
    setApplicationVersion(PELLOX_VERSION);
    // The profile the program has always named; nothing is ever stored under it.
    setOrganizationName(QString::fromUtf8("应用程序向导生成的本地应用程序"));
    setWindowIcon(WindowIcon());
    InstallFontSubstitutes();
}

int CNewPelloxApp::Run(const StartOptions& options) {
    SimulatedBox simulator;
    std::string error;
    const auto ports = PortsToTry(options, simulator, error);
    if (!error.empty()) {
        std::fprintf(stderr, "newpellox: %s\n", error.c_str());
        return 1;
    }

    QtMessageSink messages;
    QtPauser pauser;
    Application app(messages, &pauser);
    QtTimerService timers;
    ForwardingActions forwarding;
    CNewPelloxDlg dialog(app, forwarding, timers);
    messages.SetParent(&dialog);
    // The buttons' work: the main controller, its dialogs modal to the window.
    const std::unique_ptr<WindowActions> actions =
        MakeWindowActions(app, messages, timers, &dialog);
    forwarding.SetTarget(&actions->Actions());

    // Discovery ends the initialisation, before the window shows.
    dialog.Discover(ports);
    dialog.exec();
    timers.Stop(kMonitorTimerId);
    forwarding.SetTarget(nullptr);
    return 0;
}

}  // namespace pellox
