// The wizard dialog's wiring: its buttons, keys, close box, edits and the run-time
// forget-ID button reach the wizard model, and the dialog shows what the model holds.
#include "ui/init_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include "support/recording_messages.h"
#include "ui/dialog_units.h"
#include "ui/qt_message_sink.h"

using namespace pellox;

namespace {

QAbstractButton* Button(InitDlg& d, int id) {
    return qobject_cast<QAbstractButton*>(d.Control(id));
}
QLineEdit* Edit(InitDlg& d, int id) {
    return qobject_cast<QLineEdit*>(d.Control(id));
}

void Click(InitDlg& d, int id) {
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

class InitDlgTest : public QObject {
    Q_OBJECT
private slots:
    void layoutFollowsTheDialogUnits() {
        SessionSettings s;
        testing::RecordingMessages m;
        InitDlg d(s, m);
        QCOMPARE(d.windowTitle(), QString("Initiation"));
        const DialogUnits du(d.font());
        QCOMPARE(d.size(), du.Size(242, 131));
        QCOMPARE(d.Control(wizard_id::kNext)->geometry(), du.Rect(172, 101, 41, 14));
        QCOMPARE(d.Control(wizard_id::kRadio2)->geometry(), du.Rect(48, 55, 112, 16));
        QCOMPARE(d.Control(wizard_id::kIdEdit)->geometry(), du.Rect(14, 20, 164, 17));
        QVERIFY(d.Control(wizard_id::kForgetId) == nullptr);  // created on page 5 only
    }

    void nextBackEscapeAndCloseBoxWalkThePages() {
        SessionSettings s;
        testing::RecordingMessages m;
        InitDlg d(s, m);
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

        QTest::keyClick(&d, Qt::Key_Escape);  // Escape acts as <Back
        QCOMPARE(d.Model().Page(), wizard_page::kSupply);
        QVERIFY(d.isVisible());

        QVERIFY(!d.close());  // the close box acts as <Back and does not close
        QCOMPARE(d.Model().Page(), wizard_page::kGroup);
        QVERIFY(d.isVisible());

        Click(d, wizard_id::kBack);
        QCOMPARE(d.Model().Page(), wizard_page::kChipType);
        QVERIFY(!Button(d, wizard_id::kBack)->isVisible());
        // On the first page Escape leaves the wizard without OK.
        QTest::keyClick(&d, Qt::Key_Escape);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Rejected));
        // So does the close box.
        d.show();
        QVERIFY(d.close());
        QVERIFY(!d.isVisible());
    }

    // Enter goes forward on every page, also where the focus is on a choice and on the last
    // page, where OK takes Next's place: five Enters take the RL78 defaults.
    void enterAloneWalksTheWizardToOk() {
        SessionSettings s;
        testing::RecordingMessages m;
        InitDlg d(s, m);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        for (int page = 0; page < 5 && d.isVisible(); ++page) {
            // Enter on a choice, which leaves the key to the dialog.
            QTest::keyClick(Button(d, wizard_id::kRadio1), Qt::Key_Return);
        }
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(s.TargetGroup, group::kRL78);
    }

    void radioClicksStoreAndMarksFollowTheModel() {
        SessionSettings s;
        testing::RecordingMessages m;
        InitDlg d(s, m);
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
        InitDlg d(s, m);
        d.show();
        Click(d, wizard_id::kRadio2);  // RX
        for (int i = 0; i < 5; ++i) Click(d, wizard_id::kNext);
        QCOMPARE(d.Model().Page(), wizard_page::kIdCode);
        QVERIFY(d.Control(wizard_id::kClockEdit)->isVisible());
        QVERIFY(d.Control(wizard_id::kMhz)->isVisible());

        auto* forget = qobject_cast<QRadioButton*>(d.Control(wizard_id::kForgetId));
        QVERIFY(forget);
        QCOMPARE(forget->text(), QString("Forget ther ID code"));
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
        InitDlg d(s, m);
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
        InitDlg d(s, sink);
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

    void runnerEndsWithOk() {
        SessionSettings s;
        testing::RecordingMessages m;
        QtWizardRunner runner(m);
        int clicks = 0;
        // Clicks through the modal wizard as it runs: RL78 needs four Next> and OK.
        QTimer driver;
        connect(&driver, &QTimer::timeout, [&] {
            auto* d = qobject_cast<InitDlg*>(QApplication::activeModalWidget());
            if (!d) return;
            ++clicks;
            if (d->Control(wizard_id::kOk)->isVisible()) {
                Button(*d, wizard_id::kOk)->click();
            } else {
                Button(*d, wizard_id::kNext)->click();
            }
        });
        driver.start(10);
        // A stuck wizard would never return: end it after five seconds whatever happens.
        QTimer::singleShot(5000, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->done(-1);
        });
        QVERIFY(runner.Run(s));
        QCOMPARE(clicks, 5);
        QCOMPARE(s.TargetGroup, group::kRL78);
        QCOMPARE(s.BitRate, 250000u);
    }
};

QTEST_MAIN(InitDlgTest)
#include "init_dlg_test.moc"
