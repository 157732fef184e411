#pragma once
// Event script files (.tsc): every byte but the middle one is shifted by the middle byte.
#include <string>
#include <string_view>

namespace tolva::model {

std::string EncodeTsc(std::string_view text);
std::string DecodeTsc(std::string_view stored);
// In place, for large texts.
void EncodeTscInPlace(std::string& text);
void DecodeTscInPlace(std::string& stored);

// Reads and decodes a script file; false when it cannot be read.
bool LoadTscFile(const std::string& path, std::string& text);
// Encodes and writes a script file atomically; false when it was not written.
bool SaveTscFile(const std::string& path, std::string_view text, bool clearReadOnly);

} // namespace tolva::model
