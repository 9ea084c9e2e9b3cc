// The manual: written to the private temporary folder and opened by the system's viewer, or
// offered through a save dialog when that is not possible. The same delivery as the tape
// doubler's manual.
#include "common/SystemOpener.h"
#include "common/UserFolders.h"
#include "dravenne/PluginEditor.h"

#include "BinaryData.h"

#include <memory>
#include <sys/stat.h>

namespace
{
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
    if (chosen.replaceWithData (bytes.getData(), bytes.getSize()) && chosen.existsAsFile())
        cskl::openWithSystem (chosen);
}
} // namespace

juce::String DravenneEditor::manualFileName()
{
    return "Dravenne-v1.1-Manual.pdf";
}

void DravenneEditor::openManual()
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource ("DravenneManual_pdf", size);
    deliverManual (data, data != nullptr && size > 0 ? (size_t) size : 0);
}

void DravenneEditor::deliverManual (const void* data, size_t size)
{
    // A missing or empty manual would hand the viewer an empty file: say so instead.
    if (data == nullptr || size == 0)
    {
        dialog.showMessage ("MANUAL", "The manual is not included in this build.");
        return;
    }

    if (const auto folder = cskl::privateTemporaryFolder(); folder != juce::File())
    {
        const auto target = folder.getChildFile (manualFileName());
        if (! isUsableCopy (target, size))
            cskl::writeFileAtomically (folder, manualFileName(), data, size);
        if (isRegularFile (target) && cskl::openWithSystem (target))
            return;
    }

    const auto bytes = std::make_shared<juce::MemoryBlock> (data, size);
    const juce::String title ("Save the Dravenne manual");
    const auto proposed = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile (manualFileName());
    const juce::String pattern ("*.pdf");

    if (manualSaveStandIn)
    {
        saveManualTo (manualSaveStandIn (title, proposed, pattern), *bytes);
        return;
    }

    manualChooser = std::make_unique<juce::FileChooser> (title, proposed, pattern);
    manualChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                    | juce::FileBrowserComponent::warnAboutOverwriting,
                                [bytes] (const juce::FileChooser& chooser) { saveManualTo (chooser.getResult(), *bytes); });
}
