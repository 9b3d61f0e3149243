// BlockDialog on the real widgets: its rows and looks, its layout at any size, and the wiring of
// the check boxes, "Select/Deselect All", OK, Cancel and Escape to the block selection model.
#include "ui/block_dialog.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include "session/session_settings.h"
#include "support/recording_messages.h"
#include "ui/dialog_units.h"

namespace pellox {

// Qt Test runs each private slot as a test of its own, so a new test has to stand in that section,
// while Connected stays outside it as a helper. The tests build their selection and dialog on the
// stack from the shared settings, with the selection first because the dialog works on it and must
// be destroyed before it.
class BlockDialogTest : public QObject {
    Q_OBJECT

private:
    // The block table behind each BlockSelection. It has to be filled before a selection is built
    // from it.
    SessionSettings settings;
    // Records warnings instead of opening a message box, which would hold up the test until
    // someone closed it.
    testing::RecordingMessages messages;

    // An RL78 target: 64 code blocks of 2 KB, 4 data blocks.
    void Connected() {
        // Starts from defaults, so nothing a former test left in the table can reach the next one.
        settings = {};
        messages.shown.clear();
        settings.TargetFamily = family::kRL78;
        settings.TargetGroup = group::kRL78;
        // The last address of 64 blocks of 0x800 bytes: 64 * 0x800 - 1 = 0x1FFFF.
        settings.CodeFlashEnd = 0x1FFFF;
        // Ends are inclusive: block 63 runs from 0x1F800 to 0x1FFFF.
        for (uint32_t i = 0; i < 64; ++i) {
            settings.BlockStart[i] = i * 0x800;
            settings.BlockEnd[i] = i * 0x800 + 0x7FF;
        }
        // Data blocks follow the code blocks in the same table, at indexes 64 to 67. The last one
        // is 0xF1C00 to 0xF1FFF.
        for (uint32_t i = 0; i < 4; ++i) {
            settings.BlockStart[64 + i] = 0xF1000 + i * 0x400;
            settings.BlockEnd[64 + i] = 0xF1000 + i * 0x400 + 0x3FF;
        }
        settings.BlockCount = 68;
    }

private slots:
    // Qt Test calls init before every test function, so each starts with the full table and no
    // messages.
    void init() { Connected(); }

    void showsTheRowsInTheLookOfTheDialog() {
        BlockSelection selection(settings);
        BlockDialog dialog(selection, messages);
        QCOMPARE(dialog.windowTitle(), QString("Erase blocks"));
        QTreeWidget* list = dialog.List();
        QCOMPARE(list->topLevelItemCount(), 68);
        QCOMPARE(list->headerItem()->text(0), QString("Block"));
        QCOMPARE(list->headerItem()->text(1), QString("Addresses"));
        QCOMPARE(list->headerItem()->text(2), QString("Size"));
        QCOMPARE(list->header()->sectionSize(0), 70);
        const struct {
            int row;
            const char *name, *range, *size;
        } rows[] = {{0, "EB0", "0x00000 - 0x007FF", "2 KB"},
                    {63, "EB63", "0x1F800 - 0x1FFFF", "2 KB"},
                    {64, "DB0", "0xF1000 - 0xF13FF", "1 KB"},
                    {67, "DB3", "0xF1C00 - 0xF1FFF", "1 KB"}};
        // The rows picked are the first and last of each kind. They show that the numbering starts
        // again at DB0 in row 64 and that the size changes from 2 KB to 1 KB there.
        for (const auto& r : rows) {
            const QTreeWidgetItem* item = list->topLevelItem(r.row);
            QCOMPARE(item->text(0), QString(r.name));
            QCOMPARE(item->text(1), QString(r.range));
            QCOMPARE(item->text(2), QString(r.size));
        }
        QCOMPARE(list->topLevelItem(0)->textAlignment(0), int(Qt::AlignCenter));
        QCOMPARE(list->topLevelItem(0)->checkState(0), Qt::Unchecked);
        QCOMPARE(list->palette().color(QPalette::Base), QColor(0, 0, 0));
        QCOMPARE(list->palette().color(QPalette::Text), QColor(0, 255, 0));
        // The cells carry the colour themselves, apart from the palette, so each column is looked
        // at. Row 5 serves as the sample.
        for (int column = 0; column < 3; ++column) {
            QCOMPARE(list->topLevelItem(5)->foreground(column).color(), QColor(0, 255, 0));
        }
        // A row's position is its block index, and a sorted list would tie the check boxes to
        // other blocks.
        QVERIFY(!list->isSortingEnabled());
        QCOMPARE(dialog.SelectAll()->text(), QString("Select/Deselect All"));
        // OK, the default button, and Cancel.
        QStringList buttons;
        // The search goes through nested widgets too, so it finds buttons inside a button box. The
        // "Select/Deselect All" box is a QCheckBox and is not among them.
        for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
            buttons << button->text();
        }
        // The order of the buttons can differ between platforms, so only the set of texts is
        // compared.
        buttons.sort();
        QCOMPARE(buttons, QStringList({"Cancel", "OK"}));
        QVERIFY(dialog.Ok()->isDefault());
        QVERIFY(!dialog.Cancel()->isDefault());
        // As high as it has always been (188 dialog units) and at least as wide (175).
        const DialogUnits du(dialog.font());
        QCOMPARE(dialog.height(), du.Y(188));
        QVERIFY(dialog.width() >= du.X(175));
    }

    // At its first size, at the smallest the window manager may make it and at a large one:
    // the list above the check box and the buttons, all inside the dialog and apart, none cut
    // shorter than it asks to be, the list's bottom edge and its scroll arrow uncovered. At
    // first every column of the list shows whole beside its scroll bar, and each text whole
    // in its cell. This case runs again at scale 2 and under the window manager.
    void controlsStayApartAndInsideAtAnySize() {
        BlockSelection selection(settings);
        BlockDialog dialog(selection, messages);
        dialog.show();
        // Positions and sizes mean little before the window is on the screen and its layout has
        // run.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTreeWidget* list = dialog.List();
        const QHeaderView* header = list->header();
        // The scroll bar may appear only after further events, so this waits for it. The width
        // checks below depend on it, because it takes its room from the viewport.
        QTRY_VERIFY(list->verticalScrollBar()->isVisible());
        QVERIFY2(
            header->length() <= list->viewport()->width(),
            qPrintable(
                QString("columns %1 in %2").arg(header->length()).arg(list->viewport()->width())));
        // Built by hand from the list's own state and font, so that the delegate measures the text
        // as it would for drawing.
        QStyleOptionViewItem option;
        option.initFrom(list);
        option.widget = list;
        option.font = list->font();
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            // Column 0 is left out, as its width is a set value and its cells also hold the check
            // box.
            for (int column = 1; column < 3; ++column) {
                const QModelIndex index = list->model()->index(row, column);
                const int wanted =
                    list->itemDelegateForIndex(index)->sizeHint(option, index).width();
                QVERIFY2(wanted <= header->sectionSize(column),
                         qPrintable(QString("%1 needs %2 of %3")
                                        .arg(index.data().toString())
                                        .arg(wanted)
                                        .arg(header->sectionSize(column))));
            }
        }

        // The list has to stay first: the checks for i > 0 below treat all the others as controls
        // that lie under it.
        const QList<QPair<const char*, QWidget*>> controls{{"table", dialog.List()},
                                                           {"check box", dialog.SelectAll()},
                                                           {"OK", dialog.Ok()},
                                                           {"Cancel", dialog.Cancel()}};
        // Where a control lies in the dialog (the buttons lie in a box of their own).
        auto place = [&dialog](QWidget* w) {
            // A widget's own position is relative to its parent, so it is mapped to the dialog to
            // make the rectangles comparable.
            return QRect(w->mapTo(&dialog, QPoint(0, 0)), w->size());
        };
        auto describe = [](const char* name, const QRect& r) {
            return QString("%1 at %2,%3 %4x%5")
                .arg(name)
                .arg(r.x())
                .arg(r.y())
                .arg(r.width())
                .arg(r.height());
        };
        const QSize first = dialog.size();
        // Taken once at the first size. Since only the list may grow, this difference must be the
        // same at the other sizes.
        const QSize room = first - list->size();  // the margins and the bottom row
        // The order goes from the first size down to the smallest and then up to double, so the
        // layout is tried both shrinking and growing.
        for (const QSize& size : {first, dialog.minimumSize(), first * 2}) {
            dialog.resize(size);
            // A window manager may apply the new size late, so this waits. A request below the
            // minimum in either direction ends at the minimum, which expandedTo reckons with.
            QTRY_COMPARE(dialog.size(), size.expandedTo(dialog.minimumSize()));
            const QString at = QString(" in %1x%2").arg(dialog.width()).arg(dialog.height());
            for (int i = 0; i < controls.size(); ++i) {
                const auto& [name, widget] = controls[i];
                const QRect r = place(widget);
                QVERIFY2(widget->isVisible(), name);
                QVERIFY2(dialog.rect().contains(r), qPrintable(describe(name, r) + at));
                // Starting at i + 1 compares each pair once, six pairs for the four controls.
                for (int j = i + 1; j < controls.size(); ++j) {
                    const QRect other = place(controls[j].second);
                    QVERIFY2(!r.intersects(other),
                             qPrintable(describe(name, r) + ", " +
                                        describe(controls[j].first, other) + at));
                }
                if (i > 0) {
                    // QRect::bottom() is the last row inside the rectangle. A list at y 10 with
                    // height 100 ends at 109, so a control at 110 passes and one at 109 does not.
                    QVERIFY2(place(list).bottom() < r.top(),
                             qPrintable(describe(name, r) + " below the list" + at));
                    const QSize asked = widget->minimumSizeHint();
                    QVERIFY2(
                        widget->width() >= asked.width() && widget->height() >= asked.height(),
                        qPrintable(
                            describe(name, r) +
                            QString(" asks for %1x%2").arg(asked.width()).arg(asked.height())));
                }
            }
            // The list takes what the dialog grows by; the buttons keep to its right.
            QCOMPARE(dialog.size() - list->size(), room);
            // The right edge of Cancel has to lie in the last third of the width: at 600 pixels it
            // must be past 400.
            QVERIFY(place(dialog.Cancel()).right() > dialog.width() * 2 / 3);
        }
        // Its size is not fixed.
        QVERIFY(dialog.minimumSize().height() < first.height());
        // Twice the first size must fit under the maximum, as otherwise the large size tried above
        // would have been cut down.
        QVERIFY(dialog.maximumSize().width() > first.width() * 2);
        QVERIFY(dialog.maximumSize().height() > first.height() * 2);
    }

    // Cancel closes the dialog, and whatever was ticked is erased nowhere.
    void cancelTakesNothing() {
        BlockSelection selection(settings);
        BlockDialog dialog(selection, messages);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Setting the state in code changes the item just as a tick by the user does, so the
        // dialog gets the same notice.
        dialog.List()->topLevelItem(2)->setCheckState(0, Qt::Checked);
        QTest::mouseClick(dialog.Cancel(), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // The tick alone must not fill the result, which is taken over only by OK.
        QVERIFY(selection.Blocks().empty());
        QVERIFY(messages.shown.empty());
    }

    void okTakesTheCheckedRowsInListOrder() {
        BlockSelection selection(settings);
        BlockDialog dialog(selection, messages);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Row 5 is ticked before row 2, yet the result is {2, 5}: the order comes from the list
        // and not from the clicks.
        dialog.List()->topLevelItem(5)->setCheckState(0, Qt::Checked);
        dialog.List()->topLevelItem(2)->setCheckState(0, Qt::Checked);
        QTest::mouseClick(dialog.Ok(), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(selection.Blocks(), (std::vector<uint16_t>{2, 5}));
        QVERIFY(messages.shown.empty());
    }

    void selectAllChecksAndClearsEveryRow() {
        BlockSelection selection(settings);
        BlockDialog dialog(selection, messages);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // One row is ticked beforehand, so the first click has to complete a mixed list and not
        // just turn each row over, which would clear row 7.
        dialog.List()->topLevelItem(7)->setCheckState(0, Qt::Checked);
        QTest::mouseClick(dialog.SelectAll(), Qt::LeftButton);
        QVERIFY(dialog.SelectAll()->isChecked());
        for (int i = 0; i < 68; ++i) {
            QCOMPARE(dialog.List()->topLevelItem(i)->checkState(0), Qt::Checked);
            // The model is asked as well as the widget, because the blocks to erase come from the
            // model and the two could drift apart.
            QVERIFY(selection.IsChecked(i));
        }
        QTest::mouseClick(dialog.SelectAll(), Qt::LeftButton);
        for (int i = 0; i < 68; ++i) {
            QCOMPARE(dialog.List()->topLevelItem(i)->checkState(0), Qt::Unchecked);
            QVERIFY(!selection.IsChecked(i));
        }
    }

    void okWithNothingCheckedWarnsAndStaysOpen() {
        BlockSelection selection(settings);
        BlockDialog dialog(selection, messages);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The key goes to the dialog itself, which passes Return on to its default button, so this
        // also tests that OK is reached without the mouse.
        QTest::keyClick(&dialog, Qt::Key_Return);  // the default button
        QVERIFY(dialog.isVisible());
        QCOMPARE(int(messages.shown.size()), 1);
        QCOMPARE(QString::fromStdString(messages.shown[0].text),
                 QString("You haven't selected erase block."));
        QCOMPARE(QString::fromStdString(messages.shown[0].caption), QString("WARNING"));
        // After the refused OK the dialog must still be able to close in the usual way, with the
        // result of a cancel.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void theSelectorRunsTheDialogModally() {
        BlockDialogRunner selector(messages);
        BlockSelection accepted(settings);
        // Run does not return until the dialog closes, so the click has to be queued beforehand.
        // The timer fires once the dialog's own event loop is running.
        QTimer::singleShot(0, [] {
            // The runner creates the dialog itself, so the test can reach it only as the active
            // modal widget. The cast gives null if some other widget is in front.
            auto* dialog = qobject_cast<BlockDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->List()->topLevelItem(3)->setCheckState(0, Qt::Checked);
            QTest::mouseClick(dialog->Ok(), Qt::LeftButton);
        });
        QVERIFY(selector.Run(accepted));
        QCOMPARE(accepted.Blocks(), std::vector<uint16_t>{3});

        BlockSelection cancelled(settings);
        // A single-shot timer fires once, so the second Run needs one of its own.
        QTimer::singleShot(0, [] {
            auto* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            // Closing a visible QDialog counts as rejecting it, so Run reports false here as it
            // would for Cancel.
            dialog->close();  // the close box
        });
        QVERIFY(!selector.Run(cancelled));
    }
};

}  // namespace pellox

// Supplies main with an application object and runs the slots. The moc output is included after it
// because a class with Q_OBJECT declared in a source file needs its generated code in the same
// file.
QTEST_MAIN(pellox::BlockDialogTest)
#include "block_dialog_test.moc"
