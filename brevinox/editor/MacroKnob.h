#pragma once

#include "tapedeck/widgets/TripleKnob.h"

class BrevinoxProcessor;

namespace brevinox
{
// The Easy page's macro knob shows and edits Deck B's Easy motion: its depth and rate as the
// processor's Easy mapping gives them to Deck B, one value per legend row. A double-click on the
// outer ring clears "wow_trim" and "flutter_trim" after "movement".
TripleKnob::Variant deckBMotion (BrevinoxProcessor& processor);
} // namespace brevinox
