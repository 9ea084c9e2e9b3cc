/*
 * Loads the two embedded faces once and builds fonts from them; uiFont picks the face through
 * latoFace and passes it to fontForFace, which copes with a missing one.
 */
#include "tapedeck/widgets/Fonts.h"

#include "BinaryData.h"
#include "common/FontData.h"

namespace
{
juce::Typeface::Ptr embeddedTypeface (const char* resourceName)
{
    int size = 0;
    // This call fills in size, so it must finish before size is passed on below.
    const auto* data = BinaryData::getNamedResource (resourceName, size);
    return cskl::typefaceFromData (data, size);
}

struct LatoFaces
{
    juce::Typeface::Ptr regular = embeddedTypeface ("LatoRegular_ttf");
    juce::Typeface::Ptr bold = embeddedTypeface ("LatoBold_ttf");
};
} // namespace

juce::Typeface::Ptr latoFace (bool bold)
{
    // Initialising a function-local static is thread-safe, so simultaneous first calls still load
    // the faces once.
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
