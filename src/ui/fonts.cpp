#include "ui/fonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QStringList>
#include <cmath>

namespace pellox {

void InstallFontSubstitutes() {
    QFont::insertSubstitutions("Arial", QStringList{"Liberation Sans", "Arimo"});
    // No free face is as heavy as Arial Black; DejaVu Sans Bold comes closest in weight and
    // width, Liberation Sans Bold is the fallback.
    QFont::insertSubstitutions("Arial Black",
                               QStringList{"DejaVu Sans", "Liberation Sans", "Arimo"});
}

QFont CellHeightFont(const QString& family, int cellHeight, int weight, bool italic) {
    QFont font(family);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(italic);
    font.setPixelSize(cellHeight);
    const qreal cell = QFontMetricsF(font).ascent() + QFontMetricsF(font).descent();
    if (cell > 0) {
        font.setPixelSize(
            std::max(1, static_cast<int>(std::lround(cellHeight * cellHeight / cell))));
    }
    return font;
}

}  // namespace pellox
