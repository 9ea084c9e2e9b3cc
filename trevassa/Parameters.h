#pragma once

#include "tapedeck/processor/DeckParameters.h"

// Trevassa's host parameters beyond the shared deck family (DeckParameters.h).
// The layout itself is TrevassaProcessor::createLayout().

// The Easy page's trims in the order of bvx::EasyTrims.
inline constexpr const char* easyTrimIds[] = {
    "rate_trim", "depth_trim", "wow_trim", "flutter_trim", "r_delay_trim",
    "r_rate_trim", "r_depth_trim", "r_wow_trim", "r_flutter_trim"
};
