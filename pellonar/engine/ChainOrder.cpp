/*
 * Both directions walk the same shrinking, ascending list of unused modules, each digit being an
 * index into it, so decoding undoes encoding.
 */
#include "ChainOrder.h"

#include <algorithm>

namespace pln::law
{

namespace
{
constexpr int kDigitWeight[8] = {5040, 720, 120, 24, 6, 2, 1, 1};
constexpr int kUsualChain[8] = {0, 1, 3, 2, 7, 4, 5, 6};
} // namespace

void decodeOrder(int code, std::span<int, 8> order)
{
    // Clamping keeps the first digit at most 40319 / 5040 = 7, inside the list.
    int remaining = std::clamp(code, 0, kOrderCodeCount - 1);
    int free[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    int freeCount = 8;
    for (int p = 0; p < 7; ++p)
    {
        const int digit = remaining / kDigitWeight[p];
        remaining %= kDigitWeight[p];
        order[static_cast<std::size_t>(p)] = free[digit];
        std::copy(free + digit + 1, free + freeCount, free + digit); // later entries move up
        --freeCount;
    }
    order[7] = free[0];
}

int encodeOrder(std::span<const int, 8> order)
{
    bool seen[8] = {};
    for (const int m : order)
    {
        // The range test must precede seen[m]; rejecting duplicates ensures the find below
        // succeeds.
        if (m < 0 || m > 7 || seen[m])
            return defaultOrder();
        seen[m] = true;
    }

    int free[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    int freeCount = 8;
    int code = 0;
    for (int p = 0; p < 7; ++p)
    {
        const int digit = static_cast<int>(std::find(free, free + freeCount, order[static_cast<std::size_t>(p)]) - free);
        // In the usual chain only modules 3 (1 * 120) and 7 (3 * 6) add, giving 138.
        code += digit * kDigitWeight[p];
        std::copy(free + digit + 1, free + freeCount, free + digit);
        --freeCount;
    }
    return code;
}

int defaultOrder()
{
    // kUsualChain must stay a permutation, or encodeOrder would recurse here endlessly.
    return encodeOrder(kUsualChain);
}

} // namespace pln::law
