// The audio thread must never wait on the heap: no operator new or delete, malloc or free inside
// the block functions, at any sample rate and block size a host may choose.
#include "conformance/ProcessorHelpers.h"

#include "support/ProcessorRenderer.h"

namespace cskl::conformance
{
namespace
{
using cskl::test::BlockPlan;
using cskl::test::ProcessorRenderer;

using RealTime = SubjectAtRateAndBlockTest;

TEST_P (RealTime, BlockFunctionsNeverTouchTheHeap)
{
    auto processor = createChecked (subject());
    ASSERT_NE (processor, nullptr);
    ProcessorRenderer host (*processor, rate(), block());
    const int length = (int) (rate() * 0.25);

    host.render (noise (2, length, 11), BlockPlan::fixed (block()));
    EXPECT_EQ (host.allocationsInLastRender(), 0u) << "processing";

    host.render (noise (2, length / 4, 12), BlockPlan::fixed (block()), true);
    EXPECT_EQ (host.allocationsInLastRender(), 0u) << "bypassed";
}

INSTANTIATE_TEST_SUITE_P (Conformance, RealTime,
                          ::testing::Combine (::testing::ValuesIn (subjectsUnderTest()), ::testing::ValuesIn (sampleRates()),
                                              ::testing::ValuesIn (blockSizes())),
                          printSubjectRateAndBlock);
} // namespace
} // namespace cskl::conformance
