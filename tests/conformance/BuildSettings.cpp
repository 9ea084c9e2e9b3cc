/*
 * Turns the definitions the build passes in into one settings object that every check shares.
 */
#include "conformance/BuildSettings.h"

// The in-process executables know the product's codes; the hosted ones its bundles.
#ifndef CONFORMANCE_MANUFACTURER_CODE
 #define CONFORMANCE_MANUFACTURER_CODE ""
 // The test above covers all three names, so a build that defines the manufacturer code must
 // define these two as well.
 #define CONFORMANCE_PLUGIN_CODE ""
 #define CONFORMANCE_LV2_URI ""
#endif
#ifndef CONFORMANCE_VST3_BINARY
 #define CONFORMANCE_VST3_BINARY ""
 #define CONFORMANCE_LV2_BINARY ""
#endif

namespace cskl::conformance
{
const BuildSettings& buildSettings()
{
    // Built once, on the first call; the reference stays valid until the program exits.
    static const BuildSettings settings {
        CONFORMANCE_PRODUCT,
        CASKEREL_PRODUCT_VERSION,
        juce::File (CONFORMANCE_GOLDEN_FILE),
        juce::File (CONFORMANCE_ACTUAL_DIR),
        CONFORMANCE_MANUFACTURER_CODE,
        CONFORMANCE_PLUGIN_CODE,
        CONFORMANCE_LV2_URI,
        juce::File (CONFORMANCE_VST3_BINARY),
        juce::File (CONFORMANCE_LV2_BINARY),
    };
    return settings;
}
} // namespace cskl::conformance
