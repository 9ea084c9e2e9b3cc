#pragma once

#include "Plan.h"
#include "PhraseDetector.h"
#include "Settings.h"

#include <cstdint>

namespace wnd::dsp
{

// Cuts the phrase into snippets at its onsets (each snippet starts 3 ms before its onset, so
// its attack stays whole) and lets the five rows shuffle, reverse, pitch, stretch and shape them
// by chance. lowest is the oldest memory position still held. The same detector contents,
// phrase, settings and seed give the same plan, bit for bit; each row draws from its own
// stream, so changing one row's settings never changes what another row does.
// Returns an empty plan (count 0) when less than 20 ms of the phrase is left.
Plan makePlan(const PhraseDetector& detector, const PhraseDetector::Phrase& phrase, int64_t lowest,
              double sampleRate, const Settings& settings, uint64_t seed) noexcept;

} // namespace wnd::dsp
