#pragma once

#include "lauvrin/editor/Button.h"
#include "lauvrin/editor/HoodPanel.h"
#include "lauvrin/editor/LauvrinEye.h"
#include "lauvrin/editor/MenuLook.h"

#include <juce_audio_processors/juce_audio_processors.h>

class LauvrinProcessor;

// Marquene Lauvrin's window: the eye with its title, hint and version (520 x 640), widened to
// 1200 x 640 when the hood is open. The look and the hood state live in the processor, so a
// reopened window comes back as it was. Message thread only.
class LauvrinEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int kClosedWidth = 520;
    static constexpr int kOpenWidth = 1200;
    static constexpr int kHeight = 640;

    explicit LauvrinEditor (LauvrinProcessor& processor);
    ~LauvrinEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Shows or hides the hood, sets the hood button's icon and name and sizes the window.
    void setHoodOpen (bool open);

    // Where the title is drawn for its width in the look's title font: centred on the eye unless
    // that brings it closer than 14 pixels to the menu button.
    juce::Rectangle<float> titleArea (float titleWidth) const;
    // The title's width in a font: the bounds of its glyphs on one line.
    static float titleWidth (const juce::Font& font, const juce::String& title);

    LauvrinProcessor& processor;
    juce::SharedResourcePointer<lauvrin::theme::Themes> themes;
    lauvrin::theme::MenuLook menuLook;
    LauvrinEye eye;
    lauvrin::ui::HoodPanel hood;
    lauvrin::ui::Ui ui;
    lauvrin::ui::Button menuButton;
    lauvrin::ui::Button hoodButton;

private:
    const lauvrin::theme::Theme& currentLook() const noexcept;
    void lookChanged();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LauvrinEditor)
};
