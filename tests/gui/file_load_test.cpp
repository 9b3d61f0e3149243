// CFileLoad on the real widgets: its texts and layout, the read after its one tick, the
// progress bar moved by the read, and the result it closes with. And the file-open
// dialog's choices as both file choices show them.
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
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

// A new QtFileDialog, as a new run of the program makes it, asked for a file of one kind:
// the folder its dialog opened in, and what it returned. It picks `file`, or with an empty
// `file` it is cancelled.
struct Opened {
    QString folder;
    QString chosen;  // "" when the dialog returned nothing
};
Opened OpenDialog(bool firmware, const QString& file) {
    Opened opened;
    QObject guard;
    QTimer::singleShot(50, &guard, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        opened.folder = QFileInfo(dialog->directory().absolutePath()).canonicalFilePath();
        if (file.isEmpty()) {
            dialog->reject();
            return;
        }
        // The file's path typed as its name, as a user may.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (!name) return;
        name->setText(file);
        static_cast<QDialog*>(dialog)->accept();  // OK, as the dialog checks it
    });
    QTimer::singleShot(10000, &guard, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->done(0);
    });
    OpenFileRequest request;
    request.filters = ParseFileFilter(firmware ? kFirmwareFileFilter : kImageFileFilter);
    request.title = kOpenFileTitle;
    request.firmware = firmware;
    QtFileDialog fileDialog(nullptr);
    opened.chosen = QFile::decodeName(fileDialog.Open(request).value_or("").c_str());
    return opened;
}

}  // namespace

class FileLoadTest : public QObject {
    Q_OBJECT

private slots:
    // The settings that the file dialogs keep go to Qt's place for tests (~/.qttest), never
    // to the user's, under a name of this process: the runs side by side (offscreen and
    // under the window manager) keep apart.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName("NewPellox tests");
        QCoreApplication::setApplicationName(
            QString("file_load_test-%1").arg(QCoreApplication::applicationPid()));
    }
    void cleanupTestCase() {
        QSettings settings;
        settings.clear();
        settings.sync();
        QFile::remove(settings.fileName());
        QDir().rmdir(QFileInfo(settings.fileName()).absolutePath());  // when left empty
    }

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
        // The fixture beside this source file: tests/data/image.
        const QString fixture =
            QFileInfo(QString(__FILE__)).absolutePath() + "/../data/image/srec_cat.mot";
        FixedFileDialog files(QFile::encodeName(fixture).toStdString());
        QtLoadingDialog loading;
        QObject guard;  // the watchdog ends with this test
        QTimer::singleShot(5000, &guard, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->done(-1);
        });
        const std::optional<Result> read =
            ChooseImageFile(image, false, group::kRX1xx, 640, files, loading);
        QVERIFY(read && read->outcome == Outcome::Ok);
        QCOMPARE(int(image.PageCount), 7);
        QCOMPARE(image.FileTitle, std::string("srec_cat"));
    }

    // A label that already ends with its patterns, as every choice of the program does, is
    // shown as written; any other label gets its patterns appended.
    void convertsFiltersToQtForm_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("qt");
        QTest::newRow("pattern in the label") << "Motorola Format(*.mot)"
                                              << "*.mot"
                                              << "Motorola Format(*.mot)";
        QTest::newRow("pattern as the label") << "*.bin"
                                              << "*.bin"
                                              << "*.bin";
        QTest::newRow("label without patterns") << "Records"
                                                << "*.mot;*.s19"
                                                << "Records (*.mot *.s19)";
        QTest::newRow("other patterns in the label") << "Old (*.s)"
                                                     << "*.s19"
                                                     << "Old (*.s) (*.s19)";
    }
    void convertsFiltersToQtForm() {
        QFETCH(QString, label);
        QFETCH(QString, pattern);
        QTEST(ToQtFilter({{label.toStdString(), pattern.toStdString()}}), "qt");
    }

    // Both file choices through the real file-open dialog: every choice it offers reads as
    // the program's filter names it, and each shows only the files of its patterns.
    void fileDialogsShowEachFilterAsWritten_data() {
        QTest::addColumn<bool>("firmware");
        QTest::addColumn<QStringList>("shown");  // the choices, in order
        QTest::addColumn<QStringList>("files");  // the files each choice lists, by name
        QTest::newRow("image file")
            << false
            << QStringList{"Motorola Format(*.mot)", "Motorola Format(*.hex)",
                           "ELF Format(*.elf *.abs *.axf)"}
            << QStringList{"blink.mot", "blink.hex", "blink.abs blink.axf blink.elf"};
        QTest::newRow("firmware file") << true << QStringList{"*.bin"} << QStringList{"box.bin"};
    }
    void fileDialogsShowEachFilterAsWritten() {
        QFETCH(bool, firmware);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, files);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const char* name : {"blink.mot", "blink.hex", "blink.elf", "blink.abs", "blink.axf",
                                 "box.bin", "notes.txt"}) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QStringList offered, title;
        QList<QStringList> listed;
        QObject guard;
        QTimer::singleShot(50, &guard, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            title << dialog->windowTitle();
            auto* combo = dialog->findChild<QComboBox*>("fileTypeCombo");
            for (int i = 0; combo && i < combo->count(); ++i) offered << combo->itemText(i);
            dialog->setDirectory(dir.path());
            auto* view = dialog->findChild<QListView*>("listView");
            const QStringList filters = dialog->nameFilters();
            for (int i = 0; i < filters.size(); ++i) {
                dialog->selectNameFilter(filters[i]);
                // The folder is read and filtered in the background: wait (bounded) until
                // the list has settled on this choice's file.
                QStringList names;
                for (int tries = 0; tries < 200; ++tries) {
                    QTest::qWait(10);
                    names.clear();
                    const QModelIndex root = view->rootIndex();
                    for (int row = 0; row < view->model()->rowCount(root); ++row) {
                        names << view->model()->index(row, 0, root).data().toString();
                    }
                    names.sort();
                    if (i < files.size() && names.join(' ') == files[i]) break;
                }
                listed << names;
            }
            dialog->reject();
        });
        QTimer::singleShot(10000, &guard, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->done(0);
        });

        ProgramImage image;
        QtFileDialog fileDialog(nullptr);
        QtLoadingDialog loading;
        const bool chosen =
            ChooseImageFile(image, firmware, group::kRL78, 640, fileDialog, loading).has_value();
        QVERIFY(!chosen);  // cancelled
        QCOMPARE(title, QStringList{"Select open file"});
        QCOMPARE(offered, shown);
        QCOMPARE(listed.size(), files.size());
        for (int i = 0; i < files.size(); ++i) QCOMPARE(listed[i].join(' '), files[i]);
    }

    // Each kind of file has its own remembered folder: a new dialog (as in a new run) opens in
    // the folder of the last file of its kind chosen, wherever the other kind's dialog was
    // left (Qt alone would open every dialog where the last one was left), and a cancelled
    // dialog changes nothing. The settings hold the two folders and nothing else.
    void fileDialogsOpenInTheFolderOfTheLastFileOfTheirKind() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir root(dir.path());
        QVERIFY(root.mkdir("images") && root.mkdir("firmware"));
        const QString images = QFileInfo(root.filePath("images")).canonicalFilePath();
        const QString firmware = QFileInfo(root.filePath("firmware")).canonicalFilePath();
        const QString image = images + "/blink.mot", bin = firmware + "/box.bin";
        for (const QString& name : {image, bin}) {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        Opened opened = OpenDialog(false, image);
        QCOMPARE(opened.chosen, image);
        opened = OpenDialog(true, bin);
        QCOMPARE(opened.chosen, bin);
        QCOMPARE(OpenDialog(false, "").folder, images);
        QCOMPARE(OpenDialog(true, "").folder, firmware);
        QCOMPARE(OpenDialog(false, "").folder, images);

        QSettings settings;
        QCOMPARE(settings.allKeys(), QStringList({kFirmwareFolderKey, kImageFolderKey}));
        QCOMPARE(settings.value(kImageFolderKey).toString(), images);
        QCOMPARE(settings.value(kFirmwareFolderKey).toString(), firmware);
    }
};

}  // namespace pellox

QTEST_MAIN(pellox::FileLoadTest)
#include "file_load_test.moc"
