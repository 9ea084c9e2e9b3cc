/*
 * Describes a processor as hosts and saved projects see it, and converts that description to and
 * from a line-based text. identityOf() collects it from a live processor, toText() writes it and
 * fromText() reads it back. Writer and reader share no table of the format: the line prefixes, the
 * order of the parameter fields and the separator have to be changed on both sides together. The
 * VST3 class ID and the number a host derives from it are computed here from the product's codes.
 */
#include "conformance/GoldenIdentity.h"

#include <array>
#include <charconv>

namespace cskl::conformance
{
namespace
{
// Splits the fields of a parameter line for both writer and reader, so a field's own text must not
// contain it.
const juce::String separator (" | ");

// The shortest text that reads back as the same float, so the file is both exact and readable.
juce::String exact (float value)
{
    std::array<char, 32> buffer {};
    const auto result = std::to_chars (buffer.data(), buffer.data() + buffer.size(), value);
    // to_chars writes no terminating zero, so the length comes from the end pointer. 0.1f becomes
    // "0.1", whatever the locale.
    return juce::String (buffer.data(), (size_t) (result.ptr - buffer.data()));
}

float readFloat (const juce::String& text)
{
    float value = 0.0f;
    // from_chars does not skip leading spaces, hence the trim. Text that is not a number leaves
    // value at 0.
    const auto utf8 = text.trim().toStdString();
    std::from_chars (utf8.data(), utf8.data() + utf8.size(), value);
    return value;
}

juce::String kindOf (const juce::AudioProcessorParameter& parameter)
{
    // A class derived from one of these four counts as that kind; any other parameter type is
    // "other".
    if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
        return "bool";
    if (dynamic_cast<const juce::AudioParameterChoice*> (&parameter) != nullptr)
        return "choice";
    if (dynamic_cast<const juce::AudioParameterInt*> (&parameter) != nullptr)
        return "int";
    if (dynamic_cast<const juce::AudioParameterFloat*> (&parameter) != nullptr)
        return "float";
    return "other";
}

juce::uint32 fourCharCode (const juce::String& code)
{
    juce::uint32 value = 0;
    // The first character ends up in the highest byte: "Abcd" gives 0x41626364. A shorter code is
    // filled with zero bytes at the end, so "Ab" gives 0x41620000, and characters after the fourth
    // are ignored.
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | (juce::uint32) (i < code.length() ? code[i] & 0xff : 0);
    return value;
}

juce::String parameterLine (const GoldenParameter& p)
{
    // parseParameter() finds fields by position, so this order is part of the file format. A line
    // may read "gain | Gain | float | -24 .. 24 | step 0.1 | skew 1 | default 0 | label dB |
    // version 1".
    juce::StringArray fields { p.id, p.name, p.kind,
                               exact (p.range.start) + " .. " + exact (p.range.end),
                               "step " + exact (p.range.interval),
                               "skew " + exact (p.range.skew) + (p.range.symmetricSkew ? " symmetric" : ""),
                               "default " + exact (p.defaultValue),
                               "label " + p.label,
                               "version " + juce::String (p.versionHint) };
    // Only parameters with choices get this tenth field, which is why it comes last.
    if (! p.choices.isEmpty())
        fields.add ("choices " + p.choices.joinIntoString (", "));
    return "parameter: " + fields.joinIntoString (separator);
}

// The pieces of a text between occurrences of a separator (JUCE's tokenizer splits at any of
// the separator's characters instead).
juce::StringArray splitAt (const juce::String& text, const juce::String& between)
{
    juce::StringArray pieces;
    // Empty pieces between two separators are kept, so an empty name does not shift the fields
    // after it. A separator at the very end adds no empty piece.
    for (auto rest = text; rest.isNotEmpty();)
    {
        const int at = rest.indexOf (between);
        pieces.add (at < 0 ? rest : rest.substring (0, at));
        rest = at < 0 ? juce::String() : rest.substring (at + between.length());
    }
    return pieces;
}

GoldenParameter parseParameter (const juce::String& line)
{
    GoldenParameter p;
    const auto fields = splitAt (line, separator);
    // Nine fields are always written. A shorter line gives a parameter with its default members,
    // whose ID then matches nothing useful.
    if (fields.size() < 9)
        return p;

    // Gives the text after the key, or an empty string when the key is missing, which readFloat()
    // turns into 0.
    auto after = [] (const juce::String& field, const char* key) { return field.fromFirstOccurrenceOf (key, false, false); };
    p.id = fields[0];
    p.name = fields[1];
    p.kind = fields[2];
    p.range.start = readFloat (fields[3].upToFirstOccurrenceOf (" .. ", false, false));
    p.range.end = readFloat (fields[3].fromFirstOccurrenceOf (" .. ", false, false));
    p.range.interval = readFloat (after (fields[4], "step "));
    const auto skew = after (fields[5], "skew ");
    // Cuts off the optional word: "0.3 symmetric" gives 0.3, and a plain "0.3" is taken whole.
    p.range.skew = readFloat (skew.upToFirstOccurrenceOf (" ", false, false));
    p.range.symmetricSkew = skew.endsWith (" symmetric");
    p.defaultValue = readFloat (after (fields[6], "default "));
    p.label = after (fields[7], "label ");
    p.versionHint = after (fields[8], "version ").getIntValue();
    if (fields.size() > 9)
        p.choices = splitAt (after (fields[9], "choices "), ", ");
    return p;
}
} // namespace

int GoldenIdentity::indexOf (const juce::String& id) const
{
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].id == id)
            return (int) i;
    // IDs are compared exactly, and the first match wins; -1 means there is none.
    return -1;
}

juce::String GoldenIdentity::toText() const
{
    juce::StringArray lines {
        "# The identity of " + name + " as hosts and saved projects know it. Every run compares it;",
        "# change it only on purpose, knowing that projects saved with the old one depend on it.",
        "name: " + name,
        "manufacturer code: " + manufacturerCode,
        "plug-in code: " + pluginCode,
        "vst3 class id: " + vst3ClassId,
        "lv2 uri: " + lv2Uri,
        "# parameter: id | name | kind | range | step | skew | default | label | version [| choices]",
    };
    // Parameters and programs keep their order, so a reordering shows up as a difference in the
    // text.
    for (auto& p : parameters)
        lines.add (parameterLine (p));
    for (auto& program : programs)
        lines.add ("program: " + program);
    return lines.joinIntoString ("\n") + "\n";
}

GoldenIdentity GoldenIdentity::fromText (const juce::String& text)
{
    GoldenIdentity identity;
    for (auto& line : juce::StringArray::fromLines (text))
    {
        // Cuts at the first occurrence of the key, which is the prefix itself because startsWith()
        // has matched. A value that contains the key again stays whole.
        auto value = [&line] (const char* key) { return line.fromFirstOccurrenceOf (key, false, false); };
        // Lines that match no prefix are skipped. That includes the comments: "# parameter: "
        // holds a known key but does not start with it.
        if (line.startsWith ("name: "))
            identity.name = value ("name: ");
        else if (line.startsWith ("manufacturer code: "))
            identity.manufacturerCode = value ("manufacturer code: ");
        else if (line.startsWith ("plug-in code: "))
            identity.pluginCode = value ("plug-in code: ");
        else if (line.startsWith ("vst3 class id: "))
            identity.vst3ClassId = value ("vst3 class id: ");
        else if (line.startsWith ("lv2 uri: "))
            identity.lv2Uri = value ("lv2 uri: ");
        else if (line.startsWith ("parameter: "))
            identity.parameters.push_back (parseParameter (value ("parameter: ")));
        else if (line.startsWith ("program: "))
            identity.programs.add (value ("program: "));
    }
    return identity;
}

GoldenIdentity identityOf (juce::AudioProcessor& processor, const juce::String& manufacturerCode,
                           const juce::String& pluginCode, const juce::String& lv2Uri)
{
    GoldenIdentity identity;
    identity.name = processor.getName();
    identity.manufacturerCode = manufacturerCode;
    identity.pluginCode = pluginCode;
    identity.vst3ClassId = vst3ClassIdFor (manufacturerCode, pluginCode);
    identity.lv2Uri = lv2Uri;

    for (auto* parameter : processor.getParameters())
    {
        GoldenParameter p;
        p.kind = kindOf (*parameter);
        // The argument is a maximum length, set high so that names are not shortened.
        p.name = parameter->getName (1024);
        p.label = parameter->getLabel();
        // A parameter without an ID is still listed, with the ID and version hint left at their
        // defaults, so that the positions of the others hold.
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
        {
            p.id = withId->getParameterID();
            p.versionHint = withId->getVersionHint();
        }
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            p.range = ranged->getNormalisableRange();
            // getDefaultValue() is normalised to 0..1, while the file holds real units: on a
            // linear range from -24 to 24, 0.5 is stored as 0.
            p.defaultValue = ranged->convertFrom0to1 (ranged->getDefaultValue());
        }
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
            p.choices = choice->choices;
        identity.parameters.push_back (p);
    }

    for (int i = 0; i < processor.getNumPrograms(); ++i)
        identity.programs.add (processor.getProgramName (i));
    return identity;
}

juce::String vst3ClassIdFor (const juce::String& manufacturerCode, const juce::String& pluginCode)
{
    // JUCE's VST3 wrapper: the component class is { ABCDEF01, 9182FAEB, manufacturer, plug-in }.
    const std::array<juce::uint32, 4> words { 0xABCDEF01u, 0x9182FAEBu, fourCharCode (manufacturerCode), fourCharCode (pluginCode) };
    juce::StringArray hex;
    // Widening the unsigned word to 64 bits keeps it positive, so a word with its top bit set
    // prints as 8 digits. The padding keeps leading zeros in smaller ones.
    for (auto word : words)
        hex.add (juce::String::toHexString ((juce::int64) word).paddedLeft ('0', 8).toUpperCase());
    return hex.joinIntoString (" ");
}

int vst3DescriptionIdFor (const juce::String& vst3ClassId)
{
    // JUCE's VST3 host hashes the four words of the class ID into PluginDescription::uniqueId.
    juce::uint32 value = 0;
    // Unsigned arithmetic wraps at 32 bits, which the hash relies on. Words 1 and 2 would give 1
    // and then 1 * 31 + 2 = 33.
    for (auto& word : juce::StringArray::fromTokens (vst3ClassId, " ", {}))
        value = value * 31 + (juce::uint32) word.getHexValue64();
    // The same 32 bits read as signed, so the ID may be negative.
    return (int) value;
}
} // namespace cskl::conformance
