// The window's ticker: one QTimer whose ticks go to one handler (the main window, which hands
// them to the operation monitor).
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

#include "core/clock.h"

namespace pellox {

class QtTicker final : public QObject, public Ticker {
    Q_OBJECT
public:
    explicit QtTicker(QObject* parent = nullptr);

    void SetTickHandler(std::function<void()> handler) { handler_ = std::move(handler); }
    // Starting a running ticker restarts it with the new period.
    void Start(int periodMs) override;
    void Stop() override;
    bool IsActive() const { return timer_.isActive(); }

private:
    QTimer timer_;
    std::function<void()> handler_;
};

}  // namespace pellox
