#pragma once
// Lays out a sample game folder: everything the editor reads from a game installation,
// made by our own code.
#include <string>

struct SampleFolderOptions {
    bool full = true;   // the full base mod; false makes a small fixture
};

// Writes the sample game folder at root (created when missing). Deterministic: the same
// options give the same bytes. False when a file could not be written.
bool WriteSampleFolder(const std::string& root, const SampleFolderOptions& options = {});
