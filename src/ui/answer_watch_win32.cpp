#include <windows.h>

#include <QWinEventNotifier>

#include "ui/answer_watch.h"

namespace pellox {

struct AnswerWatch::Notifier {
    QWinEventNotifier notifier;
    Notifier(intptr_t event, QObject* parent) : notifier(reinterpret_cast<HANDLE>(event), parent) {}
};

AnswerWatch::AnswerWatch(QObject* parent) : QObject(parent) {}

AnswerWatch::~AnswerWatch() {
    delete notifier_;
}

void AnswerWatch::Watch(intptr_t handle) {
    if (handle == handle_) return;
    delete notifier_;
    notifier_ = nullptr;
    handle_ = handle;
    if (handle == 0) return;
    notifier_ = new Notifier(handle, this);
    notifier_->notifier.setEnabled(false);
    // The port's event stays signalled until the next watch is armed; the window arms it
    // again after every answer it takes.
    connect(&notifier_->notifier, &QWinEventNotifier::activated, this, &AnswerWatch::Arrived);
}

void AnswerWatch::SetEnabled(bool on) {
    if (notifier_) notifier_->notifier.setEnabled(on);
}

}  // namespace pellox
