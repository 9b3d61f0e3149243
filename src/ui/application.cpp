#include "ui/application.h"

#include <cstdio>
#include <memory>

#include "app/in_process_simulator.h"
#include "app/main_presenter.h"
#include "link/port_identity.h"
#include "link/port_list.h"
#include "link/trace_file.h"
#include "operations/box.h"
#include "session/family_module.h"
#include "sim/pty_simulator.h"
#include "ui/fonts.h"
#include "ui/main_window.h"
#include "ui/main_window_wiring.h"
#include "ui/settings_place.h"

namespace pellox {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationVersion(PELLOX_VERSION);
    // The file dialogs keep the folders of the last files chosen there, and nothing else.
    UseTheSettingsPlace();
    setWindowIcon(WindowIcon());
    InstallFontSubstitutes();
#ifdef Q_OS_WIN
    UseAnAvailableDefaultFace();
#endif
}

int Application::Run(const StartOptions& options) {
    SimulatedBox simulator;
    std::string error;
    const auto ports = PortsToTry(options, simulator, error);
    if (!error.empty()) {
        std::fprintf(stderr, "newpellox: %s\n", error.c_str());
        return 1;
    }

    // The trace outlives the wiring, whose box may still send frames when it ends.
    TraceFile trace{FamilyCommand};
    MainWindowWiring wiring;
    if (simulator.inProcess) wiring.OfferSimulatedBox(simulator.inProcess->port);
    if (!StartTrace(options, "newpellox " PELLOX_VERSION, trace, wiring.TheBox().link, error)) {
        std::fprintf(stderr, "newpellox: %s\n", error.c_str());
        return 2;  // as for any other command line that cannot be followed
    }
    TraceThePorts(trace, ports, simulator);
    // Without a box the window waits for one: it looks at the ports again now and then.
    wiring.Presenter().SetPortLister(
        [&options, &simulator] { return PortsToTryAgain(options, simulator); });
    // A box plugged in again behind the --port path it had counts as one that appeared.
    wiring.Presenter().SetPortIdentity(PortIdentity);
    // Where several boxes answer, each is named by its port and USB serial number.
    wiring.Presenter().SetSerialNumbers(
        [](const std::string& device) { return DetailsOfPort(device).serialNumber; });
    // Discovery ends the initialisation, before the window shows.
    wiring.Discover(ports);
    wiring.Window().exec();
    // The trace ends with the last message the window showed.
    trace.Told(wiring.Presenter().LastShown());
    // Where a replay of a trace (--replay) went another way than the trace.
    for (const std::string& note : simulator.ReplayNotes())
        std::fprintf(stderr, "newpellox: the simulated box: %s\n", note.c_str());
    // The simulated flash as the window leaves it (--flash-file).
    if (!simulator.SaveFlash(error)) {
        std::fprintf(stderr, "newpellox: %s\n", error.c_str());
        trace.End(1);
        return 1;
    }
    trace.End(0);
    return 0;
}

}  // namespace pellox
