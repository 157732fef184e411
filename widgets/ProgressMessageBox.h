#pragma once
// The progress box: a small window that runs a long job in slices on the user-interface
// thread, one slice per tick of a timer that fires as fast as the event loop allows, with
// a step bar and an item bar the job fills through the free setters of model/ProgressJob.h.
#include "model/ProgressJob.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <optional>
#include <vector>

class QLabel;
class QProgressBar;

namespace tolva::widgets {

class ProgressMessageBox final : public QDialog {
    Q_OBJECT
public:
    ProgressMessageBox();
    ~ProgressMessageBox() override;

    // Shows the box and starts calling the job.
    void start(const QString& text, const QString& title, std::vector<void*> arguments, model::ProgressJobFn job);
    // Hides the box and stops the job; the object goes once the current slice has returned.
    void finish();

    void setStep(int position, const QString* text);
    void setItem(int position, const QString* text);
    void setStepRange(uint16_t n);
    void setItemRange(uint16_t n);

    bool running() const { return m_running; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;   // Escape does not close the box either

private:
    void tick();
    // Bars and labels change at most once per frame: a job calls the setters many times
    // a slice, and repainting after every call would cost more than the job itself.
    void schedule();
    void applyPending();
    struct Pending {
        std::optional<int> stepPosition, itemPosition;
        std::optional<uint16_t> stepRange, itemRange;
        std::optional<QString> stepText, itemText;
    };

    QLabel* m_headline;
    QProgressBar* m_stepBar;
    QLabel* m_stepLabel;
    QProgressBar* m_itemBar;
    QLabel* m_itemLabel;
    QTimer m_timer;
    QTimer m_applyTimer;
    QElapsedTimer m_sinceApply;
    Pending m_pending;
    model::ProgressJobFn m_job = nullptr;
    std::vector<void*> m_arguments;
    bool m_running = false;
};

// The open box, or null.
extern ProgressMessageBox* g_ProgressBox;

// Makes the progress box window the runner of every job (done once at start-up).
void InstallProgressBox();

} // namespace tolva::widgets
