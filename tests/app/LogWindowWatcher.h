#pragma once
// Presses OK in the log window once a job waits for it there, keeping what the window showed.
#include "widgets/ErrorWindow.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <string>

struct LogWindowWatcher {
    std::string log, title, status;
    bool seen = false;
    LogWindowWatcher()
    {
        QTimer::singleShot(0, [this] { poll(); });
    }
    void poll()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dlg = qobject_cast<DlgErrorWindow*>(w); dlg && dlg->isVisible() && dlg->okButton()->isEnabled()) {
                log = dlg->logText();
                title = dlg->windowTitle().toStdString();
                status = dlg->status()->text().toStdString();
                seen = true;
                dlg->okButton()->click();
                return;
            }
        QTimer::singleShot(5, [this] { poll(); });
    }
};
