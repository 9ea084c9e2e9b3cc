/*
 * Interpolates two Settings module by module, reaching the fields through the member pointers in
 * partsOf and kModuleSwitch. blendBoth fills two results that can differ only in switches, choice
 * values, order and accidents, and reports whether both layouts must run. blend calls it and keeps
 * one side.
 */
#include "SoundBlend.h"

namespace pln
{

namespace
{
float mixed(float a, float b, float x)
{
    return a + (b - a) * x;
}
} // namespace

bool blendBoth(const Settings& a, const Settings& b, float x, std::span<float, 8> onWeights, Settings& outA,
               Settings& outB)
{
    x = x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; // NaN becomes 0, as a plain clamp would not do

    for (int m = 0; m < 8; ++m)
    {
        const float onA = a.*kModuleSwitch[m] ? 1.0f : 0.0f;
        const float onB = b.*kModuleSwitch[m] ? 1.0f : 0.0f;
        onWeights[static_cast<std::size_t>(m)] = mixed(onA, onB, x);
    }

    // Fields not written below therefore keep a's value in both outputs, even at x = 1.
    outA = a;
    outB = a;
    if (x == 0.0f)
        return false;

    bool split = a.order != b.order;

    for (int m = 0; m < 8; ++m)
    {
        const ModuleParts& parts = partsOf[m];
        const bool onA = a.*kModuleSwitch[m];
        const bool onB = b.*kModuleSwitch[m];

        // With a module on only in a, x = 0.25 gives weight 0.75 and both outputs take a's values
        // unmixed, choices included. At x = 1 that case falls through to the mix, which lands on
        // b's values.
        const Settings* source = nullptr; // the one sound that uses the module, while it has weight
        if (onA && !onB && x < 1.0f)
            source = &a;
        else if (onB && !onA)
            source = &b;

        if (source != nullptr)
        {
            for (int i = 0; i < parts.floatCount; ++i)
                outA.*parts.floats[i] = outB.*parts.floats[i] = source->*parts.floats[i];
            for (int i = 0; i < parts.intCount; ++i)
                outA.*parts.ints[i] = outB.*parts.ints[i] = source->*parts.ints[i];
        }
        else
        {
            for (int i = 0; i < parts.floatCount; ++i)
                outA.*parts.floats[i] = outB.*parts.floats[i] = mixed(a.*parts.floats[i], b.*parts.floats[i], x);
            for (int i = 0; i < parts.intCount; ++i)
            {
                outB.*parts.ints[i] = b.*parts.ints[i];
                // A differing choice in a module that either sound has off does not force a split.
                if (onA && onB && !split && a.*parts.ints[i] != b.*parts.ints[i])
                    split = true;
            }
        }
        outB.*kModuleSwitch[m] = onB;
    }

    outA.kaputt = outB.kaputt = mixed(a.kaputt, b.kaputt, x);
    // Only a's flag decides; without it both outputs keep a.mix.
    if (a.mixMorph)
        outA.mix = outB.mix = mixed(a.mix, b.mix, x);
    outB.accidents = b.accidents;
    outB.order = b.order;
    return split;
}

Settings blend(const Settings& a, const Settings& b, float x, std::span<float, 8> onWeights)
{
    Settings outA;
    Settings outB;
    blendBoth(a, b, x, onWeights, outA, outB);
    // A NaN x fails this comparison and picks outA, matching its treatment as 0 in blendBoth.
    return x >= 0.5f ? outB : outA;
}

} // namespace pln
