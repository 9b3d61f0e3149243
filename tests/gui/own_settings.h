// What the window remembers (the wizard's choices, the folder and filter of the last file,
// the file dialog's own state) kept in a folder of this process while it lives: never the
// user's settings, and the runs side by side (offscreen, under the window manager, at twice
// the scale) keep apart, each starting from nothing remembered. Made before the first
// QSettings is opened.
#pragma once

#include <QSettings>
#include <QTemporaryDir>

namespace pellox::testing {

class OwnSettings {
public:
    OwnSettings() {
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
            QSettings::setPath(format, QSettings::UserScope, folder_.path());
        }
    }
    bool Valid() const { return folder_.isValid(); }

private:
    QTemporaryDir folder_;
};

}  // namespace pellox::testing
