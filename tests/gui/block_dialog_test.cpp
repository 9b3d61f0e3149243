// CRxBlock on the real widgets: its rows and looks, and the wiring of the check boxes,
// "Select/Deselect All", OK and Escape to the block selection model.
#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include "session/operation_state.h"
#include "session/session_settings.h"
#include "support/recording_messages.h"
#include "ui/c_rx_block.h"

namespace pellox {

class BlockDialogTest : public QObject {
    Q_OBJECT

private:
    SessionSettings settings;
    OperationState state;
    testing::RecordingMessages messages;

    // An RL78 target: 64 code blocks of 2 KB, 4 data blocks.
    void Connected() {
        settings = {};
        state = {};
        messages.shown.clear();
        settings.TargetFamily = family::kRL78;
        settings.TargetGroup = group::kRL78;
        settings.CodeFlashEnd = 0x1FFFF;
        for (uint32_t i = 0; i < 64; ++i) settings.BlockStart[i] = i * 0x800;
        for (uint32_t i = 0; i < 4; ++i) settings.BlockStart[64 + i] = 0xF1000 + i * 0x400;
        settings.BlockCount = 68;
    }

private slots:
    void init() { Connected(); }

    void showsTheRowsInTheLookOfTheDialog() {
        BlockSelection selection(settings, state);
        CRxBlock dialog(selection, messages);
        QCOMPARE(dialog.windowTitle(), QString("Block Setting"));
        QTreeWidget* list = dialog.List();
        QCOMPARE(list->topLevelItemCount(), 68);
        QCOMPARE(list->headerItem()->text(0), QString("Block"));
        QCOMPARE(list->headerItem()->text(1), QString("Start Address"));
        QCOMPARE(list->header()->sectionSize(0), 70);
        QCOMPARE(list->header()->sectionSize(1), 85);
        QCOMPARE(list->topLevelItem(0)->text(0), QString("EB0"));
        QCOMPARE(list->topLevelItem(0)->text(1), QString("0x00000"));
        QCOMPARE(list->topLevelItem(63)->text(0), QString("EB63"));
        QCOMPARE(list->topLevelItem(64)->text(0), QString("DB0"));
        QCOMPARE(list->topLevelItem(64)->text(1), QString("0xF1000"));
        QCOMPARE(list->topLevelItem(67)->text(0), QString("DB3"));
        QCOMPARE(list->topLevelItem(0)->textAlignment(0), int(Qt::AlignCenter));
        QCOMPARE(list->topLevelItem(0)->checkState(0), Qt::Unchecked);
        QCOMPARE(list->palette().color(QPalette::Base), QColor(0, 0, 0));
        QCOMPARE(list->palette().color(QPalette::Text), QColor(0, 255, 0));
        QCOMPARE(list->topLevelItem(5)->foreground(1).color(), QColor(0, 255, 0));
        QVERIFY(!list->isSortingEnabled());
        QCOMPARE(dialog.SelectAll()->text(), QString("Select/Deselect All"));
        // OK is the only button: no Cancel.
        const auto buttons = dialog.findChildren<QPushButton*>();
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(buttons[0]->text(), QString("OK"));
        QVERIFY(buttons[0]->isDefault());
        // The layout grows with the dialog font: 175 x 188 dialog units.
        QVERIFY(dialog.width() > 175 && dialog.height() > 188);
        QVERIFY(list->geometry().bottom() < dialog.height());
        QVERIFY(dialog.Ok()->geometry().right() < dialog.width());
    }

    // The table, "Select/Deselect All" and OK lie apart and inside the dialog, none cut
    // shorter than it asks to be; the table's scroll arrows stay uncovered. This case runs
    // again at scale 2 and under the window manager.
    void controlsDoNotOverlap() {
        BlockSelection selection(settings, state);
        CRxBlock dialog(selection, messages);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QList<QPair<const char*, QWidget*>> controls{
            {"table", dialog.List()}, {"check box", dialog.SelectAll()}, {"OK", dialog.Ok()}};
        auto describe = [](const char* name, const QRect& r) {
            return QString("%1 at %2,%3 %4x%5")
                .arg(name)
                .arg(r.x())
                .arg(r.y())
                .arg(r.width())
                .arg(r.height());
        };
        for (int i = 0; i < controls.size(); ++i) {
            const auto& [name, widget] = controls[i];
            const QRect r = widget->geometry();
            QVERIFY2(dialog.rect().contains(r), qPrintable(describe(name, r)));
            for (int j = i + 1; j < controls.size(); ++j) {
                const QRect other = controls[j].second->geometry();
                QVERIFY2(!r.intersects(other),
                         qPrintable(describe(name, r) + ", " + describe(controls[j].first, other)));
            }
        }
        for (const auto& [name, widget] : controls.mid(1)) {
            const QSize asked = widget->minimumSizeHint();
            QVERIFY2(widget->width() >= asked.width() && widget->height() >= asked.height(),
                     qPrintable(describe(name, widget->geometry()) +
                                QString(" asks for %1x%2").arg(asked.width()).arg(asked.height())));
        }
    }

    void okTakesTheCheckedRowsInListOrder() {
        BlockSelection selection(settings, state);
        CRxBlock dialog(selection, messages);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.List()->topLevelItem(5)->setCheckState(0, Qt::Checked);
        dialog.List()->topLevelItem(2)->setCheckState(0, Qt::Checked);
        QTest::mouseClick(dialog.Ok(), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(state.eraseRemaining, uint16_t(2));
        QCOMPARE(state.eraseList[0], uint16_t(2));
        QCOMPARE(state.eraseList[1], uint16_t(5));
        QVERIFY(messages.shown.empty());
    }

    void selectAllChecksAndClearsEveryRow() {
        BlockSelection selection(settings, state);
        CRxBlock dialog(selection, messages);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.List()->topLevelItem(7)->setCheckState(0, Qt::Checked);
        QTest::mouseClick(dialog.SelectAll(), Qt::LeftButton);
        QVERIFY(dialog.SelectAll()->isChecked());
        for (int i = 0; i < 68; ++i) {
            QCOMPARE(dialog.List()->topLevelItem(i)->checkState(0), Qt::Checked);
            QVERIFY(selection.IsChecked(i));
        }
        QTest::mouseClick(dialog.SelectAll(), Qt::LeftButton);
        for (int i = 0; i < 68; ++i) {
            QCOMPARE(dialog.List()->topLevelItem(i)->checkState(0), Qt::Unchecked);
            QVERIFY(!selection.IsChecked(i));
        }
    }

    void okWithNothingCheckedWarnsAndStaysOpen() {
        BlockSelection selection(settings, state);
        CRxBlock dialog(selection, messages);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClick(&dialog, Qt::Key_Return);  // the default button
        QVERIFY(dialog.isVisible());
        QCOMPARE(int(messages.shown.size()), 1);
        QCOMPARE(QString::fromStdString(messages.shown[0].text),
                 QString("You haven't selected erase block."));
        QCOMPARE(QString::fromStdString(messages.shown[0].caption), QString("WARNING"));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void theSelectorRunsTheDialogModally() {
        QtBlockSelector selector(messages);
        BlockSelection accepted(settings, state);
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<CRxBlock*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->List()->topLevelItem(3)->setCheckState(0, Qt::Checked);
            QTest::mouseClick(dialog->Ok(), Qt::LeftButton);
        });
        QVERIFY(selector.Run(accepted));
        QCOMPARE(state.eraseRemaining, uint16_t(1));
        QCOMPARE(state.eraseList[0], uint16_t(3));

        BlockSelection cancelled(settings, state);
        QTimer::singleShot(0, [] {
            auto* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            dialog->close();  // the close box
        });
        QVERIFY(!selector.Run(cancelled));
    }
};

}  // namespace pellox

QTEST_MAIN(pellox::BlockDialogTest)
#include "block_dialog_test.moc"
