#include <QSocketNotifier>

#include "ui/answer_watch.h"

namespace pellox {

struct AnswerWatch::Notifier {
    QSocketNotifier notifier;
    Notifier(intptr_t descriptor, QObject* parent)
        : notifier(static_cast<qintptr>(descriptor), QSocketNotifier::Read, parent) {}
};

AnswerWatch::AnswerWatch(QObject* parent) : QObject(parent) {}

AnswerWatch::~AnswerWatch() {
    delete notifier_;
}

void AnswerWatch::Watch(intptr_t handle) {
    if (handle == handle_) return;
    // A port opened anew (a box found after the start) has a descriptor of its own.
    delete notifier_;
    notifier_ = nullptr;
    handle_ = handle;
    if (handle == 0) return;
    notifier_ = new Notifier(handle, this);
    notifier_->notifier.setEnabled(false);
    connect(&notifier_->notifier, &QSocketNotifier::activated, this, &AnswerWatch::Arrived);
}

void AnswerWatch::SetEnabled(bool on) {
    if (notifier_) notifier_->notifier.setEnabled(on);
}

}  // namespace pellox
