// Every conformance run gets a home folder of its own, so whatever a plug-in writes (settings,
// presets, manual copies) stays out of the real home and starts from nothing.
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class TemporaryHomeEnvironment final : public ::testing::Environment
{
    void SetUp() override { home = std::make_unique<cskl::test::TempHome>(); }
    void TearDown() override { home.reset(); }

    std::unique_ptr<cskl::test::TempHome> home;
};

[[maybe_unused]] auto* const registered = ::testing::AddGlobalTestEnvironment (new TemporaryHomeEnvironment());
} // namespace
