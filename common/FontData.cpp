#include "common/FontData.h"

namespace cskl
{
namespace
{
bool startsLikeAFont (const unsigned char* bytes)
{
    const auto tag = juce::ByteOrder::bigEndianInt (bytes);
    return tag == 0x00010000 || tag == juce::ByteOrder::bigEndianInt ("true") || tag == juce::ByteOrder::bigEndianInt ("OTTO")
           || tag == juce::ByteOrder::bigEndianInt ("ttcf");
}

// The offset of a table in an sfnt file, or -1 when the directory does not hold it whole.
int tableOffset (const unsigned char* bytes, int size, const char* tag, int neededLength)
{
    const int count = juce::ByteOrder::bigEndianShort (bytes + 4);
    for (int i = 0; i < count; ++i)
    {
        const int entry = 12 + 16 * i;
        if (entry + 16 > size)
            return -1;
        if (std::memcmp (bytes + entry, tag, 4) != 0)
            continue;
        const auto offset = (int64_t) juce::ByteOrder::bigEndianInt (bytes + entry + 8);
        const auto length = (int64_t) juce::ByteOrder::bigEndianInt (bytes + entry + 12);
        if (length < neededLength || offset + neededLength > size)
            return -1;
        return (int) offset;
    }
    return -1;
}
} // namespace

juce::Typeface::Ptr typefaceFromData (const void* data, int size)
{
    // JUCE's FreeType path dereferences a face it failed to open, so data that does not start
    // like a TrueType or OpenType font never reaches it.
    if (data == nullptr || size < 12 || ! startsLikeAFont (static_cast<const unsigned char*> (data)))
        return nullptr;

    auto face = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);

    // Some platforms hand back an empty face instead of none when the data is not a font;
    // an unreadable face has no family name.
    if (face == nullptr || face->getName().isEmpty())
        return nullptr;

    return face;
}

float emToHeightRatio (const void* data, int size)
{
    if (data == nullptr || size < 12 || ! startsLikeAFont (static_cast<const unsigned char*> (data)))
        return 1.0f;

    const auto* bytes = static_cast<const unsigned char*> (data);
    const int head = tableOffset (bytes, size, "head", 20);
    const int hhea = tableOffset (bytes, size, "hhea", 8);
    if (head < 0 || hhea < 0)
        return 1.0f;

    const int unitsPerEm = juce::ByteOrder::bigEndianShort (bytes + head + 18);
    const auto ascender = (int16_t) juce::ByteOrder::bigEndianShort (bytes + hhea + 4);
    const auto descender = (int16_t) juce::ByteOrder::bigEndianShort (bytes + hhea + 6);
    if (unitsPerEm <= 0 || ascender - descender <= 0)
        return 1.0f;

    return (float) (ascender - descender) / (float) unitsPerEm;
}

juce::Font font (const juce::Typeface::Ptr& typeface, float height, float kerning)
{
    auto result = typeface != nullptr ? juce::Font (typeface) : juce::Font (14.0f, juce::Font::plain);
    return result.withHeight (height).withExtraKerningFactor (kerning);
}
} // namespace cskl
