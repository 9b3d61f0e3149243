// Dialog units: the coordinates of the program's dialog layouts. One horizontal unit is a
// quarter of the dialog font's average character width, one vertical unit an eighth of its
// height, so a layout keeps its proportions whatever font the platform gives.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

namespace pellox {

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);

    int X(int units) const { return (units * baseX_ + 2) / 4; }
    int Y(int units) const { return (units * baseY_ + 4) / 8; }
    QRect Rect(int x, int y, int width, int height) const {
        return QRect(X(x), Y(y), X(width), Y(height));
    }
    QSize Size(int width, int height) const { return QSize(X(width), Y(height)); }

    int BaseX() const { return baseX_; }  // average character width in pixels
    int BaseY() const { return baseY_; }  // character height in pixels

private:
    int baseX_;
    int baseY_;
};

// The platform's user-interface font at the given point size: the dialog font of the
// layouts (their resources name "MS Shell Dlg").
QFont DialogFont(int pointSize);

}  // namespace pellox
