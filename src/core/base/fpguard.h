#pragma once

#include <cfenv>

// Masks every floating-point exception for its lifetime (the engine's code
// and the toolkit's expect no traps) and restores the state it found.
class FloatingPointMask final
{
public:
    FloatingPointMask();
    ~FloatingPointMask();
    FloatingPointMask(const FloatingPointMask&) = delete;
    FloatingPointMask& operator=(const FloatingPointMask&) = delete;

private:
    std::fenv_t m_saved;
};
