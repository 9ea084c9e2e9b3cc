#pragma once

#include <span>

// The chain order code: the order of the eight modules as one integer 0..40319 (a Lehmer code,
// digit weights 5040, 720, 120, 24, 6, 2, 1, 1 by chain position).
namespace pln::law
{

inline constexpr int kOrderCodeCount = 40320; // 8!

// Writes the module index at each chain position for `code`; a code below 0 counts as 0, one
// above 40319 as 40319. Never fails.
void decodeOrder(int code, std::span<int, 8> order);

// The code of a chain order. An array that is not a permutation of 0..7 gives defaultOrder().
int encodeOrder(std::span<const int, 8> order);

// The code of the usual chain tape, squash, filter, phase, rotor, echo, space, pan: 138.
int defaultOrder();

} // namespace pln::law
