#pragma once

#include "common/ShownParameterValue.h"
#include "common/SoundLoader.h"
#include "pellonar/editor/Knob.h"
#include "pellonar/editor/Switch.h"

#include <optional>

namespace pln::ui
{
// The A > B control: a vertical morph fader with A and B caps that glide the fader to their end
// over a musical or timed length, the glide length and unit, and the morph automation's "auto"
// key and shape. It talks to the editor only through the callbacks below.
class MorphSlider : public juce::Component,
                    public juce::Timer,
                    public juce::AudioProcessorParameter::Listener,
                    public juce::AsyncUpdater
{
public:
    MorphSlider (const pln::theme::Riso& theme, juce::AudioProcessorValueTreeState& state);
    ~MorphSlider() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void parameterValueChanged (int, float) override;
    void parameterGestureChanged (int, bool) override;
    void handleAsyncUpdate() override;

    std::function<int()> activeSlot;
    std::function<void (int)> onChooseSlot;
    std::function<void (bool)> onGesture;
    std::function<void()> onSlotMenu;
    std::function<void()> onAutoMenu;
    std::function<double()> secondsPerBar;
    std::function<float()> shownPosition;
    std::function<int()> autoState;
    std::function<void (int)> onPin;
    std::function<void()> onFreeRun;
    std::function<void()> onFollowSong;
    std::function<int()> pinnedSlot;
    std::function<void()> onUnpin;

    // The processor's loads: each timed step of a glide takes its turn with them (none in a test of
    // the slider alone).
    const cskl::SoundLoader* loads = nullptr;

    // Milliseconds for the glide and the blink; the high-resolution counter unless a test steps it.
    std::function<double()> clock = [] { return juce::Time::getMillisecondCounterHiRes(); };

    void advance (double seconds);
    void finishGlide();
    void stopGlide();
    juce::Rectangle<float> autoArea() const;

    bool isDragging() const { return dragging; }
    bool isGliding() const { return gliding; }
    double glideLength() const { return glideSeconds; }
    float glideTarget() const { return glideTo; }

private:
    enum Zone
    {
        none = -1,
        capA = 0,
        track = 1,
        capB = 2,
        autoButton = 3
    };

    Zone zoneAt (juce::Point<float> p) const;
    bool autoOn() const { return cskl::shownValue (autoParam) > 0.5f; }
    float morphValue() const { return cskl::shownValue (morphParam); }
    void setAsGesture (juce::RangedAudioParameter& parameter, float normalised);
    // A turn of `loads`, none without them.
    std::optional<cskl::SoundLoader::Turn> turnOfLoads() const;
    void chooseSlotFromMorph();
    void updateTimer();
    void clickCap (int slot);
    void clickAuto();
    void paintCap (juce::Graphics& g, int slot, int activeSlotNow);
    void paintAutoButton (juce::Graphics& g);

    const pln::theme::Riso& theme;
    juce::RangedAudioParameter& morphParam;
    juce::RangedAudioParameter& syncParam;
    juce::RangedAudioParameter& autoParam;
    Knob barsKnob;
    Knob secondsKnob;
    Switch syncSwitch;
    Switch shapeSwitch;

    int hover = none;
    bool dragging = false;
    bool gliding = false;
    bool pendingEdit = false;
    bool blink = false;
    float glideFrom = 0.0f;
    float glideTo = 0.0f;
    double glideSeconds = 1.0;
    double glideElapsed = 0.0;
    double lastTick = 0.0;
};
} // namespace pln::ui
