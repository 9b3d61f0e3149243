#include "ui/display_guard.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace pellox {

namespace {

struct Held {
    QtMsgType type;
    QByteArray category;
    QString text;
};

// A message handler has no context of its own: the messages held while the guard lives.
QList<Held> held;

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        held.append({type, QByteArray(context.category ? context.category : "default"), text});
        return;
    }
    // The platform's own warning says why ("could not connect to display :3"); the fatal
    // message only that no platform could be started.
    QString reason = text.section('.', 0, 0);
    for (const Held& h : held) {
        if (h.category.startsWith("qt.qpa")) {
            reason = h.text.trimmed();
            break;
        }
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        reason += " (DISPLAY is not set)";
    }
    std::fprintf(stderr, "newpellox: cannot open a display: %s\n", qPrintable(reason));
    std::fflush(stderr);
    std::_Exit(1);
}

}  // namespace

DisplayGuard::DisplayGuard() : previous_(qInstallMessageHandler(Hold)) {}

DisplayGuard::~DisplayGuard() {
    qInstallMessageHandler(previous_);
    const QList<Held> messages = std::exchange(held, {});
    for (const Held& h : messages) {
        const QMessageLogContext context(nullptr, 0, nullptr, h.category.constData());
        qt_message_output(h.type, context, h.text);
    }
}

}  // namespace pellox
