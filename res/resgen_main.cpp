// Writes every registered resource below the output folder and the .qrc that lists them.
// Files whose bytes did not change are left alone, so rebuilds stay quiet.
#include "res/ResourceGenerator.h"

#include "platform/fs.h"

#include <algorithm>
#include <cstdio>

using namespace tolva::res;

// Exits with 2 for a wrong argument count, 1 for an empty resource or a failed write, and 0
// otherwise. Each resource is written to <out>/<type>/<name> and listed in the .qrc under the
// alias type/name.
int main(int argc, char** argv)
{
    using namespace tolva;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    std::string out = argv[1];
    auto& all = RegisteredResources();
    // C++ leaves the order of static registrations across files unspecified, so sorting by the
    // joined type and name gives the .qrc one fixed order. For example, PNG 10 sorts before PNG 2,
    // since '1' comes before '2'.
    std::sort(all.begin(), all.end(), [](auto& a, auto& b) { return a.type + a.name < b.type + b.name; });
    std::string qrc = "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/\">\n";
    for (const RegisteredResource& r : all) {
        std::string folder = fs::join(out, r.type);
        std::string path = fs::join(folder, r.name);
        std::vector<uint8_t> bytes = r.make();
        if (bytes.empty()) {
            std::fprintf(stderr, "resource %s/%s came out empty\n", r.type.c_str(), r.name.c_str());
            return 1;
        }
        if (!fs::makeDirectories(folder))
            return 1;
        auto old = fs::readFile(path);
        // A file is written only when it is missing or its bytes differ, so unchanged files keep
        // their modification times.
        if ((!old || *old != bytes) && !fs::replaceFileAtomically(path, bytes)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        qrc += "  <file alias=\"" + r.type + "/" + r.name + "\">" + path + "</file>\n";
    }
    qrc += "</qresource>\n</RCC>\n";
    std::string qrcPath = fs::join(out, "tolva_res.qrc");
    auto old = fs::readTextFile(qrcPath);
    if ((!old || *old != qrc) && !fs::replaceFileAtomically(qrcPath, qrc))
        return 1;
    return 0;
}
