#pragma once
// Catching what the stand-in game prints when the editor starts it: standard output goes to
// a file for a scope (a started program inherits it), and the file is read back once the
// game has printed its last line.
#include <string>

class StdoutToFile {
public:
    explicit StdoutToFile(const std::string& path);
    ~StdoutToFile();
    StdoutToFile(const StdoutToFile&) = delete;
    StdoutToFile& operator=(const StdoutToFile&) = delete;

private:
    int m_saved = -1;
};

// What the stand-in game printed (it ends with its "cwd = " line); empty when it did not
// finish within a minute.
std::string waitForGameOutput(const std::string& file);
