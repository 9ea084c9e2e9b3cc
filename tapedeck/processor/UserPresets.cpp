/*
 * Writes the processor's parameters to XML preset files and reads them back. Saving and loading
 * each hold a turn on the processor's sound loader while they work, then set the program to -1 and
 * take the preset's name from its file name. Replacing and deleting first look the file up in a
 * fresh folder listing, so a path that is not a listed preset is left alone. Values are stored in
 * each parameter's own units, not as 0 to 1, and are clamped again on the way in.
 */
#include "tapedeck/processor/UserPresets.h"

#include "common/FileKind.h"
#include "common/FiniteNumber.h"
#include "common/SafeXml.h"
#include "common/ShownParameterValue.h"
#include "common/UserFolders.h"
#include "tapedeck/processor/GestureWrite.h"
#include "tapedeck/processor/TapeDoublerProcessor.h"

#include <algorithm>

namespace
{
    constexpr const char* parameterTag = "Param";

    // Parameters of another type are skipped, because the ID, range and conversion used below
    // belong to RangedAudioParameter. The processor's order is kept and becomes the order of the
    // entries in a saved file.
    std::vector<juce::RangedAudioParameter*> rangedParameters (juce::AudioProcessor& processor)
    {
        std::vector<juce::RangedAudioParameter*> list;

        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                list.push_back (ranged);

        return list;
    }

    // getDefaultValue gives a position from 0 to 1, while files hold plain values, so it is
    // converted first. With a linear range of 0 to 200, a default of 0.5 comes back as 100.
    float defaultValueOf (const juce::RangedAudioParameter& parameter)
    {
        return parameter.convertFrom0to1 (parameter.getDefaultValue());
    }

    // A stored value as a finite number inside the parameter's range: an absent value counts as 0,
    // one that is not a finite number as the default.
    float storedValue (const juce::XmlElement& element, const juce::RangedAudioParameter& parameter)
    {
        const auto& range = parameter.getNormalisableRange();
        // The 0 for an absent value still goes through the clamp below: with a range of 20 to 200
        // it ends as 20.
        const double value = element.hasAttribute ("value")
                               ? cskl::parseFiniteOr (element.getStringAttribute ("value"), defaultValueOf (parameter))
                               : 0.0;
        return (float) std::clamp (value, (double) range.start, (double) range.end);
    }

    // Loading checks the root tag but reads neither the name nor the version attribute; a loaded
    // preset is named after its file.
    std::unique_ptr<juce::XmlElement> createPresetXml (TapeDoublerProcessor& processor, const juce::String& name)
    {
        auto root = std::make_unique<juce::XmlElement> (processor.product.presetRootTag);
        root->setAttribute ("name", name);
        root->setAttribute ("version", processor.product.presetVersion);

        for (auto* parameter : rangedParameters (processor))
        {
            auto* child = root->createNewChildElement (parameterTag);
            child->setAttribute ("id", parameter->paramID);
            child->setAttribute ("value", (double) cskl::shownPlainValue (*parameter));
        }

        return root;
    }
}

juce::String cleanPresetName (const juce::String& typed)
{
    auto name = typed.trim();

    // Replacing comes before createLegalFileName, which would drop such characters instead: "A/B"
    // becomes "A-B" here, not "AB".
    for (const char* c = "/\\:*?\"<>|"; *c != 0; ++c)
        name = name.replaceCharacter ((juce::juce_wchar) *c, '-');

    // One pass only halves a run of spaces, four becoming two, so it repeats until no pair is
    // left.
    while (name.contains ("  "))
        name = name.replace ("  ", " ");

    // The second trim is needed because removing characters can bare a space at the end: "Tape #"
    // becomes "Tape " and then "Tape".
    return juce::File::createLegalFileName (name).trim();
}

juce::Array<juce::File> listUserPresets (const TapeProduct& product, const juce::File& folder)
{
    juce::Array<juce::File> presets;

    if (! folder.isDirectory())
        return presets;

    // The search takes all names and the ending is compared here, so letter case in the extension
    // does not depend on the file system.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        if (file.getFileName().endsWithIgnoreCase (product.presetExtension) && cskl::isRegularFile (file))
            presets.add (file);

    std::sort (presets.begin(), presets.end(), [] (const juce::File& a, const juce::File& b)
    {
        return a.getFileNameWithoutExtension().compareNatural (b.getFileNameWithoutExtension(), false) < 0;
    });

    return presets;
}

bool applyUserPresetFile (const TapeProduct& product, juce::AudioProcessorValueTreeState& parameters, const juce::File& file)
{
    const auto xml = cskl::parseXmlFileSafely (file);

    // Both checks must stay ahead of the reset below, or a rejected file would already have wiped
    // the current sound.
    if (xml == nullptr || ! cskl::tagNameIs (*xml, product.presetRootTag))
        return false;

    // What the file leaves out ends at its default.
    for (auto* parameter : rangedParameters (parameters.processor))
        parameter->setValueNotifyingHost (parameter->getDefaultValue());

    for (const auto* child : xml->getChildIterator())
    {
        if (! cskl::tagNameIs (*child, parameterTag))
            continue;

        // An unknown ID gives a null pointer and is passed over. If an ID occurs twice, the later
        // entry wins.
        if (auto* parameter = parameters.getParameter (child->getStringAttribute ("id")))
            setInOwnGesture (*parameter, storedValue (*child, *parameter));
    }

    return true;
}

bool saveUserPreset (TapeDoublerProcessor& processor, const juce::String& typedName)
{
    const auto name = cleanPresetName (typedName);

    if (name.isEmpty())
        return false;

    // The file and the name are of one sound: no host's load lands between them.
    const cskl::SoundLoader::Turn turn (processor.loads());

    const auto folder = processor.getUserPresetFolder();

    if (! folder.createDirectory().wasOk() || ! folder.isDirectory())
        return false;

    const auto fileName = name + processor.product.presetExtension;
    const auto target = folder.getChildFile (fileName);

    // getChildFile reads its argument as a relative path, so this makes sure the result is a
    // direct child of the folder under exactly the intended name before anything is written.
    if (target.getParentDirectory() != folder || target.getFileName() != fileName)
        return false;

    // Only a preset file of the listing may be replaced; anything else in the way stays.
    const auto existing = listUserPresets (processor.product, folder);

    if (cskl::isPresent (target) && ! existing.contains (target))
        return false;

    const auto text = createPresetXml (processor, name)->toString();

    // The byte count leaves out the terminating null. Older spellings are deleted only after this
    // write succeeds, so a failure keeps them; the isSameFile test there protects the new file
    // where the file system treats both spellings as one file.
    if (! cskl::writeFileAtomically (folder, fileName, text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return false;

    // A name that differs only in letter case is the same preset: the older spelling goes.
    for (const auto& other : existing)
        if (other != target && other.getFileNameWithoutExtension().equalsIgnoreCase (name) && ! cskl::isSameFile (other, target))
            other.deleteFile();

    // Reached only once the file is written and still within the turn, so the early returns above
    // leave program and name untouched.
    processor.currentProgram = -1;
    processor.setPresetName (name);
    return true;
}

bool deleteUserPreset (const TapeProduct& product, const juce::File& folder, const juce::File& file)
{
    return listUserPresets (product, folder).contains (file) && cskl::isRegularFile (file) && file.deleteFile();
}

juce::File TapeDoublerProcessor::getUserPresetFolder() const
{
    return cskl::presetFolder (product.name);
}

juce::Array<juce::File> TapeDoublerProcessor::getUserPresets() const
{
    return listUserPresets (product, getUserPresetFolder());
}

bool TapeDoublerProcessor::loadUserPreset (const juce::File& file)
{
    {
        const cskl::SoundLoader::Turn turn (sounds);

        if (! applyUserPresetFile (product, parameters, file))
            return false;

        currentProgram = -1;
        setPresetName (file.getFileNameWithoutExtension());
    }

    // The inner block has ended the turn by now, so a host that calls back into the processor on
    // this notice does not find it still held.
    updateHostDisplay (ChangeDetails().withProgramChanged (true));
    return true;
}
