/*
 * Computes the finishing chain's expected output in plain loops, one stage after another, as a
 * yardstick for another implementation. renderReference copies the input, prepares a chain, aims
 * it at the settings, resets it and then runs it in place over consecutive sub-blocks. Inside run,
 * tone, drive and compressor work on the channels themselves; a mono sum taken after them feeds
 * the chorus, the tape, the echo and finally the space. The stages remember the signal between
 * calls, so prepare has to come first and the sub-blocks must follow in order.
 */
#pragma once

// The chain around the stage references: the same prepare, set and reset, and per sub-block the
// stages in order with the chain's own mixing: the chorus pair's level-corrected blend, the tape
// double's placement in the stereo field, the echo and space sends and their returns. The double's
// voice is the tape deck itself (its own tests pin it), set up here from the double's fixed
// settings.

#include "ChorusReference.h"
#include "CompressorReference.h"
#include "DriveReference.h"
#include "EchoReference.h"
#include "SpaceReference.h"
#include "ToneReference.h"

#include "tapedeck/TapeDeck.h"

namespace dvn::reference
{

struct Chain
{
    double rate = 48000;
    Settings settings;
    Tone tone;
    Drive drive;
    Compressor compressor;
    ChorusVoice chorus[2];
    bvx::TapeDeck deck;
    Echo echo;
    Space space;
    Glide doubleGlide, echoMix, spaceMix;

    // The double's tape: 24 ms behind the dry signal (the deck reads 23 samples late), a gentle
    // sine wobble with wow and flutter, light saturation, a 15 kHz high cut.
    static bvx::TapeDeck::Settings doubleTape(double rate)
    {
        bvx::TapeDeck::Settings t;
        // The 23 samples are turned into milliseconds and taken off: at 48 kHz that is 0.479 ms,
        // leaving a setting of 23.521 ms for a total of 24.
        t.delayMs = static_cast<float>(24.0 - 23000.0 / rate);
        t.rateHz = 0.85f;
        t.depthMs = 1.593f;
        t.wow = 0.25f;
        t.flutter = 0.175f;
        t.drive = 0.2f;
        t.lowCutHz = 20.0f;
        t.highCutHz = 15000.0f;
        t.levelDb = 0.0f;
        t.pan = 0.0f;
        t.invert = false;
        t.mute = false;
        t.spread = 0.0f;
        t.shape = bvx::TapeDeck::sine;
        return t;
    }

    void prepare(double sampleRate)
    {
        rate = sampleRate;
        tone.prepare(rate);
        drive.prepare(rate);
        compressor.prepare(rate);
        chorus[0].prepare(rate, 2654435769u, 0.0f);
        chorus[1].prepare(rate, 2246822507u, 0.25f);
        // The tape's delay setting depends on the rate, so it is worked out again at each prepare.
        deck.settings = doubleTape(rate);
        deck.updateFilters();
        deck.prepare(rate, 8194);
        echo.prepare(rate);
        space.prepare(rate);
        // The glides start where they change nothing, with no double and both mixes full, and the
        // set at the end aims them at the stored settings.
        doubleGlide.start(rate, 0);
        echoMix.start(rate, 1);
        spaceMix.start(rate, 1);
        set(settings);
    }
    // Clears what the stages remember of the signal. The double and mix glides are left alone and
    // carry on from where they were.
    void reset()
    {
        tone.clear();
        drive.clear();
        compressor.clear();
        chorus[0].reset();
        chorus[1].reset();
        deck.reset();
        echo.clear();
        space.reset();
    }
    void set(const Settings& s)
    {
        settings = s;
        auto unit = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
        tone.glide.aim(std::clamp(s.tone, -1.0f, 1.0f));
        drive.glide.aim(unit(s.drive));
        compressor.amount.aim(unit(s.compressor));
        doubleGlide.aim(unit(s.doubleAmount));
        echo.glide.aim(unit(s.echo));
        space.glide.aim(unit(s.space));
        compressor.mix.aim(unit(s.compressorMix));
        echoMix.aim(unit(s.echoMix));
        spaceMix.aim(unit(s.spaceMix));
        // The chorus gets its bare target, since each voice smooths the amount itself.
        chorus[0].amount = chorus[1].amount = unit(s.chorus);
    }

    // Works in place on at most 256 samples, the size of the local buffers. A null right pointer
    // means mono.
    void run(float* left, float* right, int n)
    {
        tone.run(left, right, n);
        drive.run(left, right, n);
        compressor.run(left, right, n);

        float mono[256] = {}, wet[2][256] = {}, amount[256] = {};
        for (int i = 0; i < n; ++i)
            mono[i] = right != nullptr ? (left[i] + right[i]) * 0.5f : left[i];
        // Both voices run even at amount 0, so their state keeps up with the signal. The second
        // pass overwrites amount, so the blend below uses that of chorus[1].
        for (int v = 0; v < 2; ++v)
            for (int i = 0; i < n; ++i)
                wet[v][i] = chorus[v].run(mono[i], amount[i]);
        // The smoothed amount only creeps towards 0, hence the threshold. Once it is met the blend
        // is skipped and the channels keep their exact bits.
        const bool chorusSilent = chorus[0].amount <= 0 && chorus[0].smoothedAmount < 0.0001f && chorus[1].amount <= 0
                                  && chorus[1].smoothedAmount < 0.0001f;
        if (!chorusSilent)
            for (int i = 0; i < n; ++i)
            {
                const float a = 0.5f * amount[i];
                // Makes up the level lost in blending, with dry and wet added as powers. Full
                // amount gives a = 0.5 and g = 1 / sqrt(0.25 + 0.1089), about 1.67; at a = 0 it is
                // 1.
                const float g = 1 / std::sqrt((1 - a) * (1 - a) + 0.4356f * a * a);
                const float w = (wet[0][i] + wet[1][i]) / 2;
                if (right != nullptr)
                {
                    left[i] = g * (left[i] + a * (wet[0][i] - left[i]));
                    right[i] = g * (right[i] + a * (wet[1][i] - right[i]));
                }
                else
                    left[i] = g * (left[i] + a * (w - left[i]));
                // The mono feed takes the same blend with the mean of both voices, so the later
                // stages hear the chorus too.
                mono[i] = g * (mono[i] + a * (w - mono[i]));
            }

        float doubled[256] = {};
        // The tape runs even with the double at 0, so its delay already holds signal when the
        // double is turned up.
        deck.process(mono, nullptr, doubled, nullptr, n);
        const bool placed = !(doubleGlide.idle() && doubleGlide.current == 0);
        if (placed)
            for (int i = 0; i < n; ++i)
            {
                // As d goes from 0 to 1 the dry signal moves from the centre to the left and the
                // double rises while moving right. At 0 both dry factors are 1; at 1 the dry has
                // sqrt 2 and 0, the double 0 and sqrt 2.
                const double d = doubleGlide.next(), root2 = std::sqrt(2.0);
                if (right != nullptr)
                {
                    left[i] = static_cast<float>(root2 * std::cos((1 - d) * pi / 4)) * left[i]
                              + static_cast<float>(root2 * d * std::cos((1 + d) * pi / 4)) * doubled[i];
                    right[i] = static_cast<float>(root2 * std::sin((1 - d) * pi / 4)) * right[i]
                               + static_cast<float>(root2 * d * std::sin((1 + d) * pi / 4)) * doubled[i];
                }
                else
                    left[i] += static_cast<float>(d) * doubled[i];
                doubled[i] *= static_cast<float>(d);
            }

        float echoReturn[256] = {};
        for (int i = 0; i < n; ++i)
            echoReturn[i] = echo.run(mono[i]);
        if (!(echoMix.idle() && echoMix.current == 1))
            for (int i = 0; i < n; ++i)
                echoReturn[i] *= echoMix.next();

        float send[256] = {}, spaceLeft[256] = {}, spaceRight[256] = {};
        // When the double is not placed, its buffer still holds the tape at full level, as the
        // scaling by d was skipped, so it must be left out here.
        for (int i = 0; i < n; ++i)
            send[i] = mono[i] + echoReturn[i] + (placed ? 0.5f * doubled[i] : 0.0f);
        space.run(send, spaceLeft, spaceRight, n);
        if (!(spaceMix.idle() && spaceMix.current == 1))
            for (int i = 0; i < n; ++i)
            {
                const float m = spaceMix.next();
                spaceLeft[i] *= m;
                spaceRight[i] *= m;
            }

        const bool echoOff = echo.glide.idle() && echo.glide.current == 0;
        const bool spaceOff = space.glide.idle() && space.glide.current == 0;
        // Returning early keeps the dry bits: even adding 0.0 would turn a -0.0 into 0.0.
        if (echoOff && spaceOff)
            return;
        for (int i = 0; i < n; ++i)
        {
            const float e = echoOff ? 0.0f : echoReturn[i];
            const float sl = spaceOff ? 0.0f : spaceLeft[i], sr = spaceOff ? 0.0f : spaceRight[i];
            if (right != nullptr)
            {
                left[i] += e + sl;
                right[i] += e + sr;
            }
            else
                left[i] += e + (sl + sr) * 0.5f;
        }
    }
};

// The reference chain over the whole input, driven as renderChain drives the product's.
inline Stereo renderReference(const Stereo& input, double rate, const Settings& settings, int channels = 2,
                              std::vector<float>* readings = nullptr)
{
    Stereo out = input;
    Chain chain;
    chain.prepare(rate);
    chain.set(settings);
    chain.reset();
    for (int start = 0, k = 0; start < out.size(); ++k)
    {
        // The length for each k must lie between 1 and 256: run's buffers hold no more, and 0
        // would never end the loop.
        const int n = std::min(subBlockLength(k), out.size() - start);
        chain.set(settings);
        chain.run(out.left.data() + start, channels == 2 ? out.right.data() + start : nullptr, n);
        // One reading for each sub-block, in order.
        if (readings != nullptr)
            readings->push_back(chain.compressor.gainReductionDb);
        start += n;
    }
    return out;
}

} // namespace dvn::reference
