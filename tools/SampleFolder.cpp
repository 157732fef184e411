#include "tools/SampleFolder.h"

#include "platform/console.h"
#include "platform/fs.h"

bool WriteSampleFolder(const std::string& root, const SampleFolderOptions& options)
{
    using namespace tolva;
    if (!fs::makeDirectories(fs::join(root, "data"))) {
        console::printf("ERROR: WriteSampleFolder() - Cannot create \"%s\"\r\n", root.c_str());
        return false;
    }
    return true;
}
