#pragma once

#include "wendraxa/editor/Fonts.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

class WendraxaProcessor;

// The ring around the memory spiral: the input meter on its left half, the output meter on its
// right, both rising from −48 dB at the bottom to 0 dB at the top, each with a triangular handle
// for its gain ("inputGain", "outputGain"). Only the handles take the mouse, so clicks elsewhere
// reach the spiral below. The meter fields are display values fed by the window's timer.
namespace wnd::ui
{
class LevelRing : public juce::Component
{
public:
    explicit LevelRing(WendraxaProcessor& processor);
    ~LevelRing() override;

    void mouseMove(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    bool hitTest(int x, int y) override;
    void paint(juce::Graphics& g) override;

    // 0 within 13 units of the input handle, else 1 within 13 of the output handle, else −1.
    int sideAt(juce::Point<float> point) const;
    void setHover(int side);

    // One meter step at clock time `now` (seconds) with the peaks taken since the last one: the
    // level falls at most 20 dB/s, a peak holds for 1 s before it falls, and a step covers at
    // most 0.2 s so a stalled timer does not make the meters jump.
    void advanceMeters(std::array<float, 2> peaks, double now);

    // A side's gain in dB, read through its parameter's range.
    float gainDb(int side) const;

    // Where things sit: clockwise angle from 12 o'clock of a fraction up a side's half, the ring
    // point at an angle and radius, the meter fraction of a level and the handle's fraction of a gain.
    static float angle(int side, float fraction);
    juce::Point<float> ringPoint(float theta, float radius) const;
    static float meterFraction(float db);
    static float gainFraction(float db);
    // The colour of the meter piece whose middle lies at `db`.
    static juce::Colour meterColour(float db, juce::Colour text);

    static constexpr float kFloorDb = -100.0f;
    static constexpr float kFallDbPerSecond = 20.0f;
    static constexpr float kHoldSeconds = 1.0f;
    static constexpr double kLongestStep = 0.2;
    inline static const juce::Colour amber{0xffd6a21e};
    inline static const juce::Colour orange{0xffdc6f1f};

    WendraxaProcessor& processor;
    juce::SharedResourcePointer<theme::Fonts> fonts;
    std::array<juce::RangedAudioParameter*, 2> gains{};
    std::array<float, 2> level{kFloorDb, kFloorDb};
    std::array<float, 2> hold{kFloorDb, kFloorDb};
    std::array<float, 2> holdTime{0.0f, 0.0f};
    double lastTick = 0.0;
    int hover = -1;
    int drag = -1;
    float dragStartDb = 0.0f;

private:
    void setGain(int side, float db);
};
} // namespace wnd::ui
