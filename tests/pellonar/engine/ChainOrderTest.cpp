/*
 * Checks the numbering of the orders of eight modules, from code to order and back. Codes 0 to
 * 40319 list the 8! permutations in lexicographic order. Decoding clamps codes outside that range,
 * while encoding answers an array that is no permutation with the default code, 138.
 */
#include "pellonar/engine/ChainOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <set>

namespace
{

using Chain = std::array<int, 8>;

Chain decoded(int code)
{
    Chain chain{};
    pln::law::decodeOrder(code, chain);
    return chain;
}

TEST(ChainOrder, EveryCodeRoundTripsAndEveryOrderOccursOnce)
{
    std::set<Chain> seen;
    for (int code = 0; code < 40320; ++code)
    {
        const Chain chain = decoded(code);
        Chain sorted = chain;
        std::sort(sorted.begin(), sorted.end());
        // Sorting to 0 through 7 proves that each index occurs exactly once.
        ASSERT_EQ(sorted, (Chain{0, 1, 2, 3, 4, 5, 6, 7})) << "code " << code;
        ASSERT_EQ(pln::law::encodeOrder(chain), code);
        seen.insert(chain);
    }
    EXPECT_EQ(seen.size(), 40320u);
}

TEST(ChainOrder, KnownCodes)
{
    struct Case
    {
        int code;
        Chain chain;
    };
    // The places weigh 5040, 720, 120, 24, 6, 2 and 1, and each digit picks among the indices
    // still unused, in rising order. For 138 = 1 * 120 + 3 * 6, the digits 0, 0 take 0 and 1, 1
    // takes 3 from {2, 3, 4, 5, 6, 7}, 0 takes 2, 3 takes 7 from {4, 5, 6, 7}, and 4, 5, 6 follow.
    const Case cases[] = {
        {0, {0, 1, 2, 3, 4, 5, 6, 7}},
        {138, {0, 1, 3, 2, 7, 4, 5, 6}}, // tape, squash, filter, phase, rotor, echo, space, pan
        {40319, {7, 6, 5, 4, 3, 2, 1, 0}},
        {1, {0, 1, 2, 3, 4, 5, 7, 6}},
        {5040, {1, 0, 2, 3, 4, 5, 6, 7}},
        {5040 + 720 + 120 + 24 + 6 + 2 + 1, {1, 2, 3, 4, 5, 6, 7, 0}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(decoded(c.code), c.chain) << "code " << c.code;
        EXPECT_EQ(pln::law::encodeOrder(c.chain), c.code);
    }
    EXPECT_EQ(pln::law::defaultOrder(), 138);
}

TEST(ChainOrder, OutOfRangeCodesClampToTheEnds)
{
    for (const int low : {-1, -3, -40320, INT_MIN})
        EXPECT_EQ(decoded(low), decoded(0)) << low;
    for (const int high : {40320, 99999, INT_MAX})
        EXPECT_EQ(decoded(high), decoded(40319)) << high;
}

TEST(ChainOrder, AnArrayThatIsNoPermutationEncodesToTheDefault)
{
    const Chain invalid[] = {
        {0, 1, 2, 3, 4, 4, 6, 7},  // two 4s and no 5
        {0, 1, 2, 3, 4, 5, 6, 8},  // an index past the last module
        {-1, 1, 2, 3, 4, 5, 6, 7}, // a negative index
        {0, 0, 0, 0, 0, 0, 0, 0},  // a default-initialised chain
        {7, 6, 5, 4, 3, 2, 1, 7},  // the repeat in the last place only
        {INT_MIN, 1, 2, 3, 4, 5, 6, 7},
    };
    for (const auto& chain : invalid)
        EXPECT_EQ(pln::law::encodeOrder(chain), 138);
}

TEST(ChainOrder, WorksOnPlainArraysAsWell)
{
    int chain[8];
    pln::law::decodeOrder(138, chain);
    const int expected[8] = {0, 1, 3, 2, 7, 4, 5, 6};
    // Built-in arrays can't be compared with ==, which would compare their addresses.
    EXPECT_TRUE(std::equal(chain, chain + 8, expected));
    EXPECT_EQ(pln::law::encodeOrder(chain), 138);
}

} // namespace
