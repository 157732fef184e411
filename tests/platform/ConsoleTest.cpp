#include "platform/console.h"
#include "tests/support/TempDir.h"

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace tolva;

namespace {
// Standard output sent to a file while alive.
class StdoutToFile {
public:
    explicit StdoutToFile(const std::string& path)
    {
        std::fflush(stdout);
        m_saved = ::dup(STDOUT_FILENO);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
    }
    ~StdoutToFile()
    {
        std::fflush(stdout);
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
    }

private:
    int m_saved = -1;
};
} // namespace

// Lines gathered in a batch all reach standard output, in the order they were written: what
// was gathered goes out before a capture begins, a batch begun inside another changes
// nothing, and the last batch to end writes the rest.
TEST(Console, LinesGatheredInABatchReachStandardOutputWholeAndInOrder)
{
    TempDir dir;
    const std::string file = dir.file("stdout.txt");
    std::string expected, whenCaptured, captured, many;
    for (int i = 0; i < 20000; ++i)
        many += "row " + std::to_string(i) + "\r\n";
    {
        StdoutToFile redirect(file);
        {
            console::Batch batch;
            console::write("first\r\n");
            console::printf("second %d\r\n", 2);
            {
                console::Capture capture;
                whenCaptured = readBytes(file);
                console::write("captured\r\n");
                captured = capture.text();
            }
            console::write("third\r\n");
            {
                console::Batch inner;
                console::write("inner\r\n");
            }
            console::write(many);
            for (int i = 0; i < 20000; ++i)
                console::printf("line %d\r\n", i);
            console::write("last\r\n");
        }
        console::write("after\r\n");
    }
    expected = "first\r\nsecond 2\r\nthird\r\ninner\r\n" + many;
    for (int i = 0; i < 20000; ++i)
        expected += "line " + std::to_string(i) + "\r\n";
    expected += "last\r\nafter\r\n";
    EXPECT_EQ(whenCaptured, "first\r\nsecond 2\r\n");
    EXPECT_EQ(captured, "captured\r\n");
    const std::string written = readBytes(file);
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
}
