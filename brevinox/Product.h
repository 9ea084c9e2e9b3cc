#pragma once

#include "tapedeck/processor/TapeProduct.h"

// Brevinox's names in the shared tape doubler code: its user preset files are
// ".bvxpreset" files with the root element "BrevinoxPreset".
inline constexpr TapeProduct brevinoxProduct { "Brevinox", "BrevinoxState", ".bvxpreset", "BrevinoxPreset", "1.1.0" };
