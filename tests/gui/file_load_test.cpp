// CFileLoad on the real widgets: its texts and layout, the read after its one tick, the
// progress bar moved by the read, and the result it closes with. And the Qt form of the
// file-open filters.
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QtTest>

#include "image/file_choice.h"
#include "session/session_settings.h"
#include "support/recording_messages.h"
#include "ui/c_file_load.h"
#include "ui/dialog_units.h"
#include "ui/qt_file_dialog.h"

namespace pellox {

namespace {

// Ends a modal run that has gone on too long, so that no test can hang.
void Watchdog(QDialog& dialog) {
    QTimer::singleShot(5000, &dialog, [&dialog] { dialog.done(-1); });
}

class FixedFileDialog final : public FileDialog {
public:
    explicit FixedFileDialog(std::string path) : path_(std::move(path)) {}
    std::optional<std::string> Open(const OpenFileRequest&) override { return path_; }

private:
    std::string path_;
};

}  // namespace

class FileLoadTest : public QObject {
    Q_OBJECT

private slots:
    void showsItsTextsInTheLayoutOfTheDialog() {
        CFileLoad dialog([](ProgressSink&) { return true; });
        QCOMPARE(dialog.windowTitle(), QString("File Loading"));
        QCOMPARE(dialog.Text()->text(), QString("Please wait for loading file..."));
        QCOMPARE(dialog.Progress()->minimum(), 0);
        QCOMPARE(dialog.Progress()->maximum(), 100);
        QCOMPARE(dialog.Progress()->value(), 0);
        const DialogUnits du(dialog.font());
        QCOMPARE(dialog.size(), du.Size(186, 62));
        QCOMPARE(dialog.Progress()->geometry(), du.Rect(7, 22, 172, 11));
        QCOMPARE(dialog.Text()->geometry(), du.Rect(7, 36, 136, 10));
        QCOMPARE(dialog.parent(), nullptr);
    }

    // The read runs once, on the tick 100 ms after the dialog appears, while the dialog
    // shows; its progress reaches the bar; success closes the dialog with OK.
    void runsTheReadAfterItsTickAndClosesWithOk() {
        int reads = 0;
        bool visibleDuringRead = false;
        int barDuringRead = -1;
        qint64 startedAfterMs = -1;
        QElapsedTimer clock;
        CFileLoad* self = nullptr;
        CFileLoad dialog([&](ProgressSink& progress) {
            ++reads;
            startedAfterMs = clock.elapsed();
            visibleDuringRead = self->isVisible();
            progress.SetPosition(42);
            barDuringRead = self->Progress()->value();
            return true;
        });
        self = &dialog;
        Watchdog(dialog);
        QCOMPARE(reads, 0);
        clock.start();
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(reads, 1);
        QVERIFY2(startedAfterMs >= 95, qPrintable(QString::number(startedAfterMs)));
        QVERIFY(visibleDuringRead);
        QCOMPARE(barDuringRead, 42);
        QVERIFY(!dialog.isVisible());
    }

    void failedReadClosesWithCancel() {
        int reads = 0;
        CFileLoad dialog([&](ProgressSink&) {
            ++reads;
            return false;
        });
        Watchdog(dialog);
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QCOMPARE(reads, 1);
    }

    // The whole choice with the window's loading dialog: a real file is read into the
    // image, the progress bar moves (page layout) and the choice reports success.
    void choiceReadsARealFileThroughTheDialog() {
        ProgramImage image;
        testing::RecordingMessages messages;
        // The fixture beside this source file: tests/data/image.
        const QString fixture =
            QFileInfo(QString(__FILE__)).absolutePath() + "/../data/image/srec_cat.mot";
        FixedFileDialog files(QFile::encodeName(fixture).toStdString());
        QtLoadingDialog loading;
        QObject guard;  // the watchdog ends with this test
        QTimer::singleShot(5000, &guard, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->done(-1);
        });
        QVERIFY(ChooseImageFile(image, group::kRX1xx, 640, files, loading, messages));
        QCOMPARE(int(image.PageCount), 7);
        QCOMPARE(image.FileTitle, std::string("srec_cat"));
        QVERIFY(messages.shown.empty());
    }

    void convertsFiltersToQtForm() {
        QCOMPARE(ToQtFilter(ParseFileFilter(kImageFileFilter)),
                 QString("Motorola Format(*.mot) (*.mot);;Motorola Format(*.hex) (*.hex)"));
        QCOMPARE(ToQtFilter(ParseFileFilter(kFirmwareFileFilter)), QString("*.bin (*.bin)"));
        QCOMPARE(ToQtFilter({{"Records", "*.mot;*.s19"}}), QString("Records (*.mot *.s19)"));
    }
};

}  // namespace pellox

QTEST_MAIN(pellox::FileLoadTest)
#include "file_load_test.moc"
