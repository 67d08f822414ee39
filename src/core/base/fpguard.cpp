#include "base/fpguard.h"

FloatingPointMask::FloatingPointMask()
{
    std::fegetenv(&m_saved);
    fedisableexcept(FE_ALL_EXCEPT);
}

FloatingPointMask::~FloatingPointMask()
{
    std::fesetenv(&m_saved);
}
