/*
 * Sums build and upload times in one shared record: a timer reads the clock when constructed and
 * adds the elapsed seconds and one count when destroyed, whichever way its scope is left.
 */
#include "eye/RenderCosts.h"

#include <chrono>

namespace
{
// The steady clock keeps spans valid when the system time is changed.
long long Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

SRenderCosts& RenderCosts()
{
    static SRenderCosts s_sCosts;
    return s_sCosts;
}

CRenderCostTimer::CRenderCostTimer(bool bProgram) : m_bProgram(bProgram), m_nStart(Now()) {}

CRenderCostTimer::~CRenderCostTimer()
{
    const double dSeconds = static_cast<double>(Now() - m_nStart) * 1e-9;
    SRenderCosts& rCosts = RenderCosts();
    if (m_bProgram)
    {
        rCosts.m_dProgramSeconds += dSeconds;
        ++rCosts.m_nPrograms;
    }
    else
    {
        rCosts.m_dTextureSeconds += dSeconds;
        ++rCosts.m_nTextures;
    }
}
