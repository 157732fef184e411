// The one test main: one QApplication per test process, made by a global environment so
// that listing the tests needs no display.
#include "TestPaths.h"
#include "tests/support/QtMessageCheck.h"
#include "res/Resources.h"
#include "widgets/OpeningClick.h"

#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

using namespace tolva::widgets;
using namespace tolva::res;

// Sanitizer settings for every test program, read before main runs.
extern "C" const char* __asan_default_options() { return "detect_leaks=1"; }
extern "C" const char* __lsan_default_options() { return "suppressions=" TOLVA_LSAN_SUPPRESSIONS; }
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

namespace {
// What every test process runs with, unless the caller set it already.
void setTestEnvironment()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("XDG_RUNTIME_DIR", TOLVA_XDG, 0);
    setenv("TMPDIR", TOLVA_TEST_TMP, 0);
    setenv("TOLVA_BUILD_DIR", TOLVA_BUILD_DIR, 0);
    setenv("TOLVA_SOURCE_DIR", TOLVA_SOURCE_DIR, 0);
}

class QtEnvironment final : public ::testing::Environment {
public:
    QtEnvironment(int& argc, char** argv) : m_argc(argc), m_argv(argv) {}
    void SetUp() override
    {
        tolva::testing::InstallQtMessageCheck();
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
        QApplication::setOrganizationName("Local AppWizard-Generated Applications");
        std::setlocale(LC_NUMERIC, "C");
        // Every window takes clicks as it does in the editor.
        InstallOpeningClickFilter();
    }
    void TearDown() override { m_app.reset(); }

private:
    int& m_argc;
    char** m_argv;
    std::unique_ptr<QApplication> m_app;
};
} // namespace

int main(int argc, char** argv)
{
    setTestEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    InitEmbeddedResources();
    static int qtArgc = 1;
    ::testing::AddGlobalTestEnvironment(new QtEnvironment(qtArgc, argv));
    return RUN_ALL_TESTS();
}
