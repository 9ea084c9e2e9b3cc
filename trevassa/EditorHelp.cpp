// The help button's menu: window sizes, kept in the per-user settings file, and the manual.
#include "common/UserFolders.h"
#include "tapedeck/widgets/HelpMenu.h"
#include "trevassa/PluginEditor.h"

juce::PropertiesFile::Options TrevassaEditor::settingsOptions()
{
    return cskl::settingsOptions ("Trevassa");
}

void TrevassaEditor::readWindowScale()
{
    scale = helpMenu::readScale (settingsOptions());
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
    return helpMenu::create (scale);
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
    if (result == helpMenu::manualId)
    {
        openManual();
        return;
    }

    const float chosen = helpMenu::scaleForResult (result);
    if (chosen <= 0.0f)
        return;

    scale = chosen;
    helpMenu::storeScale (settingsOptions(), scale);
    applyScale();
}
