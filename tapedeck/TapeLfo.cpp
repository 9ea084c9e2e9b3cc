#include "TapeLfo.h"

namespace bvx
{

void TapeLfo::prepare (double newSampleRate, std::uint32_t seed) noexcept
{
    sampleRate = newSampleRate;
    shapeFadeStep = static_cast<float> (1.0 / (0.08 * sampleRate));
    lfoPhase = 0.0f;
    shapeFade = 1.0f;
    previousRandomL = previousRandomR = 0.0f;

    randomStateL = xorshift32::seeded (seed * 747796405u + 1u);
    randomStateR = xorshift32::seeded (seed * 2891336453u + 7u);
    currentRandomL = xorshift32::nextUniform (randomStateL);
    currentRandomR = xorshift32::nextUniform (randomStateR);
    preparedStateL = randomStateL;
    preparedStateR = randomStateR;
}

void TapeLfo::reset (int newShape) noexcept
{
    halfCycle = 0;
    shape = previousShape = clampShape (newShape);
    shapeFade = 1.0f;
    lfoPhase = 0.0f;
    previousRandomL = previousRandomR = 0.0f;
    randomStateL = preparedStateL;
    randomStateR = preparedStateR;
    currentRandomL = xorshift32::nextUniform (randomStateL);
    currentRandomR = xorshift32::nextUniform (randomStateR);
}

} // namespace bvx
