// AboutBox: the about box (dialog 100), reached from the window's menu entry only.
#pragma once

#include <QDialog>

namespace pellox {

inline constexpr const char* kProgramName = "NewPellox";

class AboutBox final : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);

    static QString VersionLine();  // the program's name and version
    static QString LicenceLine();  // our edition: version and licence
};

}  // namespace pellox
