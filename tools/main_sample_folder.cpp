/*
 * Runs WriteSampleFolder on its one argument: exit 0 on success, 1 on failure, 2 on bad usage.
 */
#include "tools/SampleFolder.h"

#include <cstdio>

using namespace tolva::tools;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <game folder>\n", argv[0]);
        return 2;
    }
    return WriteSampleFolder(argv[1]) ? 0 : 1;
}
