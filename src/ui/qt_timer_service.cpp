#include "ui/qt_timer_service.h"

namespace pellox {

void QtTimerService::Start(int timerId, int periodMs) {
    QTimer*& timer = timers_[timerId];
    if (!timer) {
        timer = new QTimer(this);
        // Periods of 1 ms pace the write and erase steps: a coarse timer would round them up.
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, [this, timerId] {
            if (handler_) handler_(timerId);
        });
    }
    timer->start(std::max(periodMs, 0));
}

void QtTimerService::Stop(int timerId) {
    auto it = timers_.find(timerId);
    if (it != timers_.end()) it->second->stop();
}

bool QtTimerService::IsActive(int timerId) const {
    auto it = timers_.find(timerId);
    return it != timers_.end() && it->second->isActive();
}

}  // namespace pellox
