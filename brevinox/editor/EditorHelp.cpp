// The help button's menu: window sizes, kept in the per-user settings file, and the manual,
// written once to a private temporary folder and opened, or offered through a save dialog.
#include "brevinox/editor/PluginEditor.h"
#include "common/ManualDelivery.h"
#include "common/UserFolders.h"
#include "tapedeck/widgets/HelpMenu.h"
#include "tapedeck/widgets/VersionText.h"

#include "BinaryData.h"

juce::PropertiesFile::Options BrevinoxEditor::settingsOptions()
{
    // One set of options for both uses: the constructor reads the stored scale with it and the
    // help menu stores a new one.
    return cskl::settingsOptions ("Brevinox");
}

void BrevinoxEditor::applyScale()
{
    // Works from the current scale, so set that member before calling this.
    editorFrame::fitToScale (*this, surfaceWidth, surfaceHeight, scale);
}

void BrevinoxEditor::showHelpMenu()
{
    editorFrame::showHelpMenu (scale, helpButton, surface, *this, [this] (int result) { handleHelpMenuResult (result); });
}

void BrevinoxEditor::handleHelpMenuResult (int result)
{
    // The manual's id is tested first; any other result counts as a window size only if
    // storeChosenSize returns a positive scale. Otherwise the window stays as it is.
    if (result == helpMenu::manualId)
        openManual();
    else if (const float chosen = helpMenu::storeChosenSize (result, settingsOptions()); chosen > 0.0f)
    {
        scale = chosen;
        applyScale();
    }
}

void BrevinoxEditor::openManual()
{
    // Searches the resources built into the binary, so no installed file is needed.
    const auto [data, size] = cskl::findEmbeddedPdf (BinaryData::namedResourceList, BinaryData::namedResourceListSize,
                                                      BinaryData::getNamedResourceOriginalFilename, BinaryData::getNamedResource);
    // The size arrives signed; anything not positive becomes 0 before the cast, which would
    // otherwise turn a negative into a huge length.
    deliverManual (data, data != nullptr && size > 0 ? (size_t) size : 0);
}

void BrevinoxEditor::deliverManual (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
    {
        presetDialog.showMessage ("MANUAL", "The manual is not included in this build.");
        return;
    }
    // The chooser is a member, so it outlives this call.
    cskl::deliverManual (data, size, "Brevinox-" + versionText + "-Manual.pdf", "Save the Brevinox manual", manualChooser);
}
