#pragma once
// The leaf kinds' copy of "Leaves:Type" rows from one generator to another: a check shared by the leaf,
// leaf-mesh and card tests.

#include "assets/Assets.h"
#include "eye/EyeMultiProperty.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <gtest/gtest.h>

namespace LeafTypeRowsTest
{
// The value of a weight cell, a curve cell's Value or a plain Real.
inline double CellWeight(EyeProperty* pCell)
{
    return pCell->IsSplineProperty() ? static_cast<CSplineProperty*>(pCell)->m_fValue : pCell->GetReal();
}
inline void SetCellWeight(EyeProperty* pCell, float fWeight)
{
    if (pCell->IsSplineProperty())
        static_cast<CSplineProperty*>(pCell)->SetValue(fWeight);
    else
        pCell->SetReal(fWeight);
}

// Two materials in the model's library, offered by every material list; answers their ids.
inline std::vector<int32_t> AddTwoMaterials(CTreeModel& rModel)
{
    CAssets* pAssets = rModel.GetAssets();
    std::vector<int32_t> vIds;
    if (pAssets == nullptr)
        return vIds;
    for (const char* szName : {"Maple leaf", "Oak leaf"})
        vIds.push_back(pAssets->GetMaterials()[pAssets->AddMaterial(szName, -1)].m_nID);
    rModel.RefreshMaterialChoices(true, false);
    return vIds;
}

// The source gets two rows with distinct weights (its last column) and the choices of the other
// columns set to vChoices per row; the kind then copies them into the target emptied of its rows, and
// leaves a target that has rows alone. Give choices that differ from a new row's so that a cell the
// copy misses shows.
inline void ExpectLeafTypeRowsCopied(CNode& rKind, CGenerator* pSource, CGenerator* pTarget, int32_t nRecord,
                                     const std::vector<std::vector<int32_t>>& vChoices)
{
    EyeMultiProperty* pFrom = GetMaterialListProperty(pSource, nRecord);
    EyeMultiProperty* pTo = GetMaterialListProperty(pTarget, nRecord);
    ASSERT_NE(pFrom, nullptr);
    ASSERT_NE(pTo, nullptr);
    ASSERT_EQ(vChoices.size(), 2u);
    while (pFrom->GetRowCount() < 2)
        ASSERT_NE(pFrom->AddRow(), nullptr);
    const int nColumns = static_cast<int>(pFrom->GetColumnCount());
    ASSERT_EQ(static_cast<size_t>(nColumns), vChoices[0].size() + 1);
    const float afWeights[2] = {0.25f, 0.75f};
    for (int r = 0; r < 2; ++r)
    {
        for (int c = 0; c + 1 < nColumns; ++c)
        {
            const int32_t nChoice = vChoices[static_cast<size_t>(r)][static_cast<size_t>(c)];
            pFrom->GetChild(r, c)->SetInt(nChoice);
            ASSERT_EQ(pFrom->GetChild(r, c)->GetInt(), nChoice) << r << " " << c;
        }
        SetCellWeight(pFrom->GetChild(r, nColumns - 1), afWeights[r]);
    }
    while (pTo->GetRowCount() > 0)
        pTo->RemoveRow(-1);
    // In every choice column a source row differs from a new row of the target, so that a copy that
    // misses the column leaves a difference.
    ASSERT_NE(pTo->AddRow(), nullptr);
    for (int c = 0; c + 1 < nColumns; ++c)
    {
        const int32_t nNew = pTo->GetChild(0, c)->GetInt();
        EXPECT_TRUE(vChoices[0][static_cast<size_t>(c)] != nNew ||
                    vChoices[1][static_cast<size_t>(c)] != nNew)
            << "column " << c << " holds a new row's choice in both rows";
    }
    pTo->RemoveRow(-1);
    ASSERT_EQ(pTo->GetRowCount(), 0u);

    rKind.DescribeMaterialGroups(pSource, pTarget, false);
    ASSERT_EQ(pTo->GetRowCount(), 2u);
    for (int r = 0; r < 2; ++r)
    {
        for (int c = 0; c + 1 < nColumns; ++c)
            EXPECT_EQ(pTo->GetChild(r, c)->GetInt(), pFrom->GetChild(r, c)->GetInt()) << r << " " << c;
        EXPECT_FLOAT_EQ(static_cast<float>(CellWeight(pTo->GetChild(r, nColumns - 1))), afWeights[r]) << r;
    }

    // A target that has rows keeps them.
    SetCellWeight(pFrom->GetChild(0, nColumns - 1), 0.5f);
    rKind.DescribeMaterialGroups(pSource, pTarget, false);
    ASSERT_EQ(pTo->GetRowCount(), 2u);
    EXPECT_FLOAT_EQ(static_cast<float>(CellWeight(pTo->GetChild(0, nColumns - 1))), 0.25f);
}
} // namespace LeafTypeRowsTest
