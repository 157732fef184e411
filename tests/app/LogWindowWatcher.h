#pragma once
// Presses OK in the log window once a job waits for it there, keeping what the window showed.
#include "widgets/ErrorWindow.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <memory>
#include <string>

struct LogWindowWatcher {
    std::string log, title, status;
    bool seen = false;
    // The polls end with the watcher, even when no log window ever came.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
    // Without keepLog the log is not copied (a benchmark measures the window's own memory).
    bool keepLog = true;
    explicit LogWindowWatcher(bool keep = true) : keepLog(keep)
    {
        QTimer::singleShot(0, context.get(), [this] { poll(); });
    }
    void poll()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dlg = qobject_cast<tolva::widgets::DlgErrorWindow*>(w); dlg && dlg->isVisible() && dlg->okButton()->isEnabled()) {
                if (keepLog)
                    log = dlg->logText();
                title = dlg->windowTitle().toStdString();
                status = dlg->status()->text().toStdString();
                seen = true;
                dlg->okButton()->click();
                return;
            }
        QTimer::singleShot(5, context.get(), [this] { poll(); });
    }
};
