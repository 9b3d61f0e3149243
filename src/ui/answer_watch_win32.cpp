#include <windows.h>

#include <QWinEventNotifier>

#include "ui/answer_watch.h"

namespace pellox {

// Windows: the port's event, which stays signalled until the port's next watch is armed; the
// window arms it again after every answer it takes.
QObject* AnswerWatch::NewNotifier(intptr_t event) {
    auto* notifier = new QWinEventNotifier(reinterpret_cast<HANDLE>(event), this);
    connect(notifier, &QWinEventNotifier::activated, this, &AnswerWatch::Arrived);
    return notifier;
}

}  // namespace pellox
