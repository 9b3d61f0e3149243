#include "ui/main_window_actions_factory.h"

#include "core/application.h"
#include "ui/init_dlg.h"
#include "ui/qt_timer_service.h"
#include "ui/wizard_only_actions.h"

namespace pellox {

std::unique_ptr<MainWindowActions> MakeMainWindowActions(Application& app, QtWizardRunner& wizard,
                                                         QtTimerService&) {
    return std::make_unique<WizardOnlyActions>(app.settings, wizard);
}

}  // namespace pellox
