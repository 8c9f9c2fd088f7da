// Asset choices of generators: a node's material from a material list, the candidate lists of
// branch-like kinds, the choice refreshes after library changes, drops of materials, meshes and masks,
// collections and the UV-patch property.

#include "tests/model/graph/AssetChoiceTestSupport.h"

#include "eye/EyeXMLInterface.h"
#include "model/graph/SplineProperty.h"
#include "model/graph/UvPatchProperty.h"

#include <cmath>
#include <gtest/gtest.h>
#include <omp.h>

using namespace AssetTest;

namespace
{
using ERecord = CAssetNode::ERecord;

// Sets the rows of a list: one material per row (rows are added or removed to match).
void SetRows(EyeMultiProperty* pList, int nMaterialColumn, const std::vector<int32_t>& vMaterials)
{
    while (pList->GetRowCount() > vMaterials.size())
        pList->RemoveRow(-1);
    while (pList->GetRowCount() < vMaterials.size())
        pList->AddRow();
    for (size_t i = 0; i < vMaterials.size(); ++i)
    {
        EyePropertyValue value;
        value.SetInt(vMaterials[i]);
        pList->GetChild(static_cast<int>(i), nMaterialColumn)->SetValue(value);
    }
}

std::vector<int32_t> Column(const EyeMultiProperty* pList, int nColumn)
{
    std::vector<int32_t> v;
    for (size_t i = 0; i < pList->GetRowCount(); ++i)
        v.push_back(pList->GetChild(static_cast<int>(i), nColumn)->GetValue().GetInt());
    return v;
}

void SetWeight(EyeMultiProperty* pList, int nRow, int nWeightColumn, float fWeight)
{
    EyeProperty* pCell = pList->GetChild(nRow, nWeightColumn);
    ASSERT_NE(pCell, nullptr);
    ASSERT_TRUE(pCell->IsSplineProperty());
    static_cast<CSplineProperty*>(pCell)->SetValue(fWeight);
}

CUvPatchProperty* Patch(EyeMultiProperty* pList, int nRow)
{
    return dynamic_cast<CUvPatchProperty*>(pList->GetChild(nRow, 3));
}

void SetSeed(CGenerator* pGenerator, int32_t nSeed)
{
    pGenerator->GetSeedProperties()[0].m_pProperty->SetInt(nSeed);
}

// Whether message nMessage was raised for the node (collects the generator's messages).
bool HasMessage(CGenerator* pGenerator, CNode* pNode, int32_t nMessage)
{
    pGenerator->m_cMessages.Collect();
    for (const SMessageSet& set : pGenerator->m_cMessages.m_vMessages)
    {
        if (set.m_nMessage == nMessage &&
            set.m_setReporters.count(static_cast<SMessageReporterObject*>(pNode)) != 0)
            return true;
    }
    return false;
}

class AssetChoiceTest : public ::testing::Test
{
  protected:
    CScopedGraphApp app;
    SFakeAssets assets;
    SAssetTree tree;
};
} // namespace

// ---- A node's material --------------------------------------------------------------------------------

TEST_F(AssetChoiceTest, SingleRowWithoutMaterialGivesNothingWithoutDrawing)
{
    CAssetNode* pNode = tree.AddNode();
    EyeMultiProperty* pList = tree.List(ERecord::eRecordMaterials);
    ASSERT_EQ(pList->GetRowCount(), 1u);
    ASSERT_EQ(pList->GetRow(0).size(), 2u);
    SetRows(pList, 0, {0});
    pNode->m_uiLeafSeed = 777;

    int32_t nMaterial = -1, nGeometry = -1, nUv = 5;
    GetSeasonMaterialForNode(tree.pLeaves, pNode, ERecord::eRecordMaterials, nMaterial, nGeometry, false,
                             &nUv);
    EXPECT_EQ(nMaterial, 0);
    EXPECT_EQ(nGeometry, 0);
    EXPECT_EQ(nUv, -10);
    EXPECT_EQ(pNode->m_uiLeafSeed, 777u) << "no random number may be drawn";

    // With a material the node's stream is set for the pick.
    SetRows(pList, 0, {5});
    SetSeed(tree.pLeaves, 31);
    GetSeasonMaterialForNode(tree.pLeaves, pNode, ERecord::eRecordMaterials, nMaterial, nGeometry, false,
                             &nUv);
    EXPECT_EQ(nMaterial, 5);
    EXPECT_EQ(pNode->m_uiLeafSeed, PickPosition(31, *pNode));
}

TEST_F(AssetChoiceTest, WeightedPickFollowsTheTableValue)
{
    CAssetNode* pNode = tree.AddNode(3);
    EyeMultiProperty* pList = tree.List(ERecord::eRecordMaterials);
    SetRows(pList, 0, {5, 6});
    SetWeight(pList, 0, 1, 1.0f);
    SetWeight(pList, 1, 1, 3.0f);

    // Cumulative weights 1 and 4: the first row while 4t <= 1.
    struct SCase
    {
        float fLow, fHigh;
        int32_t nExpected;
    };
    const SCase aCases[] = {{0.19f, 0.21f, 5}, {0.29f, 0.31f, 6}, {0.23f, 0.249f, 5},
                            {0.26f, 0.27f, 6}, {0.9f, 0.99f, 6},  {0.0f, 0.05f, 5}};
    for (const SCase& c : aCases)
    {
        const int32_t nSeed = SeedForTableValue(*pNode, c.fLow, c.fHigh);
        ASSERT_GE(nSeed, 0);
        SetSeed(tree.pLeaves, nSeed);
        int32_t nMaterial = -1, nGeometry = -1;
        GetSeasonMaterialForNode(tree.pLeaves, pNode, ERecord::eRecordMaterials, nMaterial, nGeometry, true,
                                 nullptr);
        EXPECT_EQ(nMaterial, c.nExpected) << "table value in [" << c.fLow << ", " << c.fHigh << "]";
        EXPECT_EQ(nGeometry, 0);
    }
}

TEST_F(AssetChoiceTest, NoWeightGivesMinusNineAndMessage)
{
    CAssetNode* pNode = tree.AddNode();
    EyeMultiProperty* pList = tree.List(ERecord::eRecordMaterials);
    SetRows(pList, 0, {5, 6});
    SetWeight(pList, 0, 1, 0.0f);
    SetWeight(pList, 1, 1, -2.0f);

    int32_t nMaterial = 0, nGeometry = 0;
    GetSeasonMaterialForNode(tree.pLeaves, pNode, ERecord::eRecordMaterials, nMaterial, nGeometry, false,
                             nullptr);
    EXPECT_EQ(nMaterial, -9);
    EXPECT_EQ(nGeometry, -9);
    EXPECT_TRUE(HasMessage(tree.pLeaves, pNode, 68));

    tree.pLeaves->m_cMessages.Clear();
    GetSeasonMaterialForNode(tree.pLeaves, pNode, ERecord::eRecordMaterials, nMaterial, nGeometry, true,
                             nullptr);
    EXPECT_EQ(nMaterial, -9);
    EXPECT_FALSE(HasMessage(tree.pLeaves, pNode, 68)) << "quiet raises nothing";

    // No rows: a kind that may go without material gets 0, any other kind -9.
    SetRows(pList, 0, {});
    GetSeasonMaterialForNode(tree.pLeaves, pNode, ERecord::eRecordMaterials, nMaterial, nGeometry, true,
                             nullptr);
    EXPECT_EQ(nMaterial, -9);
    pNode->m_bOptional = true;
    GetSeasonMaterialForNode(tree.pLeaves, pNode, ERecord::eRecordMaterials, nMaterial, nGeometry, true,
                             nullptr);
    EXPECT_EQ(nMaterial, 0);
    EXPECT_EQ(nGeometry, 0);
}

// The pick restarts the node's stream by the rule of every node seed, (seed x hierarchy seed) modulo
// 9999 over the full 64-bit product: a seed whose product with the node's hierarchy seed passes 2^32
// picks by the whole product, not by its wrapped low 32 bits.
TEST_F(AssetChoiceTest, ThePickRestartsTheStreamFromTheWholeSeedProduct)
{
    CAssetNode* pNode = tree.AddNode(3);
    EyeMultiProperty* pList = tree.List(ERecord::eRecordMaterials);
    SetRows(pList, 0, {5, 6});
    SetWeight(pList, 0, 1, 1.0f);
    SetWeight(pList, 1, 1, 1.0f);
    const uint64_t h = pNode->GetHierarchySeed();
    auto Position = [&](uint64_t uProduct) { return static_cast<uint32_t>(uProduct % 9999u) + 1u; };
    // A seed past the 32-bit range of the product whose two readings fall on different rows.
    int32_t nSeed = -1;
    for (int32_t n = static_cast<int32_t>((uint64_t(1) << 32) / h) + 1; n < 2000000 && nSeed < 0; ++n)
    {
        const uint64_t uProduct = static_cast<uint64_t>(n) * h;
        const float tWhole = g_afRandomTable[Position(uProduct)];
        const float tWrapped = g_afRandomTable[Position(uProduct & 0xFFFFFFFFu)];
        if ((tWhole <= 0.5f) != (tWrapped <= 0.5f) && std::fabs(tWhole - 0.5f) > 0.01f)
            nSeed = n;
    }
    ASSERT_GT(nSeed, 0);
    SetSeed(tree.pLeaves, nSeed);
    int32_t nMaterial = -1, nGeometry = -1;
    GetSeasonMaterialForNode(tree.pLeaves, pNode, ERecord::eRecordMaterials, nMaterial, nGeometry, true,
                             nullptr);
    const uint32_t uWhole = Position(static_cast<uint64_t>(nSeed) * h);
    EXPECT_EQ(nMaterial, g_afRandomTable[uWhole] <= 0.5f ? 5 : 6) << nSeed;
    EXPECT_EQ(pNode->m_uiLeafSeed, uWhole);
    EXPECT_EQ(PickPosition(nSeed, *pNode), uWhole);
}

TEST_F(AssetChoiceTest, BlownAwayNodeLosesItsMaterial)
{
    CAssetNode* pNode = tree.AddNode();
    SetRows(tree.List(ERecord::eRecordMaterials), 0, {5});
    pNode->m_sSeason.m_bBlownAway = true;
    int32_t nMaterial = 0, nGeometry = 0;
    GetSeasonMaterialForNode(tree.pLeaves, pNode, ERecord::eRecordMaterials, nMaterial, nGeometry, false,
                             nullptr);
    EXPECT_EQ(nMaterial, -9);
    EXPECT_EQ(nGeometry, -9);
    EXPECT_TRUE(HasMessage(tree.pLeaves, pNode, 96));
}

TEST_F(AssetChoiceTest, MaterialSetMembersAreSeparateEntries)
{
    // Set 50 holds three members; one row of weight 1 gives three entries of weight 1 each.
    assets.m_mapSets[50] = {{51, 1.0f, nullptr}, {52, 1.0f, nullptr}, {53, 1.0f, nullptr}};
    CAssetNode* pNode = tree.AddNode();
    SetRows(tree.List(ERecord::eRecordMaterials), 0, {50});
    struct SCase
    {
        float fLow, fHigh;
        int32_t nExpected;
    };
    for (const SCase& c : {SCase{0.05f, 0.3f, 51}, SCase{0.4f, 0.6f, 52}, SCase{0.7f, 0.95f, 53}})
    {
        SetSeed(tree.pLeaves, SeedForTableValue(*pNode, c.fLow, c.fHigh));
        int32_t nMaterial = 0, nGeometry = 0;
        GetSeasonMaterialForNode(tree.pLeaves, pNode, ERecord::eRecordMaterials, nMaterial, nGeometry, true,
                                 nullptr);
        EXPECT_EQ(nMaterial, c.nExpected);
    }
}

TEST_F(AssetChoiceTest, SeasonCurvesWeighMembers)
{
    // Member 61 is out of season (flat zero curve) at every position; 62 has no curve.
    EyeBezierSpline cZero;
    cZero.SetPreset(2);
    ASSERT_TRUE(cZero.IsFlatZero());
    assets.m_mapSets[60] = {{61, 1.0f, &cZero}, {62, 1.0f, nullptr}};
    CAssetNode* pNode = tree.AddNode();
    SetRows(tree.List(ERecord::eRecordMaterials), 0, {60});
    for (float fLow : {0.01f, 0.3f, 0.6f, 0.9f})
    {
        SetSeed(tree.pLeaves, SeedForTableValue(*pNode, fLow, fLow + 0.05f));
        int32_t nMaterial = 0, nGeometry = 0;
        GetSeasonMaterialForNode(tree.pLeaves, pNode, ERecord::eRecordMaterials, nMaterial, nGeometry, true,
                                 nullptr);
        EXPECT_EQ(nMaterial, 62);
    }
}

TEST_F(AssetChoiceTest, GeometryComesFromCutoutOrMeshColumnAndUvFromPatch)
{
    CAssetNode* pNode = tree.AddNode();
    assets.m_mapPrimaryCutout[5] = 300;

    // Plain list: the geometry is the material's primary cutout mesh (0 without one).
    SetRows(tree.List(ERecord::eRecordMaterials), 0, {5});
    int32_t nMaterial = 0, nGeometry = 0, nUv = 0;
    GetSeasonMaterialForNode(tree.pLeaves, pNode, ERecord::eRecordMaterials, nMaterial, nGeometry, true,
                             &nUv);
    EXPECT_EQ(nMaterial, 5);
    EXPECT_EQ(nGeometry, 300);
    EXPECT_EQ(nUv, -10);
    SetRows(tree.List(ERecord::eRecordMaterials), 0, {6});
    GetSeasonMaterialForNode(tree.pLeaves, pNode, ERecord::eRecordMaterials, nMaterial, nGeometry, true,
                             &nUv);
    EXPECT_EQ(nMaterial, 6);
    EXPECT_EQ(nGeometry, 0);

    // Mesh column: the row's mesh value; the UV area from the row's patch.
    EyeMultiProperty* pMeshes = tree.List(ERecord::eRecordMeshes);
    ASSERT_EQ(pMeshes->GetRow(0).size(), 4u);
    SetRows(pMeshes, 0, {5});
    EyePropertyValue mesh;
    mesh.SetInt(-9);
    pMeshes->GetChild(0, 1)->SetValue(mesh);
    ASSERT_NE(Patch(pMeshes, 0), nullptr);
    Patch(pMeshes, 0)->m_nAreaIndex = 2;
    GetSeasonMaterialForNode(tree.pLeaves, pNode, ERecord::eRecordMeshes, nMaterial, nGeometry, true, &nUv);
    EXPECT_EQ(nMaterial, 5);
    EXPECT_EQ(nGeometry, -9);
    EXPECT_EQ(nUv, 2);
    // Without a UV output nothing is read from the patch.
    GetSeasonMaterialForNode(tree.pLeaves, pNode, ERecord::eRecordMeshes, nMaterial, nGeometry, true,
                             nullptr);
    EXPECT_EQ(nMaterial, 5);
}

TEST_F(AssetChoiceTest, KindsThatShareTheChoiceFollowTheFirstList)
{
    CAssetNode* pNode = tree.AddNode();
    // The first list is record 0.
    EXPECT_EQ(tree.pLeaves->m_nFirstMaterialListIndex, ERecord::eRecordMaterials);
    EyeMultiProperty* pFirst = tree.List(ERecord::eRecordMaterials);
    SetRows(pFirst, 0, {5, 6});
    SetWeight(pFirst, 0, 1, 1.0f);
    SetWeight(pFirst, 1, 1, 3.0f);
    EyeMultiProperty* pSecond = tree.List(ERecord::eRecordGeometry);
    SetRows(pSecond, 1, {7, 5});
    SetWeight(pSecond, 0, 2, 3.0f);
    SetWeight(pSecond, 1, 2, 1.0f);
    // Table value about 0.3: the first list takes its second row; the second list, on its own weights,
    // its first row.
    SetSeed(tree.pLeaves, SeedForTableValue(*pNode, 0.29f, 0.31f));

    for (bool bShares : {false, true})
    {
        tree.pTemplate->m_bShares = bShares;
        int32_t nMaterial = 0, nGeometry = 0;
        GetSeasonMaterialForNode(tree.pLeaves, pNode, ERecord::eRecordMaterials, nMaterial, nGeometry, true,
                                 nullptr);
        EXPECT_EQ(nMaterial, 6);
        GetSeasonMaterialForNode(tree.pLeaves, pNode, ERecord::eRecordGeometry, nMaterial, nGeometry, true,
                                 nullptr);
        EXPECT_EQ(nMaterial, bShares ? 5 : 7) << (bShares ? "shared" : "own choice");
    }
}

// A node whose first list chooses nothing has no remembered row: its later lists make their own
// choices, never the row that the node handled before it remembered. Of 16 nodes, every second one is
// out of season for both materials of the first list (a growing curve at season position 0).
TEST_F(AssetChoiceTest, NodeWithoutAFirstChoiceLetsTheSharedListChooseForItself)
{
    EyeBezierSpline cGrowing;
    cGrowing.SetPreset(4);
    assets.m_mapSets[60] = {{61, 1.0f, &cGrowing}};
    assets.m_mapSets[63] = {{64, 1.0f, &cGrowing}};
    SetRows(tree.List(ERecord::eRecordMaterials), 0, {60, 63});
    EyeMultiProperty* pShared = tree.List(ERecord::eRecordGeometry);
    SetRows(pShared, 1, {5, 6, 7});
    const std::vector<int32_t> vSharedMaterials = Column(pShared, 1);
    SetSeed(tree.pLeaves, 4099);
    std::vector<CAssetNode*> vNodes;
    for (uint32_t i = 0; i < 16; ++i)
    {
        vNodes.push_back(tree.AddNode(i));
        vNodes.back()->m_sSeason.m_fSeasonPosition = i % 2 == 0 ? 1.0f : 0.0f;
    }
    auto Material = [&](CAssetNode* pNode, ERecord eRecord)
    {
        int32_t nMaterial = 0, nGeometry = 0;
        GetSeasonMaterialForNode(tree.pLeaves, pNode, eRecord, nMaterial, nGeometry, true, nullptr);
        return nMaterial;
    };

    // Each node's own choice in the second list.
    tree.pTemplate->m_bShares = false;
    std::vector<int32_t> vOwn;
    for (CAssetNode* pNode : vNodes)
        vOwn.push_back(Material(pNode, ERecord::eRecordGeometry));

    tree.pTemplate->m_bShares = true;
    int32_t nRowBefore = -1;
    int nOtherRowBefore = 0;
    for (size_t i = 0; i < vNodes.size(); ++i)
    {
        const int32_t nFirst = Material(vNodes[i], ERecord::eRecordMaterials);
        const int32_t nSecond = Material(vNodes[i], ERecord::eRecordGeometry);
        if (i % 2 == 0)
        {
            // In season: the second list takes the row of the first list's choice.
            ASSERT_TRUE(nFirst == 61 || nFirst == 64) << "node " << i;
            nRowBefore = nFirst == 61 ? 0 : 1;
            EXPECT_EQ(nSecond, vSharedMaterials[static_cast<size_t>(nRowBefore)]) << "node " << i;
        }
        else
        {
            ASSERT_EQ(nFirst, -9) << "node " << i << " is out of season";
            EXPECT_EQ(nSecond, vOwn[i]) << "node " << i;
            if (vOwn[i] != vSharedMaterials[static_cast<size_t>(nRowBefore)])
                ++nOtherRowBefore;
        }
    }
    // Some node out of season chooses otherwise than the row remembered just before it.
    EXPECT_GT(nOtherRowBefore, 0);
}

// The lists of a node assigned by the generator follow the first list's row only when that list chose
// one in this assignment: once the first list has no rows, every node's other lists choose their own
// rows at any thread count, as they do for a kind that does not share the choice, whatever rows were
// remembered while the first list still had some.
TEST_F(AssetChoiceTest, ReseedWithAnEmptyFirstListKeepsNoRowFromAnEarlierAssignment)
{
    const int nSavedThreads = omp_get_max_threads();
    std::vector<CAssetNode*> vNodes;
    for (uint32_t i = 0; i < 96; ++i)
        vNodes.push_back(tree.AddNode(i));
    EyeMultiProperty* pFirst = tree.List(ERecord::eRecordMaterials);
    EyeMultiProperty* pShared = tree.List(ERecord::eRecordGeometry);
    SetRows(pShared, 1, {5, 6, 7});
    SetRows(tree.List(ERecord::eRecordMeshes), 0, {5, 6, 7});
    SetSeed(tree.pLeaves, 811);
    auto SharedValues = [&]()
    {
        std::vector<std::pair<int32_t, int32_t>> v;
        for (CAssetNode* pNode : vNodes)
            v.emplace_back(pNode->m_pDerivedValues[ERecord::eRecordMeshes].GetRawInt(),
                           pNode->m_pDerivedValues[ERecord::eRecordGeometry].GetRawInt());
        return v;
    };

    tree.pTemplate->m_bShares = false;
    SetRows(pFirst, 0, {});
    tree.pLeaves->ReseedNodes(false, true);
    const std::vector<std::pair<int32_t, int32_t>> vOwn = SharedValues();

    tree.pTemplate->m_bShares = true;
    for (int nThreads : {1, 8})
    {
        omp_set_num_threads(nThreads);
        // The first list chooses rows for every node, then has none.
        SetRows(pFirst, 0, {6, 6});
        tree.pLeaves->ReseedNodes(false, true);
        EXPECT_NE(SharedValues(), vOwn) << nThreads << " threads: the rows were shared";
        SetRows(pFirst, 0, {});
        tree.pLeaves->ReseedNodes(false, true);
        EXPECT_EQ(SharedValues(), vOwn) << nThreads << " threads";
    }
    omp_set_num_threads(nSavedThreads);
}

TEST_F(AssetChoiceTest, AssignedListGivesTheNodeTheChosenRowsUvArea)
{
    CAssetNode* pNode = tree.AddNode();
    tree.pLeaves->m_vPropertyRecords[ERecord::eRecordMeshes].m_nSecondValueRecord = ERecord::eRecordShape;
    EyeMultiProperty* pMeshes = tree.List(ERecord::eRecordMeshes);
    SetRows(pMeshes, 0, {6});
    ASSERT_NE(Patch(pMeshes, 0), nullptr);
    for (int32_t nArea : {2, -9, -10})
    {
        Patch(pMeshes, 0)->m_nAreaIndex = nArea;
        Patch(pMeshes, 0)->Touch();
        pNode->m_mapSecondValues.clear();
        tree.pLeaves->AssignNodeProperty(pNode, ERecord::eRecordMeshes);
        EXPECT_EQ(pNode->m_pDerivedValues[ERecord::eRecordMeshes].GetRawInt(), 6);
        ASSERT_EQ(pNode->m_mapSecondValues.count(ERecord::eRecordShape), 1u);
        EXPECT_EQ(pNode->m_mapSecondValues[ERecord::eRecordShape], nArea);
    }
}

TEST_F(AssetChoiceTest, EditedRowTellsItsUvPatchTheRowsMaterial)
{
    EyeMultiProperty* pMeshes = tree.List(ERecord::eRecordMeshes);
    tree.pLeaves->EyePropertyContainer::Update();
    CUvPatchProperty* pPatch = Patch(pMeshes, 0);
    ASSERT_NE(pPatch, nullptr);
    pPatch->m_nAreaIndex = 1;
    SetRows(pMeshes, 0, {7});
    tree.pLeaves->EyePropertyContainer::Update();
    EXPECT_EQ(pPatch->m_nMaterialId, 7);
    EXPECT_EQ(pPatch->m_nAreaIndex, 1);
}

TEST_F(AssetChoiceTest, EditedSeasonMaterialAppliesTheNodesMaterialEditAndMeshOverride)
{
    // Mesh 3 is a cut-out of material 5, so the generator's refresh of the mesh column keeps it.
    assets.m_mapCutouts[5] = {{"Three", 3}};
    CAssetNode* pNode = tree.AddNode();
    EyeMultiProperty* pMeshes = tree.List(ERecord::eRecordMeshes);
    SetRows(pMeshes, 0, {5});
    EyePropertyValue mesh;
    mesh.SetInt(3);
    pMeshes->GetChild(0, 1)->SetValue(mesh);
    ASSERT_NE(Patch(pMeshes, 0), nullptr);
    Patch(pMeshes, 0)->m_nAreaIndex = 1;

    struct SCase
    {
        const char* szCase;
        int16_t nEditIndex;
        int32_t nEdit;
        int32_t nMeshCode;
        int32_t nMaterial;
        int32_t nMesh;
    };
    const SCase aCases[] = {
        {"unedited", -1, 0, 0, 5, 3},
        {"edit 0 keeps the season material", 0, 0, 0, 5, 3},
        {"edit -1 means no material", 0, -1, 0, 0, 3},
        {"edit names a material", 0, 7, 0, 7, 3},
        {"edit index outside the list", 4, 7, 0, 5, 3},
        {"mesh code -2 stays", -1, 0, -2, 5, -2},
        {"mesh code -1 means no mesh", -1, 0, -1, 5, 0},
        {"mesh code names a mesh", 0, 6, 4, 6, 4},
    };
    TNodeEdits vEdits(1);
    for (const SCase& c : aCases)
    {
        SEditableValue value;
        value.m_nEditIndex = c.nEditIndex;
        vEdits[0].SetOffsetInt(c.nEdit);
        int32_t nMaterial = -5, nMesh = -5, nUv = -5;
        GetEditedSeasonMaterial(value, pNode, ERecord::eRecordMeshes, vEdits, c.nMeshCode, nMaterial, nMesh,
                                true, &nUv);
        EXPECT_EQ(nMaterial, c.nMaterial) << c.szCase;
        EXPECT_EQ(nMesh, c.nMesh) << c.szCase;
        EXPECT_EQ(nUv, 1) << c.szCase;
    }

    // A blown-away node has -9 for both unless its own choices replace them.
    pNode->m_sSeason.m_bBlownAway = true;
    SEditableValue value;
    int32_t nMaterial = 0, nMesh = 0;
    GetEditedSeasonMaterial(value, pNode, ERecord::eRecordMeshes, vEdits, 0, nMaterial, nMesh, true);
    EXPECT_EQ(nMaterial, -9);
    EXPECT_EQ(nMesh, -9);
    value.m_nEditIndex = 0;
    vEdits[0].SetOffsetInt(7);
    GetEditedSeasonMaterial(value, pNode, ERecord::eRecordMeshes, vEdits, -1, nMaterial, nMesh, true);
    EXPECT_EQ(nMaterial, 7);
    EXPECT_EQ(nMesh, 0);
}

// ---- Candidate lists ------------------------------------------------------------------------------------

TEST_F(AssetChoiceTest, CandidateListExpandsAreasAndSplitsFirstRows)
{
    assets.m_mapUvAreas[6] = {"A", "B"};
    assets.m_mapUvAreas[7] = {"C"};
    CAssetNode* pNode = tree.AddNode();
    EyeMultiProperty* pList = tree.List(ERecord::eRecordMeshes);
    SetRows(pList, 0, {5, 6, 7, 8});
    const float afWeights[] = {1.0f, 2.0f, 1.0f, 0.0f};
    const int32_t anAreas[] = {-10, -9, 1, -10};
    const int32_t anPlacement[] = {0, 0, 1, 0};
    for (int i = 0; i < 4; ++i)
    {
        SetWeight(pList, i, 2, afWeights[i]);
        ASSERT_NE(Patch(pList, i), nullptr);
        Patch(pList, i)->m_nAreaIndex = anAreas[i];
        Patch(pList, i)->m_eVSetting = anPlacement[i];
    }

    std::vector<SMaterialCandidate> vList;
    EXPECT_FLOAT_EQ(tree.pLeaves->GetSeasonMaterialListForNode(ERecord::eRecordMeshes, pNode, vList, false),
                    3.0f);
    EXPECT_EQ(vList, (std::vector<SMaterialCandidate>{{5, 1.0f, -10}, {6, 2.0f, 0}, {6, 2.0f, 1}}));

    // Area 1 of a material with one area falls back to the whole texture.
    EXPECT_FLOAT_EQ(tree.pLeaves->GetSeasonMaterialListForNode(ERecord::eRecordMeshes, pNode, vList, true),
                    1.0f);
    EXPECT_EQ(vList, (std::vector<SMaterialCandidate>{{7, 1.0f, -10}}));

    // A list without a UV-patch column has no candidates; an index outside the records answers 0.
    CCapturedOutput output(false);
    EXPECT_FLOAT_EQ(
        tree.pLeaves->GetSeasonMaterialListForNode(ERecord::eRecordMaterials, pNode, vList, false), 0.0f);
    EXPECT_TRUE(vList.empty());
    EXPECT_NE(output.Text().find("Multi-material property group has incorrect property count (2)"),
              std::string::npos);
    EXPECT_FLOAT_EQ(tree.pLeaves->GetSeasonMaterialListForNode(99, pNode, vList, false), 0.0f);
}

// ---- Choice refreshes ------------------------------------------------------------------------------------

TEST_F(AssetChoiceTest, MaterialRefreshDropsDeletedMaterials)
{
    EyeMultiProperty* pList = tree.List(ERecord::eRecordMaterials);
    SetRows(pList, 0, {5, 99, 0, 7});
    EyeMultiProperty* pMeshes = tree.List(ERecord::eRecordMeshes);
    SetRows(pMeshes, 0, {6});
    EyePropertyValue value;
    value.SetInt(99);
    tree.Single(ERecord::eRecordBark)->SetValue(value);

    tree.pLeaves->UpdateMaterialChoices(assets.m_vMaterials);
    EXPECT_EQ(Column(pList, 0), (std::vector<int32_t>{5, 0, 0, 7}));
    std::vector<std::string> vNames;
    std::vector<int32_t> vValues;
    ASSERT_TRUE(pList->GetChild(0, 0)->GetChoices(vNames, vValues));
    EXPECT_EQ(vNames, (std::vector<std::string>{"None", "Bark", "Leaf", "Needle"}));
    EXPECT_EQ(vValues, (std::vector<int32_t>{0, 5, 6, 7}));
    EXPECT_EQ(tree.Single(ERecord::eRecordBark)->GetValue().GetInt(), 0);
    // The UV patch learns the row's material.
    ASSERT_NE(Patch(pMeshes, 0), nullptr);
    EXPECT_EQ(Patch(pMeshes, 0)->m_nMaterialId, 6);

    // A kind that may inherit its material offers "Inherited" first; existing ids stay.
    tree.pTemplate->m_bOptional = true;
    value.SetInt(7);
    tree.Single(ERecord::eRecordBark)->SetValue(value);
    tree.pLeaves->UpdateMaterialChoices(assets.m_vMaterials);
    ASSERT_TRUE(tree.Single(ERecord::eRecordBark)->GetChoices(vNames, vValues));
    EXPECT_EQ(vNames.front(), "Inherited");
    EXPECT_EQ(tree.Single(ERecord::eRecordBark)->GetValue().GetInt(), 7);
}

TEST_F(AssetChoiceTest, MeshRefreshKeepsFixedChoicesAndDropsDeletedMeshes)
{
    EyeMultiProperty* pList = tree.List(ERecord::eRecordGeometry);
    SetRows(pList, 1, {5, 5, 5, 5});
    const int32_t anGeometry[] = {3, 44, -3, -2};
    for (int i = 0; i < 4; ++i)
    {
        EyePropertyValue value;
        value.SetInt(anGeometry[i]);
        pList->GetChild(i, 0)->SetValue(value);
    }
    EyePropertyValue shape;
    shape.SetInt(44);
    tree.Single(ERecord::eRecordShape)->SetValue(shape);

    tree.pLeaves->UpdateMeshChoices(assets.m_vMeshes);
    EXPECT_EQ(Column(pList, 0), (std::vector<int32_t>{3, 0, -3, -2}));
    std::vector<std::string> vNames;
    std::vector<int32_t> vValues;
    ASSERT_TRUE(pList->GetChild(0, 0)->GetChoices(vNames, vValues));
    EXPECT_EQ(vNames, (std::vector<std::string>{"Cards", "Inherited", "Simple leaf", "Twig", "Cone"}));
    EXPECT_EQ(vValues, (std::vector<int32_t>{0, -2, -3, 3, 4}));
    EXPECT_EQ(tree.Single(ERecord::eRecordShape)->GetValue().GetInt(), 0);
    ASSERT_TRUE(tree.Single(ERecord::eRecordShape)->GetChoices(vNames, vValues));
    EXPECT_EQ(vNames.front(), "None");
}

TEST_F(AssetChoiceTest, MeshColumnRowsFollowTheirMaterialsCutouts)
{
    assets.m_mapCutouts[5] = {{"Cut", 100}};
    EyeMultiProperty* pList = tree.List(ERecord::eRecordMeshes);
    auto Fill = [&]()
    {
        SetRows(pList, 0, {5, 5, 6});
        const int32_t anMesh[] = {100, 200, -9};
        for (int i = 0; i < 3; ++i)
        {
            EyePropertyValue value;
            value.SetInt(anMesh[i]);
            pList->GetChild(i, 1)->SetValue(value);
        }
    };

    // From the library: a row whose cutout mesh is gone becomes "Any" with material 0.
    Fill();
    tree.pLeaves->UpdateMeshChoices(assets.m_vMeshes);
    EXPECT_EQ(Column(pList, 0), (std::vector<int32_t>{5, 0, 6}));
    EXPECT_EQ(Column(pList, 1), (std::vector<int32_t>{100, -10, -9}));
    std::vector<std::string> vNames;
    std::vector<int32_t> vValues;
    ASSERT_TRUE(pList->GetChild(0, 1)->GetChoices(vNames, vValues));
    EXPECT_EQ(vNames, (std::vector<std::string>{"Any", "Primary", "Not the primary", "Cut"}));
    EXPECT_EQ(vValues, (std::vector<int32_t>{-10, -9, -8, 100}));

    // From the generator's compute the material is kept.
    Fill();
    UpdateManyMeshAssetProperty(tree.pLeaves, pList, CAssetNode::Records()[ERecord::eRecordMeshes], true);
    EXPECT_EQ(Column(pList, 0), (std::vector<int32_t>{5, 5, 6}));
    EXPECT_EQ(Column(pList, 1), (std::vector<int32_t>{100, -10, -9}));

    // While a document loads nothing is reset.
    Fill();
    app->m_bLoading = true;
    UpdateManyMeshAssetProperty(tree.pLeaves, pList, CAssetNode::Records()[ERecord::eRecordMeshes], false);
    app->m_bLoading = false;
    EXPECT_EQ(Column(pList, 1), (std::vector<int32_t>{100, 200, -9}));

    // A single property is no mesh list.
    CCapturedOutput output(false);
    UpdateManyMeshAssetProperty(tree.pLeaves, tree.Single(ERecord::eRecordBark),
                                CAssetNode::Records()[ERecord::eRecordBark], false);
    EXPECT_NE(output.Text().find("multi mesh associated with standard property"), std::string::npos);
}

TEST_F(AssetChoiceTest, DisplacementRefresh)
{
    struct SCase
    {
        int32_t nBefore, nAfter;
    };
    for (const SCase& c : {SCase{-3, -3}, SCase{-2, -2}, SCase{11, 11}, SCase{99, -2}})
    {
        EyePropertyValue value;
        value.SetInt(c.nBefore);
        tree.Single(ERecord::eRecordDisplacement)->SetValue(value);
        tree.pLeaves->UpdateDisplacementChoices(assets.m_vDisplacements);
        EXPECT_EQ(tree.Single(ERecord::eRecordDisplacement)->GetInt(), c.nAfter) << c.nBefore;
    }
    std::vector<std::string> vNames;
    std::vector<int32_t> vValues;
    ASSERT_TRUE(tree.Single(ERecord::eRecordDisplacement)->GetChoices(vNames, vValues));
    EXPECT_EQ(vNames, (std::vector<std::string>{"Noise", "Material", "Rough", "Smooth"}));
}

TEST_F(AssetChoiceTest, RefreshesRefuseMismatchedRecords)
{
    EyeMultiProperty* pList = tree.List(ERecord::eRecordMaterials);
    SetRows(pList, 0, {99});
    tree.pLeaves->m_vPropertyRecords.emplace_back();
    CCapturedOutput output(false);
    tree.pLeaves->UpdateMaterialChoices(assets.m_vMaterials);
    tree.pLeaves->UpdateMeshChoices(assets.m_vMeshes);
    tree.pLeaves->UpdateDisplacementChoices(assets.m_vDisplacements);
    tree.pLeaves->m_vPropertyRecords.pop_back();
    EXPECT_EQ(Column(pList, 0), (std::vector<int32_t>{99}));
    const std::string strText = output.Text();
    size_t nCount = 0;
    for (size_t n = strText.find("Property records do not match"); n != std::string::npos;
         n = strText.find("Property records do not match", n + 1))
        ++nCount;
    EXPECT_EQ(nCount, 3u);
}

TEST_F(AssetChoiceTest, CollectionsFollowTheMeshList)
{
    tree.pLeaves->UpdateMeshChoices(assets.m_vMeshes);
    ASSERT_NE(tree.pLeaves->FindProperty("Generation:Collections:Twig"), nullptr);
    ASSERT_NE(tree.pLeaves->FindProperty("Generation:Collections:Cone"), nullptr);
    EXPECT_FALSE(tree.pLeaves->HasCollections());
    EXPECT_FALSE(tree.pLeaves->IsPropertyVisible(tree.pLeaves->FindProperty("Generation:Collections:Cone")));

    tree.pLeaves->AddToCollection(4);
    std::vector<int32_t> vIds;
    tree.pLeaves->GetCollectionIndices(vIds);
    EXPECT_EQ(vIds, (std::vector<int32_t>{4}));

    // A later refresh keeps the tick with its collection.
    assets.m_vMeshes = {{"Cone", 4}, {"Burl", 8}};
    tree.pLeaves->UpdateMeshChoices(assets.m_vMeshes);
    EXPECT_EQ(tree.pLeaves->FindProperty("Generation:Collections:Twig"), nullptr);
    vIds.clear();
    tree.pLeaves->GetCollectionIndices(vIds);
    EXPECT_EQ(vIds, (std::vector<int32_t>{4}));
}

// ---- Drops ----------------------------------------------------------------------------------------------

TEST_F(AssetChoiceTest, DroppingAMaterialReplacesOrAddsRows)
{
    struct SCase
    {
        const char* szName;
        std::vector<int32_t> vBefore;
        int32_t nOld, nNew;
        bool bAll, bAppend, bAlt, bSelected;
        std::vector<int32_t> vAfter;
    };
    const SCase aCases[] = {
        {"old replaced", {5, 6, 5}, 5, 7, false, false, false, false, {7, 6, 7}},
        {"all replaced", {5, 6}, 5, 7, true, false, false, false, {7, 7}},
        {"empty rows filled", {6, 0}, 5, 7, false, false, false, false, {6, 7}},
        {"selected: every row", {6, 0}, 5, 7, false, false, false, true, {7, 7}},
        {"Alt adds", {5}, 5, 7, false, false, true, false, {5, 7}},
        {"append adds", {5}, 5, 7, false, true, false, false, {5, 7}},
        {"nothing to replace adds", {6, 6}, 5, 7, false, false, false, false, {6, 6, 7}},
    };
    CAssetNode* pNode = tree.AddNode();
    EyeMultiProperty* pList = tree.List(ERecord::eRecordMaterials);
    for (const SCase& c : aCases)
    {
        SetRows(pList, 0, c.vBefore);
        app->m_bAltDown = c.bAlt;
        tree.pLeaves->SetSelected(c.bSelected);
        pNode->m_bNeedsCompute = false;
        tree.pLeaves->SetMultiPropertyItem(c.nOld, c.nNew, ERecord::eRecordMaterials, c.bAll, c.bAppend);
        EXPECT_EQ(Column(pList, 0), c.vAfter) << c.szName;
        EXPECT_TRUE(pNode->m_bNeedsCompute) << c.szName;
        EXPECT_TRUE(tree.pLeaves->m_bBatchesDirty);
    }
    app->m_bAltDown = false;
    tree.pLeaves->SetSelected(false);

    // The material column of a list with a geometry column is the second one.
    EyeMultiProperty* pGeometry = tree.List(ERecord::eRecordGeometry);
    SetRows(pGeometry, 1, {5});
    tree.pLeaves->SetMultiPropertyItem(5, 6, ERecord::eRecordGeometry, false, false);
    EXPECT_EQ(Column(pGeometry, 1), (std::vector<int32_t>{6}));

    CCapturedOutput output(false);
    tree.pLeaves->SetMultiPropertyItem(5, 6, ERecord::eRecordBark, false, false);
    EXPECT_NE(output.Text().find("should be a multiproperty but isn't"), std::string::npos);
    tree.pLeaves->SetMultiPropertyItem(5, 6, 42, false, false);
}

// A geometry list holds (geometry, material, weight) rows and a mesh list (material, mesh, weight): a
// dropped mesh goes into the mesh cell of either and compares the other cell as the row's material.
TEST_F(AssetChoiceTest, DroppingAMeshSetsMatchingGeometry)
{
    struct SList
    {
        const char* szName;
        int32_t nRecord;
        int nMeshColumn, nMaterialColumn;
    };
    const SList aLists[] = {{"geometry list", ERecord::eRecordGeometry, 0, 1},
                            {"mesh list", ERecord::eRecordMeshes, 1, 0}};
    struct SCase
    {
        const char* szName;
        int32_t nMaterial, nOld, nNew;
        bool bAll, bAlt;
        std::vector<int32_t> vMeshes;
    };
    const SCase aCases[] = {
        {"matching material and mesh", 5, 3, 4, false, false, {4, 4, 3}},
        {"another material", 7, 3, 4, false, false, {3, 4, 3}},
        {"any old mesh", 5, -1, 8, false, false, {8, 8, 8}},
        {"all", 9, 3, 8, true, false, {8, 8, 8}},
        {"Alt adds a row", 5, 3, 8, false, true, {3, 4, 3, 8}},
    };
    // A mesh list keeps a mesh only while it is one of the row material's cut-outs.
    assets.m_vMeshes = {{"Three", 3}, {"Four", 4}, {"Eight", 8}};
    for (int32_t nMaterial : {5, 6})
        assets.m_mapCutouts[nMaterial] = assets.m_vMeshes;
    for (const SList& l : aLists)
    {
        EyeMultiProperty* pList = tree.List(l.nRecord);
        for (const SCase& c : aCases)
        {
            SetRows(pList, l.nMaterialColumn, {5, 5, 6});
            const int32_t anMeshes[] = {3, 4, 3};
            for (int i = 0; i < 3; ++i)
            {
                EyePropertyValue value;
                value.SetInt(anMeshes[i]);
                pList->GetChild(i, l.nMeshColumn)->SetValue(value);
            }
            // The rows offer the library's meshes, as after the library's refresh.
            tree.pLeaves->UpdateMeshChoices(assets.m_vMeshes);
            app->m_bAltDown = c.bAlt;
            tree.pLeaves->SetMultiPropertyItemsMatching(c.nMaterial, c.nOld, c.nNew, l.nRecord, c.bAll,
                                                        false);
            EXPECT_EQ(Column(pList, l.nMeshColumn), c.vMeshes) << l.szName << ": " << c.szName;
            const std::vector<int32_t> vMaterials = Column(pList, l.nMaterialColumn);
            EXPECT_EQ(std::vector<int32_t>(vMaterials.begin(), vMaterials.begin() + 3),
                      (std::vector<int32_t>{5, 5, 6}))
                << l.szName << ": " << c.szName << ": the materials stay";
        }
        app->m_bAltDown = false;
        // An empty list gets a row.
        SetRows(pList, l.nMaterialColumn, {});
        tree.pLeaves->SetMultiPropertyItemsMatching(5, 3, 4, l.nRecord, false, false);
        EXPECT_EQ(Column(pList, l.nMeshColumn), (std::vector<int32_t>{4})) << l.szName;
    }

    // A mesh list: a mesh that is no cut-out of a row's material leaves that row on "Any"; a new row
    // takes a material the mesh is cut out of (the drop's own, else the library's first), so that the
    // mesh shows.
    EyeMultiProperty* pMeshes = tree.List(ERecord::eRecordMeshes);
    assets.m_mapCutouts[6] = {{"Three", 3}};
    SetRows(pMeshes, 0, {5, 6});
    for (int i = 0; i < 2; ++i)
        pMeshes->GetChild(i, 1)->SetInt(-10);
    tree.pLeaves->UpdateMeshChoices(assets.m_vMeshes);
    tree.pLeaves->SetMultiPropertyItemsMatching(0, -1, 8, ERecord::eRecordMeshes, true, false);
    EXPECT_EQ(Column(pMeshes, 1), (std::vector<int32_t>{8, -10}));
    EXPECT_EQ(Column(pMeshes, 0), (std::vector<int32_t>{5, 6}));
    struct SAppend
    {
        int32_t nDropMaterial, nMesh;
        std::vector<int32_t> vMaterials, vMeshes;
    };
    const SAppend aAppends[] = {
        {6, 3, {5, 6}, {8, 3}}, {0, 3, {5, 5}, {8, 3}}, {6, 4, {5, 5}, {8, 4}}, {0, 44, {5, 0}, {8, -10}}};
    for (const SAppend& a : aAppends)
    {
        SetRows(pMeshes, 0, {5});
        pMeshes->GetChild(0, 1)->SetInt(8);
        tree.pLeaves->UpdateMeshChoices(assets.m_vMeshes);
        tree.pLeaves->SetMultiPropertyItemsMatching(a.nDropMaterial, -1, a.nMesh, ERecord::eRecordMeshes,
                                                    false, true);
        EXPECT_EQ(Column(pMeshes, 0), a.vMaterials) << "drop of " << a.nMesh << " for " << a.nDropMaterial;
        EXPECT_EQ(Column(pMeshes, 1), a.vMeshes) << "drop of " << a.nMesh << " for " << a.nDropMaterial;
    }
}

TEST_F(AssetChoiceTest, DroppedMasksAreListed)
{
    tree.pLeaves->UpdateMaskChoices(assets.m_vMasks);
    // Each drop's undo step is taken before its row is added, so that undoing it takes the row away.
    std::vector<int32_t> vMasksAtUndo;
    app->m_fnOnUndo = [&](EyeBase*)
    {
        std::vector<int32_t> vNow;
        tree.pLeaves->GetMaskIndices(vNow);
        vMasksAtUndo.push_back(static_cast<int32_t>(vNow.size()));
    };
    tree.pLeaves->DropMask(22);
    tree.pLeaves->DropMask(21);
    std::vector<int32_t> vMasks;
    tree.pLeaves->GetMaskIndices(vMasks);
    EXPECT_EQ(vMasks, (std::vector<int32_t>{22, 21}));
    ASSERT_EQ(app->m_vUndo.size(), 2u);
    EXPECT_EQ(app->m_vUndo[0].first, tree.pLeaves);
    EXPECT_EQ(app->m_vUndo[0].second, "dropped mask");
    EXPECT_EQ(vMasksAtUndo, (std::vector<int32_t>{0, 1}));
    app->m_fnOnUndo = nullptr;
}

// The generator's compute keeps the choice lists in step with the library: an edited row of a mesh list
// offers the cut-out meshes of its new material, and mask rows offer the library's masks.
TEST_F(AssetChoiceTest, ComputeGivesAnEditedMeshRowTheCutoutsOfItsMaterial)
{
    assets.m_mapCutouts[6] = {{"Cut", 100}, {"Trim", 101}};
    EyeMultiProperty* pList = tree.List(ERecord::eRecordMeshes);
    SetRows(pList, 0, {6});
    tree.pLeaves->EyePropertyContainer::Update();
    std::vector<std::string> vNames;
    std::vector<int32_t> vValues;
    ASSERT_TRUE(pList->GetChild(0, 1)->GetChoices(vNames, vValues));
    EXPECT_EQ(vValues, (std::vector<int32_t>{-10, -9, -8, 100, 101}));

    // A mesh chosen from the old material's cut-outs goes back to "Any"; the material stays.
    pList->GetChild(0, 1)->SetInt(101);
    tree.pLeaves->EyePropertyContainer::Update();
    assets.m_mapCutouts[7] = {{"Stub", 102}};
    pList->GetChild(0, 0)->SetInt(7);
    tree.pLeaves->EyePropertyContainer::Update();
    EXPECT_EQ(Column(pList, 0), (std::vector<int32_t>{7}));
    EXPECT_EQ(Column(pList, 1), (std::vector<int32_t>{-10}));
}

TEST_F(AssetChoiceTest, ComputeGivesMaskRowsTheLibrarysMasks)
{
    ASSERT_NE(tree.tree.model.GetAssets(), nullptr);
    EyeMultiProperty* pMasks = tree.pLeaves->m_pMasksProperty;
    pMasks->AddRow();
    tree.pLeaves->EyePropertyContainer::Update();
    std::vector<std::string> vNames;
    std::vector<int32_t> vValues;
    ASSERT_TRUE(pMasks->GetChild(0, 0)->GetChoices(vNames, vValues));
    EXPECT_EQ(vNames, (std::vector<std::string>{"None", "Top", "Side"}));
    EXPECT_EQ(vValues, (std::vector<int32_t>{-1, 21, 22}));

    // A mask gone from the library is dropped when the rows change next; the others stay.
    pMasks->GetChild(0, 0)->SetInt(22);
    tree.pLeaves->EyePropertyContainer::Update();
    assets.m_vMasks = {{"Top", 21}, {"Bottom", 23}};
    pMasks->AddRow();
    pMasks->GetChild(1, 0)->SetInt(21);
    tree.pLeaves->EyePropertyContainer::Update();
    std::vector<int32_t> vChosen;
    tree.pLeaves->GetMaskIndices(vChosen);
    EXPECT_EQ(vChosen, (std::vector<int32_t>{-1, 21}));
    ASSERT_TRUE(pMasks->GetChild(1, 0)->GetChoices(vNames, vValues));
    EXPECT_EQ(vValues, (std::vector<int32_t>{-1, 21, 23}));
}

// ---- The UV-patch property -------------------------------------------------------------------------

TEST_F(AssetChoiceTest, UvPatchLabelSummarisesAreaAndPlacement)
{
    assets.m_mapUvAreas[6] = {"Leaf_1", "Leaf_2"};
    EyeMultiProperty* pList = tree.List(ERecord::eRecordMeshes);
    SetRows(pList, 0, {6});
    CUvPatchProperty* pPatch = Patch(pList, 0);
    ASSERT_NE(pPatch, nullptr);
    EXPECT_EQ(pPatch->GetType(), EyeProperty::eUvPatch);
    pPatch->SetMaterialId(6);
    const std::string strBase = pPatch->EyeProperty::GetLabel();
    const std::string strPrefix = strBase.substr(0, strBase.rfind(':') + 1);

    struct SCase
    {
        int32_t nArea, eVSetting;
        const char* szSummary;
    };
    for (const SCase& c : {SCase{-10, 0, "[Whole map, Anywhere] ..."}, SCase{-9, 0, "[Anywhere] ..."},
                           SCase{1, 1, "[Leaf_2, First] ..."}, SCase{5, 1, "[First] ..."}})
    {
        pPatch->m_nAreaIndex = c.nArea;
        pPatch->m_eVSetting = c.eVSetting;
        EXPECT_EQ(pPatch->GetLabel(), strPrefix + c.szSummary);
    }

    // A change toggles the value, so that the generator sees the row modified.
    const float fBefore = pPatch->GetValue().GetFloat();
    pPatch->SetVSetting(0);
    EXPECT_NE(pPatch->GetValue().GetFloat(), fBefore);

    // The two settings travel through the document; loading touches the property again.
    pPatch->m_nAreaIndex = 1;
    pPatch->m_eVSetting = 1;
    EyeXMLInterface xml;
    xml.NewDocument("Root", "");
    pPatch->SaveValue(&xml);
    pPatch->m_nAreaIndex = -10;
    pPatch->m_eVSetting = 0;
    pPatch->LoadValue(&xml);
    EXPECT_EQ(pPatch->m_nAreaIndex, 1);
    EXPECT_EQ(pPatch->m_eVSetting, 1);
    EyeXMLInterface empty;
    empty.NewDocument("Root", "");
    pPatch->LoadValue(&empty);
    EXPECT_EQ(pPatch->m_nAreaIndex, -10);
    EXPECT_EQ(pPatch->m_eVSetting, 0);
}
