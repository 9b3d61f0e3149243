/*
 * Names the program for QSettings and, when nothing is stored under that name, copies every key
 * from the earlier organisation's place without removing the originals.
 */
#include "ui/settings_place.h"

#include <QCoreApplication>
#include <QSettings>

namespace pellox {

namespace {

constexpr const char* kProgramName = "NewPellox";
// The organisation name earlier versions used, a generated default.
constexpr const char* kEarlierOrganisation = "应用程序向导生成的本地应用程序";

}  // namespace

void UseTheSettingsPlace() {
    QCoreApplication::setOrganizationName(kProgramName);
    QCoreApplication::setApplicationName(kProgramName);
    // Created after the names are set, because a default QSettings takes its place from them.
    QSettings current;
    if (!current.allKeys().isEmpty()) return;
    QSettings earlier(QString::fromUtf8(kEarlierOrganisation), kProgramName);
    for (const QString& key : earlier.allKeys()) current.setValue(key, earlier.value(key));
}

}  // namespace pellox
