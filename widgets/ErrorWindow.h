#pragma once
// The log window of jobs that run inline on the user-interface thread (the table importers,
// the mod packer): a read-only log, a status line, a progress bar and the buttons
// "<- Cancel" and "OK ->". The job writes through an ErrorWindow handle, pumps events
// between its items and finally waits for a button.
#include <QDialog>
#include <memory>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tolva::widgets {

class LogView;

class DlgErrorWindow final : public QDialog {
    Q_OBJECT
public:
    explicit DlgErrorWindow(QWidget* parent = nullptr);

    LogView* log() const { return m_log; }
    QProgressBar* progress() const { return m_progress; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* status() const { return m_status; }

    // The log as written, with the callers' "\r\n" line ends (put together from the
    // view's compact store: a copy).
    std::string logText() const;
    void appendLog(const std::string& bytes);
    void clearLog();

    bool okPressed = false;
    bool cancelPressed = false;

signals:
    void buttonPressed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    LogView* m_log;
    QProgressBar* m_progress;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QLabel* m_status;
};

// A handle on one log window, created on the job's stack. Every operation does nothing
// while there is no window, and the final wait then returns at once.
class ErrorWindow {
public:
    ErrorWindow() = default;
    ~ErrorWindow();   // destroys a window the job left behind
    ErrorWindow(const ErrorWindow&) = delete;
    ErrorWindow& operator=(const ErrorWindow&) = delete;

    // Creates the window (the parent, when given, only owns it; the window stays a
    // top-level window of its own); false, after "Error creating Dialog", when it cannot
    // be created.
    bool Create(QWidget* parent = nullptr);
    void Destroy();
    void Show(bool show);
    void SetTitle(const char* text);
    void SetStatus(const char* text);
    void ShowProgress(bool show);
    // Taken as unsigned 16-bit numbers.
    void SetProgressRange(int low, int high);
    void SetProgressPos(int position);
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void ClearLog();
    void EnableOk(bool enable);
    void EnableCancel(bool enable);
    void SetOkText(const char* text);
    void SetCancelText(const char* text);
    bool TakeOkPressed();
    bool TakeCancelPressed();
    // Handles the pending events so the window repaints and the program stays usable.
    static void PumpMessages();
    // The job's final wait: until "OK ->" or "<- Cancel" is pressed (a press made earlier
    // counts at once), the window is closed or the application quits. True for OK.
    bool WaitForOkOrCancel();

    DlgErrorWindow* window() const { return m_dialog.get(); }

private:
    std::unique_ptr<DlgErrorWindow> m_dialog;
};

} // namespace tolva::widgets
