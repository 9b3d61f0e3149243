// Tells the window when the box's answer may have arrived, so that the next step of an
// operation goes out at once instead of at the next tick: a notifier on what the port gives
// to watch (Port::ArmInputWatch), a descriptor on POSIX systems and an event on
// Windows.
#pragma once

#include <QObject>
#include <cstdint>

namespace pellox {

class AnswerWatch final : public QObject {
    Q_OBJECT
public:
    explicit AnswerWatch(QObject* parent = nullptr);

    // Watches `handle`; the same handle again changes nothing, 0 stops watching.
    void Watch(intptr_t handle);
    void SetEnabled(bool on);

signals:
    void Arrived();

private:
    // The notifier of this platform on `handle`, a child of this object, its activation
    // connected to Arrived (answer_watch_posix.cpp, answer_watch_win32.cpp).
    QObject* NewNotifier(intptr_t handle);

    QObject* notifier_ = nullptr;
    intptr_t handle_ = 0;
};

}  // namespace pellox
