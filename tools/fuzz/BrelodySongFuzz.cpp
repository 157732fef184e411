// libFuzzer target: any bytes through the song reader. A song that reads must hold exactly
// the notes its headers count, and every note must have come from inside the file.
#include "audio/BrelodySong.h"
#include "tools/fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdlib>

using namespace tolva::audio;

// A song of the game's own length holds thousands of notes on its sixteen tracks, 8 bytes
// each.
TOLVA_FUZZ_MAX_LEN(256u << 10)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BrelodySongFile song;
    std::array<char, 6> magic{};
    if (ReadBrelodySong({data, size}, song, magic) != BrelodyReadResult::Ok)
        return 0;
    size_t notes = 0;
    for (size_t t = 0; t < song.tracks.size(); ++t) {
        if (song.notes[t].size() != song.tracks[t].noteCount)
            std::abort();
        notes += song.notes[t].size();
    }
    if (114 + 8 * notes > size)
        std::abort();
    return 0;
}
