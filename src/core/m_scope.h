// A step run as a scope is left, however it is left: also when a quit
// unwinds past it (core/i_system.h), so that what a step sets for its
// duration is put back and what it holds let go.
#pragma once

#include <utility>

template <typename Step>
struct m_scope_end_t
{
    Step step;
    explicit m_scope_end_t(Step s) : step(std::move(s)) {}
    ~m_scope_end_t() { step(); }
    m_scope_end_t(const m_scope_end_t &) = delete;
    m_scope_end_t &operator=(const m_scope_end_t &) = delete;
};
