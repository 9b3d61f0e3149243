#include "ui/answer_watch.h"

namespace pellox {

AnswerWatch::AnswerWatch(QObject* parent) : QObject(parent) {}

void AnswerWatch::Watch(intptr_t handle) {
    if (handle == handle_) return;
    // A port opened anew (a box found after the start) has a handle of its own.
    delete notifier_;
    notifier_ = nullptr;
    handle_ = handle;
    if (handle == 0) return;
    notifier_ = NewNotifier(handle);
    SetEnabled(false);
}

void AnswerWatch::SetEnabled(bool on) {
    // setEnabled is a slot of both platforms' notifiers.
    if (notifier_) {
        QMetaObject::invokeMethod(notifier_, "setEnabled", Qt::DirectConnection, Q_ARG(bool, on));
    }
}

}  // namespace pellox
