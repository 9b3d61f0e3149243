// The loading dialog: a small modal window with a progress bar that runs the file reader
// once, 100 ms after it appears, and closes itself with OK when the read succeeded,
// Cancel when it failed.
#pragma once

#include <QDialog>
#include <QTimer>

#include "image/file_choice.h"

class QLabel;
class QProgressBar;

namespace pellox {

class LoadingDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int kProgressId = 1032;
    static constexpr int kTextId = 1033;
    static constexpr const char* kCaption = "File Loading";
    static constexpr const char* kWaitText = "Please wait for loading file...";

    explicit LoadingDialog(ImageRead read, QWidget* parent = nullptr);
    ~LoadingDialog() override;

    QProgressBar* Progress() const { return progress_; }
    QLabel* Text() const { return text_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnLoadingTimer();

    ImageRead read_;
    QTimer loadingTimer_;  // one tick, then the read
    bool armed_ = false;
    QProgressBar* progress_;
    QLabel* text_;
};

// The loading dialog seam of the file choice, as the window shows it.
class LoadingDialogRunner final : public LoadingRunner {
public:
    explicit LoadingDialogRunner(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }
    bool Run(const ImageRead& read) override;

private:
    QWidget* parent_;
};

}  // namespace pellox
