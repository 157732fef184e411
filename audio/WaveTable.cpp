/*
 * Reads Wave.dat below a data folder into a wave table, checking its size on disk first and the
 * bytes read afterwards, so the table is written only when exactly 25600 bytes arrive.
 */
#include "audio/WaveTable.h"

#include "platform/console.h"
#include "platform/fs.h"

#include <algorithm>

namespace tolva::audio {

std::string WaveDatPath(const std::string& dataFolder)
{
    return tolva::fs::join(dataFolder, "Resource/WAVE/Wave.dat");
}

bool ReadWaveDat(const std::string& dataFolder, WaveTable& waves)
{
    std::string path = tolva::fs::resolveCaseInsensitive(WaveDatPath(dataFolder));
    auto size = tolva::fs::fileSize(path);
    if (!size)
        return false;
    if (*size != kWaveDatSize) {
        tolva::console::printf("ERROR: ReadWaveDat() - \"%s\" holds %llu bytes, not %zu\r\n",
                               path.c_str(), static_cast<unsigned long long>(*size), kWaveDatSize);
        return false;
    }
    auto bytes = tolva::fs::readFile(path, kWaveDatSize);
    // A short read fails here, before any entry of waves changes.
    if (!bytes || bytes->size() != kWaveDatSize)
        return false;
    // Each byte is reinterpreted as signed, so 0xFF becomes -1.
    std::transform(bytes->begin(), bytes->end(), waves.begin(),
                   [](uint8_t b) { return static_cast<int8_t>(b); });
    return true;
}

} // namespace tolva::audio
