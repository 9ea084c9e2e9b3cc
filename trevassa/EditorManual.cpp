// The manual: written once to the private temporary folder, opened by the system's viewer, or
// offered through a save dialog when that is not possible.
#include "trevassa/EditorManual.h"

#include "common/SystemOpener.h"
#include "common/UserFolders.h"
#include "tapedeck/widgets/VersionText.h"
#include "trevassa/PluginEditor.h"

#include "BinaryData.h"

#include <memory>
#include <sys/stat.h>

namespace
{
ManualSaveDialogStandIn& saveDialogStandIn()
{
    static ManualSaveDialogStandIn standIn;
    return standIn;
}

// A copy we can hand over as it is: a regular file of the manual's size that nobody made
// executable (a symbolic link or anything else is written over).
bool isUsableCopy (const juce::File& file, size_t size)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode)
           && (info.st_mode & 0111) == 0 && (size_t) info.st_size == size;
}

bool isRegularFile (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

void saveManualTo (const juce::File& chosen, const juce::MemoryBlock& bytes)
{
    if (chosen == juce::File())
        return; // cancelled

    // A failed write is left without a message, as the user picked the place themselves.
    if (chosen.replaceWithData (bytes.getData(), bytes.getSize()) && chosen.existsAsFile())
        cskl::openWithSystem (chosen);
}
} // namespace

juce::String manualFileName()
{
    return "Trevassa-" + versionText + "-Manual.pdf";
}

std::pair<const char*, int> embeddedManual()
{
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const auto* name = BinaryData::namedResourceList[i];
        if (juce::String (BinaryData::getNamedResourceOriginalFilename (name)).endsWithIgnoreCase (".pdf"))
        {
            int size = 0;
            const auto* data = BinaryData::getNamedResource (name, size);
            return { data, size };
        }
    }
    return { nullptr, 0 };
}

void setManualSaveDialogForTesting (ManualSaveDialogStandIn standIn)
{
    saveDialogStandIn() = std::move (standIn);
}

void TrevassaEditor::openManual()
{
    const auto [data, size] = embeddedManual();
    deliverManual (data, data != nullptr && size > 0 ? (size_t) size : 0);
}

void TrevassaEditor::deliverManual (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
    {
        presetDialog.showMessage ("MANUAL", "The manual is not included in this build.");
        return;
    }

    // The copy lives in a folder only this user can read; a copy already there is reused.
    if (const auto folder = cskl::privateTemporaryFolder(); folder != juce::File())
    {
        const auto target = folder.getChildFile (manualFileName());
        if (! isUsableCopy (target, size))
            cskl::writeFileAtomically (folder, manualFileName(), data, size);

        if (isRegularFile (target) && cskl::openWithSystem (target))
            return;
    }

    // Nothing could open it: let the user save it somewhere and open it from there.
    const auto bytes = std::make_shared<juce::MemoryBlock> (data, size);
    const juce::String title ("Save the Trevassa manual");
    const auto proposed = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile (manualFileName());
    const juce::String pattern ("*.pdf");

    if (saveDialogStandIn())
    {
        saveManualTo (saveDialogStandIn() (title, proposed, pattern), *bytes);
        return;
    }

    fileChooser = std::make_unique<juce::FileChooser> (title, proposed, pattern);
    fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              [bytes] (const juce::FileChooser& chooser) { saveManualTo (chooser.getResult(), *bytes); });
}
