// Counts heap allocations made while a scope is open, so a benchmark can report
// how many allocations one operation costs.
#pragma once

#include <cstddef>

namespace bench {

std::size_t allocationCount();

class CountAllocations {
public:
    CountAllocations();
    ~CountAllocations();
    CountAllocations(const CountAllocations&) = delete;
    CountAllocations& operator=(const CountAllocations&) = delete;
};

}  // namespace bench
