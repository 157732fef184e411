// The package install script, run against stand-ins for dpkg-query and apt-get.
#include "platform/fs.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(InstallDeps, WaitsForAPackageLockHeldByAnotherInstall)
{
    TempDir dir;
    const std::string bin = dir.file("bin");
    ASSERT_TRUE(tolva::fs::makeDirectories(bin));
    // Every package is missing; apt-get fails as a held lock makes it fail unless it is
    // told to wait.
    ASSERT_TRUE(writeBytes(bin + "/dpkg-query", "#!/bin/sh\nexit 1\n"));
    ASSERT_TRUE(writeBytes(bin + "/apt-get", "#!/bin/sh\necho \"$@\" >> \"" + dir.file("calls") +
                                                 "\"\ncase \" $* \" in *' DPkg::Lock::Timeout='*) exit 0;; esac\n"
                                                 "echo 'E: Could not get lock' >&2\nexit 100\n"));
    ASSERT_TRUE(writeBytes(bin + "/id", "#!/bin/sh\necho 0\n"));
    for (const char* tool : {"/dpkg-query", "/apt-get", "/id"})
        ASSERT_EQ(chmod((bin + tool).c_str(), 0755), 0);
    const char* source = std::getenv("TOLVA_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string command = "PATH='" + bin + ":/usr/bin:/bin' bash '" + std::string(source) +
                                "/scripts/install-deps.sh' > '" + dir.file("out") + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << readBytes(dir.file("out"));
    const std::string calls = readBytes(dir.file("calls"));
    EXPECT_NE(calls.find("update"), std::string::npos) << calls;
    EXPECT_NE(calls.find("install"), std::string::npos) << calls;
}
