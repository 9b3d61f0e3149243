#include "ui/dialog_units.h"

#include <QApplication>
#include <QFontMetrics>

namespace pellox {

DialogUnits::DialogUnits(const QFont& font) {
    // The average width over the 52 letters, rounded, as dialog layouts have always
    // measured it.
    const QFontMetrics metrics(font);
    const int width =
        metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    baseX_ = std::max(1, (width + 26) / 52);
    baseY_ = std::max(1, metrics.height());
}

QFont DialogFont(int pointSize) {
    QFont font = QApplication::font();
    font.setPointSize(pointSize);
    return font;
}

}  // namespace pellox
