#pragma once

#include <cstddef>

namespace cskl::test
{
// Counts the heap calls (operator new/delete, malloc/calloc/realloc/free) made by the current
// thread while the guard is alive. Audio code must show zero allocations inside such a guard.
class AllocationGuard
{
public:
    AllocationGuard() noexcept;
    ~AllocationGuard();

    AllocationGuard (const AllocationGuard&) = delete;
    AllocationGuard& operator= (const AllocationGuard&) = delete;

    std::size_t allocations() const noexcept;
    std::size_t deallocations() const noexcept;

private:
    std::size_t startAllocations, startDeallocations;
    bool wasActive;
};
} // namespace cskl::test
