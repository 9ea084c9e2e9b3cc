#include "lauvrin/engine/PitchShifter.h"

#include "lauvrin/engine/LfoPhase.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mqe
{
void PitchShifter::reset() noexcept
{
    buffer.clear();
    writePosition = 0;
    phase = 0.0;
}

float PitchShifter::process(float input, float ratio, float window) noexcept
{
    const double w = window < 16.0f ? 16.0 : std::min(static_cast<double>(window), buffer.length() - 4.0);
    buffer[writePosition] = input;
    phase = fractionalPart(phase + (1.0 - ratio) / w);
    const double phase2 = fractionalPart(phase + 0.5);
    const float pi = std::numbers::pi_v<float>;
    const float out = buffer.read(writePosition, w * phase + 1.0) * std::sin(pi * static_cast<float>(phase))
                    + buffer.read(writePosition, w * phase2 + 1.0) * std::sin(pi * static_cast<float>(phase2));
    writePosition = buffer.next(writePosition);
    return out;
}
} // namespace mqe
