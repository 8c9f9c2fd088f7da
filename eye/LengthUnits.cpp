/*
 * Answers questions about length units from one constant table: by index through Unit, or by
 * searching for the nearest reference height.
 */
#include "eye/LengthUnits.h"
#include <cfloat>
#include <cmath>

namespace
{
struct SLengthUnit
{
    const char* m_pName;
    float m_fReferenceHeight; // the six-foot figure in this unit
    float m_fMeters;          // metres per unit
};

// The row position is the unit index, so the order must match the header and c_nUnitFoot. The
// columns agree: 1.8288 m divided by 0.3048 gives the 6 in the Foot row.
constexpr SLengthUnit c_asUnits[c_nLengthUnitCount] = {{"Kilometer", 0.0018288f, 1000.0f},
                                                       {"Meter", 1.8288f, 1.0f},
                                                       {"Centimeter", 182.88f, 0.01f},
                                                       {"Mile", 0.00113636f, 1609.344f},
                                                       {"Yard", 2.0f, 0.9144f},
                                                       {"Foot", 6.0f, 0.3048f},
                                                       {"Inch", 72.0f, 0.0254f}};

const SLengthUnit& Unit(int nUnit)
{
    return c_asUnits[nUnit >= 0 && nUnit < c_nLengthUnitCount ? nUnit : c_nUnitFoot];
}
} // namespace

float GetReferenceHeightInUnit(int nUnit)
{
    return Unit(nUnit).m_fReferenceHeight;
}

int FindClosestUnit(float fHeight)
{
    float fBestDistance = FLT_MAX;
    int nBestUnit = c_nUnitFoot;
    for (int nUnit = 0; nUnit < c_nLengthUnitCount; ++nUnit)
    {
        // The plain difference decides, not the ratio: 1.9 is 0.0712 from Meter and 0.1 from Yard,
        // so Meter wins.
        const float fDistance = std::fabs(c_asUnits[nUnit].m_fReferenceHeight - fHeight);
        if (fDistance < fBestDistance)
        {
            fBestDistance = fDistance;
            nBestUnit = nUnit;
        }
    }
    return nBestUnit;
}

std::string GetUnitName(int nUnit)
{
    return Unit(nUnit).m_pName;
}

float GetUnitScaleInMeters(int nUnit)
{
    return Unit(nUnit).m_fMeters;
}
