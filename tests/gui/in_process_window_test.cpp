// The window with the simulated box inside the program, as newpellox --simulate runs it on
// Windows: the program's own wiring with its Qt timers and pauses, and the box behind the
// in-process port on the machine's clock. The box is paced at the wire's speed and takes
// 20 ms to program a page, so that every reply comes late: Connect and a Write end only if
// those replies arrive as real time passes, while the window waits on its own timers.
#include <QPushButton>
#include <QtTest>
#include <fstream>
#include <iterator>
#include <memory>

#include "app/in_process_simulator.h"
#include "operations/box.h"
#include "sim/options.h"
#include "support/recording_messages.h"
#include "support/test_dialogs.h"
#include "support/test_files.h"
#include "ui/main_window.h"
#include "ui/main_window_wiring.h"

using namespace pellox;

class InProcessWindowTest : public QObject {
    Q_OBJECT
private slots:
    void connectAndWriteReachTheFlashOnTheMachinesClock() {
        sim::SimOptions options;
        options.box.pacedBitRate = 1000000;
        options.target.pageProgramMs = 20;
        const std::shared_ptr<InProcessSimulator> simulated = MakeInProcessSimulator(options);

        testing::RecordingMessages messages;
        testing::ScriptedWizard wizard;
        wizard.choices = testing::ScriptedWizard::Choices{};  // RL78, supply off, 115200 bps
        testing::PathDialog files;
        files.path = PELLOX_TEST_DATA_DIR "/image/objcopy_s3.mot";  // sample.bin at 0x1FF80
        MainWindowWiring::Options seams;  // the window's own pauses and timers
        seams.messages = &messages;
        seams.wizard = &wizard;
        seams.files = &files;
        MainWindowWiring wiring(seams);
        wiring.OfferSimulatedBox(simulated->port);
        QCOMPARE(wiring.Discover(std::vector<std::string>{SimulatedPort::kDevice}),
                 DiscoveryOutcome::Ready);
        MainWindow& window = wiring.Window();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QTest::mouseClick(qobject_cast<QPushButton*>(window.Control(main_id::kConnect)),
                          Qt::LeftButton);
        QVERIFY(wiring.TheBox().settings.TargetConnected);
        const std::size_t shown = messages.shown.size();
        QTest::mouseClick(qobject_cast<QPushButton*>(window.Control(main_id::kWrite)),
                          Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(messages.shown.size() > shown, 20000);
        QCOMPARE(QString::fromStdString(messages.Last()), QString("Write successfully completed."));

        const std::vector<uint8_t> sample =
            testing::ReadFileBytes(PELLOX_TEST_DATA_DIR "/image/sample.bin");
        QVERIFY(!sample.empty());
        QVERIFY(simulated->target->ReadFlash(0x1FF80, sample.size()) == sample);
    }
};

QTEST_MAIN(InProcessWindowTest)
#include "in_process_window_test.moc"
