#include "ui/loading_dialog.h"

#include <QLabel>
#include <QProgressBar>

#include "core/clock.h"
#include "ui/dialog_units.h"

namespace pellox {

namespace {

constexpr int kDialogPointSize = 8;

// The reader's progress on the dialog's bar. A QProgressBar repaints at once when its
// value changes visibly, so the bar moves while the read holds the event loop.
class ProgressBarSink final : public ProgressSink {
public:
    explicit ProgressBarSink(QProgressBar* bar) : bar_(bar) {}
    void SetPosition(int position) override { bar_->setValue(position); }

private:
    QProgressBar* bar_;
};

}  // namespace

LoadingDialog::LoadingDialog(ImageRead read, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      read_(std::move(read)) {
    setWindowTitle(kCaption);
    setModal(true);
    setFont(DialogFont(kDialogPointSize));
    const DialogUnits du(font());
    setFixedSize(du.Size(186, 62));

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QString("progress_%1").arg(kProgressId));
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);  // a plain smooth bar
    progress_->setGeometry(du.Rect(7, 22, 172, 11));

    text_ = new QLabel(kWaitText, this);
    text_->setObjectName(QString("text_%1").arg(kTextId));
    text_->setGeometry(du.Rect(7, 36, 136, 10));

    loadingTimer_.setInterval(kLoadingTimerPeriodMs);
    loadingTimer_.setTimerType(Qt::PreciseTimer);
    connect(&loadingTimer_, &QTimer::timeout, this, &LoadingDialog::OnLoadingTimer);
}

LoadingDialog::~LoadingDialog() = default;

void LoadingDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Armed when the dialog first appears, so the read starts 100 ms after that.
    if (!armed_) {
        armed_ = true;
        loadingTimer_.start();
    }
}

void LoadingDialog::OnLoadingTimer() {
    loadingTimer_.stop();
    ProgressBarSink progress(progress_);
    bool ok = read_ && read_(progress);
    if (ok) {
        accept();
    } else {
        reject();
    }
}

bool LoadingDialogRunner::Run(const ImageRead& read) {
    LoadingDialog dialog(read, parent_);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace pellox
