// What the main window's buttons and its timer call: Connect/Disconnect, Erase, Write, Load
// and the firmware update with the operation monitor that runs them. The window, the command line
// and the tests each give it their own dialogs and timers.
#pragma once

#include "core/main_window_actions.h"
#include "firmware/firmware_update.h"
#include "operations/erase.h"
#include "operations/load.h"
#include "operations/operation_monitor.h"
#include "operations/write.h"

namespace pellox {

class Application;
class BlockSelector;
class TimerService;
class WizardRunner;

class MainController final : public MainWindowActions {
public:
    MainController(Application& app, WizardRunner& wizard, TimerService& timers,
                   BlockSelector& blocks, ImageChooser& images);

    void Connect() override;
    void Erase() override;
    void Write() override;
    void Load() override;
    void Firmware() override;
    void Tick(int timerId) override;
    bool OperationRunning() const override { return monitor_.Running(); }
    bool AnswerWaiting() const override { return monitor_.AnswerWaiting(); }

    OperationMonitor& Monitor() { return monitor_; }

private:
    Application& app_;
    WizardRunner& wizard_;
    BlockSelector& blocks_;
    ImageChooser& images_;
    OperationMonitor monitor_;
    EraseOperation erase_;
    WriteOperation write_;
    LoadOperation load_;
    FirmwareUpdateOperation firmware_;
};

}  // namespace pellox
