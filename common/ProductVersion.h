#pragma once

// The product's version, given once as VERSION in its caskerel_add_product call: the build passes it
// to the plug-in wrappers (the version hosts read) and, as CASKEREL_PRODUCT_VERSION, to the
// product's code for its window, its manual's name and the version attribute of its files.
#ifndef CASKEREL_PRODUCT_VERSION
    #error "CASKEREL_PRODUCT_VERSION is set by caskerel_add_product for the product's code"
#endif

#include <juce_core/juce_core.h>

namespace cskl
{
// The version as the product's window shows it: without a trailing ".0" when it is longer than two
// characters (1.1.0 reads 1.1, 1.0.0 reads 1.0).
inline juce::String shownVersion()
{
    juce::String version (CASKEREL_PRODUCT_VERSION);
    if (version.length() > 2 && version.endsWith (".0"))
        version = version.dropLastCharacters (2);
    return version;
}
} // namespace cskl
