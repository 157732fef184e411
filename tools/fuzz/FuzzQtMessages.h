#pragma once
// For the fuzz targets whose code goes through Qt: a Qt warning is a finding like any
// other, so it stops the run (the message is printed first).
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

namespace tolva::tools::fuzz {

inline void abortOnQtWarnings()
{
    static const bool installed = [] {
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            // Debug lines (libpng's notes on a damaged chunk, say) would flood the run.
            if (type == QtDebugMsg || type == QtInfoMsg)
                return;
            const QByteArray bytes = text.toLocal8Bit();
            std::fprintf(stderr, "Qt: %s\n", bytes.constData());
            std::abort();
        });
        return true;
    }();
    (void)installed;
}

} // namespace tolva::tools::fuzz
