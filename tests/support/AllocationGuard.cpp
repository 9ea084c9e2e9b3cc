/*
 * Replaces the program's heap entry points with versions that tally calls per thread and then pass
 * them on to the underlying allocator. Every replacement reports to noteAllocation or
 * noteDeallocation, which add to thread-local running totals only while counting is on.
 * AllocationGuard switches counting on for its own thread and gives its results as differences
 * from the totals it saw at construction, so the totals are never reset and guards can nest.
 */
#include "support/AllocationGuard.h"

#include <cstdlib>
#include <new>

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
// Under ThreadSanitizer and AddressSanitizer the sanitizer owns malloc: count operator new/delete
// only.
 #define CASKEREL_COUNT_MALLOC 0
 #define __libc_malloc std::malloc
 #define __libc_free std::free
 // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up: 100
 // bytes at alignment 64 become (100 + 63) / 64 * 64 = 128.
 #define __libc_memalign(a, s) std::aligned_alloc (a, ((s) + (a) - 1) / (a) * (a))
#else
 #define CASKEREL_COUNT_MALLOC 1
// glibc's own allocator entry points: the replacements below count and forward to them.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void __libc_free (void*);
extern "C" void* __libc_memalign (std::size_t, std::size_t);
#endif

namespace
{
// Initial-exec TLS: reading it never allocates, so it is safe inside malloc itself.
__attribute__ ((tls_model ("initial-exec"))) thread_local bool counting = false;
__attribute__ ((tls_model ("initial-exec"))) thread_local std::size_t allocationCount = 0;
__attribute__ ((tls_model ("initial-exec"))) thread_local std::size_t deallocationCount = 0;

inline void noteAllocation() noexcept
{
    if (counting)
        ++allocationCount;
}

inline void noteDeallocation (const void* p) noexcept
{
    // Freeing null releases nothing, so it leaves the total alone.
    if (counting && p != nullptr)
        ++deallocationCount;
}

// Forwards to __libc_malloc and not to malloc, whose replacement would count the same request a
// second time.
void* allocateOrThrow (std::size_t size)
{
    noteAllocation();
    // A zero-size new must return a non-null pointer, but malloc(0) may return null, which would
    // be taken for a failure here; hence the one byte.
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    if (void* p = __libc_memalign (static_cast<std::size_t> (alignment), size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

#if CASKEREL_COUNT_MALLOC
extern "C"
{
void* malloc (std::size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

// Counts as one allocation whether the block is new, grows in place or moves; the release of an
// old block is not added to the deallocations.
void* realloc (void* p, std::size_t size)
{
    noteAllocation();
    return __libc_realloc (p, size);
}

void free (void* p)
{
    noteDeallocation (p);
    __libc_free (p);
}
}
#endif

void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
// The nothrow forms report failure by returning null, so they count here and bypass
// allocateOrThrow.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { noteAllocation(); return __libc_malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { noteAllocation(); return __libc_malloc (size == 0 ? 1 : size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, a); }
void operator delete (void* p) noexcept { noteDeallocation (p); __libc_free (p); }
void operator delete[] (void* p) noexcept { noteDeallocation (p); __libc_free (p); }
void operator delete (void* p, std::size_t) noexcept { noteDeallocation (p); __libc_free (p); }
void operator delete[] (void* p, std::size_t) noexcept { noteDeallocation (p); __libc_free (p); }
void operator delete (void* p, std::align_val_t) noexcept { noteDeallocation (p); __libc_free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { noteDeallocation (p); __libc_free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { noteDeallocation (p); __libc_free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { noteDeallocation (p); __libc_free (p); }

namespace cskl::test
{
// The totals are noted before counting starts: if allocationCount is 7 here and three new calls
// follow, allocations() gives 10 - 7 = 3.
AllocationGuard::AllocationGuard() noexcept
    : startAllocations (allocationCount), startDeallocations (deallocationCount), wasActive (counting)
{
    counting = true;
}

// Restores the earlier state, so an inner guard that ends leaves an outer one still counting.
AllocationGuard::~AllocationGuard() { counting = wasActive; }

std::size_t AllocationGuard::allocations() const noexcept { return allocationCount - startAllocations; }
std::size_t AllocationGuard::deallocations() const noexcept { return deallocationCount - startDeallocations; }
} // namespace cskl::test
