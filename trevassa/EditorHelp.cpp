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
    // Reads through the same settingsOptions() that helpMenuResult stores with, so a new window
    // opens at the size last chosen.
    scale = helpMenu::readScale (settingsOptions());
    applyScale();
}

void TrevassaEditor::applyScale()
{
    editorFrame::fitToScale (*this, surfaceWidth, surfaceHeight, scale);
}

juce::PopupMenu TrevassaEditor::createHelpMenu() const
{
    return helpMenu::create (scale);
}

void TrevassaEditor::showHelpMenu()
{
    editorFrame::showHelpMenu (scale, helpButton, surface, *this, [this] (int result) { helpMenuResult (result); });
}

void TrevassaEditor::helpMenuResult (int result)
{
    // The manual's ID is tested first, so storeChosenSize gets only the other results; a return of
    // zero or less leaves the window as it is.
    if (result == helpMenu::manualId)
        openManual();
    else if (const float chosen = helpMenu::storeChosenSize (result, settingsOptions()); chosen > 0.0f)
    {
        // Set before applyScale, which passes the member on to fitToScale.
        scale = chosen;
        applyScale();
    }
}
