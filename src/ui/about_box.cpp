/*
 * Builds a small fixed-size dialog whose controls are placed by hand, in units measured from its
 * own 9-point font. The two text functions are static, so the wording can be had without creating
 * a dialog, and the constructor puts their results into its labels.
 */
#include "ui/about_box.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "ui/dialog_units.h"
#include "ui/main_window.h"

#ifndef PELLOX_VERSION
#define PELLOX_VERSION "0.0.0"
#endif

namespace pellox {

namespace {
constexpr int kDialogPointSize = 9;
}

QString AboutBox::VersionLine() {
    // Both places are filled in one call; with the fallback version the line reads "NewPellox,
    // Version 0.0.0".
    return QString("%1, Version %2").arg(kProgramName, PELLOX_VERSION);
}

QString AboutBox::LicenceLine() {
    return QString("Qt edition %1 for Linux. Free software under the MIT License.")
        .arg(PELLOX_VERSION);
}

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString("About %1").arg(kProgramName));
    setWindowIcon(WindowIcon());
    setFont(DialogFont(kDialogPointSize));
    // Must follow setFont, since the units are taken from the font just set.
    const DialogUnits du(font());
    // Layout in dialog units: the icon on the left, two lines of text, OK on the right.
    setFixedSize(du.Size(235, 55));

    auto* icon = new QLabel(this);
    icon->setPixmap(WindowIcon().pixmap(32, 32));
    icon->setGeometry(du.X(11), du.Y(14), 32, 32);

    auto* version = new QLabel(VersionLine(), this);
    version->setObjectName("version");
    version->setGeometry(du.Rect(40, 10, 130, 10));
    auto* licence = new QLabel(LicenceLine(), this);
    licence->setObjectName("licence");
    licence->setWordWrap(true);
    licence->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    licence->setGeometry(du.Rect(40, 24, 130, 24));

    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("ok");
    ok->setDefault(true);
    // The texts end at unit 170 (40 + 130); the button spans 178 to 228, leaving 7 of the 235
    // units as margin.
    ok->setGeometry(du.Rect(178, 7, 50, 14));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace pellox
