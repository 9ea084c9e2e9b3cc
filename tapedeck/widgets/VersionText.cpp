/*
 * Joins "v" and the product's version macro during static initialisation.
 */
#include "tapedeck/widgets/VersionText.h"

#include "common/ProductVersion.h"

const juce::String versionText = juce::String ("v") + CASKEREL_PRODUCT_VERSION;
