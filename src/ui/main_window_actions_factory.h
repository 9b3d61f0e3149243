// What the main window's buttons and timer call in this program.
#pragma once

#include <memory>

#include "core/main_window_actions.h"

namespace pellox {

class Application;
class QtTimerService;
class QtWizardRunner;

std::unique_ptr<MainWindowActions> MakeMainWindowActions(Application& app, QtWizardRunner& wizard,
                                                         QtTimerService& timers);

}  // namespace pellox
