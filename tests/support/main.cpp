// The one test main: one QApplication per test process, made by a global environment so
// that listing the tests needs no display.
#include "res/Resources.h"

#include <QApplication>
#include <clocale>
#include <gtest/gtest.h>
#include <memory>

namespace {
class QtEnvironment final : public ::testing::Environment {
public:
    QtEnvironment(int& argc, char** argv) : m_argc(argc), m_argv(argv) {}
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
        QApplication::setOrganizationName("Local AppWizard-Generated Applications");
        std::setlocale(LC_NUMERIC, "C");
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
    ::testing::InitGoogleTest(&argc, argv);
    InitEmbeddedResources();
    static int qtArgc = 1;
    ::testing::AddGlobalTestEnvironment(new QtEnvironment(qtArgc, argv));
    return RUN_ALL_TESTS();
}
