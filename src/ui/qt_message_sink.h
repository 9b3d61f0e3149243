// Messages as modal message boxes: the caption, the icon and Yes/No where asked.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "core/messages.h"

namespace pellox {

// The message box of one message, not yet shown.
std::unique_ptr<QMessageBox> MakeMessageBox(const Message& message, QWidget* parent);

class QtMessageSink final : public MessageSink {
public:
    // The window the boxes belong to when no dialog is open (set once the window exists).
    void SetParent(QWidget* parent) { parent_ = parent; }
    Answer Show(const Message& message) override;

private:
    QPointer<QWidget> parent_;
};

}  // namespace pellox
