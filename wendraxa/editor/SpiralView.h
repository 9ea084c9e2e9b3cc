#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

class WendraxaProcessor;

// The rolling memory drawn as a spiral, and the plug-in's main button: a short click asks for an
// answer now, a 300 ms hold freezes the memory until the release, a popup click asks for the
// settings menu. Everything drawn is read from the processor at paint time; the editor's 30 Hz
// timer repaints it.
namespace wnd::ui
{
class SpiralView : public juce::Component, private juce::Timer
{
public:
    explicit SpiralView(WendraxaProcessor& processor);
    ~SpiralView() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    bool hitTest(int x, int y) override;
    void paint(juce::Graphics& g) override;

    WendraxaProcessor& processor;
    std::function<void()> onMenu;
    bool pressed = false;
    bool held = false;
    int64_t lastFill = 0;
    double forgetStart = -10.0; // seconds of the high-resolution clock

    static constexpr int kHoldMilliseconds = 300;
    static constexpr double kForgetSeconds = 0.7;

private:
    void timerCallback() override;
    void setFreeze(float value);
};
} // namespace wnd::ui
