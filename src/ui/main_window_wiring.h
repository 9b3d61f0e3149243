// The main window of one box as the program runs it: the box, the presenter with its Qt
// dialogs (each modal to the window), the timers, and the window that renders the
// presenter's model. newpellox runs it; the screenshot tool and the GUI tests drive the same
// wiring, with dialogs of their own in the place of the wizard, the file-open dialog or the
// message boxes where nobody is there to click.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "session/discovery.h"

namespace pellox {

class Box;
class MainWindow;
class FileDialog;
class MainPresenter;
class MessageSink;
class Pauser;
class QtTicker;
class SimulatedPort;
class WizardRunner;

class MainWindowWiring {
public:
    // What a caller may put in the place of the window's own.
    struct Options {
        MessageSink* messages = nullptr;  // default: message boxes over the window
        WizardRunner* wizard = nullptr;   // default: the wizard dialog
        FileDialog* files = nullptr;      // default: the file-open dialog
        Pauser* pauser = nullptr;         // default: pauses that keep the window painted
    };

    MainWindowWiring();
    explicit MainWindowWiring(const Options& options);
    ~MainWindowWiring();
    MainWindowWiring(const MainWindowWiring&) = delete;
    MainWindowWiring& operator=(const MainWindowWiring&) = delete;

    // The port of a simulated box in the process (--simulate where it runs in the program),
    // opened by its device name from now on, besides the serial ports. It is made to follow
    // the machine's clock: the window's timers and pauses are real ones.
    void OfferSimulatedBox(SimulatedPort& port);

    // The last step of the window's initialisation: places the window where it will
    // appear, finds the box among `ports` (nullopt: the system lists no serial ports), shows
    // the outcome and watches the box's port for answers.
    DiscoveryOutcome Discover(const std::optional<std::vector<std::string>>& ports);

    MainWindow& Window();
    MainPresenter& Presenter();
    Box& TheBox();
    QtTicker& TheTicker();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace pellox
