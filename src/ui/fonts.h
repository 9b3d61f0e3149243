// The faces the window names and their stand-ins where the faces are missing.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace pellox {

// Registers metric-compatible substitutes: Liberation Sans (or Arimo) for "Arial", and
// the heaviest sans face at hand for "Arial Black". Call once after the application object
// exists.
void InstallFontSubstitutes();

// Where the application's default face is not on the system, the first of the usual sans
// faces that is (Segoe UI, Tahoma, Arial, Liberation Sans, DejaVu Sans) at the same size.
void UseAnAvailableDefaultFace();

// A font whose character cell (ascent + descent) is `cellHeight` pixels, the way a
// positive font height in logical units has always been read on the desktop the layouts
// come from; Qt's pixel size is the em height, which is smaller.
QFont CellHeightFont(const QString& family, int cellHeight, int weight, bool italic);

// `font` made smaller, one pixel at a time, until each of `texts` is at most `width` pixels
// wide; unchanged when they fit already.
QFont FontFittingWidth(QFont font, const QStringList& texts, int width);

}  // namespace pellox
