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
    return cskl::settingsOptions ("Brevinox");
}

void BrevinoxEditor::applyScale()
{
    const int w = juce::roundToInt ((float) surfaceWidth * scale);
    const int h = juce::roundToInt ((float) surfaceHeight * scale);
    if (getWidth() == w && getHeight() == h)
        resized(); // brings the surface transform up to date
    else
        setSize (w, h);
}

void BrevinoxEditor::showHelpMenu()
{
    // Drawn inside the scaled surface, opening at the button.
    const auto options = juce::PopupMenu::Options().withTargetComponent (&helpButton).withParentComponent (&surface);
    helpMenu::create (scale).showMenuAsync (options, [editor = juce::Component::SafePointer<BrevinoxEditor> (this)] (int result)
    {
        if (editor != nullptr)
            editor->handleHelpMenuResult (result);
    });
}

void BrevinoxEditor::handleHelpMenuResult (int result)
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

void BrevinoxEditor::openManual()
{
    const auto [data, size] = cskl::findEmbeddedPdf (BinaryData::namedResourceList, BinaryData::namedResourceListSize,
                                                      BinaryData::getNamedResourceOriginalFilename, BinaryData::getNamedResource);
    deliverManual (data, data != nullptr && size > 0 ? (size_t) size : 0);
}

void BrevinoxEditor::deliverManual (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
    {
        presetDialog.showMessage ("MANUAL", "The manual is not included in this build.");
        return;
    }
    cskl::deliverManual (data, size, "Brevinox-" + versionText + "-Manual.pdf", "Brevinox", manualChooser);
}
