#pragma once

#include "common/ProductVersion.h"
#include "tapedeck/processor/TapeProduct.h"

// Brevinox's names in the shared tape doubler code: its user preset files are
// ".bvxpreset" files with the root element "BrevinoxPreset".
inline constexpr TapeProduct brevinoxProduct { "Brevinox", "BrevinoxState", ".bvxpreset", "BrevinoxPreset", CASKEREL_PRODUCT_VERSION };
