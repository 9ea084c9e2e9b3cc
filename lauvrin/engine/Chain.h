#pragma once

#include "lauvrin/engine/Effect.h"
#include "lauvrin/engine/FxInfo.h"
#include "lauvrin/engine/Patch.h"

#include <memory>

namespace mqe
{
// Plays one patch slot after slot on sub-blocks of at most 32 samples, with gliding values, a 20 ms
// fade for every slot that is silenced or brought back, and input and output gains that let the
// engine crossfade between chains. Owns one unit of every type in each of two banks, built once,
// so loading a patch allocates nothing.
class Chain
{
public:
    static constexpr int kMaxBlock = 32;
    static constexpr int kBanks = 2;

    enum State
    {
        idle = 0,
        playing = 1,
        tail = 2,
        fading = 3,
    };

    Chain();

    // Stores the rate, prepares all 32 units and leaves the chain idle and silent.
    void prepare(double rate);

    // Installs a patch at once: the chain hears its input at once and its output rises from 0 to 1
    // over `fade` seconds (at once for 0). Resets the units the patch uses; others keep their state.
    void load(const Patch& patch, float fade);

    // Runs the chain on numSamples and adds its output to outL/outR. An idle chain does nothing.
    void process(const float* inL, const float* inR, float* outL, float* outR, int numSamples, const FxContext& context);

    // The engine's transitions: into the tail (the input fades over `fade`, the effects ring for
    // `tailSamples`), cut to the 30 ms output fade, or stopped at once.
    void enterTail(float fade, int tailSamples) noexcept;
    void fadeOut() noexcept;
    void stop() noexcept;

    std::unique_ptr<Effect> units[kBanks][kNumTypes];
    int slotType[Patch::kMaxSlots] {};
    int slotBank[Patch::kMaxSlots] {};
    int slotVariant[Patch::kMaxSlots] {};
    float current[Patch::kMaxSlots][kNumValues] {};
    float target[Patch::kMaxSlots][kNumValues] {};
    float gain[Patch::kMaxSlots] {};
    float gainTarget[Patch::kMaxSlots] {};
    float gainStep = 0.001f;
    int count = 0;
    float valueCoef = 0.0f;
    double sampleRate = 48000.0;
    int state = idle;
    float inGain = 0.0f, inTarget = 0.0f;
    float outGain = 0.0f, outTarget = 0.0f;
    float fadeStep = 0.001f;
    int tailLeft = 0;
    float workL[kMaxBlock] {}, workR[kMaxBlock] {};

private:
    void processRun(const float* inL, const float* inR, float* outL, float* outR, int n, const FxContext& context) noexcept;
    float dryL[kMaxBlock] {}, dryR[kMaxBlock] {};
    // Each slot's physical values and the normalised ones (and type) they were mapped from.
    struct Mapped
    {
        int type = -1;
        float normalised[kNumValues] {};
        float physical[kNumValues] {};
    };
    Mapped mapped[Patch::kMaxSlots] {};
};
} // namespace mqe
