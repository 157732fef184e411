// The program's name and version line, shown by About and printed at start-up.
#include "res/ResourceGenerator.h"

#include <string>

static const ResourceRegistration kVersion("RCDATA", "VERSION", [] {
    std::string text = "TolvaEditor 2.0";
    return std::vector<uint8_t>(text.begin(), text.end());
});
