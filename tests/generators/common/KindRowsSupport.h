#pragma once
// What the schema tests of the generator kinds share: the application stand-in that gives generator table
// rows their cells, the rows a generator creates after its seeds, and the invalidation a changed node row
// asks for.

#include "generators/common/KindRecords.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorPropertyAccess.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"
#include "support/StandInApp.h"
#include "tests/generators/common/NodeEditSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <regex>
#include <string>
#include <vector>

namespace KindRowsTest
{
// Stands in for the application while it lives: an edit mode and the undo steps asked for; generator
// table rows get their cells.
class CKindRowsApp : public CStandInApp
{
  public:
    int GetEditMode() override { return m_nEditMode; }
    void AddUndo(EyeBase*, const std::string& strAction, bool) override { m_vUndo.push_back(strAction); }
    EyeProperty* CreateRowProperty(int nType, EyePropertyContainer* pOwner, const std::string& strName,
                                   bool /*bPersistent*/) override
    {
        return dynamic_cast<CGenerator*>(pOwner) != nullptr
                   ? CreateGeneratorRowProperty(nType, pOwner, strName)
                   : nullptr;
    }
    int m_nEditMode = 0;
    std::vector<std::string> m_vUndo;
};

// The names of the rows the generator creates after its "Random Seeds:" block (which must hold the
// generation, forces, two kind seeds and the randomize row, in this order), without the cells of its
// material lists ("Material:Inner:0:Material" ...).
inline std::vector<std::string> RowsAfterSeeds(const CGenerator& rGenerator, const std::string& strFirstSeed,
                                               const std::string& strSecondSeed)
{
    std::vector<std::string> vNames;
    for (size_t i = 0; i < rGenerator.GetPropertyCount(); ++i)
        vNames.push_back(rGenerator.GetProperty(i)->GetName());
    const auto itSeeds = std::find(vNames.begin(), vNames.end(), "Random Seeds:Generation");
    if (vNames.end() - itSeeds < 5)
    {
        ADD_FAILURE() << "no seed block";
        return {};
    }
    EXPECT_EQ(std::vector<std::string>(itSeeds, itSeeds + 5),
              (std::vector<std::string>{"Random Seeds:Generation", "Random Seeds:Forces", strFirstSeed,
                                        strSecondSeed, "Random Seeds:Randomize all"}));
    std::vector<std::string> vRows;
    for (auto it = itSeeds + 5; it != vNames.end(); ++it)
        if (!std::regex_search(*it, std::regex(":[0-9]+:")))
            vRows.push_back(*it);
    return vRows;
}

// Edits the computed node's row of record nRecord as the property bar does and checks what it asks for:
// 'n' the whole node, 'g' its geometry only, '-' nothing.
inline void ExpectRowChangeEffect(CNode& rNode, int32_t nRecord, char cChange)
{
    rNode.RefreshNodeProperties();
    ASSERT_TRUE(rNode.m_bHasNodeProperties);
    ASSERT_FALSE(rNode.m_bNeedsCompute);
    ASSERT_FALSE(rNode.m_bNeedsGeometry);
    const SPropertyRecord& rRecord = rNode.GetPropertyRecords()[static_cast<size_t>(nRecord)];
    EyeProperty* pRow = rNode.FindProperty(rRecord.m_strName);
    ASSERT_NE(pRow, nullptr);
    NodeEditTest::EditNodeRow(pRow, &rNode);
    EXPECT_EQ(rNode.m_bNeedsCompute, cChange == 'n');
    EXPECT_EQ(rNode.m_bNeedsGeometry, cChange != '-');
}
// Checks a generator's curve row against its record's settings: its defaults, its range (which also
// clamps what the property bar sets) and the presets of its first parent and profile curves (null: no
// such curve).
inline void ExpectCurveRow(CSplineProperty& rCurve, const SPropertyRecord& rRecord, float fDefault,
                           float fVariance, float fMin, float fMax, const char* szParent,
                           const char* szProfile)
{
    EXPECT_FLOAT_EQ(rCurve.m_fValue, fDefault);
    EXPECT_FLOAT_EQ(rCurve.m_fVariance, fVariance);
    EXPECT_FLOAT_EQ(rRecord.m_fMin, fMin);
    EXPECT_FLOAT_EQ(rRecord.m_fMax, fMax);
    if (fMin > -FLT_MAX)
    {
        rCurve.SetValue(fMin - 1.0f);
        EXPECT_FLOAT_EQ(rCurve.m_fValue, fMin);
    }
    if (fMax < 1.0e6f)
    {
        rCurve.SetValue(fMax + 1.0f);
        EXPECT_FLOAT_EQ(rCurve.m_fValue, fMax);
    }
    EXPECT_EQ(rRecord.m_bParentCurves, szParent != nullptr);
    if (szParent != nullptr)
        EXPECT_EQ(rRecord.m_nParentCurvePreset, KindCurvePreset(szParent));
    EXPECT_EQ(rRecord.m_bProfileCurve, szProfile != nullptr);
    if (szProfile != nullptr)
        EXPECT_EQ(rRecord.m_nProfilePreset, KindCurvePreset(szProfile));
}
// The curve editor's marks on a generator's curve row: the level-of-detail band of a resolution curve
// and the highlighted profile of a level-of-detail row.
inline void ExpectCurveMarks(CGenerator& rGenerator, const char* szName, bool bLodBand, bool bHighlight)
{
    SCOPED_TRACE(szName);
    EyeProperty* pRow = rGenerator.FindProperty(szName);
    ASSERT_NE(pRow, nullptr);
    ASSERT_TRUE(pRow->IsSplineProperty());
    const CSplineProperty& rCurve = *static_cast<CSplineProperty*>(pRow);
    EXPECT_EQ(bool(rCurve.m_bLodCurve), bLodBand);
    EXPECT_EQ(bool(rCurve.m_bHighlightProfile), bHighlight);
}
} // namespace KindRowsTest
