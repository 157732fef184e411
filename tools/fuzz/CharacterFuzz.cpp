// libFuzzer target: any bytes through the character file reader.
#include "model/CustomPlayer.h"

#include "platform/console.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tolva::console::Capture quiet; // the readers' ERROR lines would flood the run
    CustomPlayer player;
    player.LoadPlayerFromBytes({data, size}, "fuzz.qvchar");
    return 0;
}
