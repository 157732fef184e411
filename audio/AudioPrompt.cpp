/*
 * Holds one process-wide handler: install swaps it in and returns the previous one, and each
 * message calls it only when one is set.
 */
#include "audio/AudioPrompt.h"

#include <utility>

namespace tolva::audio {

namespace {
AudioMessageHandler s_handler;
} // namespace

AudioMessageHandler SetAudioMessageHandler(AudioMessageHandler handler)
{
    return std::exchange(s_handler, std::move(handler));
}

void ShowAudioMessage(const std::string& text, const std::string& caption)
{
    if (s_handler)
        s_handler(text, caption);
}

} // namespace tolva::audio
