/*
 * Turns each button click into a call on the shared application state; the erase, write, load and
 * firmware starts also get the monitor, which the timer's ticks then drive.
 */
#include "app/main_controller.h"

#include "app/application.h"
#include "session/connect.h"
#include "session/operation_state.h"

namespace pellox {

MainController::MainController(Application& app, WizardRunner& wizard, TimerService& timers,
                               BlockSelector& blocks, ImageChooser& images)
    : app_(app),
      wizard_(wizard),
      blocks_(blocks),
      images_(images),
      monitor_(app, timers),
      erase_(app),
      write_(app),
      load_(app),
      firmware_(app) {
    // The operations are declared after the monitor, so they are attached here, once all are
    // built, and are destroyed before it.
    monitor_.Attach(op::kErase, erase_);
    monitor_.Attach(op::kWrite, write_);
    monitor_.Attach(op::kLoad, load_);
    monitor_.Attach(op::kFirmware, firmware_);
}

void MainController::Connect() {
    ClickConnectButton(app_, wizard_);
}

void MainController::Erase() {
    StartErase(app_, monitor_, blocks_);
}

void MainController::Write() {
    StartWrite(app_, monitor_, images_);
}

void MainController::Load() {
    StartLoad(app_, monitor_, wizard_, images_);
}

void MainController::Firmware() {
    StartFirmwareUpdate(app_, monitor_, images_);
}

void MainController::Tick(int timerId) {
    monitor_.TickThrough(timerId);
}

}  // namespace pellox
