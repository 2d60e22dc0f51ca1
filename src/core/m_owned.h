// Owners of the blocks a step holds by hand (a malloc'd string or buffer):
// each frees its block as it goes, also when a quit unwinds past the scope
// that holds it (core/i_system.h), so that a step that unwinds leaves
// nothing held.
#pragma once

#include <cstdlib>
#include <memory>

// Frees a malloc block.
struct m_free_t
{
    void operator()(void *block) const { std::free(block); }
};
// A malloc block of T and its owner.
template <typename T>
using m_owned_t = std::unique_ptr<T, m_free_t>;
