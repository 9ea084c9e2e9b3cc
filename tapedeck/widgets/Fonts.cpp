#include "tapedeck/widgets/Fonts.h"

#include "BinaryData.h"

namespace
{
bool startsLikeAFont (const unsigned char* bytes)
{
    const auto tag = juce::ByteOrder::bigEndianInt (bytes);
    return tag == 0x00010000 || tag == juce::ByteOrder::bigEndianInt ("true") || tag == juce::ByteOrder::bigEndianInt ("OTTO")
           || tag == juce::ByteOrder::bigEndianInt ("ttcf");
}

juce::Typeface::Ptr embeddedTypeface (const char* resourceName)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resourceName, size);
    return typefaceFromData (data, size);
}

struct LatoFaces
{
    juce::Typeface::Ptr regular = embeddedTypeface ("LatoRegular_ttf");
    juce::Typeface::Ptr bold = embeddedTypeface ("LatoBold_ttf");
};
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

juce::Typeface::Ptr latoFace (bool bold)
{
    static const LatoFaces faces;
    return bold ? faces.bold : faces.regular;
}

juce::Font fontForFace (const juce::Typeface::Ptr& face, float height, bool bold)
{
    if (face != nullptr)
        return juce::Font (face).withHeight (height);

    juce::Font font (height, juce::Font::plain);
    font.setTypefaceStyle (bold ? "Bold" : "Regular");
    return font;
}

juce::Font uiFont (float height, bool bold)
{
    return fontForFace (latoFace (bold), height, bold);
}
