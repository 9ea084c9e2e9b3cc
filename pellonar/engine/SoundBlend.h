#pragma once

#include "Settings.h"

#include <span>

namespace pln
{

// The fields of one module that the blend treats together: its continuous values and its choice
// or whole-number values (at most two of each).
struct ModuleParts
{
    float Settings::* floats[2];
    int floatCount;
    int Settings::* ints[2];
    int intCount;
};

// The parts of each module, by module index.
inline constexpr ModuleParts partsOf[8] = {
    {{&Settings::tapeDrive, &Settings::tapeWear}, 2, {&Settings::tapeAge, nullptr}, 1},
    {{&Settings::squashAmount, &Settings::squashPump}, 2, {&Settings::squashType, nullptr}, 1},
    {{&Settings::phaseDepth, nullptr}, 1, {&Settings::phaseRate, &Settings::phaseType}, 2},
    {{&Settings::filterFreq, &Settings::filterMove}, 2, {&Settings::filterRate, &Settings::filterType}, 2},
    {{&Settings::echoRepeats, nullptr}, 1, {&Settings::echoTime, &Settings::echoStereo}, 2},
    {{&Settings::spaceSize, &Settings::spaceMix}, 2, {&Settings::spaceType, nullptr}, 1},
    {{&Settings::panWidth, nullptr}, 1, {&Settings::panRate, &Settings::panShape}, 2},
    {{&Settings::rotorDrive, &Settings::rotorBalance}, 2, {&Settings::rotorSpeed, nullptr}, 1},
};

// Blends sound a (position 0) and sound b (position 1) at position x, clamped to 0..1 (a NaN
// position counts as 0). Both outputs carry the same blended continuous values; outA keeps the
// chain order, switches, kinds and tempo choices of a, outB takes those of b. onWeights gets each
// module's on-weight. Returns true when the two layouts differ so that two racks must run:
// x above 0 and either the orders differ or a module on in both differs in a choice field.
// Pure function, any thread.
bool blendBoth(const Settings& a, const Settings& b, float x, std::span<float, 8> onWeights, Settings& outA,
               Settings& outB);

// What is heard at x: the outA side of blendBoth below 0.5 (negative and NaN included), else
// the outB side.
Settings blend(const Settings& a, const Settings& b, float x, std::span<float, 8> onWeights);

} // namespace pln
