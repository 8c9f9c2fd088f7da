/*
 * Checks the length unit functions against a table of seven units, then at the edges: indexes
 * outside the table, and heights that tie, are negative or are not finite. A unit is known by its
 * index, so name, reference height and scale must stay in step at the same position.
 */
#include "eye/LengthUnits.h"
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

TEST(LengthUnitsTest, UnitTable)
{
    struct SCase
    {
        int nUnit;
        const char* pName;
        float fReferenceHeight;
        float fMeters;
    };
    const SCase asCases[] = {{0, "Kilometer", 0.0018288f, 1000.0f},
                             {1, "Meter", 1.8288f, 1.0f},
                             {2, "Centimeter", 182.88f, 0.01f},
                             {3, "Mile", 0.00113636f, 1609.344f},
                             {4, "Yard", 2.0f, 0.9144f},
                             {5, "Foot", 6.0f, 0.3048f},
                             {6, "Inch", 72.0f, 0.0254f}};
    for (const SCase& sCase : asCases)
    {
        EXPECT_EQ(GetUnitName(sCase.nUnit), sCase.pName);
        // Exact comparison: a value that rounds to another float fails here, however close it is.
        EXPECT_EQ(GetReferenceHeightInUnit(sCase.nUnit), sCase.fReferenceHeight) << sCase.pName;
        EXPECT_EQ(GetUnitScaleInMeters(sCase.nUnit), sCase.fMeters) << sCase.pName;
        // The six-foot figure is 1.8288 m in every unit.
        EXPECT_NEAR(sCase.fReferenceHeight * sCase.fMeters, 1.8288f, 1e-5f) << sCase.pName;
        // The unit's own reference height is at distance 0, so the search must give the index
        // back.
        EXPECT_EQ(FindClosestUnit(sCase.fReferenceHeight), sCase.nUnit) << sCase.pName;
    }
}

TEST(LengthUnitsTest, IndexesOutsideTheTableAreFeet)
{
    for (int nUnit : {-1, 7, 100})
    {
        EXPECT_EQ(GetUnitScaleInMeters(nUnit), 0.3048f) << nUnit;
        EXPECT_EQ(GetReferenceHeightInUnit(nUnit), 6.0f) << nUnit;
        EXPECT_EQ(GetUnitName(nUnit), "Foot") << nUnit;
    }
}

TEST(LengthUnitsTest, FindClosestUnit)
{
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const float fInf = std::numeric_limits<float>::infinity();
    struct SCase
    {
        float fHeight;
        int nUnit;
    };
    // 1.9 lies 0.0712 from the meter's 1.8288 and 0.1 from the yard's 2. NaN and both infinities
    // answer the foot, like an index outside the table.
    const SCase asCases[] = {
        {6.0f, 5},  {1.8288f, 1}, {100.0f, 6}, // 72 is closer than 182.88
        {0.0f, 3},                             // the mile's size is the smallest
        {-5.0f, 3}, {4.0f, 4},                 // a tie between yard and foot: the lower index
        {1.9f, 1},  {1e30f, 0}, // in float precision every distance is 1e30: the first unit wins
        {fNaN, 5},  {fInf, 5},    {-fInf, 5},
    };
    for (const SCase& sCase : asCases)
        EXPECT_EQ(FindClosestUnit(sCase.fHeight), sCase.nUnit) << sCase.fHeight;
}
