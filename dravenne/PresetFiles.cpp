// The preset list (factory presets, then the user's preset files), loading and stepping through
// it, and the user preset file: one XML document per preset, named after the preset.
#include "common/FileKind.h"
#include "common/FiniteNumber.h"
#include "common/ProductVersion.h"
#include "common/SafeXml.h"
#include "common/UserFolders.h"
#include "dravenne/FactoryPresets.h"
#include "dravenne/PluginProcessor.h"

#include <algorithm>

namespace
{
constexpr const char* rootTag = "DravennePreset";
constexpr const char* parameterTag = "Param";
constexpr const char* formatVersion = CASKEREL_PRODUCT_VERSION;
constexpr int maxNameLength = 60;

// The regular preset files directly in the folder, in natural order of their names ignoring case
// ("Take 2" before "Take 10"). A missing folder lists nothing and is not created.
juce::Array<juce::File> listPresetFiles (const juce::File& folder)
{
    juce::Array<juce::File> files;

    if (! folder.isDirectory())
        return files;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + DravenneProcessor::presetExtension))
        if (cskl::isRegularFile (file))
            files.add (file);

    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        return a.getFileNameWithoutExtension().compareNatural (b.getFileNameWithoutExtension(), false) < 0;
    });

    return files;
}

// A factory preset's sound: its seven stage values, every mix at 100.
dvn::Sound factorySound (int index)
{
    const auto& preset = dvnpresets::factory()[(size_t) index];
    dvn::Sound sound {};

    for (size_t i = 0; i < sound.size(); ++i)
        sound[i] = i < 7 ? preset.values[i] : 100.0f;

    return sound;
}

// The sound a preset file holds: what it leaves out is at its default, the last of several
// entries for one parameter counts, a missing or unreadable value is 0 and a non-finite one the
// parameter's default.
dvn::Sound soundFromPresetXml (const juce::XmlElement& root)
{
    dvn::Sound sound {};

    for (size_t i = 0; i < sound.size(); ++i)
        sound[i] = dvn::soundDefault (i);

    for (const auto* child : root.getChildIterator())
    {
        if (! cskl::tagNameIs (*child, parameterTag))
            continue;

        const auto id = child->getStringAttribute ("id");

        for (size_t i = 0; i < ids::sound.size(); ++i)
            if (id == ids::sound[i])
                sound[i] = (float) cskl::finiteOr (child->getStringAttribute ("value").getDoubleValue(), (double) dvn::soundDefault (i));
    }

    return sound;
}
} // namespace

dvn::Sound DravenneProcessor::currentSound() const
{
    dvn::Sound sound {};

    for (size_t i = 0; i < sound.size(); ++i)
        sound[i] = cskl::finiteOr (raw[i]->load(), dvn::soundDefault (i));

    return sound;
}

void DravenneProcessor::applySound (const dvn::Sound& sound)
{
    const cskl::SoundLoader::Turn turn (sounds);
    for (size_t i = 0; i < sound.size(); ++i)
    {
        if (auto* parameter = parameters.getParameter (ids::sound[i]))
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (cskl::finiteOr (sound[i], dvn::soundDefault (i))));
            parameter->endChangeGesture();
        }
    }

    const auto taken = currentSound();
    const std::lock_guard<std::mutex> hold (presetLock);
    loadedSound = taken;
}

void DravenneProcessor::setPresetRecord (int program, const juce::String& name, const dvn::Sound& sound)
{
    const std::lock_guard<std::mutex> hold (presetLock);
    currentProgram = program;
    presetName = name;
    loadedSound = sound;
}

void DravenneProcessor::forgetDeletedPreset (const juce::String& deletedName)
{
    const cskl::SoundLoader::Turn turn (sounds);
    const std::lock_guard<std::mutex> hold (presetLock);
    if (currentProgram < 0 && presetName == deletedName)
        presetName = {};
}

juce::String DravenneProcessor::getPresetName() const
{
    const std::lock_guard<std::mutex> hold (presetLock);
    return presetName;
}

dvn::Sound DravenneProcessor::getLoadedSound() const
{
    const std::lock_guard<std::mutex> hold (presetLock);
    return loadedSound;
}

void DravenneProcessor::loadFactory (int index)
{
    applySound (factorySound (index));
    setPresetRecord (index, dvnpresets::factory()[(size_t) index].name, getLoadedSound());
}

juce::File DravenneProcessor::getUserPresetFolder()
{
    if (presetFolderOverride != juce::File())
        return presetFolderOverride;

    return cskl::presetFolder ("Dravenne");
}

juce::String DravenneProcessor::cleanPresetName (const juce::String& text)
{
    // Trimmed again after the cut, so a name that ends in a blank at the limit is the same name
    // as the one without it (and the save finds the preset it replaces).
    return text.removeCharacters ("/\\:*?\"<>|").trim().substring (0, maxNameLength).trim();
}

juce::Array<DravenneProcessor::PresetEntry> DravenneProcessor::getPresetList() const
{
    juce::Array<PresetEntry> list;

    for (int i = 0; i < dvnpresets::count; ++i)
    {
        const auto& preset = dvnpresets::factory()[(size_t) i];
        list.add ({ preset.name, i, {}, preset.category });
    }

    for (const auto& file : listPresetFiles (getUserPresetFolder()))
        list.add ({ file.getFileNameWithoutExtension(), -1, file, {} });

    return list;
}

bool DravenneProcessor::loadEntry (const PresetEntry& entry)
{
    // The window's load takes its turn as a host's does: the sound and its record go in together.
    const cskl::SoundLoader::Turn turn (sounds);
    if (entry.factoryIndex >= 0)
    {
        if (entry.factoryIndex < dvnpresets::count)
            loadFactory (entry.factoryIndex);

        return true;
    }

    const auto xml = cskl::parseXmlFileSafely (entry.file);

    if (xml == nullptr || ! cskl::tagNameIs (*xml, rootTag))
        return false;

    applySound (soundFromPresetXml (*xml));
    setPresetRecord (-1, entry.file.getFileNameWithoutExtension(), getLoadedSound());
    updateHostDisplay (ChangeDetails().withProgramChanged (true));
    return true;
}

void DravenneProcessor::stepPreset (int delta)
{
    // From the preset it steps from to the one it loads.
    const cskl::SoundLoader::Turn turn (sounds);
    const auto list = getPresetList();
    const int count = list.size();

    if (count == 0)
        return;

    const int program = currentProgram.load();
    const auto name = getPresetName();
    int current = -1;

    for (int i = 0; i < count; ++i)
    {
        const auto& entry = list.getReference (i);

        if (program >= 0 ? entry.factoryIndex == program : (entry.factoryIndex < 0 && entry.name == name))
            current = i;
    }

    int target;

    if (current >= 0)
        target = (count + ((current + delta) % count)) % count;
    else
        target = delta <= 0 ? count - 1 : 0;

    loadEntry (list.getReference (target));
}

bool DravenneProcessor::saveUserPreset (const juce::String& typedName)
{
    const auto name = cleanPresetName (typedName);

    if (name.isEmpty())
        return false;

    const auto folder = getUserPresetFolder();

    if (! folder.createDirectory().wasOk() || ! folder.isDirectory())
        return false;

    const auto fileName = name + presetExtension;
    const auto target = folder.getChildFile (fileName);

    // Only a preset file of the listing may be replaced; a folder or link in the way stays.
    const auto existing = listPresetFiles (folder);

    if (cskl::isPresent (target) && ! existing.contains (target))
        return false;

    // The file holds the sound that then bears its name.
    const cskl::SoundLoader::Turn turn (sounds);
    juce::XmlElement root (rootTag);
    root.setAttribute ("name", name);
    root.setAttribute ("version", formatVersion);

    const auto sound = currentSound();

    for (size_t i = 0; i < sound.size(); ++i)
    {
        auto* child = root.createNewChildElement (parameterTag);
        child->setAttribute ("id", ids::sound[i]);
        child->setAttribute ("value", (double) sound[i]);
    }

    const auto text = root.toString();

    if (! cskl::writeFileAtomically (folder, fileName, text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return false;

    // A name that differs only in letter case is the same preset: the older spelling goes, also
    // where the file system tells letter cases apart.
    for (const auto& other : existing)
        if (other != target && other.getFileNameWithoutExtension().equalsIgnoreCase (name) && ! cskl::isSameFile (other, target))
            other.deleteFile();

    setPresetRecord (-1, name, sound);
    return true;
}
