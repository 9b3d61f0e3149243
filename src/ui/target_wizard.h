// TargetWizard: the target setup wizard (dialog 132, caption "Initiation"). It renders the
// wizard model and forwards every click and key to it; the page rules live in the model.
// The keyboard goes all the way: Enter goes forward (Next>, then OK), the arrow keys change
// the choice among a page's radios, Escape cancels.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QRadioButton>
#include <array>

#include "session/wizard_model.h"
#include "session/wizard_runner.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pellox {

class MessageSink;

// The wizard dialog's control ids: each control's object name, by which the tests find it.
namespace wizard_id {
inline constexpr int kOk = 1;
inline constexpr int kBack = 2;
inline constexpr int kNext = 3;
inline constexpr int kRadio1 = 1009;
inline constexpr int kRadio2 = 1010;
inline constexpr int kRadio3 = 1011;
inline constexpr int kIdEdit = 1012;
inline constexpr int kCharacterBox = 1013;
inline constexpr int kPrompt = 1014;
inline constexpr int kClockEdit = 1015;
inline constexpr int kMhz = 1016;
inline constexpr int kClockLabel = 1017;
inline constexpr int kForgetId = 1035;
}  // namespace wizard_id

// A radio button whose mark only the program sets: a click reports itself and leaves the
// mark alone.
class ProgramMarkedRadio final : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    void nextCheckState() override {}
};

class TargetWizard final : public QDialog {
    Q_OBJECT
public:
    TargetWizard(SessionSettings& settings, MessageSink& messages,
                 const WizardMemory* memory = nullptr, QWidget* parent = nullptr);

    WizardModel& Model() { return model_; }
    // The control with this id (1, 2, 3, 1009 ... 1017, 1035), or null while absent.
    QWidget* Control(int id) const;
    QPushButton* CancelButton() const { return cancel_; }
    QLabel* Summary() const { return summary_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Render();
    // After a change of page: the keyboard focus on the page's choice (its checked radio, or
    // the ID edit), so that the arrow keys and typing act at once.
    void FocusThePage();
    void CreateForgetIdButton();
    void OnOk();

    WizardModel model_;
    std::array<QRadioButton*, 3> radios_{};
    QLabel* prompt_ = nullptr;
    QLineEdit* idEdit_ = nullptr;
    QCheckBox* characterBox_ = nullptr;
    QLineEdit* clockEdit_ = nullptr;
    QLabel* mhz_ = nullptr;
    QLabel* clockLabel_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* summary_ = nullptr;
    QPointer<QRadioButton> forgetId_;
    uint8_t renderedPage_ = 0;
};

// Runs a new TargetWizard modally for each call, on a copy of the settings that replaces them
// only when the wizard ends with OK: Cancel leaves them as they were. The choices of each
// family are remembered in the program's settings and preselected the next time.
class TargetWizardRunner final : public WizardRunner {
public:
    explicit TargetWizardRunner(MessageSink& messages) : messages_(messages) {}
    void SetParent(QWidget* parent) { parent_ = parent; }
    bool Run(SessionSettings& settings) override;

private:
    MessageSink& messages_;
    QPointer<QWidget> parent_;
};

}  // namespace pellox
