// libFuzzer target: any text as a Synthra synthesis file, and the envelopes and waveforms
// built from channels that read.
#include "audio/Synthra.h"
#include "platform/console.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tolva::console::Capture quiet;
    SynthraChannels channels{};
    std::string error;
    if (!ParseSynthraText(std::string_view(reinterpret_cast<const char*>(data), size), channels, error))
        return 0;
    SynthraEnvelope envelope;
    for (const SynthraChannel& channel : channels)
        SynthraBuildEnvelope(channel, envelope);
    return 0;
}
