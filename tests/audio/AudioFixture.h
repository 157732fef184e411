/*
 * Gives each mixer test a fixed 48000 Hz output rate with no open device and a cleared mixer tick.
 * Afterwards it empties every sound slot, clears the tick again and restores the rate and
 * initialised flag it saved. render and channel turn the mixer's interleaved stereo output into
 * per-channel sample lists for exact comparison.
 */
#pragma once
// Shared set-up of the audio tests: a known output rate, no device, and the mixer's global
// state put back afterwards.
#include "audio/Mixer.h"

#include <gtest/gtest.h>
#include <vector>

class MixerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(tolva::audio::g_AudioDevice, 0u) << "a device was left open by an earlier test";
        m_rate = tolva::audio::g_OutputRate;
        m_initialised = tolva::audio::g_SoundInitialised;
        tolva::audio::g_OutputRate = 48000;
        resetTick();
    }
    void TearDown() override
    {
        for (auto& slot : tolva::audio::g_SoundSlots)
            slot.reset();
        resetTick();
        tolva::audio::g_OutputRate = m_rate;
        tolva::audio::g_SoundInitialised = m_initialised;
    }
    static void resetTick()
    {
        tolva::audio::g_MixerTickCallback = nullptr;
        tolva::audio::g_MixerTickPeriod = 0;
        tolva::audio::g_MixerTickCountdown = 0;
    }
    // Renders frames of output: interleaved left, right.
    static std::vector<int16_t> render(uint32_t frames)
    {
        std::vector<int16_t> out(size_t(frames) * 2);
        tolva::audio::MixerRender(out.data(), frames);
        return out;
    }
    static std::vector<int16_t> channel(const std::vector<int16_t>& out, int which)
    {
        std::vector<int16_t> c;
        // Starts at 0 for left or 1 for right and steps over the other channel's samples.
        for (size_t i = size_t(which); i < out.size(); i += 2)
            c.push_back(out[i]);
        return c;
    }

private:
    uint32_t m_rate = 0;
    bool m_initialised = false;
};
