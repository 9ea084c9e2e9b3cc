#include "common/ManualDelivery.h"

#include "common/SystemOpener.h"
#include "common/UserFolders.h"

#include <cstring>
#include <sys/stat.h>

namespace cskl
{
namespace
{
ManualSaveDialogStandIn& saveDialogStandIn()
{
    static ManualSaveDialogStandIn standIn;
    return standIn;
}

bool isRegularFile (const juce::File& file, struct stat& info)
{
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

// A copy we can hand over as it is: a regular file nobody made executable that holds exactly
// the embedded bytes (an older manual of the same size is written over too).
bool isUsableCopy (const juce::File& file, const void* data, size_t size)
{
    struct stat info {};
    if (! isRegularFile (file, info) || (info.st_mode & 0111) != 0 || (size_t) info.st_size != size)
        return false;
    juce::MemoryBlock held;
    return file.loadFileAsData (held) && held.getSize() == size && std::memcmp (held.getData(), data, size) == 0;
}

void saveManualTo (const juce::File& chosen, const juce::MemoryBlock& bytes)
{
    if (chosen == juce::File())
        return; // cancelled

    // A failed write is left without a message, as the user picked the place themselves.
    if (chosen.replaceWithData (bytes.getData(), bytes.getSize()) && chosen.existsAsFile())
        openWithSystem (chosen);
}
} // namespace

std::pair<const char*, int> findEmbeddedPdf (const char* const* names, int count,
                                            const char* (*originalFileName) (const char*),
                                            const char* (*namedResource) (const char*, int&))
{
    for (int i = 0; i < count; ++i)
        if (juce::String (originalFileName (names[i])).endsWithIgnoreCase (".pdf"))
        {
            int size = 0;
            const auto* data = namedResource (names[i], size);
            return { data, size };
        }
    return { nullptr, 0 };
}

void setManualSaveDialogForTesting (ManualSaveDialogStandIn standIn)
{
    saveDialogStandIn() = std::move (standIn);
}

void deliverManual (const void* data, size_t size, const juce::String& fileName, const juce::String& dialogTitle,
                    std::unique_ptr<juce::FileChooser>& chooser)
{
    if (data == nullptr || size == 0)
        return;

    // The copy lives in a folder only this user can read; a copy already there is reused.
    if (const auto folder = privateTemporaryFolder(); folder != juce::File())
    {
        const auto target = folder.getChildFile (fileName);
        if (! isUsableCopy (target, data, size))
            writeFileAtomically (folder, fileName, data, size);

        struct stat info {};
        if (isRegularFile (target, info) && openWithSystem (target))
            return;
    }

    // Nothing could open it: let the user save it somewhere and open it from there.
    const auto bytes = std::make_shared<juce::MemoryBlock> (data, size);
    const auto& title = dialogTitle;
    const auto proposed = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile (fileName);
    const juce::String pattern ("*.pdf");

    if (saveDialogStandIn())
    {
        saveManualTo (saveDialogStandIn() (title, proposed, pattern), *bytes);
        return;
    }

    chooser = std::make_unique<juce::FileChooser> (title, proposed, pattern);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [bytes] (const juce::FileChooser& c) { saveManualTo (c.getResult(), *bytes); });
}
} // namespace cskl
