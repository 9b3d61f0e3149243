// Tells the window when the box's answer may have arrived, so that the next step of an
// operation goes out at once instead of at the next tick: a notifier on what the port gives
// to watch (CSerialPort::ArmInputWatch), a descriptor on POSIX systems and an event on
// Windows.
#pragma once

#include <QObject>
#include <cstdint>

namespace pellox {

class AnswerWatch final : public QObject {
    Q_OBJECT
public:
    explicit AnswerWatch(QObject* parent = nullptr);
    ~AnswerWatch() override;

    // Watches `handle`; the same handle again changes nothing, 0 stops watching.
    void Watch(intptr_t handle);
    void SetEnabled(bool on);

signals:
    void Arrived();

private:
    struct Notifier;
    Notifier* notifier_ = nullptr;
    intptr_t handle_ = 0;
};

}  // namespace pellox
