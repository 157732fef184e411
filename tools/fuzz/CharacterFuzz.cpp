// libFuzzer target: any bytes through the character file reader.
#include "model/CustomPlayer.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CustomPlayer player;
    player.LoadPlayerFromBytes({data, size}, "fuzz.qvchar");
    return 0;
}
