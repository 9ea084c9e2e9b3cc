#pragma once

#include "lauvrin/editor/Theme.h"
#include "lauvrin/engine/Rack.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class LauvrinProcessor;

// The round, turning centre of the window: the rack drawn as a kaleidoscope. Each slot is a shard
// of two pieces in one wedge that is repeated around the centre, every second copy mirrored. A
// tap rolls a new rack, a hold mutates it step by step, a popup click opens the eye menu. A 60 Hz
// timer follows the processor and renders the wedge; paint only composes the image.
// Message thread only; the eye holds the processor's rackLock only to copy the rack.
class LauvrinEye : public juce::Component, private juce::Timer
{
public:
    explicit LauvrinEye (LauvrinProcessor& processor);
    ~LauvrinEye() override;

    // The drawing state of one rack slot, tied to it by uid.
    struct Shard
    {
        enum Param
        {
            reach,
            turn,
            size,
            swing,
            glow,
            form
        };

        int uid = 0;
        int type = 0;
        int colour = 0;
        float current[12] {};
        float target[12] {};
        float sway[2] {};
        float phase = 0.0f;
        float pace = 1.0f;
        float appear = 0.0f;
        float flash = 0.0f;
        float lastValue[4] {};
        float pulse = 0.0f;
        bool locked = false;
        bool alive = true;
        bool audible = true;

        float value (int piece, Param p) const noexcept { return current[piece * 6 + p]; }
    };

    struct Ring
    {
        float t = 0.05f;
        float hue = 0.0f;
    };

    // ---- Component ---------------------------------------------------------------------------
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void resized() override;
    void paint (juce::Graphics&) override;

    // ---- Frames --------------------------------------------------------------------------------
    // One frame step of dt seconds (the timer's, or a test's fixed step).
    void advance (float dt);
    // Steps 4 to 7 of a frame on a copy of the rack and the published structure counter.
    void followRack (const lauvrin::Rack& rack, int structure);
    // Draws this frame's wedge for the current look into `wedge`.
    void renderWedge();

    // Every shard of this slot uid flashes.
    void flashSlot (unsigned int uid);

    // ---- Menu, manual, accessibility -----------------------------------------------------------
    enum MenuItem
    {
        inkItem = 1,
        glassItem = 2,
        signalItem = 3,
        hoodItem = 5,
        manualItem = 10,
        titleItem = 20
    };
    // The eye menu as it would be shown now.
    juce::PopupMenu createMenu();
    // Shows the menu at `target`, or at the mouse when null; returns at once.
    void showMenu (juce::Component* target);
    // What a chosen item does (0 for a dismissed menu).
    void menuResult (int id);
    void openManual();
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    static juce::String manualFileName();

    // ---- Drawing helpers, shared with the tests --------------------------------------------------
    // Ink: whether piece `index` carries a grain with this many gritty slots.
    static bool hasGrain (int index, int gritCount) noexcept;
    // Glass: the vertex count of a piece's polygon.
    static int glassVertexCount (float form) noexcept;
    // Signal: the 15 points of a piece's spoke in the wedge frame.
    std::array<juce::Point<float>, 15> spokePoints (const Shard& shard, int piece) const;
    // Ink: the alpha of this frame's wash.
    float inkWashAlpha() const noexcept;

    std::function<void()> onLookChanged;
    std::function<void()> onToggleHood;

    LauvrinProcessor& processor;
    juce::SharedResourcePointer<lauvrin::theme::Themes> themes;

    int look = -1;
    std::vector<Shard> shards;
    int segments = 6;
    int lastStructure = 0;
    bool firstFrame = true;
    float heat = 0.0f;
    float accentHue = 0.0f;
    float vividness = 0.5f, vividnessTarget = 0.5f;
    float spin = 0.06f, spinTarget = 0.06f;
    float fade = 0.035f, fadeTarget = 0.035f;
    int gritCount = 0;
    juce::Image wedge;
    float pixelScale = 2.0f;
    float radius = 200.0f;
    juce::Random random;
    int frameCounter = 0;
    std::vector<Ring> rings;
    float slowLevel = 0.0f;
    float ringCountdown = 0.0f;
    double clock = 0.0;
    double lastTick = 0.0;
    float animClock = 0.0f;
    float phase = 0.0f;
    float burst = 0.0f;
    float flash = 0.0f;
    float level = 0.0f;
    float holdArc = 0.0f;
    float holdGlow = 0.0f;
    bool pressed = false, mutatedThisHold = false, menuOpen = false;
    double pressStart = 0.0, lastMutation = 0.0;
    std::unique_ptr<juce::FileChooser> chooser;

private:
    void timerCallback() override;
    void holdStep (float dt);
    void animate (float dt);
    void renderInk (juce::Graphics& g, float seg);
    void renderGlass (juce::Graphics& g, float seg);
    void renderSignal (juce::Graphics& g);
    // A shard's hue as a fraction of the circle, with the hold's shimmer.
    float shardHue (const Shard& shard) const noexcept;
    float paletteHue (int colour) const noexcept;
    juce::Point<float> pieceCentre (const Shard& shard, int piece, float seg) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LauvrinEye)
};
