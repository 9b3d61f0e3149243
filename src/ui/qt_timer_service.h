// The window timers: one QTimer per timer id, each tick handed to one handler.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <map>

#include "core/clock.h"

namespace pellox {

class QtTimerService final : public QObject, public TimerService {
    Q_OBJECT
public:
    explicit QtTimerService(QObject* parent = nullptr) : QObject(parent) {}

    void SetTickHandler(std::function<void(int timerId)> handler) { handler_ = std::move(handler); }
    // Starting a running timer restarts it with the new period, as a window timer does.
    void Start(int timerId, int periodMs) override;
    void Stop(int timerId) override;
    bool IsActive(int timerId) const;

private:
    std::map<int, QTimer*> timers_;
    std::function<void(int)> handler_;
};

}  // namespace pellox
