/*
 * Renders components to images in memory, writes them as PNG files and compares them pixel by
 * pixel.
 */
#include "support/Snapshot.h"

namespace cskl::test
{
juce::Image snapshot (juce::Component& component, float scale)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

juce::File savePng (const juce::Image& image, const juce::String& name)
{
    const juce::File folder (CASKEREL_SNAPSHOT_DIR);
    folder.createDirectory();
    auto file = folder.getChildFile (name + ".png");
    // An output stream on an existing file starts at its end, so an old picture has to go first.
    // The file is returned even when the stream could not be opened.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}

double paintedFraction (const juce::Image& image)
{
    if (! image.isValid())
        return 0.0;
    // The top left pixel stands for the background: 25 others out of 100 give 0.25, and one flat
    // colour gives 0.
    const auto first = image.getPixelAt (0, 0);
    int differing = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) != first)
                ++differing;
    return (double) differing / (image.getWidth() * image.getHeight());
}
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace cskl::test
