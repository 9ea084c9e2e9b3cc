/*
 * Builds the help menu, turns its result back into a window scale and keeps that scale in the
 * settings file. Sizes travel as item IDs of windowSizeIdBase plus the percentage, so create and
 * scaleForResult must agree on that coding.
 */
#include "tapedeck/widgets/HelpMenu.h"

#include "common/FiniteNumber.h"
#include "common/UserFolders.h"

#include <cmath>

namespace helpMenu
{
namespace
{
const char* const windowSizeKey = "windowSize";
constexpr int windowSizes[] = { 75, 100, 125, 150, 200 };

float limitedScale (float value)
{
    // A NaN must be replaced before the limit, since its comparisons are all false and jlimit
    // would pass it through.
    return juce::jlimit (0.75f, 2.0f, cskl::finiteOr (value, 1.0f));
}
} // namespace

juce::PopupMenu create (float scale)
{
    juce::PopupMenu sizes;
    // A scale of 1.25 ticks 125 %, while 1.1 ticks nothing; the tolerance absorbs float rounding.
    for (const int percent : windowSizes)
        sizes.addItem (windowSizeIdBase + percent, juce::String (percent) + " %", true,
                       std::abs (scale * 100.0f - (float) percent) < 1.0f);

    juce::PopupMenu menu;
    menu.addSubMenu ("Window Size", sizes);
    menu.addItem (manualId, "Manual");
    return menu;
}

float scaleForResult (int result)
{
    // 1150 gives 1.5; the manual's 1 and a dismissed menu's 0 give 0, which no real size can.
    return result > windowSizeIdBase ? limitedScale ((float) (result - windowSizeIdBase) / 100.0f) : 0.0f;
}

float readScale (const juce::PropertiesFile::Options& options)
{
    const auto settings = cskl::openSettings (options);
    return limitedScale ((float) settings->getDoubleValue (windowSizeKey, 1.0));
}

void storeScale (const juce::PropertiesFile::Options& options, float scale)
{
    // Closing the file writes it at once, and only when the value changed.
    const auto settings = cskl::openSettings (options);
    settings->setValue (windowSizeKey, (double) scale);
}
float storeChosenSize (int result, const juce::PropertiesFile::Options& options)
{
    const float scale = scaleForResult (result);
    if (scale > 0.0f)
        storeScale (options, scale);
    return scale;
}
} // namespace helpMenu
