#include <QSocketNotifier>

#include "ui/answer_watch.h"

namespace pellox {

// POSIX: the port's descriptor, readable while bytes are queued.
QObject* AnswerWatch::NewNotifier(intptr_t descriptor) {
    auto* notifier =
        new QSocketNotifier(static_cast<qintptr>(descriptor), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &AnswerWatch::Arrived);
    return notifier;
}

}  // namespace pellox
