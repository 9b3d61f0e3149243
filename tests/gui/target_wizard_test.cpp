// The wizard dialog's wiring: its buttons, keys, close box, edits and the run-time
// forget-ID button reach the wizard model, and the dialog shows what the model holds.
#include "ui/target_wizard.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "own_settings.h"
#include "support/recording_messages.h"
#include "ui/dialog_units.h"
#include "ui/qt_message_sink.h"

using namespace pellox;

namespace {

QAbstractButton* Button(TargetWizard& d, int id) {
    return qobject_cast<QAbstractButton*>(d.Control(id));
}
QLineEdit* Edit(TargetWizard& d, int id) {
    return qobject_cast<QLineEdit*>(d.Control(id));
}

void Click(TargetWizard& d, int id) {
    QAbstractButton* button = Button(d, id);
    QVERIFY(button);
    QVERIFY(button->isVisible());
    // Radio buttons and check boxes answer clicks on their mark and text, not on the
    // empty rest of their rectangle.
    const bool marked = qobject_cast<QRadioButton*>(button) || qobject_cast<QCheckBox*>(button);
    QTest::mouseClick(button, Qt::LeftButton, {},
                      marked ? QPoint(6, button->height() / 2) : button->rect().center());
}

// Replaces the edit's text by typing, as a user would.
void Type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

}  // namespace

class TargetWizardTest : public QObject {
    Q_OBJECT
private slots:
    void layoutFollowsTheDialogUnits() {
        SessionSettings s;
        testing::RecordingMessages m;
        TargetWizard d(s, m);
        QCOMPARE(d.windowTitle(), QString("Initiation"));
        const DialogUnits du(d.font());
        QCOMPARE(d.size(), du.Size(242, 141));
        QCOMPARE(d.Control(wizard_id::kNext)->geometry(), du.Rect(134, 120, 41, 14));
        QCOMPARE(d.CancelButton()->geometry(), du.Rect(187, 120, 41, 14));
        QCOMPARE(d.Control(wizard_id::kRadio2)->geometry(), du.Rect(48, 55, 112, 16));
        QCOMPARE(d.Control(wizard_id::kIdEdit)->geometry(), du.Rect(14, 20, 164, 17));
        QVERIFY(d.Control(wizard_id::kForgetId) == nullptr);  // created on page 5 only
    }

    // <Back and Next> walk the pages; Cancel, Escape and the close box end the wizard
    // without OK from any page.
    void backAndNextWalkThePagesAndEveryPageCanBeLeft() {
        SessionSettings s;
        testing::RecordingMessages m;
        TargetWizard d(s, m);
        d.show();
        QVERIFY(!Button(d, wizard_id::kBack)->isVisible());
        Click(d, wizard_id::kNext);
        QCOMPARE(d.Model().Page(), wizard_page::kGroup);
        QCOMPARE(qobject_cast<QLabel*>(d.Control(wizard_id::kPrompt))->text(),
                 QString(kGroupPrompt));
        QCOMPARE(Button(d, wizard_id::kRadio2)->text(), QString("RL78G10/R7F80xx"));
        QVERIFY(!Button(d, wizard_id::kRadio3)->isVisible());
        Click(d, wizard_id::kNext);
        Click(d, wizard_id::kNext);
        QCOMPARE(d.Model().Page(), wizard_page::kMode);
        Click(d, wizard_id::kBack);
        QCOMPARE(d.Model().Page(), wizard_page::kSupply);

        const auto leave = [](TargetWizard& dialog, const char* how) {
            if (!qstrcmp(how, "Cancel")) {
                QVERIFY(dialog.CancelButton()->isVisible());
                QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
            } else if (!qstrcmp(how, "Escape")) {
                QTest::keyClick(&dialog, Qt::Key_Escape);
            } else {
                QVERIFY(dialog.close());
            }
            QVERIFY(!dialog.isVisible());
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        };
        leave(d, "close box");
        // From the last page of an RX target, and from the first page.
        for (const char* how : {"Cancel", "Escape", "close box"}) {
            SessionSettings rx;
            TargetWizard last(rx, m);
            last.show();
            Click(last, wizard_id::kRadio2);
            for (int i = 0; i < 5; ++i) Click(last, wizard_id::kNext);
            QCOMPARE(last.Model().Page(), wizard_page::kIdCode);
            leave(last, how);
            TargetWizard first(rx, m);
            first.show();
            leave(first, how);
        }
        QVERIFY(m.shown.empty());
    }

    // The wizard from the keyboard alone, for every group: the arrow keys choose the family
    // and the group, and Enter goes forward on every page (the default choices after that)
    // until OK. The keys go where the keyboard focus is, as a user's would.
    void theKeyboardAloneReachesOkForEveryGroup() {
        for (const GroupInfo& g : TargetGroups()) {
            const QByteArray name(g.label);
            SessionSettings s;
            testing::RecordingMessages m;
            TargetWizard d(s, m);
            d.show();
            QApplication::setActiveWindow(&d);
            QVERIFY2(QTest::qWaitForWindowActive(&d), name);
            const auto press = [&](Qt::Key key) {
                QWidget* focus = QApplication::focusWidget();
                QVERIFY2(focus && focus->window() == &d && focus->isVisible(), name);
                QTest::keyClick(focus, key);
            };
            for (int i = 0; i < g.family; ++i) press(Qt::Key_Down);
            press(Qt::Key_Return);
            QCOMPARE(d.Model().Page(), wizard_page::kGroup);
            for (int i = 0; i < g.position; ++i) press(Qt::Key_Down);
            QCOMPARE(s.TargetGroup, g.code);
            int enters = 0;
            while (d.isVisible() && enters < 6) {
                if (d.Model().Page() == d.Model().LastPage())
                    QVERIFY2(d.Summary()->isVisible(), name);
                press(Qt::Key_Return);
                ++enters;
            }
            QVERIFY2(!d.isVisible(), name);
            QCOMPARE(d.result(), int(QDialog::Accepted));
            QCOMPARE(s.TargetGroup, g.code);
            QVERIFY(m.shown.empty());
        }
    }

    // Up and Down change the choice itself (not only a focus mark), round the end.
    void arrowKeysChangeTheChoice() {
        SessionSettings s;
        testing::RecordingMessages m;
        TargetWizard d(s, m);
        d.show();
        QTest::keyClick(Button(d, wizard_id::kRadio1), Qt::Key_Down);
        QCOMPARE(s.TargetFamily, family::kRX);
        QVERIFY(Button(d, wizard_id::kRadio2)->isChecked());
        QVERIFY(!Button(d, wizard_id::kRadio1)->isChecked());
        QVERIFY(Button(d, wizard_id::kRadio2)->hasFocus() || !QApplication::focusWidget());
        QTest::keyClick(Button(d, wizard_id::kRadio2), Qt::Key_Up);
        QTest::keyClick(Button(d, wizard_id::kRadio1), Qt::Key_Up);
        QCOMPARE(s.TargetFamily, family::kRA);
        QVERIFY(Button(d, wizard_id::kRadio3)->isChecked());
    }

    // The last page shows what the wizard will describe, and follows a change made there.
    void theLastPageShowsTheSummary() {
        SessionSettings s;
        testing::RecordingMessages m;
        TargetWizard d(s, m);
        d.show();
        Click(d, wizard_id::kNext);
        QVERIFY(!d.Summary()->isVisible());
        Click(d, wizard_id::kRadio2);  // RL78G10: the supply page is the last
        Click(d, wizard_id::kNext);
        QVERIFY(d.Summary()->isVisible());
        QVERIFY(d.Summary()->text().contains("supply 5 V"));
        Click(d, wizard_id::kRadio2);
        QCOMPARE(d.Summary()->text(), QString("Chosen: RL78 family, group RL78G10/R7F80xx,\n"
                                              "supply 3 V, FINE Mode, 115200 bps."));
        // Whole on the screen: inside the dialog, above the buttons.
        QVERIFY(d.rect().contains(d.Summary()->geometry()));
        QVERIFY(d.Summary()->geometry().bottom() < d.CancelButton()->geometry().top());
        QVERIFY(d.Summary()->heightForWidth(d.Summary()->width()) <= d.Summary()->height());
    }

    void radioClicksStoreAndMarksFollowTheModel() {
        SessionSettings s;
        testing::RecordingMessages m;
        TargetWizard d(s, m);
        d.show();
        Click(d, wizard_id::kRadio3);
        QCOMPARE(s.TargetFamily, family::kRA);
        QCOMPARE(s.TargetGroup, group::kRA2);
        QVERIFY(Button(d, wizard_id::kRadio3)->isChecked());
        QVERIFY(!Button(d, wizard_id::kRadio1)->isChecked());
        Click(d, wizard_id::kNext);
        Click(d, wizard_id::kRadio2);
        QCOMPARE(s.TargetGroup, group::kRA4);
        Click(d, wizard_id::kRadio2);  // a second click keeps the mark
        QVERIFY(Button(d, wizard_id::kRadio2)->isChecked());
        Click(d, wizard_id::kNext);
        Click(d, wizard_id::kNext);
        // RA: the mode page offers only "SCI Mode".
        QVERIFY(Button(d, wizard_id::kRadio1)->isVisible());
        QVERIFY(!Button(d, wizard_id::kRadio2)->isVisible());
        QCOMPARE(Button(d, wizard_id::kRadio1)->text(), QString("SCI Mode"));
    }

    void idPageEditsCharacterBoxAndForgetButton() {
        SessionSettings s;
        testing::RecordingMessages m;
        TargetWizard d(s, m);
        d.show();
        Click(d, wizard_id::kRadio2);  // RX
        for (int i = 0; i < 5; ++i) Click(d, wizard_id::kNext);
        QCOMPARE(d.Model().Page(), wizard_page::kIdCode);
        QVERIFY(d.Control(wizard_id::kClockEdit)->isVisible());
        QVERIFY(d.Control(wizard_id::kMhz)->isVisible());

        auto* forget = qobject_cast<QRadioButton*>(d.Control(wizard_id::kForgetId));
        QVERIFY(forget);
        QCOMPARE(forget->text(), QString("Forget the ID code"));
        QCOMPARE(forget->geometry(), QRect(180, 115, 200, 20));
        QVERIFY(!forget->isChecked());
        Click(d, wizard_id::kForgetId);
        QCOMPARE(s.ForgetIDCode, 1);
        QVERIFY(forget->isChecked());
        Click(d, wizard_id::kForgetId);
        QCOMPARE(s.ForgetIDCode, 0);
        QVERIFY(!forget->isChecked());

        QLineEdit* id = Edit(d, wizard_id::kIdEdit);
        QCOMPARE(id->text(), QString(32, 'F'));
        QCOMPARE(id->maxLength(), 32);
        Click(d, wizard_id::kCharacterBox);
        QVERIFY(qobject_cast<QCheckBox*>(d.Control(wizard_id::kCharacterBox))->isChecked());
        QCOMPARE(id->text(), QString());
        QCOMPARE(id->maxLength(), 16);
        QTest::keyClicks(id, "ABCDEFGHIJKLMNOPQRST");
        QCOMPARE(id->text(), QString("ABCDEFGHIJKLMNOP"));
        QCOMPARE(d.Model().idEdit.text, std::string("ABCDEFGHIJKLMNOP"));

        Type(Edit(d, wizard_id::kClockEdit), "16");
        QCOMPARE(d.Model().clockEdit.text, std::string("16"));
        Click(d, wizard_id::kOk);
        QVERIFY(m.shown.empty());  // 16 characters ask nothing
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(!d.isVisible());
        QCOMPARE(s.ExternalClock, 16);
        QCOMPARE(s.IDCode[0], 'A');
        QCOMPARE(s.IDCode[15], 'P');
    }

    void refusedOkLeavesTheDialogOpen() {
        SessionSettings s;
        testing::RecordingMessages m;
        TargetWizard d(s, m);
        d.show();
        Click(d, wizard_id::kRadio3);  // RA
        for (int i = 0; i < 5; ++i) Click(d, wizard_id::kNext);
        Type(Edit(d, wizard_id::kIdEdit), "12G4");
        Click(d, wizard_id::kOk);
        QCOMPARE(QString::fromStdString(m.Last()), QString("Please input with HEX format!"));
        QVERIFY(d.isVisible());
        QCOMPARE(Edit(d, wizard_id::kIdEdit)->text(), QString("12G4"));  // the typed text stays

        m.answers = {Answer::Yes};
        Type(Edit(d, wizard_id::kIdEdit), "1234");
        Click(d, wizard_id::kOk);
        QCOMPARE(QString::fromStdString(m.Last()),
                 QString("Input ID < 16 bytes.\nUse OxFF to fill higher bytes?"));
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(s.IDCode[14], 0x12);
        QCOMPARE(s.IDCode[15], 0x34);
    }

    // A question from OK shows over the wizard; No keeps the wizard open and the stored
    // ID code as it was.
    void questionShowsOverTheWizard() {
        SessionSettings s;
        s.IDCode.fill(0x5A);
        QtMessageSink sink;
        TargetWizard d(s, sink);
        d.setWindowModality(Qt::ApplicationModal);  // as exec() runs it
        d.show();
        Click(d, wizard_id::kRadio3);
        for (int i = 0; i < 5; ++i) Click(d, wizard_id::kNext);
        Type(Edit(d, wizard_id::kIdEdit), "1234");
        QWidget* boxParent = nullptr;
        QString title;
        QTimer::singleShot(50, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            boxParent = box->parentWidget();
            title = box->windowTitle();
            box->button(QMessageBox::No)->click();
        });
        QTimer::singleShot(5000, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                box->done(QMessageBox::No);
            }
        });
        Click(d, wizard_id::kOk);
        QCOMPARE(boxParent, &d);
        QCOMPARE(title, QString("WARNING"));
        QVERIFY(d.isVisible());
        QCOMPARE(s.IDCode[15], 0x5A);
    }

    // Runs the modal wizard of `runner`, calling `act` on it every 10 ms until it closes (or
    // five seconds have passed).
    static bool RunWizard(TargetWizardRunner& runner, SessionSettings& s,
                          const std::function<void(TargetWizard&)>& act) {
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (auto* d = qobject_cast<TargetWizard*>(QApplication::activeModalWidget())) act(*d);
        });
        driver.start(10);
        // A stuck wizard would never return: end it after five seconds whatever happens.
        QTimer::singleShot(5000, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->done(-1);
        });
        return runner.Run(s);
    }

    static void NextOrOk(TargetWizard& d) {
        Button(d, d.Control(wizard_id::kOk)->isVisible() ? wizard_id::kOk : wizard_id::kNext)
            ->click();
    }

    // The runner ends with OK; it remembers each family's choices (never the ID code) for
    // the next run, and a cancelled run leaves the settings as they were.
    void runnerRemembersTheChoicesAndCancelKeepsTheSettings() {
        // What the runner remembers goes to this process's own settings (settings_).
        QVERIFY(settings_.Valid());
        QSettings().clear();
        testing::RecordingMessages m;
        TargetWizardRunner runner(m);

        SessionSettings first;
        int clicks = 0;
        QVERIFY(RunWizard(runner, first, [&](TargetWizard& d) {
            ++clicks;
            switch (d.Model().Page()) {
                case wizard_page::kChipType:
                    if (!Button(d, wizard_id::kRadio2)->isChecked()) {
                        Button(d, wizard_id::kRadio2)->click();  // RX
                        return;
                    }
                    break;
                case wizard_page::kGroup:
                    if (!Button(d, wizard_id::kRadio3)->isChecked()) {
                        Button(d, wizard_id::kRadio3)->click();  // RX65x-RX72x
                        return;
                    }
                    break;
                case wizard_page::kBitRate:
                    if (!Button(d, wizard_id::kRadio3)->isChecked()) {
                        Button(d, wizard_id::kRadio3)->click();  // 500000 bps
                        return;
                    }
                    break;
                case wizard_page::kIdCode:
                    d.Model().SetIdText("00112233445566778899AABBCCDDEEFF");
                    d.Model().SetClockText("8");
                    break;
                default:
                    break;
            }
            NextOrOk(d);
        }));
        QCOMPARE(first.TargetGroup, group::kRX65x);
        QCOMPARE(first.BitRate, 500000u);
        QCOMPARE(first.ExternalClock, 8);
        // Nothing of the ID code went into the settings file.
        QSettings stored;
        for (const QString& key : stored.allKeys()) {
            QVERIFY2(!stored.value(key).toString().contains("AABB", Qt::CaseInsensitive),
                     qPrintable(key));
        }

        // The next run, fresh settings, only Next> and OK: the remembered choices again.
        SessionSettings second;
        QVERIFY(RunWizard(runner, second, NextOrOk));
        QCOMPARE(second.TargetGroup, group::kRX65x);
        QCOMPARE(second.BitRate, 500000u);
        QCOMPARE(second.ExternalClock, 8);
        QCOMPARE(second.IDCode[0], 0xFF);  // the ID edit offers 32 F again

        // Another family chosen, then Cancel on the group page: the settings as before.
        SessionSettings third = second;
        QVERIFY(!RunWizard(runner, third, [](TargetWizard& d) {
            if (d.Model().Page() == wizard_page::kChipType) {
                Button(d, wizard_id::kRadio1)->click();
                Button(d, wizard_id::kNext)->click();
            } else {
                d.CancelButton()->click();
            }
        }));
        QCOMPARE(third.TargetFamily, family::kRX);
        QCOMPARE(third.TargetGroup, group::kRX65x);
    }

private:
    testing::OwnSettings settings_;
};

QTEST_MAIN(TargetWizardTest)
#include "target_wizard_test.moc"
