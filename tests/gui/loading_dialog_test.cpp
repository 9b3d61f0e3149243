// LoadingDialog on the real widgets: its texts and layout, the read after its one tick, the
// progress bar moved by the read, and the result it closes with. And the file-open dialog:
// its title and choices as each file choice shows them, what it remembers and its size.
#include "ui/loading_dialog.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include "image/file_choice.h"
#include "own_settings.h"
#include "session/session_settings.h"
#include "support/recording_messages.h"
#include "ui/dialog_units.h"
#include "ui/open_file_dialog.h"

Q_DECLARE_METATYPE(pellox::FilePurpose)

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

// The files of the folder that the file dialogs are shown, sorted as the lists are compared
// (capitals first).
constexpr const char* kFolderFiles =
    "BLINK.S19 blink.abs blink.axf blink.elf blink.hex blink.ihex blink.mot blink.s28 blink.s37 "
    "blink.srec box.bin notes.txt";

// A new OpenFileDialogRunner, as a new run of the program makes it, asked for a file of one kind:
// the folder and the filter its dialog opened with, and what it returned. It picks `file`
// under `filter` (when given), or with an empty `file` it is cancelled.
struct Opened {
    QString folder;
    QString filter;
    QString chosen;  // "" when the dialog returned nothing
};
Opened OpenDialog(FilePurpose purpose, const QString& file, const QString& filter = {}) {
    Opened opened;
    QObject guard;
    QTimer::singleShot(50, &guard, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        opened.folder = QFileInfo(dialog->directory().absolutePath()).canonicalFilePath();
        opened.filter = dialog->selectedNameFilter();
        if (file.isEmpty()) {
            dialog->reject();
            return;
        }
        if (!filter.isEmpty()) dialog->selectNameFilter(filter);
        // The file's path typed as its name, as a user may.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (!name) return;
        name->setText(file);
        static_cast<QDialog*>(dialog)->accept();  // OK, as the dialog checks it
    });
    QTimer::singleShot(10000, &guard, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->done(0);
    });
    OpenFileDialogRunner fileDialog(nullptr);
    opened.chosen =
        QFile::decodeName(fileDialog.Open(OpenFileRequest::For(purpose)).value_or("").c_str());
    return opened;
}

}  // namespace

class LoadingDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(settings_.Valid()); }

    void showsItsTextsInTheLayoutOfTheDialog() {
        LoadingDialog dialog([](ProgressSink&) { return true; });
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
        LoadingDialog* self = nullptr;
        LoadingDialog dialog([&](ProgressSink& progress) {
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
        LoadingDialog dialog([&](ProgressSink&) {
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
        LoadingDialogRunner loading;
        QObject guard;  // the watchdog ends with this test
        QTimer::singleShot(5000, &guard, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->done(-1);
        });
        const std::optional<Result> read =
            ChooseImageFile(image, FilePurpose::Write, group::kRX1xx, 640, files, loading);
        QVERIFY(read && read->outcome == Outcome::Ok);
        QCOMPARE(int(image.PageCount), 7);
        QCOMPARE(image.FileTitle, std::string("srec_cat"));
    }

    void convertsFiltersToQtForm() {
        QCOMPARE(QtNameFilters({{"Intel HEX", {"*.hex", "*.ihex"}}, {"All files", {"*"}}}),
                 QStringList({"Intel HEX (*.hex *.ihex)", "All files (*)"}));
    }

    // The file choices through the real file-open dialog: its title says what is asked,
    // every choice it offers reads as the program names it, and each shows only the files
    // of its patterns, whatever the case of their names.
    void fileDialogsShowEachFilterAsWritten_data() {
        QTest::addColumn<FilePurpose>("purpose");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("shown");  // the choices, in order
        QTest::addColumn<QStringList>("files");  // the files each choice lists, by name
        const QString records = "BLINK.S19 blink.mot blink.s28 blink.s37 blink.srec";
        const QString hex = "blink.hex blink.ihex";
        const QString elf = "blink.abs blink.axf blink.elf";
        const QString all = kFolderFiles;
        const QStringList imageChoices{
            "Image files (*.mot *.srec *.s19 *.s28 *.s37 *.hex *.ihex *.elf *.abs *.axf)",
            "Motorola S-record (*.mot *.srec *.s19 *.s28 *.s37)", "Intel HEX (*.hex *.ihex)",
            "ELF (*.elf *.abs *.axf)", "All files (*)"};
        const QStringList imageFiles{
            "BLINK.S19 blink.abs blink.axf blink.elf blink.hex blink.ihex blink.mot blink.s28 "
            "blink.s37 blink.srec",
            records, hex, elf, all};
        QTest::newRow("write") << FilePurpose::Write << "Choose the image to write" << imageChoices
                               << imageFiles;
        QTest::newRow("load") << FilePurpose::Load << "Choose the image to load" << imageChoices
                              << imageFiles;
        QTest::newRow("firmware") << FilePurpose::Firmware << "Choose the box's firmware"
                                  << QStringList{"Pellox firmware (*.bin)", "All files (*)"}
                                  << QStringList{"box.bin", all};
    }
    void fileDialogsShowEachFilterAsWritten() {
        QFETCH(FilePurpose, purpose);
        QFETCH(QString, title);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, files);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const QString& name : QString(kFolderFiles).split(' ')) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QStringList offered, titles;
        QList<QStringList> listed;
        QObject guard;
        QTimer::singleShot(50, &guard, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            titles << dialog->windowTitle();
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
        OpenFileDialogRunner fileDialog(nullptr);
        LoadingDialogRunner loading;
        const bool chosen =
            ChooseImageFile(image, purpose, group::kRL78, 640, fileDialog, loading).has_value();
        QVERIFY(!chosen);  // cancelled
        QCOMPARE(titles, QStringList{title});
        QCOMPARE(offered, shown);
        QCOMPARE(listed.size(), files.size());
        for (int i = 0; i < files.size(); ++i) QCOMPARE(listed[i].join(' '), files[i]);
    }

    // Each kind of file has its own remembered folder and filter: a new dialog (as in a new
    // run) opens in the folder of the last file of its kind chosen, under the filter it was
    // chosen with, wherever the other kind's dialog was left (Qt alone would open every
    // dialog where the last one was left); Write and Load share theirs. A cancelled dialog
    // changes nothing, and a filter that is no longer offered gives way to the first one.
    // The settings hold the two folders and the two filters and nothing else.
    void fileDialogsOpenWhereTheLastFileOfTheirKindWasChosen() {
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
        const QString records = "Motorola S-record (*.mot *.srec *.s19 *.s28 *.s37)";
        const QString anyFile = "All files (*)";

        Opened opened = OpenDialog(FilePurpose::Write, image, records);
        QCOMPARE(opened.chosen, image);
        opened = OpenDialog(FilePurpose::Firmware, bin, anyFile);
        QCOMPARE(opened.chosen, bin);
        QCOMPARE(opened.filter, QString("Pellox firmware (*.bin)"));  // the first, at first
        opened = OpenDialog(FilePurpose::Load, "");
        QCOMPARE(opened.folder, images);
        QCOMPARE(opened.filter, records);
        opened = OpenDialog(FilePurpose::Firmware, "");
        QCOMPARE(opened.folder, firmware);
        QCOMPARE(opened.filter, anyFile);
        opened = OpenDialog(FilePurpose::Write, "");
        QCOMPARE(opened.folder, images);
        QCOMPARE(opened.filter, records);

        QSettings settings;
        QStringList keys = settings.allKeys();
        keys.sort();
        QCOMPARE(keys, QStringList({kFirmwareFilterKey, kImageFilterKey, kFirmwareFolderKey,
                                    kImageFolderKey}));
        QCOMPARE(settings.value(kImageFolderKey).toString(), images);
        QCOMPARE(settings.value(kFirmwareFolderKey).toString(), firmware);
        QCOMPARE(settings.value(kImageFilterKey).toString(), records);
        QCOMPARE(settings.value(kFirmwareFilterKey).toString(), anyFile);

        settings.setValue(kImageFilterKey, "Motorola Format(*.mot)");  // an earlier version's
        settings.sync();
        QCOMPARE(OpenDialog(FilePurpose::Write, "").filter,
                 QString("Image files (*.mot *.srec *.s19 *.s28 *.s37 *.hex *.ihex *.elf *.abs "
                         "*.axf)"));
    }

    // Qt's own dialog opens wide enough for every column of its detail view (Name, Size,
    // Type, Date Modified) beside each other, with room for the scroll bar of a long folder,
    // the names of its columns whole. This case runs again at scale 2 and under the window
    // manager.
    void fileDialogShowsItsColumnsWhole_data() {
        QTest::addColumn<FilePurpose>("purpose");
        QTest::newRow("image") << FilePurpose::Write;
        QTest::newRow("firmware") << FilePurpose::Firmware;
    }
    void fileDialogShowsItsColumnsWhole() {
        QFETCH(FilePurpose, purpose);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        constexpr int kFiles = 80;  // more than the view shows at once
        for (int i = 0; i < kFiles; ++i) {
            QFile file(dir.filePath(QString("image_%1.mot").arg(i, 2, 10, QChar('0'))));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(1000 + 1000 * i, 'S'));  // sizes in bytes and in KiB
        }
        OpenFileDialog dialog(OpenFileRequest::For(purpose));
        dialog.setDirectory(dir.path());
        dialog.selectNameFilter("All files (*)");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* view = dialog.findChild<QTreeView*>("treeView");
        QVERIFY(view && view->isVisible());
        QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), kFiles);
        QTRY_VERIFY(view->verticalScrollBar()->isVisible());
        const QHeaderView* header = view->header();
        QCOMPARE(header->count(), 4);
        const QString sizes = QString("sections %1, %2, %3, %4 in %5")
                                  .arg(header->sectionSize(0))
                                  .arg(header->sectionSize(1))
                                  .arg(header->sectionSize(2))
                                  .arg(header->sectionSize(3))
                                  .arg(view->viewport()->width());
        QVERIFY2(header->length() <= view->viewport()->width(), qPrintable(sizes));
        for (int i = 0; i < header->count(); ++i) {
            QVERIFY2(!header->isSectionHidden(i), qPrintable(QString::number(i)));
            QVERIFY2(header->sectionSize(i) >= header->sectionSizeHint(i),
                     qPrintable(header->model()->headerData(i, Qt::Horizontal).toString() + ": " +
                                sizes));
        }
        // Each file's size, type and time fit in their cells.
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.widget = view;
        option.font = view->font();
        const QAbstractItemModel* model = view->model();
        for (int row = 0; row < kFiles; ++row) {
            for (int column = 1; column < header->count(); ++column) {
                const QModelIndex index = model->index(row, column, view->rootIndex());
                const int wanted =
                    view->itemDelegateForIndex(index)->sizeHint(option, index).width();
                QVERIFY2(wanted <= header->sectionSize(column),
                         qPrintable(index.data().toString() + " needs " + QString::number(wanted) +
                                    ": " + sizes));
            }
        }
        // The list of filters shows its longest choice.
        const auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
        QVERIFY(types && types->width() >= types->sizeHint().width());
        QVERIFY(dialog.frameGeometry().width() <= dialog.screen()->availableGeometry().width());
    }

private:
    testing::OwnSettings settings_;
};

}  // namespace pellox

QTEST_MAIN(pellox::LoadingDialogTest)
#include "loading_dialog_test.moc"
