// The window's settings place: under NewPellox (not a generated name), and what an earlier
// version remembered there taken over once.
#include "ui/settings_place.h"

#include <QCoreApplication>
#include <QSettings>
#include <QtTest>

#include "own_settings.h"

class SettingsPlaceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(settings_.Valid()); }

    void ownNameAndTheEarlierFoldersTakenOverOnce() {
        const QString earlierName = QString::fromUtf8("应用程序向导生成的本地应用程序");
        QSettings earlier(earlierName, "NewPellox");
        earlier.setValue("imageFolder", "/earlier/images");
        earlier.sync();

        pellox::UseTheSettingsPlace();
        QCOMPARE(QCoreApplication::organizationName(), QString("NewPellox"));
        QCOMPARE(QCoreApplication::applicationName(), QString("NewPellox"));
        QSettings current;
        QVERIFY2(current.fileName().contains("NewPellox/NewPellox"),
                 qPrintable(current.fileName()));
        QVERIFY(!current.fileName().contains(earlierName));
        QCOMPARE(current.value("imageFolder").toString(), QString("/earlier/images"));

        // Once the program's own place holds settings, the earlier ones are not read again.
        current.setValue("imageFolder", "/now/images");
        current.sync();
        pellox::UseTheSettingsPlace();
        QCOMPARE(QSettings().value("imageFolder").toString(), QString("/now/images"));
    }

private:
    pellox::testing::OwnSettings settings_;
};

QTEST_MAIN(SettingsPlaceTest)
#include "settings_place_test.moc"
