#include "ui/target_wizard.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/dialog_units.h"
#include "ui/wizard_memory_store.h"

namespace pellox {

namespace {

constexpr int kDialogPointSize = 8;
// The run-time forget-ID button sits at a pixel rectangle (left, top, right, bottom).
const QRect kForgetIdRect(QPoint(180, 115), QPoint(379, 134));

// The box receives one byte per character: what cannot be one byte shows as '?'.
std::string ToBytes(const QString& text) {
    return text.toLatin1().toStdString();
}
QString FromBytes(const std::string& text) {
    return QString::fromLatin1(text);
}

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
    edit->setMaxLength(static_cast<int>(model.limit));
    const QString text = FromBytes(model.text);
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
    // No button takes Enter for itself when it has the focus: Enter always goes to the
    // default button, Next> or OK, so that a focused <Back or Cancel never turns Enter
    // backwards.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

TargetWizard::TargetWizard(SessionSettings& settings, MessageSink& messages,
                           const WizardMemory* memory, QWidget* parent)
    : QDialog(parent), model_(settings, messages, memory) {
    setWindowTitle("Initiation");
    setFont(DialogFont(kDialogPointSize));
    const DialogUnits du(font());
    setFixedSize(du.Size(242, 141));

    // The buttons in one row at the bottom: <Back and Next> side by side (OK takes Next's
    // place on the last page), Cancel apart at the right. Above them, the last page's
    // summary.
    ok_ = MakeButton(this, du.Rect(134, 120, 41, 14));
    back_ = MakeButton(this, du.Rect(89, 120, 41, 14));
    next_ = MakeButton(this, du.Rect(134, 120, 41, 14));
    const int radioTops[3] = {36, 55, 73};
    for (int i = 0; i < 3; ++i) {
        radios_[i] = new ProgramMarkedRadio(this);
        radios_[i]->setAutoExclusive(false);
        radios_[i]->setGeometry(du.Rect(48, radioTops[i], 112, 16));
        connect(radios_[i], &QRadioButton::clicked, this, [this, i] {
            model_.Choose(i);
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
    summary_ = MakeStatic(this, du.Rect(14, 96, 214, 20));
    summary_->setObjectName("summary");
    cancel_ = MakeButton(this, du.Rect(187, 120, 41, 14));
    cancel_->setText("Cancel");
    cancel_->setObjectName("cancel");
    connect(cancel_, &QPushButton::clicked, this, &TargetWizard::reject);
    // The tab order: the page's controls, then the buttons from left to right.
    setTabOrder(clockEdit_, back_);
    setTabOrder(back_, next_);
    setTabOrder(next_, ok_);
    setTabOrder(ok_, cancel_);
    for (QRadioButton* radio : radios_) radio->installEventFilter(this);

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
    for (auto [widget, id] : ids) widget->setObjectName(QString::number(id));

    connect(next_, &QPushButton::clicked, this, [this] {
        model_.Next();
        Render();
    });
    connect(back_, &QPushButton::clicked, this, [this] {
        model_.Back();
        Render();
    });
    connect(ok_, &QPushButton::clicked, this, &TargetWizard::OnOk);
    // The character box's mark follows the model, which also empties the edit.
    connect(characterBox_, &QCheckBox::clicked, this, [this] {
        model_.ClickCharacterBox();
        Render();
    });
    connect(idEdit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        model_.SetIdText(ToBytes(text));
        Render();
    });
    connect(clockEdit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        model_.SetClockText(ToBytes(text));
        Render();
    });
    Render();
    FocusThePage();
}

QWidget* TargetWizard::Control(int id) const {
    if (id == wizard_id::kForgetId) return forgetId_.data();
    return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

bool TargetWizard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    int step = 0;
    switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Up:
        case Qt::Key_Left:
            step = -1;
            break;
        case Qt::Key_Down:
        case Qt::Key_Right:
            step = 1;
            break;
        default:
            return QDialog::eventFilter(watched, event);
    }
    // The arrow keys move the choice itself, not only the focus, as in any group of radios.
    const int index = model_.MoveChoice(step);
    Render();
    if (index >= 0) radios_[index]->setFocus(Qt::TabFocusReason);
    return true;
}

void TargetWizard::OnOk() {
    if (model_.Ok()) {
        accept();  // the forget-ID button goes with the dialog
    } else {
        Render();
    }
}

void TargetWizard::CreateForgetIdButton() {
    forgetId_ = new ProgramMarkedRadio(this);
    forgetId_->setAutoExclusive(false);
    forgetId_->setObjectName(QString::number(wizard_id::kForgetId));
    forgetId_->setGeometry(kForgetIdRect);
    connect(forgetId_, &QRadioButton::clicked, this, [this] {
        model_.ClickForgetId();
        Render();
    });
    // Created after the other controls, it comes after the ID page's edits in the tab order.
    setTabOrder(clockEdit_, forgetId_);
    setTabOrder(forgetId_, back_);
}

void TargetWizard::Render() {
    if (model_.forgetIdCreated && !forgetId_) CreateForgetIdButton();
    for (int i = 0; i < 3; ++i) {
        ApplyText(radios_[i], model_.radios[i]);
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
    ApplyText(summary_, model_.summary);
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
    if (model_.Page() != renderedPage_) {
        renderedPage_ = model_.Page();
        FocusThePage();
    }
}

void TargetWizard::FocusThePage() {
    for (QRadioButton* radio : radios_) {
        if (!radio->isHidden() && radio->isChecked()) {
            radio->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    if (!idEdit_->isHidden()) {
        idEdit_->setFocus(Qt::OtherFocusReason);
    } else if (!next_->isHidden()) {
        next_->setFocus(Qt::OtherFocusReason);
    } else {
        ok_->setFocus(Qt::OtherFocusReason);
    }
}

bool TargetWizardRunner::Run(SessionSettings& settings) {
    WizardMemory memory = ReadWizardMemory();
    SessionSettings chosen = settings;
    TargetWizard dialog(chosen, messages_, &memory, parent_.data());
    if (dialog.exec() != QDialog::Accepted) return false;
    memory.Remember(chosen, dialog.Model().clockEdit.text);
    StoreWizardMemory(memory);
    settings = chosen;
    return true;
}

}  // namespace pellox
