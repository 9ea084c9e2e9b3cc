// The help button's menu: window sizes, kept in the per-user settings file, and the manual.
#include "common/FiniteNumber.h"
#include "common/UserFolders.h"
#include "trevassa/PluginEditor.h"

#include <cmath>

namespace
{
const char* const windowSizeKey = "windowSize";
constexpr int manualId = 1;
constexpr int windowSizeIdBase = 1000; // plus the percentage
constexpr int windowSizes[] = { 75, 100, 125, 150, 200 };
constexpr float smallestScale = 0.75f;
constexpr float largestScale = 2.0f;

float limitedScale (float value)
{
    return juce::jlimit (smallestScale, largestScale, cskl::finiteOr (value, 1.0f));
}
} // namespace

juce::PropertiesFile::Options TrevassaEditor::settingsOptions()
{
    return cskl::settingsOptions ("Trevassa");
}

void TrevassaEditor::readWindowScale()
{
    // Text that is not a number reads as 0 (so the smallest size); a non-finite number as 1.
    const auto settings = cskl::openSettings (settingsOptions());
    scale = limitedScale ((float) settings->getDoubleValue (windowSizeKey, 1.0));
    applyScale();
}

void TrevassaEditor::applyScale()
{
    const int w = juce::roundToInt ((float) surfaceWidth * scale);
    const int h = juce::roundToInt ((float) surfaceHeight * scale);
    if (getWidth() == w && getHeight() == h)
        resized(); // brings the surface transform up to date
    else
        setSize (w, h);
}

juce::PopupMenu TrevassaEditor::createHelpMenu() const
{
    juce::PopupMenu sizes;
    for (const int percent : windowSizes)
        sizes.addItem (windowSizeIdBase + percent, juce::String (percent) + " %", true,
                       std::abs (scale * 100.0f - (float) percent) < 1.0f);

    juce::PopupMenu menu;
    menu.addSubMenu ("Window Size", sizes);
    menu.addItem (manualId, "Manual");
    return menu;
}

void TrevassaEditor::showHelpMenu()
{
    // Drawn inside the scaled surface, opening at the button.
    const auto options = juce::PopupMenu::Options().withTargetComponent (&helpButton).withParentComponent (&surface);
    createHelpMenu().showMenuAsync (options, [editor = juce::Component::SafePointer<TrevassaEditor> (this)] (int result)
    {
        if (editor != nullptr)
            editor->helpMenuResult (result);
    });
}

void TrevassaEditor::helpMenuResult (int result)
{
    if (result == manualId)
    {
        openManual();
        return;
    }

    if (result <= windowSizeIdBase)
        return;

    scale = limitedScale ((float) (result - windowSizeIdBase) / 100.0f);
    {
        // Closing the file writes it at once, and only when the value changed.
        const auto settings = cskl::openSettings (settingsOptions());
        settings->setValue (windowSizeKey, (double) scale);
    }
    applyScale();
}
