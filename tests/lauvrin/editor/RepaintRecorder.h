#pragma once

// A desktop window that shows nothing and notes every area its component asks to repaint, in
// the component's own pixels. A window put on the desktop through it tells which parts of it a
// change repaints, without a display.
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace lvrtest
{
class RepaintRecorder final : public juce::ComponentPeer
{
public:
    RepaintRecorder (juce::Component& c, int flags) : juce::ComponentPeer (c, flags), bounds (c.getBounds()) {}

    void repaint (const juce::Rectangle<int>& area) override { areas.push_back (area); }

    std::vector<juce::Rectangle<int>> areas;

    using juce::ComponentPeer::globalToLocal;
    using juce::ComponentPeer::localToGlobal;
    void* getNativeHandle() const override { return nullptr; }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    void setBounds (const juce::Rectangle<int>& newBounds, bool) override { bounds = newBounds; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    void setMinimised (bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return false; }
    void toFront (bool) override {}
    void toBehind (juce::ComponentPeer*) override {}
    bool isFocused() const override { return false; }
    void grabFocus() override {}
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}
    void performAnyPendingRepaintsNow() override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return { "none" }; }

private:
    juce::Rectangle<int> bounds;
};

// A component of type Base whose desktop window is a RepaintRecorder.
template <typename Base>
struct WithRepaintRecorder final : Base
{
    using Base::Base;

    RepaintRecorder& recorder() { return *dynamic_cast<RepaintRecorder*> (this->getPeer()); }

protected:
    juce::ComponentPeer* createNewPeer (int styleFlags, void*) override { return new RepaintRecorder (*this, styleFlags); }
};
} // namespace lvrtest
