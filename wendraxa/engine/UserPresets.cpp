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

juce::File fileFor(const juce::String& name, const juce::File& directory)
{
    auto cleaned = juce::File::createLegalFileName(name.trim());
    // A name typed with the extension already on it is not given a second one.
    if (cleaned.endsWithIgnoreCase(kExtension))
        cleaned = cleaned.dropLastCharacters(static_cast<int>(std::strlen(kExtension))).trimEnd();
    if (cleaned.isEmpty() || cleaned == "." || cleaned == "..")
        return {};
    return directory.getChildFile(cleaned + kExtension);
}

juce::File fileForChosen(const juce::File& chosen)
{
    const auto cleaned = juce::File::createLegalFileName(chosen.getFileName().trim());
    if (cleaned.isEmpty() || cleaned == "." || cleaned == "..")
        return {};
    auto file = chosen.getParentDirectory().getChildFile(cleaned);
    if (!file.hasFileExtension(kExtension))
        file = file.withFileExtension(kExtension);
    // Nothing before the extension: the framework would call ".wendraxa" a name of its own.
    if (file.getFileName().dropLastCharacters(static_cast<int>(std::strlen(kExtension))).trim().isEmpty())
        return {};
    return file;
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
