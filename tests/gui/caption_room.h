// The width a message box needs for the window manager to show its caption: the caption in
// the title font (the platform's title-bar font, else the general one, in bold) and eight lines
// of that font for the manager's icon, buttons and the frame's edges.
#pragma once

#include <QApplication>
#include <QFontMetrics>
#include <QString>

inline int CaptionRoom(const QString& caption) {
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics title(font);
    return title.horizontalAdvance(caption) + 8 * title.height();
}
