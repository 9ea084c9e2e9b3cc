#pragma once

#include "tapedeck/FastMath.h"

// The units take the shared inline exp2 and tan by their short names.
namespace mqe
{
using bvx::fastExp2;
using bvx::fastTan;
} // namespace mqe
