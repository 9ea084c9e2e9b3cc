/*
 * Wraps a rack in a versioned tree and reads it back, and locates the user's preset files. Listing
 * goes through userFolder, whose first call in a process moves presets over from the older folder
 * and clears away what that leaves empty. Files and folders are checked without following links
 * before they are moved, listed or deleted.
 */
#include "lauvrin/engine/Presets.h"

#include "common/ProductVersion.h"
#include "common/UserFolders.h"
#include "lauvrin/engine/RackTree.h"

#include <mutex>
#include <sys/stat.h>

namespace lauvrin::presets
{
namespace
{
const char* const extension = ".lauvrin";

// lstat describes a link itself, not its target, so links fail here, as do paths that cannot be
// read.
bool isRegularFile(const juce::File& file)
{
    struct stat info;
    return ::lstat(file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode);
}

// A folder itself, not a link to one.
bool isRealFolder(const juce::File& folder)
{
    struct stat info;
    return ::lstat(folder.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A folder holding nothing but ".DS_Store" files loses them and is deleted; true when it was.
bool removeIfEmpty(const juce::File& folder)
{
    if (! isRealFolder(folder))
        return false;
    const auto entries = folder.findChildFiles(juce::File::findFilesAndDirectories, false); // hidden ones too
    // All entries are checked before any is deleted, so a folder that has to stay loses nothing; a
    // link or folder named ".DS_Store" keeps it too.
    for (const auto& entry : entries)
        if (entry.getFileName() != ".DS_Store" || ! isRegularFile(entry))
            return false;
    for (const auto& entry : entries)
        entry.deleteFile();
    return folder.deleteFile();
}
} // namespace

juce::ValueTree wrap(const juce::String& rootType, const Rack& rack)
{
    juce::ValueTree tree { juce::Identifier(rootType) };
    tree.setProperty("version", CASKEREL_PRODUCT_VERSION, nullptr);
    tree.appendChild(rackToTree(rack, false), nullptr);
    return tree;
}

// The rack is left alone when the root type differs or is empty, or when there is no "Rack" child.
bool unwrap(const juce::ValueTree& tree, const juce::String& rootType, Rack& rack)
{
    if (! tree.isValid() || rootType.isEmpty() || tree.getType().toString() != rootType)
        return false;
    const auto child = tree.getChildWithName("Rack");
    return child.isValid() && rackFromTree(child, rack);
}

juce::File olderFolder()
{
    return juce::File::getSpecialLocation(juce::File::userMusicDirectory)
        .getChildFile("Caskerel")
        .getChildFile("Marquene Lauvrin")
        .getChildFile("Presets");
}

void moveOlderPresets(const juce::File& older, const juce::File& newer)
{
    // If both paths named the same folder, the cleanup below could delete the current preset
    // folder while it is empty.
    if (isRealFolder(older) && ! older.getFullPathName().equalsIgnoreCase(newer.getFullPathName()))
    {
        for (const auto& file : older.findChildFiles(juce::File::findFiles, false, juce::String("*") + extension))
        {
            if (! isRegularFile(file))
                continue;
            const auto target = newer.getChildFile(file.getFileName());
            if (target.exists())
                continue; // never overwrite: the older file stays behind
            if (newer.createDirectory())
                file.moveFileTo(target);
        }
        removeIfEmpty(older);
    }
    // This also runs when the older folder was already gone, and climbs one level at a time: the
    // grandparent is tried only once the parent has been deleted.
    if (! older.exists() && removeIfEmpty(older.getParentDirectory()))
        removeIfEmpty(older.getParentDirectory().getParentDirectory());
}

juce::File userFolder()
{
    const auto folder = cskl::presetFolder("Marquene Lauvrin");
    static std::once_flag moved;
    // Callers arriving on other threads wait here until the move is done, so none lists a
    // half-moved folder.
    std::call_once(moved, [&folder] { moveOlderPresets(olderFolder(), folder); });
    return folder;
}

juce::Array<juce::File> userPresets()
{
    juce::Array<juce::File> files;
    // Lists everything and compares the extension without regard to case, so "A.LAUVRIN" counts as
    // well.
    for (const auto& file : userFolder().findChildFiles(juce::File::findFiles, false, "*"))
        if (file.getFileExtension().equalsIgnoreCase(extension) && isRegularFile(file))
            files.add(file);
    std::sort(files.begin(), files.end(), [](const juce::File& a, const juce::File& b) {
        // Natural order puts "Pad 2" before "Pad 10", ignoring case.
        return a.getFileNameWithoutExtension().compareNatural(b.getFileNameWithoutExtension(), false) < 0;
    });
    return files;
}
} // namespace lauvrin::presets
