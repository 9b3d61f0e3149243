#include "ui/fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace pellox {

void InstallFontSubstitutes() {
    QFont::insertSubstitutions("Arial", QStringList{"Liberation Sans", "Arimo"});
    // No free face is as heavy as Arial Black; DejaVu Sans Bold comes closest in weight and
    // width, Liberation Sans Bold is the fallback.
    QFont::insertSubstitutions("Arial Black",
                               QStringList{"DejaVu Sans", "Liberation Sans", "Arimo"});
}

void UseAnAvailableDefaultFace() {
    const QFont font = QGuiApplication::font();
    if (QFontInfo(font).exactMatch()) return;
    // The system's dialog face is missing (a Windows without Segoe UI, or wine without its
    // fonts): the first sans face at hand takes its place, at the same size, rather than
    // whatever the font mapper picks, which is often a serif face.
    const QStringList families = QFontDatabase::families();
    for (const char* face : {"Segoe UI", "Tahoma", "Arial", "Liberation Sans", "DejaVu Sans"}) {
        if (families.contains(QString::fromLatin1(face), Qt::CaseInsensitive)) {
            QFont replacement = font;
            replacement.setFamily(QString::fromLatin1(face));
            QGuiApplication::setFont(replacement);
            return;
        }
    }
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

QFont FontFittingWidth(QFont font, const QStringList& texts, int width) {
    auto widest = [&texts](const QFont& f) {
        const QFontMetrics metrics(f);
        int w = 0;
        for (const QString& text : texts) w = std::max(w, metrics.horizontalAdvance(text));
        return w;
    };
    // Pixel sizes keep the layout independent of the screen's dots per inch.
    if (font.pixelSize() <= 0) font.setPixelSize(QFontInfo(font).pixelSize());
    while (font.pixelSize() > 1 && widest(font) > width) font.setPixelSize(font.pixelSize() - 1);
    return font;
}

}  // namespace pellox
