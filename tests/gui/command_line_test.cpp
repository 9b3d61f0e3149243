// newpellox as a process started without a desktop: its options are read before a display
// is opened, so --help and a bad command line need none, and a missing display ends the
// program with one line and status 1 instead of an abort.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QtTest>

class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    void withoutADisplay_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("display");  // DISPLAY; empty: not set
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");  // what standard output starts with
        QTest::addColumn<QString>("err");  // what standard error starts with
        const QString about = "newpellox: the window of NewPellox";
        QTest::newRow("--help") << QStringList{"--help"} << "" << 0 << about << "";
        QTest::newRow("-h") << QStringList{"-h"} << "" << 0 << about << "";
        QTest::newRow("--help-sim") << QStringList{"--help-sim"} << "" << 0
                                    << "usage: newpellox --simulate [SETTINGS]\n\nThe "
                                       "simulated box's settings (with --simulate):\n"
                                    << "";
        QTest::newRow("--version") << QStringList{"--version"} << "" << 0 << "newpellox 0."
                                   << "";
        QTest::newRow("Qt's arguments are Qt's")
            << QStringList{"-platform", "xcb", "--style", "Fusion", "--help"} << "" << 0 << about
            << "";
        QTest::newRow("unknown option")
            << QStringList{"--colour"} << "" << 2 << ""
            << "newpellox: unknown option '--colour'\nsee newpellox --help\n";
        QTest::newRow("option without its value")
            << QStringList{"--simulate", "--port"} << "" << 2 << ""
            << "newpellox: --port needs a device\n";
        QTest::newRow("--trace without its file") << QStringList{"--trace"} << "" << 2 << ""
                                                  << "newpellox: --trace needs a file\n";
        QTest::newRow("no display set")
            << QStringList{} << "" << 1 << ""
            << "newpellox: cannot open a display: could not connect to display (DISPLAY is not "
               "set)\n";
        QTest::newRow("display that is not there")
            << QStringList{"--simulate"} << ":65001" << 1 << ""
            << "newpellox: cannot open a display: could not connect to display :65001\n";
    }
    void withoutADisplay() {
        QFETCH(QStringList, args);
        QFETCH(QString, display);
        QFETCH(QString, err);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
        if (!display.isEmpty()) env.insert("DISPLAY", display);
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(PELLOX_NEWPELLOX_PATH, args);
        QVERIFY(process.waitForFinished(30000));
        const QString output = QString::fromUtf8(process.readAllStandardOutput());
        const QString error = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);  // no abort, no core dump
        QTEST(process.exitCode(), "exitCode");
        QFETCH(QString, out);
        QVERIFY2(out.isEmpty() ? output.isEmpty() : output.startsWith(out), qPrintable(output));
        QVERIFY2(err.isEmpty() ? error.isEmpty() : error.startsWith(err), qPrintable(error));
        // Without a display the reason is one line, nothing more; a wrong command line is
        // one line and where to read more.
        if (process.exitCode() == 1) QCOMPARE(error.count('\n'), 1);
        if (process.exitCode() == 2) QCOMPARE(error.count('\n'), 2);
    }

    // --help fits a terminal: what the program is, its own options, and where the simulated
    // box's settings are; those come with --help-sim.
    void helpListsItsOwnOptionsAndPointsToTheSimulatedBoxsSettings() {
        QProcess help;
        help.start(PELLOX_NEWPELLOX_PATH, {"--help"});
        QVERIFY(help.waitForFinished(30000));
        const QString text = QString::fromUtf8(help.readAllStandardOutput());
        for (const char* option : {"--port", "--trace", "--simulate", "--version", "--help-sim"})
            QVERIFY2(text.contains(option), option);
        QVERIFY(text.contains("newpellox --help-sim"));
        QVERIFY2(!text.contains("--firmware-ready") && !text.contains("--fault"), qPrintable(text));
        QVERIFY2(text.count('\n') <= 24, qPrintable(text));
        QProcess sim;
        sim.start(PELLOX_NEWPELLOX_PATH, {"--help-sim"});
        QVERIFY(sim.waitForFinished(30000));
        const QString settings = QString::fromUtf8(sim.readAllStandardOutput());
        QVERIFY(settings.contains("--firmware-ready") && settings.contains("--fault"));
    }

    // --trace: the window's discovery is in the trace while the program still runs (it is
    // killed there, as a user would end a program that hangs).
    void traceOfTheWindow() {
        const QString path = QDir::temp().filePath(
            QString("newpellox_trace_%1.txt").arg(QCoreApplication::applicationPid()));
        QFile::remove(path);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(PELLOX_NEWPELLOX_PATH, {"--simulate", "--trace", path});
        QVERIFY(process.waitForStarted(30000));
        // The capacity query's reply ends the discovery.
        const QRegularExpression reply(R"(\[capacity [^\]]+\] < 55 1D)");
        QString trace;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QFile file(path);
                if (file.open(QIODevice::ReadOnly)) trace = QString::fromUtf8(file.readAll());
                return trace.contains(reply);
            }(),
            30000);
        QCOMPARE(process.state(), QProcess::Running);
        process.kill();
        process.waitForFinished(30000);
        // The heading names the program and the command line.
        QVERIFY2(trace.startsWith("# newpellox "), qPrintable(trace));
        QVERIFY2(trace.contains("\n# command: newpellox --simulate --trace "), qPrintable(trace));
        QVERIFY2(trace.contains(QRegularExpression(R"(\[probe [^\]]+\] > AA 00  \(probe\))")),
                 qPrintable(trace));
        QFile::remove(path);
    }
};

QTEST_MAIN(CommandLineTest)
#include "command_line_test.moc"
