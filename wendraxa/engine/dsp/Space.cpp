/*
 * Feeds voices and fog to a room and a plate and fades between their outputs by the ramp value h.
 * prepare comes first, then setBlock ahead of each block, since it sets the times and send levels
 * that process applies to each sample.
 */
#include "Space.h"

#include "GrainCloud.h"

#include <algorithm>
#include <cmath>

namespace wnd::dsp
{

void Space::prepare(double rate, bool haloOn)
{
    const double r = rate > 0.0 ? rate : 48000.0;
    room.prepare(r);
    plate.prepare(r);
    haloRamp.reset(r, 0.08);
    haloRamp.jump(haloOn ? 1.0f : 0.0f);
    haloActive = haloOn;
    roomActive = !haloOn;
}

void Space::setBlock(float roomSeconds, bool haloOn, float f) noexcept
{
    // Both setTime methods divide by this value, so it must not reach zero.
    const float t = std::clamp(roomSeconds, 0.3f, 30.0f);
    room.setTime(t);
    plate.setTime(t);
    plate.setFog(f);
    haloRamp.setTarget(haloOn ? 1.0f : 0.0f);
    const auto levels = GrainCloud::levelsFor(f);
    fogSend = levels.fogSend;
    haloSend = levels.haloSend;
}

float Space::process(float voicesL, float voicesR, float fogL, float fogR, float& outL, float& outR) noexcept
{
    const float h = haloRamp.next();
    outL = outR = 0.0f;

    if (h < 1.0f)
    {
        float l, r;
        room.process(fogL + fogSend * voicesL, fogR + fogSend * voicesR, l, r);
        outL = l * (1.0f - h);
        outR = r * (1.0f - h);
        roomActive = true;
    }
    else if (roomActive)
    {
        // The first sample at full halo clears the room; the flag keeps later ones from clearing
        // it again.
        roomActive = false;
        room.clear();
    }

    if (h > 0.0f)
    {
        float l, r;
        plate.process(voicesL * haloSend + fogL, voicesR * haloSend + fogR, l, r);
        outL += l * h * 0.7f;
        outR += r * h * 0.7f;
        haloActive = true;
    }
    else if (haloActive)
    {
        haloActive = false;
        plate.clear();
    }
    return h;
}

void Space::clear() noexcept
{
    // The ramp and the active flags stay as they are, so a running crossfade goes on.
    room.clear();
    plate.clear();
}

} // namespace wnd::dsp
