#pragma once

#include "common/ShownParameterAttachment.h"
#include "tapedeck/EasyMapping.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The Easy page's "MOTION" control: one round knob with three concentric zones. The outer ring
// sets "movement", the middle disc the oscillator depth and the inner disc the oscillator rate.
// Depth and rate are shown and edited as the values the Easy mapping gives one deck (Trevassa's
// Tape L, whose values both tapes follow; Brevinox's Deck B), so a drag moves the effective value
// while the knob writes its distance from the untrimmed value into "depth_trim" or "rate_trim".
// Each press, wheel step and double-click is a change gesture.
class TripleKnob : public juce::Component
{
public:
    enum Zone
    {
        none = 0,
        movement = 1, // outer ring
        depth = 2,    // middle disc
        rate = 3      // inner disc
    };

    // What the knob shows of the Easy mapping for its deck.
    struct Reading
    {
        float depthMs = 0.0f;     // as the deck plays it
        float rateHz = 0.0f;
        float depthBaseMs = 0.0f; // before the trims
        float rateBaseHz = 0.0f;
        float depthTrim = 0.0f;   // "depth_trim" and "rate_trim" in their own units
        float rateTrim = 0.0f;
    };

    // What differs between the products' knobs: where the shown values come from, the legend's
    // value texts (movement, depth, rate) and captions, and the trims that a double-click on the
    // outer ring clears after "movement" (missing ones are skipped).
    struct Variant
    {
        std::function<Reading()> read;
        std::function<juce::StringArray()> legendValues;
        juce::StringArray captions;
        juce::StringArray movementResetTrims;
    };

    // The Easy values are read through their raw value handles; "movement", "rate_trim" and
    // "depth_trim" (and, on reset, the other trims) are written through the tree's parameters.
    // This is Trevassa's knob: Tape L's values, with both tapes' in the legend.
    TripleKnob (juce::AudioProcessorValueTreeState& state, const bvx::EasyRefs& easyRefs);
    TripleKnob (juce::AudioProcessorValueTreeState& state, Variant variant);
    ~TripleKnob() override;

    // Where the zone's pointer sits on its travel, 0..1.
    float normFor (Zone zone) const;
    // Moves the zone's pointer to a position 0..1. The caller opens and closes the gesture.
    void setNormFor (Zone zone, float position);

    // The zone under a point in the knob's own coordinates.
    Zone zoneAt (juce::Point<float> position) const;

    // The legend's value texts: movement, depth, rate; " *" marks a trimmed depth or rate.
    juce::StringArray legendValues() const;

    // The "movement" parameter, whose position the editor's timer compares with what was painted.
    const juce::RangedAudioParameter& movementParameter() const noexcept { return *movementParam; }

    // The values last painted, as a text key kept by the editor's timer: it repaints the knob
    // when the key changes, since changes of the other Easy values reach the knob no other way.
    juce::String lastKey;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

private:
    struct Geometry
    {
        juce::Point<float> centre;
        float radius = 0.0f;
    };

    Geometry geometry() const;
    cskl::ShownParameterAttachment* attachmentFor (Zone zone) const;

    juce::AudioProcessorValueTreeState& state;
    Variant variant;
    juce::RangedAudioParameter* movementParam;
    juce::RangedAudioParameter* rateTrimParam;
    juce::RangedAudioParameter* depthTrimParam;
    std::unique_ptr<cskl::ShownParameterAttachment> movementAttachment;
    std::unique_ptr<cskl::ShownParameterAttachment> rateTrimAttachment;
    std::unique_ptr<cskl::ShownParameterAttachment> depthTrimAttachment;
    int dragZone = none;
    int hoverZone = none;
    float dragStartNorm = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (TripleKnob)
};
