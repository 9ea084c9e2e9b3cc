/*
 * Builds the window and connects its parts, which know nothing of each other: the eye, the hood
 * and the two round buttons report through callbacks, and the editor passes the request on. The
 * look and the hood's open state are read from the processor, so the editor keeps no copy of
 * either. Changing the hood state resizes the window, and resized then places the children at
 * fixed coordinates.
 */
#include "lauvrin/editor/PluginEditor.h"

#include "common/ProductVersion.h"
#include "lauvrin/processor/PluginProcessor.h"

#include <algorithm>

LauvrinEditor::LauvrinEditor (LauvrinProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      eye (p),
      hood (p),
      ui (p),
      menuButton (ui, lauvrin::ui::Button::Style::circle, lauvrin::ui::Button::Icon::gear, {}),
      hoodButton (ui, lauvrin::ui::Button::Style::circle, lauvrin::ui::Button::Icon::chevronRight, {})
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);

    // The colours must be in place before the children can draw or open a menu with this
    // look-and-feel.
    menuLook.apply (currentLook());
    setLookAndFeel (&menuLook);

    eye.onLookChanged = [this] { lookChanged(); };
    eye.onToggleHood = [this] { setHoodOpen (! processor.hoodOpen.load()); };
    hood.onFlashSlot = [this] (unsigned int uid) { eye.flashSlot (uid); };
    hood.onOpenManual = [this] { eye.openManual(); };
    menuButton.onClick = [this] { eye.showMenu (&menuButton); };
    hoodButton.onClick = [this] { setHoodOpen (! processor.hoodOpen.load()); };

    menuButton.setTitle ("Look, hood, manual");

    addAndMakeVisible (eye);
    addChildComponent (hood);
    addAndMakeVisible (menuButton);
    addAndMakeVisible (hoodButton);

    // Also gives the editor its first size, which a plugin editor must have by the end of its
    // constructor.
    setHoodOpen (processor.hoodOpen.load());
}

LauvrinEditor::~LauvrinEditor()
{
    // Open menus may still draw with menuLook, so they go first. The component must then let go of
    // menuLook, a member that is destroyed before the base class.
    juce::PopupMenu::dismissAllActiveMenus();
    setLookAndFeel (nullptr);
}

const lauvrin::theme::Theme& LauvrinEditor::currentLook() const noexcept
{
    return (*themes)[processor.look.load()];
}

void LauvrinEditor::setHoodOpen (bool open)
{
    processor.hoodOpen.exchange (open);
    hood.setVisible (open);
    const auto icon = open ? lauvrin::ui::Button::Icon::chevronLeft : lauvrin::ui::Button::Icon::chevronRight;
    if (hoodButton.icon != icon)
    {
        hoodButton.icon = icon;
        hoodButton.repaint();
    }
    hoodButton.setTitle (open ? "Close the hood" : "Open the hood");
    setSize (open ? kOpenWidth : kClosedWidth, kHeight);
}

void LauvrinEditor::lookChanged()
{
    // menuLook holds copies of the look's values, so it is updated before anything repaints.
    menuLook.apply (currentLook());
    repaint();
    hood.refresh();
    menuButton.repaint();
    hoodButton.repaint();
}

void LauvrinEditor::resized()
{
    // The eye's centre lies at x = 50 + 210 = 260, the middle of the closed window and the centre
    // titleArea aims for.
    eye.setBounds (50, 104, 420, 420);
    hood.setBounds (520, 0, 680, 640);
    menuButton.setBounds (434, 24, 32, 32);
    hoodButton.setBounds (472, 24, 32, 32);
}

float LauvrinEditor::titleWidth (const juce::Font& font, const juce::String& title)
{
    juce::GlyphArrangement line;
    line.addLineOfText (font, title, 0.0f, 0.0f);
    return line.getBoundingBox (0, -1, true).getWidth();
}

juce::Rectangle<float> LauvrinEditor::titleArea (float w) const
{
    // With the menu button at x = 434 the title may reach 420. A width of 200 stays centred on
    // 260; a width of 400 moves the centre to 420 - 200 = 220.
    const float centre = std::min (static_cast<float> (menuButton.getX()) - 14.0f - w / 2.0f, 260.0f);
    return { centre - w / 2.0f - 4.0f, 16.0f, w + 8.0f, 48.0f };
}

void LauvrinEditor::paint (juce::Graphics& g)
{
    const auto& t = currentLook();
    const int h = getHeight();
    g.fillAll (t.background);

    g.setColour (t.titleColour);
    g.setFont (t.titleFont);
    g.drawText (t.title, titleArea (titleWidth (t.titleFont, t.title)), juce::Justification::centred, false);

    g.setColour (t.hintColour);
    g.setFont (t.hintFont);
    g.drawText (t.hint, juce::Rectangle<int> (0, h - 92, 520, 66), juce::Justification::centred, false);

    g.setColour (t.versionColour);
    g.setFont (t.versionFont);
    g.drawText ("v" + cskl::shownVersion(), juce::Rectangle<int> (0, h - 24, 506, 24), juce::Justification::centredRight, false);
}
