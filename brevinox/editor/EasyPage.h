#pragma once

#include "brevinox/editor/OffsetDisplay.h"
#include "tapedeck/widgets/EasyDeck.h"
#include "tapedeck/widgets/Knob.h"
#include "tapedeck/widgets/ShapeSelector.h"
#include "tapedeck/widgets/TripleKnob.h"

class BrevinoxProcessor;

namespace brevinox
{
// The simple face of the doubler: Deck A's and Deck B's own strips on either side and, in the
// centre panel "DELAY · MOTION", the Delay knob, the macro knob, the tape offset display, Deck B's
// shape and the Output and Spread knobs. Laid out for 940 x 468 below the editor's header.
class EasyPage : public juce::Component
{
public:
    explicit EasyPage (BrevinoxProcessor& processor);

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The children, public so the editor can feed the reels, the display and the knob's key.
    EasyDeck deckA, deckB;
    OffsetDisplay offset;
    TripleKnob macro;
    Knob delay, output, spread;
    ShapeSelector shapeB;

private:
    JUCE_DECLARE_NON_COPYABLE (EasyPage)
};
} // namespace brevinox
