// newpellox's command line: --simulate (with the simulated box's settings) and --port put
// their devices first, and the simulated box answers like a real one.
#include "ui/start_options.h"

#include <QtTest>

#include "operations/box.h"
#include "sim/pty_simulator.h"
#include "support/recording_messages.h"
#include "support/sim_pauser.h"

using namespace pellox;

namespace {

// Puts a program name in front, as main() gets it, so an empty list becomes argc 1. The vector is
// taken by value, so the caller's list stays unchanged, but the strings it points to must outlive
// the call.
bool Parse(std::vector<const char*> args, StartOptions& options, std::string& error) {
    args.insert(args.begin(), "newpellox");
    return ParseStartOptions(static_cast<int>(args.size()), const_cast<char**>(args.data()),
                             options, error);
}

}  // namespace

class StartOptionsTest : public QObject {
    Q_OBJECT
private slots:
    void parsesTheOptions() {
        StartOptions o;
        std::string error;
        // A repeated --port adds to the list, and the order given is kept.
        QVERIFY(Parse({"--simulate", "--firmware-ready", "0", "--port", "/dev/ttyUSB7", "--port",
                       "/dev/ttyACM0"},
                      o, error));
        QVERIFY(o.simulate);
        QCOMPARE(o.sim.box.firmwareReady, 0);
        QCOMPARE(o.ports, (std::vector<std::string>{"/dev/ttyUSB7", "/dev/ttyACM0"}));

        StartOptions none;
        QVERIFY(Parse({}, none, error));
        QVERIFY(!none.simulate && none.ports.empty());
    }

    void refusesBadCommandLines_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("simulator setting without --simulate")
            << QStringList{"--firmware-ready", "0"};
        QTest::newRow("unknown option") << QStringList{"--colour"};
        QTest::newRow("port without device") << QStringList{"--port"};
        // --simulate is given here so that the value "x" is the only thing left to refuse.
        QTest::newRow("bad simulator value") << QStringList{"--simulate", "--capacity", "x"};
    }
    void refusesBadCommandLines() {
        QFETCH(QStringList, args);
        // Owns the text that argv points into. It is filled completely first, because growing it
        // later could move the strings and leave those pointers dangling.
        std::vector<std::string> keep;
        for (const QString& a : args) keep.push_back(a.toStdString());
        std::vector<const char*> argv;
        for (const auto& a : keep) argv.push_back(a.c_str());
        StartOptions o;
        std::string error;
        QVERIFY(!Parse(argv, o, error));
        QVERIFY(!error.empty());
    }

    void simulatedBoxComesFirstAndAnswers() {
        StartOptions o;
        std::string error;
        QVERIFY(
            Parse({"--simulate", "--firmware-ready", "0", "--port", "/dev/null-box"}, o, error));
        // Declared before the pauser and the box, so it is destroyed after them.
        SimulatedBox simulator;
        const auto ports = PortsToTry(o, simulator, error);
        QVERIFY2(error.empty(), error.c_str());
        QVERIFY(simulator);
        // At least two, not exactly two: only the first two places are fixed, the simulated device
        // and then the --port one.
        QVERIFY(ports && ports->size() >= 2);
        QCOMPARE(ports->at(0), simulator.Device());
        QCOMPARE(ports->at(1), std::string("/dev/null-box"));

        testing::SimPauser pauser(*simulator.onTerminal);
        Box box(&pauser);
        // The outcome shows that --firmware-ready 0 travelled from the command line into the
        // running simulator, and that discovery reached it through the first port.
        const DiscoveryOutcome found = RunDiscovery(ports, box.link, box.programmer);
        QCOMPARE(found, DiscoveryOutcome::FirmwareNotReady);
        QCOMPARE(QString::fromStdString(Result(OutcomeOf(found)).Text()),
                 QString("Please upgrade the firmware!"));
    }
};

QTEST_MAIN(StartOptionsTest)
#include "start_options_test.moc"
