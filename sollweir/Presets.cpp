/*
 * Applies, steps through and saves presets, and keeps the current name in storedName behind
 * nameLock. Every preset's values go through apply(), whichever way it is loaded. The window's
 * commands hold a loader turn, change the sound or write the file, then store the name, copy it to
 * the tree and call onChange. The host's program choice uses takeFactory() instead, which stops
 * after storing the name; showName() brings the tree up to date later on the message thread.
 * Commands call each other, so turns nest on one thread.
 */
#include "sollweir/Presets.h"

#include "common/FiniteNumber.h"
#include "common/ProductVersion.h"
#include "common/SafeXml.h"
#include "common/ShownParameterValue.h"
#include "common/UserFolders.h"
#include "sollweir/FactoryPresets.h"
#include "sollweir/Parameters.h"

#include <sys/stat.h>

namespace slw
{
namespace
{
const juce::Identifier presetNameProperty { Presets::nameProperty };

// lstat, so a link is seen as itself and never followed.
bool isRegularFile (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

bool hasPresetExtension (const juce::File& file)
{
    return file.getFileName().endsWithIgnoreCase (Presets::extension);
}
} // namespace

Presets::Presets (juce::AudioProcessorValueTreeState& s, juce::File f, const cskl::SoundLoader& l)
    : state (s), folder (std::move (f)), loader (l)
{
}

juce::String Presets::getFactoryName (int index)
{
    const auto& table = factoryPresets();
    return index >= 0 && index < (int) table.size() ? table[(size_t) index].name : juce::String();
}

void Presets::setWithGesture (juce::RangedAudioParameter& parameter, double value)
{
    parameter.beginChangeGesture();
    // The host's side works in 0..1, so the plain value is converted first; the conversion also
    // clamps, so 1.7 becomes 1.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) value));
    parameter.endChangeGesture();
}

void Presets::apply (const Values& values)
{
    for (const auto& [id, value] : values)
    {
        // A preset file that names the volume still leaves the output level alone. The finite test
        // has to come before the conversion, as clamping does not catch NaN.
        if (id == "volume" || ! std::isfinite (value))
            continue;
        if (auto* parameter = state.getParameter (id))
            setWithGesture (*parameter, value);
    }
}

bool Presets::takeFactory (int index)
{
    const auto& table = factoryPresets();
    if (index < 0 || index >= (int) table.size())
        return false;
    const auto& row = table[(size_t) index];
    // Values go first and the name last, so the name is stored only once the sound it stands for
    // is set.
    apply ({ { "rate", row.rate }, { "damp", row.damp }, { "depth", row.depth }, { "lpg", row.lpg }, { "mix", row.mix } });
    storeName (row.name);
    return true;
}

void Presets::loadFactory (int index)
{
    const cskl::SoundLoader::Turn turn (loader);
    if (takeFactory (index))
        nameChanged();
}

void Presets::setCurrentName (const juce::String& newName)
{
    const cskl::SoundLoader::Turn turn (loader);
    storeName (newName);
    nameChanged();
}

void Presets::nameChanged()
{
    // The tree is updated before onChange runs, so whoever is told already finds the new name
    // there.
    showName();
    if (onChange)
        onChange();
}

void Presets::storeName (const juce::String& newName)
{
    const juce::SpinLock::ScopedLockType hold (nameLock);
    storedName = newName;
}

void Presets::forgetName()
{
    const juce::SpinLock::ScopedLockType hold (nameLock);
    storedName.reset();
}

std::optional<juce::String> Presets::getStoredName() const
{
    // The copy is made under the lock, so callers work on their own value while another thread may
    // store a new one.
    const juce::SpinLock::ScopedLockType hold (nameLock);
    return storedName;
}

juce::String Presets::getCurrentName() const
{
    // Only the answer is respelled; the stored name stays as it is. Callers can then match it
    // against the factory table.
    const auto stored = getStoredName().value_or (getFactoryName (0));
    // An older spelling of the last factory preset.
    return stored == "Hiss & Breath" ? juce::String ("Hiss and Breath") : stored;
}

void Presets::showName()
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& tree = state.state;
    // With no stored name the property is removed rather than set to an empty text, so the two
    // cases stay distinct. The null undo manager keeps name changes out of any undo history.
    if (const auto stored = getStoredName())
    {
        if (const auto* shown = tree.getPropertyPointer (presetNameProperty); shown == nullptr || shown->toString() != *stored)
            tree.setProperty (presetNameProperty, *stored, nullptr);
    }
    else
        tree.removeProperty (presetNameProperty, nullptr);
}

juce::File Presets::fileFor (const juce::String& name) const
{
    // " Low Tide " becomes "Low Tide.slwpreset" and "Ebb/Flow" becomes "EbbFlow.slwpreset", so
    // different names can lead to the same file.
    return folder.getChildFile (juce::File::createLegalFileName (name.trim()) + extension);
}

bool Presets::isUserPreset (const juce::String& name) const
{
    // Without the first test an empty name would look for a file called just ".slwpreset".
    return name.isNotEmpty() && isRegularFile (fileFor (name));
}

juce::StringArray Presets::getUserNames() const
{
    juce::StringArray names;
    // A missing folder gives an empty list. The extension matches in any letter case, so it is cut
    // off by length, not by text.
    if (folder.isDirectory())
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
            if (const auto file = entry.getFile(); hasPresetExtension (file) && isRegularFile (file))
                names.add (file.getFileName().dropLastCharacters ((int) std::strlen (extension)));
    names.sortNatural();
    return names;
}

void Presets::loadUser (const juce::String& name)
{
    const cskl::SoundLoader::Turn turn (loader);
    const auto root = cskl::parseXmlFileSafely (fileFor (name));
    // An unreadable file or a wrong root tag leaves both the sound and the current name untouched.
    if (root == nullptr || ! cskl::tagNameIs (*root, rootTag))
        return;

    // In order of first appearance; a repeated ID keeps its place and takes its last value.
    Values values;
    for (const auto* child : root->getChildIterator())
    {
        if (! cskl::tagNameIs (*child, "PARAM"))
            continue;
        const auto id = child->getStringAttribute ("id");
        // Missing is 0; text that is no finite number gives the parameter's default.
        const double value = child->hasAttribute ("value")
                               ? cskl::parseFiniteOr (child->getStringAttribute ("value"), params::defaultOf (id))
                               : 0.0;
        // For rate 0.2, mix 0.5, rate 0.7 the list ends as rate 0.7, mix 0.5, so each parameter is
        // set once, in one gesture.
        const auto same = std::find_if (values.begin(), values.end(), [&id] (const auto& pair) { return pair.first == id; });
        if (same != values.end())
            same->second = value;
        else
            values.emplace_back (id, value);
    }
    // Parameters the file does not mention keep their present values.
    apply (values);
    setCurrentName (name);
}

void Presets::step (int delta)
{
    // From the name it steps from to the one it loads.
    const cskl::SoundLoader::Turn turn (loader);
    const auto& table = factoryPresets();
    const int factoryCount = (int) table.size();
    const auto userNames = getUserNames();

    juce::StringArray entries;
    for (const auto& row : table)
        entries.add (row.name);
    entries.addArray (userNames);
    const int count = entries.size();

    const auto current = getCurrentName();
    int position = -1;
    bool hasPosition = false;
    // User files are tested first because one may share a factory preset's name, and a search of
    // entries would stop at the factory row.
    if (isUserPreset (current))
    {
        // A user file that the listing does not hold (an unusual name) counts as just before it.
        position = factoryCount + userNames.indexOf (current);
        hasPosition = true;
    }
    else
    {
        position = entries.indexOf (current);
        hasPosition = position >= 0;
    }

    // The double modulo wraps both ways, since % keeps the sign of a negative number. With 10
    // factory and 3 user presets, 12 + 1 gives 0, and 0 - 1 gives -1, then 12. From an unknown
    // name, forward starts at the first entry and back at the last.
    const int target = ! hasPosition ? (delta > 0 ? 0 : count - 1) : ((position + delta) % count + count) % count;
    if (target < factoryCount)
        loadFactory (target);
    else
        loadUser (entries[target]);
}

std::unique_ptr<juce::XmlElement> Presets::createXml (const juce::String& name) const
{
    auto root = std::make_unique<juce::XmlElement> (rootTag);
    root->setAttribute ("name", name);
    root->setAttribute ("version", CASKEREL_PRODUCT_VERSION);
    for (auto* parameter : state.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        // The volume is left out here just as apply() ignores it on loading.
        if (ranged == nullptr || ranged->paramID == "volume")
            continue;
        auto* child = root->createNewChildElement ("PARAM");
        child->setAttribute ("id", ranged->paramID);
        child->setAttribute ("value", (double) cskl::shownPlainValue (*ranged));
    }
    return root;
}

juce::String Presets::save (const juce::String& requestedName)
{
    return saveTo (folder, requestedName);
}

juce::String Presets::saveTo (const juce::File& targetFolder, const juce::String& requestedName)
{
    const auto name = juce::File::createLegalFileName (requestedName.trim());
    if (name.isEmpty() || ! targetFolder.createDirectory())
        return {};

    // The file holds the sound that then bears its name.
    const cskl::SoundLoader::Turn turn (loader);
    const auto text = createXml (name)->toString();
    const auto utf8 = text.toUTF8();
    // sizeInBytes() counts the terminating zero, which must not end up in the file. If the write
    // fails, the current name stays as it was.
    if (! cskl::writeFileAtomically (targetFolder, name + extension, utf8.getAddress(), utf8.sizeInBytes() - 1))
        return {};
    setCurrentName (name);
    return name;
}
} // namespace slw
