/*
 * Bundles the dialogs and the controller that uses them into one object behind WindowActions. The
 * caller owns it, and the reference from Actions() points into it, so that reference must not
 * outlive it.
 */
#include "ui/main_window_actions_factory.h"

#include "app/application.h"
#include "app/main_controller.h"
#include "operations/write.h"
#include "ui/c_file_load.h"
#include "ui/c_rx_block.h"
#include "ui/init_dlg.h"
#include "ui/qt_file_dialog.h"

namespace pellox {

namespace {

class QtWindowActions final : public WindowActions {
public:
    QtWindowActions(Application& app, MessageSink& messages, TimerService& timers, QWidget* parent)
        : wizard_(messages),
          blocks_(messages),
          files_(parent),
          loading_(parent),
          images_(app, files_, loading_),
          controller_(app, wizard_, timers, blocks_, images_) {
        wizard_.SetParent(parent);
        blocks_.SetParent(parent);
    }
    MainWindowActions& Actions() override { return controller_; }

private:
    // Members are constructed in this order: images_ is given files_ and loading_, and controller_
    // is given wizard_, blocks_ and images_, so each stays below what it takes.
    QtWizardRunner wizard_;
    QtBlockSelector blocks_;
    QtFileDialog files_;
    QtLoadingDialog loading_;
    DialogImageChooser images_;
    MainController controller_;
};

}  // namespace

std::unique_ptr<WindowActions> MakeWindowActions(Application& app, MessageSink& messages,
                                                 TimerService& timers, QWidget* parent) {
    return std::make_unique<QtWindowActions>(app, messages, timers, parent);
}

}  // namespace pellox
