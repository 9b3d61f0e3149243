#include "ui/qt_pauser.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <algorithm>
#include <chrono>
#include <thread>

namespace pellox {

namespace {

// A repaint waits at most this long during a pause (milliseconds).
constexpr qint64 kPaintSliceMs = 10;

// Window-system events other than input (exposure, placement, activation) and posted events
// such as the repaint requests. Input waits in its queue; timers and socket notifiers wait
// as well, so no operation step can start inside another.
constexpr QEventLoop::ProcessEventsFlags kPaintOnly = QEventLoop::ExcludeUserInputEvents |
                                                      QEventLoop::ExcludeSocketNotifiers |
                                                      QEventLoop::X11ExcludeTimers;

}  // namespace

void QtPauser::PauseMs(int milliseconds) {
    if (milliseconds <= 0) return;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QCoreApplication::processEvents(kPaintOnly);
        const qint64 left = milliseconds - clock.elapsed();
        if (left <= 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, kPaintSliceMs)));
    }
}

}  // namespace pellox
