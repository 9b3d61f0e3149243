#include "ui/qt_ticker.h"

#include <algorithm>

namespace pellox {

QtTicker::QtTicker(QObject* parent) : QObject(parent) {
    // Periods of 1 ms pace the write and erase steps: a coarse timer would round them up.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (handler_) handler_();
    });
}

void QtTicker::Start(int periodMs) {
    timer_.start(std::max(periodMs, 0));
}

void QtTicker::Stop() {
    timer_.stop();
}

}  // namespace pellox
