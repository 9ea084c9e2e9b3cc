#pragma once

#include "tapedeck/EasyMapping.h"
#include "tapedeck/widgets/EasyDeck.h"
#include "tapedeck/widgets/Knob.h"
#include "tapedeck/widgets/OffsetDisplay.h"
#include "tapedeck/widgets/ShapeSelector.h"
#include "tapedeck/widgets/TripleKnob.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The simple face of the doubler: in a centre panel "DELAY · MOTION" the Easy delay, the triple
// knob, the head display, one shape selector for both tapes and the offset, dry and output
// knobs; on each side a small strip with a tape's own drive, level, pan, polarity and mute.
// Laid out for its 1040 x 468 size below the editor's header.
class EasyPage : public juce::Component
{
public:
    // The Easy values reach the triple knob through their raw value handles.
    EasyPage (juce::AudioProcessorValueTreeState& state, const bvx::EasyRefs& easyRefs);

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The children, public so the editor can feed the reels, the heads and the knob's key.
    EasyDeck tapeL, tapeR;
    OffsetDisplay offsetDisplay;
    TripleKnob tripleKnob;
    Knob delayKnob, offsetKnob, dryKnob, outputKnob;
    ShapeSelector shapeSelector;

private:
    JUCE_DECLARE_NON_COPYABLE (EasyPage)
};
