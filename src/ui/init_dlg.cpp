/*
 * Runs a wizard whose pages share one set of widgets, shown and hidden as the model says. Each
 * click or edit goes to the model first, and Render then copies the model's texts, marks and
 * visibility to the widgets, so a widget's own reaction to a click never has the last word. OK and
 * Escape ask the model whether the dialog may close and redraw it when it may not. One more button
 * is created the first time the model calls for it.
 */
#include "ui/init_dlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/dialog_units.h"

namespace pellox {

namespace {

constexpr int kDialogPointSize = 8;
// The run-time forget-ID button sits at a pixel rectangle (left, top, right, bottom).
const QRect kForgetIdRect(QPoint(180, 115), QPoint(379, 134));

// The box receives one byte per character: what cannot be one byte shows as '?'.
std::string ToBytes(const QString& text) {
    return text.toLatin1().toStdString();
}
// The reverse of ToBytes, one character per byte: "é" goes out as the byte 0xE9 and comes back as
// "é". Reading the bytes as UTF-8 would spoil it.
QString FromBytes(const std::string& text) {
    return QString::fromLatin1(text);
}

// Tests isHidden rather than isVisible, because a child of a dialog not yet shown is never
// visible, even when it is due to appear. Equal values mean a mismatch: hidden and wanted, or not
// hidden and unwanted.
void Apply(QWidget* widget, bool visible) {
    if (widget->isHidden() == visible) widget->setVisible(visible);
}

void ApplyText(QAbstractButton* button, const WizardControl& control) {
    const QString text = QString::fromStdString(control.text);
    if (button->text() != text) button->setText(text);
    Apply(button, control.visible);
}

void ApplyText(QLabel* label, const WizardControl& control) {
    const QString text = QString::fromStdString(control.text);
    if (label->text() != text) label->setText(text);
    Apply(label, control.visible);
}

void ApplyEdit(QLineEdit* edit, const WizardEdit& model) {
    // The limit comes first, since setText cuts the text to the limit in force.
    edit->setMaxLength(static_cast<int>(model.limit));
    const QString text = FromBytes(model.text);
    // Writing only a different text keeps the cursor where the user is typing; setText would move
    // it to the end.
    if (edit->text() != text) edit->setText(text);
    Apply(edit, model.visible);
}

QLabel* MakeStatic(QWidget* parent, const QRect& rect) {
    auto* label = new QLabel(parent);
    label->setGeometry(rect);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const QRect& rect) {
    auto* button = new QPushButton(parent);
    button->setGeometry(rect);
    return button;
}

}  // namespace

InitDlg::InitDlg(SessionSettings& settings, MessageSink& messages, QWidget* parent)
    : QDialog(parent), model_(settings, messages) {
    setWindowTitle("Initiation");
    // Must precede the dialog units, which are measured from this font.
    setFont(DialogFont(kDialogPointSize));
    const DialogUnits du(font());
    setFixedSize(du.Size(242, 131));

    // Controls in the order of the dialog's resource, which is also the tab order.
    ok_ = MakeButton(this, du.Rect(92, 101, 41, 14));
    back_ = MakeButton(this, du.Rect(20, 102, 41, 14));
    next_ = MakeButton(this, du.Rect(172, 101, 41, 14));
    const int radioTops[3] = {36, 55, 73};
    for (int i = 0; i < 3; ++i) {
        radios_[i] = new ProgramMarkedRadio(this);
        // Radio buttons with one parent would otherwise exclude each other, and Qt would refuse to
        // uncheck the marked one. Here the model alone decides the marks.
        radios_[i]->setAutoExclusive(false);
        radios_[i]->setGeometry(du.Rect(48, radioTops[i], 112, 16));
        connect(radios_[i], &QRadioButton::clicked, this, [this, i] {
            // Relies on the three radio ids being consecutive: the button at index 2 reports
            // kRadio1 + 2.
            model_.ClickRadio(wizard_id::kRadio1 + i);
            Render();
        });
    }
    prompt_ = MakeStatic(this, du.Rect(17, 7, 108, 22));
    idEdit_ = new QLineEdit(this);
    idEdit_->setGeometry(du.Rect(14, 20, 164, 17));
    characterBox_ = new QCheckBox(this);
    characterBox_->setGeometry(du.Rect(15, 40, 89, 13));
    clockEdit_ = new QLineEdit(this);
    clockEdit_->setGeometry(du.Rect(14, 70, 55, 17));
    mhz_ = MakeStatic(this, du.Rect(73, 74, 29, 14));
    clockLabel_ = MakeStatic(this, du.Rect(17, 56, 108, 10));
    clockLabel_->setWordWrap(false);

    const std::pair<QWidget*, int> ids[] = {
        {ok_, wizard_id::kOk},
        {back_, wizard_id::kBack},
        {next_, wizard_id::kNext},
        {radios_[0], wizard_id::kRadio1},
        {radios_[1], wizard_id::kRadio2},
        {radios_[2], wizard_id::kRadio3},
        {prompt_, wizard_id::kPrompt},
        {idEdit_, wizard_id::kIdEdit},
        {characterBox_, wizard_id::kCharacterBox},
        {clockEdit_, wizard_id::kClockEdit},
        {mhz_, wizard_id::kMhz},
        {clockLabel_, wizard_id::kClockLabel},
    };
    // The decimal id as object name is what Control searches for.
    for (auto [widget, id] : ids) widget->setObjectName(QString::number(id));

    connect(next_, &QPushButton::clicked, this, [this] {
        model_.Next();
        Render();
    });
    connect(back_, &QPushButton::clicked, this, [this] {
        model_.Back();
        Render();
    });
    connect(ok_, &QPushButton::clicked, this, &InitDlg::OnOk);
    // The character box's mark follows the model, which also empties the edit.
    connect(characterBox_, &QCheckBox::clicked, this, [this] {
        model_.ClickCharacterBox();
        Render();
    });
    // textEdited comes from typing only, so the setText inside Render does not lead back here.
    connect(idEdit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        model_.SetIdText(ToBytes(text));
        Render();
    });
    connect(clockEdit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        model_.SetClockText(ToBytes(text));
        Render();
    });
    // Needs every widget above to exist; it gives them their first texts and hides those the first
    // page does not use.
    Render();
}

// Gives null for an unknown id, and for the forget-ID button until Render has created it.
QWidget* InitDlg::Control(int id) const {
    if (id == wizard_id::kForgetId) return forgetId_.data();
    return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

// QDialog comes here for Escape and for the title bar's close button alike, so the model can keep
// the dialog open in both cases.
void InitDlg::reject() {
    if (model_.Escape()) {
        QDialog::reject();
        return;
    }
    Render();
}

void InitDlg::OnOk() {
    if (model_.Ok()) {
        accept();  // the forget-ID button goes with the dialog
    } else {
        Render();
    }
}

// Called from Render, at most once while the button exists. The dialog owns the button as its
// parent.
void InitDlg::CreateForgetIdButton() {
    forgetId_ = new ProgramMarkedRadio(this);
    forgetId_->setAutoExclusive(false);
    forgetId_->setObjectName(QString::number(wizard_id::kForgetId));
    forgetId_->setGeometry(kForgetIdRect);
    connect(forgetId_, &QRadioButton::clicked, this, [this] {
        model_.ClickForgetId();
        Render();
    });
    // Created after the other controls, it comes last in the tab order.
    setTabOrder(next_, forgetId_);
}

void InitDlg::Render() {
    // A child created while the dialog is on screen starts hidden; ApplyText below shows it if the
    // model wants it visible.
    if (model_.forgetIdCreated && !forgetId_) CreateForgetIdButton();
    for (int i = 0; i < 3; ++i) {
        ApplyText(radios_[i], model_.radios[i]);
        // Overrides the mark the click itself has set. setChecked does not emit clicked, so the
        // handlers are not entered again.
        radios_[i]->setChecked(model_.radios[i].checked);
    }
    ApplyText(prompt_, model_.prompt);
    ApplyEdit(idEdit_, model_.idEdit);
    ApplyText(characterBox_, model_.characterBox);
    characterBox_->setChecked(model_.characterBox.checked);
    ApplyEdit(clockEdit_, model_.clockEdit);
    ApplyText(mhz_, model_.mhz);
    ApplyText(clockLabel_, model_.clockLabel);
    ApplyText(ok_, model_.ok);
    ApplyText(back_, model_.back);
    ApplyText(next_, model_.next);
    if (forgetId_) {
        ApplyText(forgetId_, model_.forgetId);
        forgetId_->setChecked(model_.forgetId.checked);
    }
    // Enter goes forward wherever the focus is: Next while there is a next page, OK on the
    // last one (a hidden Next would leave the dialog without a default button).
    if (model_.next.visible) {
        next_->setDefault(true);
    } else if (model_.ok.visible) {
        ok_->setDefault(true);
    }
}

// True only when the model accepted OK; a permitted Escape gives false.
bool QtWizardRunner::Run(SessionSettings& settings) {
    InitDlg dialog(settings, messages_, parent_.data());
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace pellox
