/*
 * Converts the current sound to one-line XML and back, and finds, lists and loads preset files in
 * the user folder. Lookups by name go through fileFor, which answers an empty File for a name it
 * refuses. Loading parses the file, checks the root tag and then applies one sound or a pair of
 * sounds. The list of known user names is shared under knownLock by listing, loading and name
 * queries, so isKnownUserName can answer from memory without touching the disk.
 */
#include "Presets.h"

#include "PresetXml.h"
#include "common/FiniteNumber.h"
#include "common/SafeXml.h"

// The preset store's text forms (the heard sound as text, the pair key, pasted text) and the user
// preset files. Everything that reads text or files treats it as outside input.
namespace pln
{

namespace
{
constexpr const char* kExtension = ".plnpreset";

bool isPresetRoot(const juce::XmlElement& root)
{
    return cskl::tagNameIs(root, "PellonarPreset");
}

bool isRegularFile(const juce::File& file)
{
    return file.existsAsFile() && !file.isSymbolicLink();
}

// "1", "t", "y" (either case) after leading white space mean on.
bool switchedOn(const juce::String& text)
{
    // Index 0 of an empty string gives the terminator, so a missing attribute reads as off.
    const auto first = text.trimStart()[0];
    return first == '1' || first == 't' || first == 'y' || first == 'T' || first == 'Y';
}
} // namespace

juce::String Presets::toText() const
{
    return presetxml::oneLine(*soundXml(tree, getCurrentName()));
}

juce::String Presets::pairKey() const
{
    const auto heard = soundOnly(toText());
    const auto other = soundOnly(getOther());
    // The sound of slot 1 goes last, so the order in the key follows the slots and not which sound
    // is heard.
    return getSlot() == 1 ? other + "|" + heard : heard + "|" + other;
}

void Presets::fromText(const juce::String& text, const juce::String& name, const juce::String& skip)
{
    const auto root = cskl::parseXmlSafely(text.trim());
    // Returning here, before apply, leaves the current sound and name as they were.
    if (root == nullptr || !isPresetRoot(*root) || root->getNumChildElements() == 0)
        return;
    apply(presetxml::readSound(*root), skip);
    if (name.isNotEmpty())
        setCurrentName(name);
    else if (root->hasAttribute("name"))
        setCurrentName(root->getStringAttribute("name"));
    else
        setCurrentName("pasted sound");
}

juce::File Presets::fileFor(const juce::String& name) const
{
    const auto cleaned = juce::File::createLegalFileName(name.trim());
    if (cleaned.isEmpty() || cleaned == "." || cleaned == "..")
        return {};

    auto file = folder.getChildFile(cleaned + kExtension);
    // A file with the extension spelled as in kExtension wins; the scan runs just when that path
    // is absent. With no match the absent path is returned, so callers must still test for the
    // file.
    if (!file.exists() && folder.isDirectory())
    {
        // The extension matches in any letter case; the name itself exactly.
        for (const auto& entry : juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFiles))
        {
            const auto candidate = entry.getFile();
            if (candidate.getFileExtension().equalsIgnoreCase(kExtension)
                && candidate.getFileNameWithoutExtension() == cleaned)
            {
                file = candidate;
                break;
            }
        }
    }
    return file.getParentDirectory() == folder ? file : juce::File();
}

juce::StringArray Presets::getUserNames() const
{
    juce::StringArray names;
    if (folder.isDirectory())
    {
        for (const auto& entry : juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFiles))
        {
            const auto file = entry.getFile();
            if (isRegularFile(file) && file.getFileExtension().equalsIgnoreCase(kExtension))
                names.add(file.getFileNameWithoutExtension());
        }
    }
    // Natural order puts "Pad 2" before "Pad 10".
    names.sortNatural();

    // The scan is over before the lock is taken, so other threads don't wait for the disk.
    // Replacing the whole list also drops names whose files are gone.
    const juce::ScopedLock scope(knownLock);
    knownUserNames = names;
    return names;
}

bool Presets::isUserPreset(const juce::String& name) const
{
    if (name.isEmpty())
        return false;
    const auto file = fileFor(name);
    return file != juce::File() && isRegularFile(file);
}

bool Presets::isUserMorph(const juce::String& name) const
{
    const auto file = fileFor(name);
    if (file == juce::File())
        return false;
    const auto root = cskl::parseXmlFileSafely(file);
    return root != nullptr && isPresetRoot(*root) && presetxml::childTagged(*root, "B") != nullptr;
}

void Presets::loadUser(const juce::String& name)
{
    const auto file = fileFor(name);
    if (file == juce::File())
        return;
    const auto root = cskl::parseXmlFileSafely(file);
    if (root == nullptr || !isPresetRoot(*root))
        return;
    // Remembered once the file has proved to be a preset, so a broken file adds no name.
    rememberUserName(name, true);

    // The root element itself holds the first sound; a child tagged "B" makes the file a pair.
    const auto a = presetxml::readSound(*root);
    const auto* bElement = presetxml::childTagged(*root, "B");
    if (bElement == nullptr)
    {
        apply(a);
        setCurrentName(name);
        return;
    }

    const auto b = presetxml::readSound(*bElement);
    const int glideSync = presetxml::leadingWholeNumber(root->getStringAttribute("glideSync"), 0);
    // Held to 0 to 6 whatever the file says, so a parsed 9 becomes 6.
    const int glideBars = juce::jlimit(0, 6, presetxml::leadingWholeNumber(root->getStringAttribute("glideBars"), 2));
    const auto glideSeconds = root->hasAttribute("glideSeconds")
                                  ? cskl::parseFiniteOr(root->getStringAttribute("glideSeconds"), 2.0)
                                  : 2.0;
    const bool autoMorph = switchedOn(root->getStringAttribute("auto"));
    const int autoShape = presetxml::leadingWholeNumber(root->getStringAttribute("autoShape"), 0) > 0 ? 1 : 0;
    loadPair(a, b, name, glideSync, glideBars, static_cast<float>(glideSeconds), autoMorph, autoShape);
}

bool Presets::isKnownUserName(const juce::String& name) const
{
    const juce::ScopedLock scope(knownLock);
    return knownUserNames.contains(name);
}

void Presets::learnWhetherUserName(const juce::String& name) const
{
    // isUserPreset looks at the disk before rememberUserName takes the lock.
    rememberUserName(name, isUserPreset(name));
}

void Presets::rememberUserName(const juce::String& name, bool isUser) const
{
    const juce::ScopedLock scope(knownLock);
    if (isUser)
        knownUserNames.addIfNotAlreadyThere(name);
    else
        knownUserNames.removeString(name);
}

} // namespace pln
