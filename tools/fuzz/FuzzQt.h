#pragma once
// For the fuzz targets whose readers are windows: one QApplication on the offscreen
// platform, with the embedded resources, made at the first call. A Qt warning is a finding
// like any other: it stops the run.
#include "res/Resources.h"
#include "tools/fuzz/FuzzQtMessages.h"
#include "tools/fuzz/FuzzSupport.h"

#include <QApplication>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace tolva::tools::fuzz {

inline void qtApplication()
{
    static QApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);
        // Qt wants a private runtime folder of its own.
        static const std::string runtime = fuzz::scratchFolder("xdg");
        ::chmod(runtime.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 0);
        fuzz::abortOnQtWarnings();
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        tolva::res::InitEmbeddedResources();
        return new QApplication(argc, argv);
    }();
    (void)app;
}

} // namespace tolva::tools::fuzz
