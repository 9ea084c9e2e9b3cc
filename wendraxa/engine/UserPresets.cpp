#include "UserPresets.h"

#include "PresetXml.h"
#include "common/FileKind.h"
#include "common/UserFolders.h"

#include <algorithm>
#include <cstring>

namespace wnd::presets
{

juce::File folder()
{
    return cskl::presetFolder("Wendraxa");
}

juce::Array<juce::File> userPresets()
{
    juce::Array<juce::File> files;
    const auto directory = folder();
    if (!directory.isDirectory())
        return files;

    for (const auto& entry : juce::RangedDirectoryIterator(directory, false, "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        if (file.getFileExtension().equalsIgnoreCase(kExtension) && cskl::isRegularFile(file))
            files.add(file);
    }
    std::sort(files.begin(), files.end(), [](const juce::File& a, const juce::File& b) {
        return a.getFileNameWithoutExtension().compareNatural(b.getFileNameWithoutExtension(), false) < 0;
    });
    return files;
}

namespace
{
const int kExtensionLength = static_cast<int>(std::strlen(kExtension));

struct PresetName
{
    juce::String base;                 // empty: refused
    juce::String extension = kExtension; // as typed when the name ended in it
    bool typedExtension = false;
};

// What is left of a typed name for a file name: made legal, without surrounding blanks, trailing
// dots or a trailing preset extension in any letter case (each as often as they end it). The base
// is empty when nothing is left, or when a file of that name would be ".", ".." or hidden: those
// are refused.
PresetName presetName(const juce::String& typed)
{
    PresetName result;
    auto name = juce::File::createLegalFileName(typed.trim());
    for (juce::String before; name != before;)
    {
        before = name;
        name = name.trimEnd();
        while (name.endsWithChar('.'))
            name = name.dropLastCharacters(1);
        if (name.endsWithIgnoreCase(kExtension))
        {
            if (!result.typedExtension)
                result.extension = name.getLastCharacters(kExtensionLength);
            result.typedExtension = true;
            name = name.dropLastCharacters(kExtensionLength);
        }
    }
    if (name.isNotEmpty() && !name.startsWithChar('.'))
        result.base = name;
    return result;
}
} // namespace

juce::File fileFor(const juce::String& name, const juce::File& directory)
{
    const auto cleaned = presetName(name);
    if (cleaned.base.isEmpty())
        return {};
    return directory.getChildFile(cleaned.base + kExtension);
}

juce::File fileForChosen(const juce::File& chosen)
{
    auto cleaned = presetName(chosen.getFileName());
    // Another extension gives way to the preset's ("Lead.txt" is saved as "Lead.wendraxa").
    if (!cleaned.typedExtension && cleaned.base.containsChar('.'))
        cleaned = presetName(cleaned.base.upToLastOccurrenceOf(".", false, false));
    if (cleaned.base.isEmpty())
        return {};
    return chosen.getParentDirectory().getChildFile(cleaned.base + cleaned.extension);
}

juce::File save(const juce::AudioProcessorValueTreeState& tree, const juce::String& name, const juce::File& directory)
{
    const auto file = fileFor(name, directory);
    if (file == juce::File() || !saveTo(tree, file))
        return {};
    return file;
}

bool saveTo(const juce::AudioProcessorValueTreeState& tree, const juce::File& file)
{
    const auto parent = file.getParentDirectory();
    if (!parent.createDirectory())
        return false;
    const auto text = toText(tree).toStdString();
    return cskl::writeFileAtomically(parent, file.getFileName(), text.data(), text.size());
}

} // namespace wnd::presets
