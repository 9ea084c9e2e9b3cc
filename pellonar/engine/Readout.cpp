// Publishing the readout that the editor reads: host facts per sub-block, limiter and match per
// chunk, everything else at the end of the block.

#include "Engine.h"

#include <algorithm>
#include <cmath>

namespace pln
{

// Has no upper limit: a gain of 0.5 gives about -6.02, 2 gives about +6.02, and 0.0001 would be
// -80 but is held at -60.
float meterDb(float gain)
{
    // Written as a negated comparison so that NaN also ends at -60 instead of reaching the
    // logarithm.
    if (!(gain > 0.0f))
        return -60.0f;
    return std::max(-60.0f, 20.0f * std::log10(gain));
}

void Engine::publishHostFacts()
{
    publish(readout.ppqKnown, host.ppqKnown);
    publish(readout.rolling, host.rolling());
    publish(readout.hostPpq, host.ppqKnown ? host.ppq : 0.0);
    // A bar start counts only together with a known position; otherwise 0 goes out, which the flag
    // below tells apart from a real bar start at 0.
    publish(readout.hostBarStartPpq, host.barStartKnown && host.ppqKnown ? host.barStartPpq : 0.0);
    publish(readout.barStartKnown, host.barStartKnown && host.ppqKnown);
}

void Engine::publishChunk(float chunkPeak)
{
    // The sign is turned so that more reduction is a larger number: a `minGain` of 0.5 raises the
    // maximum to about 6.02, and the floor in `meterDb` limits it to 60.
    raise(readout.limitReduction, -meterDb(minGain));
    publish(readout.matchGainDb, meterDb(matchGain));
    publish(readout.inputPeak, chunkPeak);
}

void Engine::publishBlock()
{
    // Chosen once, so all levels, displays and the heard order below describe the same rack.
    const Rack& louder = louderRack();
    for (int m = 0; m < kModuleCount; ++m)
        publish(readout.levels[m], louder.heads[m]->level);
    publish(readout.tapeDisplay, louder.tape.display);
    // A display value of 9 is published as 0.5, and 18 or more as 1.
    publish(readout.squashReduction, std::clamp(louder.squash.display / 18.0f, 0.0f, 1.0f));
    publish(readout.phaseDisplay, louder.phase.display);
    publish(readout.filterDisplay, louder.filter.display);
    publish(readout.echoDisplay, louder.echo.display);
    publish(readout.spaceDisplay, louder.space.display);
    publish(readout.panDisplay, louder.pan.display);
    publish(readout.rotorDisplay, louder.rotor.display);

    publish(readout.kickLevel, shakes.kickLevel);
    publish(readout.crazy, shakes.crazyShown);
    publish(readout.kaputt, heard.kaputt);
    publish(readout.heardMix, heard.mix);
    publish(readout.morphPosition, morph.morphPos);
    // With `rackMix` at 0.25, slot 0 publishes 0.25 and the other slot 0.75.
    publish(readout.rackBlend, slot == 0 ? rackMix : 1.0f - rackMix);
    publish(readout.ppq, moment.ppq);
    publish(readout.bpm, moment.bpm);
    publish(readout.beatsPerBar, moment.barQuarters);
    publish(readout.heardOrder, louder.orderCode);
    publish(readout.heat, shakes.heat);
    publish(readout.kickModule, shakes.kickModule);
    publish(readout.kickTapeKind, shakes.tapeKickKind);
    publish(readout.kickWasAccident, shakes.kickWasAccident);
    publish(readout.swapIndex, shakes.swapIndex);
    for (int m = 0; m < kModuleCount; ++m)
        publish(readout.flipped[m], settings.solo < 0 && shakes.flipped(m)); // a solo is never flipped

    for (int i = 0; i < 4; ++i)
    {
        // Raised, not stored, because several blocks may pass before the editor takes the peak.
        // Clearing the block's own peak afterwards keeps an old maximum from being raised again
        // after that take.
        raise(readout.peaks[i], blockPeaks[i]);
        blockPeaks[i] = 0.0f;
    }
}

} // namespace pln
