// MainWindow: the main window (dialog 110). It renders the core's window model and
// hands every click, key and timer tick to the MainWindowActions it was given (the
// presenter, in the program).
#pragma once

#include <QDialog>
#include <QIcon>
#include <cstdint>
#include <string>
#include <vector>

#include "core/window_model.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;

namespace pellox {

class AnswerWatch;
class MainWindowActions;
class QtTicker;

// Control ids of the main window.
namespace main_id {
inline constexpr int kLoad = 1001;
inline constexpr int kErase = 1002;
inline constexpr int kWrite = 1003;
inline constexpr int kProgress = 1004;
inline constexpr int kConnect = 1006;
inline constexpr int kStatus = 1010;
inline constexpr int kFirmware = 2033;  // created at run time
inline constexpr int kStop = 2034;      // created at run time, where Connect stands
}  // namespace main_id

inline constexpr const char* kStopText = "Stop";

// Icon 130 in the sizes the resources hold.
QIcon WindowIcon();

// The window-menu entry of the about box, in the language of every other text of the window.
inline constexpr const char* kAboutEntry = "&About NewPellox...";

class MainWindow final : public QDialog {
    Q_OBJECT
public:
    MainWindow(WindowModel& model, MainWindowActions& actions, QtTicker& ticker,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // Centres the window on its screen, where it will appear.
    void PlaceOnScreen();
    // Watches the box's port for answers while an operation runs (`handle` as the port's
    // ArmInputWatch gives it; 0: none), so that the next step goes out as soon as an answer
    // is in.
    void WatchPort(intptr_t handle);

    // The control with this id (main_id), or null.
    QWidget* Control(int id) const;
    // The window's menu: on Linux the window manager owns the title-bar menu, so the
    // entry is offered by a right click on the window and by Alt+Space. Where several boxes
    // were found, their entries come first (the one in use checked), the about entry last.
    QMenu* WindowMenu() const { return windowMenu_; }
    // Runs the about box modally.
    void ShowAbout();

    // Escape (the dialog's Cancel) stops the operation that runs; it never ends the program.
    void reject() override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // A file dragged over the window and dropped goes to the actions (which ask before
    // writing it, or say why not).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // The close box ends the program once the actions agree (they ask first while an
    // operation runs, and disconnect a connected target); never while a click is handled.
    void closeEvent(QCloseEvent* event) override;

private:
    void Render();
    // The menu's entries of the model's boxes: made again when the list changes, enabled
    // and checked as the model says.
    void RenderBoxes();
    // Runs one of the actions; the window cannot end meanwhile.
    void Handle(void (MainWindowActions::*action)());
    // Tick handling: the ticks of the ticker, and an early tick when the
    // box's answer arrives between two periods.
    void OnTick();
    void OnPortReadable();
    void OnPortWatch();

    WindowModel& model_;
    MainWindowActions& actions_;
    QtTicker& ticker_;
    QPushButton* write_ = nullptr;
    QPushButton* load_ = nullptr;
    QPushButton* erase_ = nullptr;
    QPushButton* connect_ = nullptr;
    QPushButton* firmware_ = nullptr;
    QPushButton* stop_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* picture_ = nullptr;
    QMenu* windowMenu_ = nullptr;
    QActionGroup* boxGroup_ = nullptr;      // the boxes' entries, one checked
    std::vector<QAction*> boxActions_;      // in the order of the model's boxes
    std::vector<std::string> labelsShown_;  // the model's boxes the entries were made of
    AnswerWatch* answerWatch_ = nullptr;
    QTimer* portWatch_ = nullptr;  // kPortWatchPeriodMs: a box plugged in, or gone away
    int handling_ = 0;  // actions running (a handler may run inside another's message box)
};

}  // namespace pellox
