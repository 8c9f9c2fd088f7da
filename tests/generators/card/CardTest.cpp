// Leaf cards on a trunk: placement and geometry of the plain card for fixed seeds, flipping, the mesh
// level table, export as camera-facing leaves (not once leaf collision cleared a card), levels of
// detail, "AltOffset" through the model file, and the parent-puffiness overlay.

#include "generators/card/CardNode.h"
#include "generators/common/KindRecords.h"
#include "generators/common/LeafPuffiness.h"
#include "generators/common/Manipulator.h"
#include "model/tree/LeafCollisionGroups.h"
#include "tests/generators/ExportBoneSupport.h"
#include "tests/generators/branch/BranchTestSupport.h"
#include "tests/generators/common/HandOverSupport.h"
#include "tests/generators/common/LeafTypeRowsSupport.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include "export/context/ExportContext.h"
#include "eye/EyeBezierSpline.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/ForceObject.h"
#include "model/graph/GeneratorForce.h"
#include "model/graph/GeneratorPropertyAccess.h"

#include "assets/Assets.h"
#include "model/graph/Placement.h"
#include "platform/OpenGL.h"
#include "support/TestEnvironment.h"

#include "eye/EyeMultiProperty.h"
#include "eye/EyeXMLInterface.h"
#include "model/graph/SplineProperty.h"

#include <QFile>
#include <cstring>

#include <cfloat>
#include <cmath>
#include <set>

using namespace BranchTest;

namespace
{
// Stands in for the application while it lives: generator table rows get their cells (the
// "Leaves:Type" rows), everything else goes to the application it replaced.
class CCardRowCellsApp : public EyeSysApp
{
  public:
    CCardRowCellsApp() : EyeSysApp(Detach(this)) {}
    ~CCardRowCellsApp() override { g_pSysApp = m_pPrevious; }
    EyeGuid CreateGuid() override { return m_pPrevious->CreateGuid(); }
    void Print(const std::string& strText) override { m_pPrevious->Print(strText); }
    int GetWindMode() override { return m_pPrevious->GetWindMode(); }
    bool IsAutosaving() override { return m_bAutosaving; }
    bool GetActiveTreeWindowOption() override { return m_bTreeWindowOption; }
    bool m_bAutosaving = false;
    bool m_bTreeWindowOption = false;
    EyeProperty* CreateRowProperty(int nType, EyePropertyContainer* pOwner, const std::string& strName,
                                   bool /*bPersistent*/) override
    {
        return dynamic_cast<CGenerator*>(pOwner) != nullptr
                   ? CreateGeneratorRowProperty(nType, pOwner, strName)
                   : nullptr;
    }

  private:
    EyeSysApp* Detach(EyeSysApp* pSelf)
    {
        m_pPrevious = g_pSysApp;
        g_pSysApp = nullptr;
        return pSelf;
    }
    EyeSysApp* m_pPrevious; // set by Detach before the members are initialised
};

struct SCardAppHolder
{
    CCardRowCellsApp m_cApp;
};

// The application holder comes first so that it outlives the model.
struct SCardModel : SCardAppHolder, SBranchModel
{
    SCardModel()
    {
        SetCurve(pTrunks, "Spine:Length:Absolute", 6.0f);
        pCards = AddGeneratorOf<CCardNode>(pTrunks, "Cards");
        SetCurve(pCards, "Generation:Frequency", 8.0f);
        FixSeeds(pCards);
    }
    std::vector<CCardNode*> Cards() const
    {
        std::vector<CCardNode*> vCards;
        for (CNode* pNode : pCards->GetNodes())
            vCards.push_back(static_cast<CCardNode*>(pNode));
        return vCards;
    }
    CGenerator* pCards = nullptr;
};

TEST(CardPlacement, PlainCardsStandOnTheirPositionAlongTheFrame)
{
    SCardModel tree;
    SCardModel::SetCurve(tree.pCards, "Leaves:Size", 2.0f);
    ASSERT_TRUE(tree.Compute());
    const std::vector<CCardNode*> vCards = tree.Cards();
    ASSERT_GE(vCards.size(), 4u);
    int nFlipped = 0;
    for (CCardNode* pCard : vCards)
    {
        ASSERT_TRUE(pCard->m_bValidPosition) << pCard->m_nMaterial << " " << pCard->m_fSeasonValue << " "
                                             << pCard->GetValueFloat(CCardNode::eSeasonDropTime);
        ASSERT_TRUE(pCard->m_bHasSkin);
        EXPECT_EQ(pCard->m_nMeshAsset, -3);
        const CSkin& rSkin = pCard->m_sLod0.m_cFirst;
        ASSERT_EQ(rSkin.m_uiNumVertices, 4u);
        ASSERT_EQ(rSkin.GetTriangleCount(), 2u);
        const float s = pCard->m_fCardSize;
        EXPECT_NEAR(s, 2.0f * pCard->GetSizeScalar(), 1e-5f);
        const EyeVec3 X = pCard->m_matFrame.GetRow(0);
        const EyeVec3 Y = pCard->m_matFrame.GetRow(1);
        const EyeVec3 Z = pCard->m_matFrame.GetRow(2);
        const EyeVec3* p[4];
        for (int i = 0; i < 4; ++i)
            p[i] = &rSkin.m_pVertices[i].m_vPosition;
        // The bottom edge is centred on the card position; the card rises s along Y.
        EXPECT_LT((((*p[0] + *p[1]) * 0.5f) - pCard->m_vCardPosition).Length(), 1e-4f);
        EXPECT_NEAR((*p[3] - *p[0]).Dot(Y), s, 1e-4f);
        EXPECT_NEAR((*p[3] - *p[0]).Dot(X), 0.0f, 1e-4f);
        const bool bFlipped = (pCard->m_uFlags & CCardNode::eFlagFlipped) != 0;
        nFlipped += bFlipped ? 1 : 0;
        // Corner 0 lies at -X/2 on an unflipped card and is mirrored on a flipped one.
        EXPECT_NEAR((*p[0] - pCard->m_vCardPosition).Dot(X) * (bFlipped ? -1.0f : 1.0f) /
                        (*p[1] - *p[0]).Length(),
                    -0.5f, 1e-4f);
        // The card faces along Z; a flipped card's triangles wind the other way, with its normals.
        const EyeVec3 vFace = (*p[1] - *p[0]).Cross(*p[2] - *p[0]);
        const uint32_t* t = rSkin.m_pIndices;
        const EyeVec3 vWound =
            (rSkin.m_pVertices[t[1]].m_vPosition - rSkin.m_pVertices[t[0]].m_vPosition)
                .Cross(rSkin.m_pVertices[t[2]].m_vPosition - rSkin.m_pVertices[t[0]].m_vPosition);
        EXPECT_GT(std::fabs(vFace.Normalized().Dot(Z)), 0.999f);
        EXPECT_GT(vWound.Dot(rSkin.m_pVertices[t[0]].m_vNormal), 0.0f);
        EXPECT_TRUE(IndicesInside(rSkin));
    }
    // About half are flipped with "Leaves:Flip" on.
    EXPECT_GT(nFlipped, 0);
    EXPECT_LT(nFlipped, static_cast<int>(vCards.size()));

    // Off: none flipped.
    SCardModel::SetBool(tree.pCards, "Leaves:Flip", false);
    ASSERT_TRUE(tree.Compute());
    for (CCardNode* pCard : tree.Cards())
        EXPECT_EQ(pCard->m_uFlags & CCardNode::eFlagFlipped, 0);
}

TEST(CardPlacement, SameSeedsSameCards)
{
    std::vector<EyeVec3> vFirst;
    for (int nRun = 0; nRun < 2; ++nRun)
    {
        SCardModel tree;
        ASSERT_TRUE(tree.Compute());
        size_t i = 0;
        for (CCardNode* pCard : tree.Cards())
        {
            ASSERT_EQ(pCard->m_sLod0.m_cFirst.m_uiNumVertices, 4u);
            const EyeVec3 v = pCard->m_sLod0.m_cFirst.m_pVertices[2].m_vPosition;
            if (nRun == 0)
                vFirst.push_back(v);
            else
            {
                ASSERT_LT(i, vFirst.size());
                EXPECT_EQ(v, vFirst[i]);
            }
            ++i;
        }
        EXPECT_EQ(i, vFirst.size());
    }
}

// A mesh of nLevels levels, each a quad; the levels listed in vEmpty have no vertices.
SMeshInfo MakeLevels(size_t nLevels, std::vector<size_t> vEmpty = {})
{
    SMeshInfo sMesh;
    sMesh.m_vLods.resize(nLevels);
    for (size_t i = 0; i < nLevels; ++i)
        if (std::find(vEmpty.begin(), vEmpty.end(), i) == vEmpty.end())
            sMesh.m_vLods[i].m_vVertices.resize(4);
    return sMesh;
}

struct SMeshLevelCase
{
    size_t nLevels;
    std::vector<size_t> vEmpty;
    const char* szResolution;
    int32_t nOffset;
    bool bFallback;
    float x;
    int32_t nExpected;
};

TEST(CardMeshLevel, FollowsTheLevelTable)
{
    SCardModel tree;
    ASSERT_TRUE(tree.Compute());
    ASSERT_FALSE(tree.Cards().empty());
    CCardNode* pCard = tree.Cards().front();
    EyeBezierSpline* pResolution = tree.pCards->GetPropertyCurve(CCardNode::eMeshLod);
    ASSERT_NE(pResolution, nullptr);
    const SMeshLevelCase aCases[] = {
        // Three levels round with +0.75 and do not step over empty levels.
        {3, {}, "Max", 0, false, 1.0f, 0},
        {3, {}, "Max", 0, false, 0.625f, 1},
        {3, {}, "Max", 0, false, 0.5f, 1},
        {3, {}, "Max", 0, false, 0.375f, 2},
        {3, {}, "Max", 0, false, 0.0f, 2},
        {3, {}, "Max", 2, false, 1.0f, 2},
        {3, {}, "Min", 0, true, 1.0f, -2},
        {3, {}, "Min", 0, false, 1.0f, 2},
        // Other level counts round with +0.5 and step down over empty levels.
        {5, {}, "Max", 0, false, 1.0f, 0},
        {5, {}, "Max", 0, false, 0.5f, 2},
        {5, {2}, "Max", 0, false, 0.5f, 1},
        {5, {}, "Max", -1, false, 0.0f, 3},
        {5, {}, "Min", 0, true, 1.0f, 4},
    };
    for (const SMeshLevelCase& c : aCases)
    {
        SCOPED_TRACE(::testing::Message() << c.nLevels << " levels, " << c.szResolution << ", offset "
                                          << c.nOffset << ", x " << c.x);
        pResolution->SetPreset(KindCurvePreset(c.szResolution));
        pCard->m_aNodeValues[CCardNode::eMeshLodOffset].SetInt(c.nOffset);
        const SMeshInfo sMesh = MakeLevels(c.nLevels, c.vEmpty);
        EXPECT_EQ(pCard->ChooseMeshLevel(&sMesh, c.bFallback, c.x), c.nExpected);
    }

    // The plain card stands in at no resolution only while every parent generator is hidden.
    pResolution->SetPreset(KindCurvePreset("Min"));
    pCard->m_aNodeValues[CCardNode::eMeshLodOffset].SetInt(0);
    const SMeshInfo sFive = MakeLevels(5, {});
    tree.pTrunks->SetHidden(true);
    EXPECT_EQ(pCard->ChooseMeshLevel(&sFive, true, 1.0f), -2);
    EXPECT_EQ(pCard->ChooseMeshLevel(&sFive, false, 1.0f), 4);
    tree.pTrunks->SetHidden(false);
    EXPECT_EQ(pCard->ChooseMeshLevel(&sFive, true, 1.0f), 4);
}

TEST(CardExport, CamerafacingLeavesByWindGroupAndNotOnceCleared)
{
    SCardModel tree;
    ASSERT_TRUE(tree.Compute());
    const std::vector<CCardNode*> vCards = tree.Cards();
    ASSERT_GE(vCards.size(), 2u);
    for (int nGroup : {0, 1})
    {
        SCOPED_TRACE(nGroup);
        SCardModel::SetInt(tree.pCards, "Wind:Group", nGroup);
        ASSERT_TRUE(tree.Compute());
        SExportOptions sOptions;
        CExportContext cContext(&tree.model, sOptions);
        tree.model.CollectExportData(cContext);
        size_t nCardBatches = 0;
        for (const SExportBatch& rBatch : cContext.m_vBatches)
        {
            if (rBatch.m_pGenerator != tree.pCards)
                continue;
            ++nCardBatches;
            EXPECT_EQ(rBatch.m_eGeometryType, eExportCameraFacingLeaves);
            EXPECT_EQ(rBatch.m_bWindLeaf2, nGroup);
            const CCardNode* pCard = static_cast<const CCardNode*>(rBatch.m_pNode);
            EXPECT_EQ(rBatch.m_pSkin, &pCard->m_sLod0.m_cFirst);
            EXPECT_EQ(rBatch.m_nMeshId, -3);
            EXPECT_EQ(rBatch.m_vLeafPosition, pCard->m_vCardPosition);
            // The card size: three radii of its bounding sphere.
            EXPECT_FLOAT_EQ(rBatch.m_fScale, pCard->m_fCardSize);
            // The bounding sphere: the card's position, a third of its size.
            EXPECT_EQ(rBatch.m_vBoundingSphereCentre, pCard->m_vCardPosition);
            EXPECT_FLOAT_EQ(rBatch.m_fBoundingSphereRadius, pCard->m_fCardSize / 3.0f);
            // The start frame as a quaternion: rotating the X, Y and Z axes by it gives the frame's rows.
            const EyeQuaternion& q = rBatch.m_qStartFrame;
            EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-4f);
            const EyeVec3 u(q.x, q.y, q.z);
            for (int nAxis = 0; nAxis < 3; ++nAxis)
            {
                EyeVec3 v;
                (&v.x)[nAxis] = 1.0f;
                // v' = v + 2w (u x v) + 2 u x (u x v)
                const EyeVec3 c = u.Cross(v);
                const EyeVec3 vTurned = v + c * (2.0f * q.w) + u.Cross(c) * 2.0f;
                const EyeVec3 vRow = pCard->m_matStartFrame.GetRow(nAxis);
                EXPECT_NEAR(vTurned.x, vRow.x, 1e-3f) << nAxis;
                EXPECT_NEAR(vTurned.y, vRow.y, 1e-3f) << nAxis;
                EXPECT_NEAR(vTurned.z, vRow.z, 1e-3f) << nAxis;
            }
        }
        EXPECT_EQ(nCardBatches, tree.Cards().size());
    }

    // Leaf collision clears a card by zeroing its positions: it is then neither exported nor levelled.
    CCardNode* pCleared = tree.Cards().front();
    pCleared->ClearSkinVertexData();
    for (uint32_t i = 0; i < pCleared->m_sLod0.m_cFirst.m_uiNumVertices; ++i)
        EXPECT_EQ(pCleared->m_sLod0.m_cFirst.m_pVertices[i].m_vPosition, EyeVec3());
    EXPECT_FALSE(pCleared->IsBuilt());
    SExportOptions sOptions;
    CExportContext cContext(&tree.model, sOptions);
    tree.model.CollectExportData(cContext);
    size_t nCardBatches = 0;
    for (const SExportBatch& rBatch : cContext.m_vBatches)
    {
        EXPECT_NE(rBatch.m_pNode, pCleared);
        nCardBatches += rBatch.m_pGenerator == tree.pCards ? 1 : 0;
    }
    EXPECT_EQ(nCardBatches, tree.Cards().size() - 1);

    // Nor levelled: every level of the cleared card is empty, while the others keep their LOD 0.
    tree.model.m_bLodEnabled = true;
    tree.model.m_nLodCount = 3;
    tree.model.ComputeLods();
    ASSERT_EQ(pCleared->m_vLods.size(), 2u);
    for (int32_t nLod = 0; nLod <= 2; ++nLod)
        EXPECT_TRUE(pCleared->GetLevel(nLod)->IsEmpty()) << nLod;
    for (CCardNode* pCard : tree.Cards())
        if (pCard != pCleared)
        {
            EXPECT_FALSE(pCard->GetLevel(0)->IsEmpty());
        }
}

TEST(CardLod, DroppedCardsCollapseTheLevelBefore)
{
    SCardModel tree;
    SCardModel::SetCurve(tree.pCards, "Generation:Frequency", 16.0f);
    tree.model.m_cLodLeavesCurve.SetPreset(KindCurvePreset("Linear decay"));
    tree.model.m_bLodEnabled = true;
    tree.model.m_nLodCount = 3;
    ASSERT_TRUE(tree.Compute());
    tree.model.ComputeLods();
    int nDropped = 0;
    int nKept = 0;
    for (CCardNode* pCard : tree.Cards())
    {
        ASSERT_EQ(pCard->m_vLods.size(), 2u);
        for (int32_t nLod = 1; nLod <= 2; ++nLod)
        {
            SCOPED_TRACE(nLod);
            const SNodeLodState* pState = tree.model.GetNodeLodState(pCard, nLod);
            ASSERT_NE(pState, nullptr);
            const SCardLod& rLevel = *pCard->GetLevel(nLod);
            EXPECT_EQ(rLevel.IsEmpty(), pState->m_bRemoved);
            if (!pState->m_bRemoved)
            {
                ++nKept;
                EXPECT_EQ(rLevel.m_cFirst.m_uiNumVertices, 4u);
                continue;
            }
            ++nDropped;
            const SCardLod& rPrevious = *pCard->GetLevel(nLod - 1);
            if (rPrevious.IsEmpty())
                continue;
            for (uint32_t i = 0; i < rPrevious.m_cFirst.m_uiNumVertices; ++i)
            {
                const SSkinVertex& v = rPrevious.m_cFirst.m_pVertices[i];
                const EyeVec3 vExpected = v.m_vAnchor + (pState->m_vCentre - v.m_vAnchor) * 0.75f;
                EXPECT_LT((v.m_vLodPosition - vExpected).Length(), 1e-4f);
            }
        }
    }
    EXPECT_GT(nDropped, 0);
    EXPECT_GT(nKept, 0);
}

class CardModelFile : public CTreeDocumentTestBase
{
};

TEST_F(CardModelFile, AltOffsetRoundTripsAlsoForHiddenCards)
{
    CGenerator* pTrunk = AddGenerator("Branch", Model().FindTreeGenerator(), "Trunk");
    ASSERT_NE(pTrunk, nullptr);
    static_cast<CSplineProperty*>(pTrunk->FindProperty("Spine:Orientation:Start angle"))->SetValue(0.5f);
    pTrunk->EyePropertyContainer::Update();
    CGenerator* pCards = AddGenerator("Card", pTrunk, "Cards");
    ASSERT_NE(pCards, nullptr);
    static_cast<CSplineProperty*>(pCards->FindProperty("Generation:Frequency"))->SetValue(3.0f);
    pCards->EyePropertyContainer::Update();
    Model().MarkAllDirty();
    ASSERT_TRUE(Model().ComputeModel());
    ASSERT_GE(pCards->GetNodes().size(), 3u);
    // One card with a second value, one hidden card with one, one without.
    CCardNode* pFirst = static_cast<CCardNode*>(pCards->GetNodes()[0]);
    CCardNode* pHidden = static_cast<CCardNode*>(pCards->GetNodes()[1]);
    pFirst->SetSecondValue(0, 7);
    pHidden->SetSecondValue(0, 3);
    pHidden->SetHidden(true);
    EXPECT_TRUE(pCards->GetNodes()[2]->IsSecondValueEmpty(0));

    // An ordinary save and an autosave copy both keep the values.
    for (bool bAutosave : {false, true})
    {
        SCOPED_TRACE(bAutosave);
        m_pApp->m_bAutosaving = bAutosave;
        const std::string strFile = Path(bAutosave ? "cards_autosave.gxm" : "cards.gxm");
        ASSERT_TRUE(m_pDocument->Save(strFile, false, false));
        m_pApp->m_bAutosaving = false;
        const std::string strText = ReadDocumentText(strFile);
        EXPECT_NE(strText.find("AltOffset"), std::string::npos);

        CTreeDocument& rCopy = NewDocument();
        m_pApp->m_pDocument = &rCopy;
        ASSERT_TRUE(rCopy.Open(strFile, false));
        rCopy.m_cTreeModel.MarkAllDirty();
        ASSERT_TRUE(rCopy.m_cTreeModel.ComputeModel());
        CGenerator* pCopyCards = FindGeneratorByName(rCopy, "Cards");
        ASSERT_NE(pCopyCards, nullptr);
        ASSERT_EQ(pCopyCards->GetNodes().size(), pCards->GetNodes().size());
        EXPECT_EQ(pCopyCards->GetNodes()[0]->GetSecondValue(0), 7);
        EXPECT_EQ(pCopyCards->GetNodes()[1]->GetSecondValue(0), 3);
        EXPECT_EQ(pCopyCards->GetNodes()[2]->GetSecondValue(0), 0);
        m_pApp->m_pDocument = m_pDocument.get();
    }
}
} // namespace

namespace
{
// Children on a card's mesh anchor land on the same spot of the mesh whether the card is flipped or not;
// the built-in card offers no anchors; an anchor the level lacks raises message 69.
TEST(CardChildren, ChildrenSitOnTheSameMeshSpotOfFlippedAndUnflippedCards)
{
    SCardModel tree;
    ASSERT_TRUE(tree.Compute());
    // A copy of the built-in card with one anchor on its first triangle.
    SMeshInfo sCopy = tree.model.m_sLeafMeshUp;
    TMeshAnchorRecord aRecord{};
    const int32_t nTriangle = 0;
    const float fParameter = 0.5f;
    const float afPoint[3] = {0.6f, 0.3f, 0.1f};
    const float afDirection[3] = {0.0f, 0.0f, 1.0f};
    std::memcpy(aRecord.data(), &nTriangle, 4);
    std::memcpy(aRecord.data() + 4, &fParameter, 4);
    std::memcpy(aRecord.data() + 8, afPoint, 12);
    std::memcpy(aRecord.data() + 20, afDirection, 12);
    sCopy.m_vLods[0].m_vAnchors.push_back(aRecord);
    CAssets* pAssets = tree.model.GetAssets();
    const unsigned nIndex = pAssets->AddMesh("Anchored card", 41);
    static_cast<SMeshInfo&>(pAssets->GetMeshes()[nIndex]) = sCopy;
    const int32_t nMeshId = pAssets->GetMeshes()[nIndex].m_nID;
    ASSERT_NE(pAssets->GetMeshInfo(nMeshId), nullptr);
    const std::vector<uint32_t>& vMeshIndices = sCopy.m_vLods[0].m_vIndices;

    bool abSeen[2] = {false, false};
    for (CCardNode* pCard : tree.Cards())
    {
        const bool bFlipped = (pCard->m_uFlags & CCardNode::eFlagFlipped) != 0;
        SCOPED_TRACE(bFlipped);
        EyeVec3 vPoint;
        EyeMatrix3 mFrame, mCopy;
        float fPath = 0.0f, fRadius = 0.0f;
        std::vector<SPlacement> vPlacements;
        // The built-in card: no anchors, no placements.
        EXPECT_FALSE(pCard->AttachChild(0.5f, 0.0f, 0, vPoint, mFrame, mCopy, fPath, fRadius, nullptr, 1,
                                        nullptr, false));
        pCard->GenerateChildPlacements(vPlacements, tree.pCards, 0, 0.0f, 1.0f, 0);
        EXPECT_TRUE(vPlacements.empty());
        EXPECT_EQ(pCard->GetVertexColorAt(0), EyeVec3());

        pCard->m_nMeshAsset = nMeshId;
        pCard->BuildCardMesh(nMeshId, pCard->m_sLod0, 0.0f, pCard->m_matFrame);
        const CSkin& rSkin = pCard->m_sLod0.m_cFirst;
        ASSERT_EQ(rSkin.m_uiNumVertices, 4u);
        ASSERT_TRUE(pCard->AttachChild(0.5f, 0.0f, 0, vPoint, mFrame, mCopy, fPath, fRadius, nullptr, 1,
                                       nullptr, false));
        // The same mesh corners with the same weights, whatever the skin's winding.
        EyeVec3 vExpected;
        for (int k = 0; k < 3; ++k)
            vExpected += rSkin.m_pVertices[vMeshIndices[static_cast<size_t>(k)]].m_vPosition * afPoint[k];
        EXPECT_LT((vPoint - vExpected).Length(), 1e-4f);
        EXPECT_FLOAT_EQ(fRadius, 1.0f);
        EXPECT_EQ(mFrame, mCopy);
        EXPECT_NEAR(fPath, (vPoint - pCard->m_vecStart).Length() + pCard->m_fPathValue, 1e-4f);

        vPlacements.clear();
        pCard->GenerateChildPlacements(vPlacements, tree.pCards, 0, 0.0f, 1.0f, 0);
        ASSERT_EQ(vPlacements.size(), 1u);
        EXPECT_EQ(vPlacements[0].m_nAnchor, 0);
        EXPECT_FLOAT_EQ(vPlacements[0].m_fAbsolutePercent, 0.5f);
        vPlacements.clear();
        pCard->GenerateChildPlacements(vPlacements, tree.pCards, 0, 0.6f, 1.0f, 0);
        EXPECT_TRUE(vPlacements.empty());

        EXPECT_FALSE(pCard->AttachChild(0.5f, 0.0f, 1, vPoint, mFrame, mCopy, fPath, fRadius, nullptr, 1,
                                        nullptr, false));

        // The colour at the anchor: the same mesh corners' colours with the same weights.
        const uint32_t auiColors[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF204080u};
        for (uint32_t i = 0; i < 4; ++i)
            pCard->m_sLod0.m_cFirst.m_pVertices[i].m_uiColor = auiColors[i];
        EyeVec3 vColor;
        for (int k = 0; k < 3; ++k)
        {
            const uint32_t c = auiColors[vMeshIndices[static_cast<size_t>(k)]];
            vColor += EyeVec3(static_cast<float>(c & 0xFFu), static_cast<float>((c >> 8) & 0xFFu),
                              static_cast<float>((c >> 16) & 0xFFu)) *
                      (afPoint[k] / 255.0f);
        }
        EXPECT_LT((pCard->GetVertexColorAt(0) - vColor).Length(), 1e-5f);
        // Not on an anchor, or on one the level lacks: black.
        EXPECT_EQ(pCard->GetVertexColorAt(-1), EyeVec3());
        EXPECT_EQ(pCard->GetVertexColorAt(1), EyeVec3());
        abSeen[bFlipped ? 1 : 0] = true;
    }
    EXPECT_TRUE(abSeen[0] && abSeen[1]);
}
} // namespace

namespace
{
// An unwelded card on a coloured trunk takes the trunk's colour at the card's place (before, a branch
// parent answered black).
TEST(CardWeld, UnweldedCardsTakeTheBranchColourAtTheirPlace)
{
    SCardModel tree;
    tree.model.m_bComputeVertexColors = true;
    const char* aszChannels[3] = {"Red", "Green", "Blue"};
    const float afBranch[3] = {0.6f, 0.4f, 0.2f};
    for (int c = 0; c < 3; ++c)
    {
        const std::string strStyle = std::string("Vertex Color:") + aszChannels[c] + ":Style";
        const std::string strValue = std::string("Vertex Color:") + aszChannels[c] + ":Value";
        SCardModel::SetInt(tree.pTrunks, strStyle, 0);
        SCardModel::Curve(tree.pTrunks, strValue)->SetVariance(0.0f);
        SCardModel::SetCurve(tree.pTrunks, strValue, afBranch[c]);
    }
    SCardModel::SetBool(tree.pCards, "Leaves:Weld", false);
    ASSERT_TRUE(tree.Compute());
    ASSERT_FALSE(tree.Cards().empty());
    for (CCardNode* pCard : tree.Cards())
        EXPECT_LT((pCard->m_vParentColor - EyeVec3(afBranch[0], afBranch[1], afBranch[2])).Length(), 0.01f);
}

// A welded card moves along the ray from its tip to its base onto its parent's surface and takes the
// colour of the surface there; an unwelded card stays at its start and keeps no parent colour.
TEST(CardWeld, WeldedCardsSitOnTheSurfaceInItsColour)
{
    for (bool bWeld : {false, true})
    {
        SCOPED_TRACE(bWeld);
        SCardModel tree;
        SCardModel::SetCurve(tree.pCards, "Leaves:Size", 3.0f);
        SCardModel::SetBool(tree.pCards, "Leaves:Weld", bWeld);
        ASSERT_TRUE(tree.Compute());
        // Welding cards keep a weld cache for the parent's placement and weld queries.
        for (CCardNode* pCard : tree.Cards())
            EXPECT_EQ(pCard->m_pWeldCache != nullptr, bWeld);
        // Paint the bark, then compute the cards again on it.
        CSkin& rTrunk = tree.Trunk()->m_sLod0.m_cSkin0;
        ASSERT_GT(rTrunk.m_uiNumVertices, 0u);
        for (uint32_t i = 0; i < rTrunk.m_uiNumVertices; ++i)
            rTrunk.m_pVertices[i].m_uiColor = 0xFF336699u;
        const EyeVec3 vBark(0x99 / 255.0f, 0x66 / 255.0f, 0x33 / 255.0f);
        int nWelded = 0;
        for (CCardNode* pCard : tree.Cards())
        {
            pCard->ComputeNode();
            pCard->ComputeGeometry();
            EXPECT_EQ((pCard->m_uFlags & CCardNode::eFlagWeld) != 0, bWeld);
            EyeVec3 vClosest;
            float fDistance = 0.0f;
            uint32_t uiTriangle = 0;
            tree.Trunk()->FindClosestSkinPoint(pCard->m_vCardPosition, vClosest, fDistance, uiTriangle);
            const float fOffSurface = (vClosest - pCard->m_vCardPosition).Length();
            if (!bWeld)
            {
                EXPECT_EQ(pCard->m_vParentColor, EyeVec3());
                EXPECT_EQ(pCard->m_vCardPosition, pCard->m_vecStart);
                continue;
            }
            ++nWelded;
            EXPECT_LT((pCard->m_vParentColor - vBark).Length(), 1e-5f);
            EXPECT_LT(fOffSurface, 1e-3f);
            // The card is built at its welded position.
            const CSkin& rSkin = pCard->m_sLod0.m_cFirst;
            ASSERT_EQ(rSkin.m_uiNumVertices, 4u);
            EXPECT_LT((((rSkin.m_pVertices[0].m_vPosition + rSkin.m_pVertices[1].m_vPosition) * 0.5f) -
                       pCard->m_vCardPosition)
                          .Length(),
                      1e-4f);
        }
        if (bWeld)
        {
            EXPECT_GT(nWelded, 0);
        }
    }
}
} // namespace

namespace
{
// "AltOffset" goes into the file unless the document's flag byte or the active tree window's option
// holds it back (or there is nothing to keep); hidden cards and autosave copies keep it.
struct SAltOffsetGateCase
{
    const char* szName;
    uint8_t uFlagByte;
    bool bTreeWindowOption;
    bool bAutosaving;
    bool bHidden;
    int32_t nValue;
    bool bWritten;
};

TEST(CardSave, AltOffsetGates)
{
    const SAltOffsetGateCase aCases[] = {
        {"Plain", 0, false, false, false, 7, true},
        {"FlagByte", 1, false, false, false, 7, false},
        {"OtherFlagBit", 0x40, false, false, false, 7, false},
        {"TreeWindowOption", 0, true, false, false, 7, false},
        {"Autosave", 0, false, true, false, 7, true},
        {"Hidden", 0, false, false, true, 7, true},
        {"NoValue", 0, false, false, false, 0, false},
    };
    SCardModel tree;
    ASSERT_TRUE(tree.Compute());
    ASSERT_FALSE(tree.Cards().empty());
    CCardNode* pCard = tree.Cards().front();
    for (const SAltOffsetGateCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        tree.m_cApp.m_bTreeWindowOption = c.bTreeWindowOption;
        tree.m_cApp.m_bAutosaving = c.bAutosaving;
        pCard->SetHidden(c.bHidden);
        pCard->SetSecondValue(0, c.nValue);
        EyeMasterXMLInterface xml;
        xml.NewDocument("Card", "");
        xml.SetFlagByte(c.uFlagByte);
        pCard->Save(&xml);
        xml.GoToBase();
        EXPECT_EQ(xml.ReadInt("AltOffset", -1), c.bWritten ? c.nValue : -1);
    }
    tree.m_cApp.m_bTreeWindowOption = false;
    tree.m_cApp.m_bAutosaving = false;
    pCard->SetHidden(false);
}

// A new card generator's "Leaves:Type" row is the built-in card: material 0 at weight 1, and the cards
// get material 0. The library's materials become the row's choices; a row whose material leaves the
// library falls back to 0.
TEST(CardMaterialChoice, NewRowAndLibraryRefresh)
{
    SCardModel tree;
    EyeMultiProperty* pList = dynamic_cast<EyeMultiProperty*>(tree.pCards->FindProperty("Leaves:Type"));
    ASSERT_NE(pList, nullptr);
    ASSERT_EQ(pList->GetRowCount(), 1u);
    ASSERT_EQ(pList->GetRow(0).size(), 2u);
    EXPECT_EQ(pList->GetRow(0)[0]->GetValue().GetInt(), 0);
    ASSERT_TRUE(pList->GetRow(0)[1]->IsSplineProperty());
    EXPECT_FLOAT_EQ(static_cast<CSplineProperty*>(pList->GetRow(0)[1])->m_fValue, 1.0f);

    tree.pCards->UpdateMaterialChoices({{"Bark", 5}, {"Oak leaf", 7}});
    std::vector<std::string> vNames;
    std::vector<int32_t> vValues;
    ASSERT_TRUE(pList->GetRow(0)[0]->GetChoices(vNames, vValues));
    EXPECT_EQ(vNames, (std::vector<std::string>{"None", "Bark", "Oak leaf"}));
    EXPECT_EQ(vValues, (std::vector<int32_t>{0, 5, 7}));
    EXPECT_EQ(pList->GetRow(0)[0]->GetValue().GetInt(), 0);
    ASSERT_TRUE(tree.Compute());
    ASSERT_FALSE(tree.Cards().empty());
    for (CCardNode* pCard : tree.Cards())
    {
        EXPECT_EQ(pCard->m_nMaterial, 0);
        EXPECT_TRUE(pCard->m_bHasSkin);
    }

    // A known material stays; one the library dropped falls back to 0.
    pList->GetRow(0)[0]->SetInt(5);
    tree.pCards->UpdateMaterialChoices({{"Bark", 5}});
    EXPECT_EQ(pList->GetRow(0)[0]->GetValue().GetInt(), 5);
    tree.pCards->UpdateMaterialChoices({{"Oak leaf", 7}});
    EXPECT_EQ(pList->GetRow(0)[0]->GetValue().GetInt(), 0);
}

// The material choice speaks for the card: a card the season drops raises message 96, a list whose
// materials all weigh nothing raises 68; both leave the card without material (-9) and without mesh.
struct SCardSeasonCase
{
    const char* szName;
    float fSeason;   // the model's season
    float fDropTime; // the cards' "Season:Drop time"
    float fWeight;   // weight of the one row, a material of the library
    int32_t nMessage;
};

TEST(CardMaterialChoice, SeasonMessages)
{
    const SCardSeasonCase aCases[] = {
        {"Kept", 0.2f, 0.75f, 1.0f, 0},
        {"BlownAway", 0.9f, 0.5f, 1.0f, 96},
        {"NoWeight", 0.2f, 0.75f, 0.0f, 68},
    };
    for (const SCardSeasonCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SCardModel tree;
        EyeMultiProperty* pList = dynamic_cast<EyeMultiProperty*>(tree.pCards->FindProperty("Leaves:Type"));
        ASSERT_NE(pList, nullptr);
        ASSERT_EQ(pList->GetRowCount(), 1u);
        // A material of the library (one the library lacks stands for none).
        CAssets* pAssets = tree.model.GetAssets();
        ASSERT_NE(pAssets, nullptr);
        const int32_t nOak = pAssets->GetMaterials()[pAssets->AddMaterial("Oak leaf", -1)].m_nID;
        ASSERT_GT(nOak, 0);
        tree.model.RefreshMaterialChoices(true, false);
        pList->GetRow(0)[0]->SetInt(nOak);
        static_cast<CSplineProperty*>(pList->GetRow(0)[1])->SetValue(c.fWeight);
        for (const char* szName : {"Season:Start offset", "Season:Time scale", "Season:Drop time"})
        {
            CSplineProperty* pCurve = SCardModel::Curve(tree.pCards, szName);
            ASSERT_NE(pCurve, nullptr);
            pCurve->SetVariance(0.0f);
        }
        SCardModel::SetCurve(tree.pCards, "Season:Start offset", 0.0f);
        SCardModel::SetCurve(tree.pCards, "Season:Time scale", 1.0f);
        SCardModel::SetCurve(tree.pCards, "Season:Drop time", c.fDropTime);
        tree.model.m_sTimelineData.m_fSeason = c.fSeason;
        ASSERT_TRUE(tree.Compute());
        const std::vector<CCardNode*> vCards = tree.Cards();
        ASSERT_FALSE(vCards.empty());
        for (CCardNode* pCard : vCards)
        {
            for (int32_t nMessage : {96, 68})
                EXPECT_EQ(HasMessage(tree.pCards, pCard, nMessage), nMessage == c.nMessage) << nMessage;
            EXPECT_EQ(pCard->m_nMaterial, c.nMessage == 0 ? nOak : -9);
            EXPECT_EQ(pCard->m_bHasSkin, c.nMessage == 0);
        }
    }
}
} // namespace

namespace
{
class CardPropertyFile : public CTreeDocumentTestBase
{
};

// The card generator's own settings come back from the model file: curve values and variances, a
// profile curve, switches and a number. (This document's application makes no table rows, so the
// "Leaves:Type" rows are left out here.)
TEST_F(CardPropertyFile, CardSettingsRoundTrip)
{
    CGenerator* pTrunk = AddGenerator("Branch", Model().FindTreeGenerator(), "Trunk");
    ASSERT_NE(pTrunk, nullptr);
    CGenerator* pCards = AddGenerator("Card", pTrunk, "Cards");
    ASSERT_NE(pCards, nullptr);
    struct SCurveSetting
    {
        const char* szName;
        float fValue;
        float fVariance;
    };
    const SCurveSetting aCurves[] = {
        {"Leaves:Size", 2.5f, 0.125f},
        {"Final Adjustments:Up", 0.3f, 0.05f},
        {"Deformation:Scale:Y", 1.75f, 0.0f},
        {"Lighting:Puffiness", 0.6f, 0.0f},
        {"Lighting:Adjustments:Out", -0.2f, 0.0f},
        {"Season:Drop time", 0.4f, 0.1f},
        {"Wind:Scalar", 0.7f, 0.0f},
    };
    for (const SCurveSetting& c : aCurves)
    {
        CSplineProperty* pCurve = dynamic_cast<CSplineProperty*>(pCards->FindProperty(c.szName));
        ASSERT_NE(pCurve, nullptr) << c.szName;
        pCurve->SetValue(c.fValue);
        pCurve->SetVariance(c.fVariance);
    }
    CSplineProperty* pWind = dynamic_cast<CSplineProperty*>(pCards->FindProperty("Wind:Scalar"));
    ASSERT_NE(pWind, nullptr);
    ASSERT_NE(pWind->m_pProfileCurve, nullptr);
    pWind->m_pProfileCurve->SetPreset(KindCurvePreset("Linear decay"));
    pCards->FindProperty("Leaves:Flip")->SetBool(false);
    pCards->FindProperty("Leaves:Weld")->SetBool(true);
    pCards->FindProperty("Wind:Group")->SetInt(1); // the second group, "2"
    pCards->EyePropertyContainer::Update();

    const std::string strFile = Path("card_settings.gxm");
    ASSERT_TRUE(m_pDocument->Save(strFile, false, false));
    CTreeDocument& rCopy = NewDocument();
    m_pApp->m_pDocument = &rCopy;
    ASSERT_TRUE(rCopy.Open(strFile, false));
    CGenerator* pCopy = FindGeneratorByName(rCopy, "Cards");
    ASSERT_NE(pCopy, nullptr);
    for (const SCurveSetting& c : aCurves)
    {
        SCOPED_TRACE(c.szName);
        CSplineProperty* pCurve = dynamic_cast<CSplineProperty*>(pCopy->FindProperty(c.szName));
        ASSERT_NE(pCurve, nullptr);
        EXPECT_FLOAT_EQ(pCurve->m_fValue, c.fValue);
        EXPECT_FLOAT_EQ(pCurve->m_fVariance, c.fVariance);
    }
    CSplineProperty* pCopyWind = dynamic_cast<CSplineProperty*>(pCopy->FindProperty("Wind:Scalar"));
    ASSERT_NE(pCopyWind, nullptr);
    ASSERT_NE(pCopyWind->m_pProfileCurve, nullptr);
    for (float t : {0.0f, 0.25f, 1.0f})
        EXPECT_NEAR(EvaluateCurve(pCopyWind->m_pProfileCurve, t), 1.0f - t, 1e-3f) << t;
    EXPECT_FALSE(pCopy->FindProperty("Leaves:Flip")->GetValue().GetBool());
    EXPECT_TRUE(pCopy->FindProperty("Leaves:Weld")->GetValue().GetBool());
    EXPECT_EQ(pCopy->FindProperty("Wind:Group")->GetValue().GetInt(), 1);
    m_pApp->m_pDocument = m_pDocument.get();
}
} // namespace

namespace
{
// Placement of the default cards for the fixed seeds, recorded once: count, positions along the
// straight trunk, sizes and flips. A change in seeding, placement or flipping moves these.
struct SRecordedCard
{
    EyeVec3 vPosition;
    float fSize;
    bool bFlipped;
};

TEST(CardPlacement, FixedSeedsGiveTheRecordedCards)
{
    const SRecordedCard aRecorded[] = {
        {EyeVec3(8.13f, 0.0f, 5.124f), 1.0f, false}, {EyeVec3(8.13f, 0.0f, 1.278f), 1.0f, true},
        {EyeVec3(8.13f, 0.0f, 0.282f), 1.0f, true},  {EyeVec3(8.13f, 0.0f, 1.812f), 1.0f, false},
        {EyeVec3(8.13f, 0.0f, 3.876f), 1.0f, false}, {EyeVec3(8.13f, 0.0f, 0.576f), 1.0f, false},
        {EyeVec3(8.13f, 0.0f, 2.910f), 1.0f, true},  {EyeVec3(8.13f, 0.0f, 5.838f), 1.0f, false},
    };
    SCardModel tree;
    ASSERT_TRUE(tree.Compute());
    const std::vector<CCardNode*> vCards = tree.Cards();
    ASSERT_EQ(vCards.size(), std::size(aRecorded));
    for (size_t i = 0; i < vCards.size(); ++i)
    {
        SCOPED_TRACE(i);
        const CCardNode* pCard = vCards[i];
        EXPECT_LT((pCard->m_vCardPosition - aRecorded[i].vPosition).Length(), 1e-4f);
        EXPECT_NEAR(pCard->m_fCardSize, aRecorded[i].fSize, 1e-5f);
        EXPECT_EQ((pCard->m_uFlags & CCardNode::eFlagFlipped) != 0, aRecorded[i].bFlipped);
    }
}
} // namespace

namespace
{
// "Lighting:Puffiness" bends each card's normals, binormals and tangents away from the centre of the
// card's box, on top of what the card had without it; positions stay.
TEST(CardLighting, PuffinessBendsFromTheCardCentre)
{
    std::vector<CSkin> vPlain;
    for (float fPuff : {0.0f, 0.6f})
    {
        SCardModel tree;
        SCardModel::SetCurve(tree.pCards, "Lighting:Puffiness", fPuff);
        ASSERT_TRUE(tree.Compute());
        const std::vector<CCardNode*> vCards = tree.Cards();
        ASSERT_FALSE(vCards.empty());
        if (fPuff == 0.0f)
        {
            for (CCardNode* pCard : vCards)
                vPlain.push_back(pCard->m_sLod0.m_cFirst);
            continue;
        }
        ASSERT_EQ(vCards.size(), vPlain.size());
        int nBent = 0;
        for (size_t c = 0; c < vCards.size(); ++c)
        {
            SCOPED_TRACE(c);
            CSkin& rExpected = vPlain[c];
            PuffNormalsFromCenter(fPuff, rExpected, 0, rExpected.m_uiNumVertices);
            const CSkin& rSkin = vCards[c]->m_sLod0.m_cFirst;
            ASSERT_EQ(rSkin.m_uiNumVertices, rExpected.m_uiNumVertices);
            for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
            {
                const SSkinVertex& a = rSkin.m_pVertices[i];
                const SSkinVertex& b = rExpected.m_pVertices[i];
                EXPECT_LT((a.m_vPosition - b.m_vPosition).Length(), 1e-5f) << i;
                EXPECT_LT((a.m_vNormal - b.m_vNormal).Length(), 1e-4f) << i;
                EXPECT_LT((a.m_vBinormal - b.m_vBinormal).Length(), 1e-4f) << i;
                EXPECT_LT((a.m_vTangent - b.m_vTangent).Length(), 1e-4f) << i;
            }
            nBent +=
                (rSkin.m_pVertices[0].m_vNormal - vCards[c]->m_matFrame.GetRow(2)).Length() > 1e-3f ? 1 : 0;
        }
        EXPECT_GT(nBent, 0);
    }
}
} // namespace

// Exported cards carry the physics bone of the trunk where they sit (the root bone 0 without trunk
// bones).
TEST(CardExport, CardsCarryTheBoneOfTheTrunkAtTheirPlace)
{
    for (int nBones : {0, 3})
    {
        SCOPED_TRACE(nBones);
        SCardModel tree;
        SCardModel::SetCurve(tree.pTrunks, "Physics:Bones", static_cast<float>(nBones));
        ASSERT_TRUE(tree.Compute());
        tree.model.RebuildSkeleton();
        CBranchNode* pTrunk = tree.Trunk();
        ASSERT_EQ(pTrunk->m_sLod0.m_vBones.empty(), nBones == 0);
        SExportOptions sOptions;
        CExportContext cContext(&tree.model, sOptions);
        tree.model.CollectExportData(cContext);
        std::set<int32_t> setSeen;
        size_t nCardBatches = 0;
        for (const SExportBatch& rBatch : cContext.m_vBatches)
        {
            if (rBatch.m_pGenerator != tree.pCards)
                continue;
            ++nCardBatches;
            CCardNode* pCard = static_cast<CCardNode*>(rBatch.m_pNode);
            const int32_t nExpected = ExportBoneTest::TrunkBoneAt(pTrunk, pCard->GetEffectiveStartPercent());
            ExportBoneTest::ExpectBoneIds(rBatch.m_pSkin, nExpected);
            setSeen.insert(nExpected);
        }
        EXPECT_EQ(nCardBatches, tree.Cards().size());
        if (nBones > 0)
        {
            EXPECT_GE(setSeen.size(), 2u);
            // A position edit moves the card along the trunk: its bone follows to the new place.
            CCardNode* pLowest = tree.Cards().front();
            for (CCardNode* pCard : tree.Cards())
                if (pCard->GetEffectiveStartPercent() < pLowest->GetEffectiveStartPercent())
                    pLowest = pCard;
            const int32_t nBefore = ExportBoneTest::TrunkBoneAt(pTrunk, pLowest->GetEffectiveStartPercent());
            const int32_t nAtTip = ExportBoneTest::TrunkBoneAt(pTrunk, 1.0f);
            ASSERT_NE(nBefore, nAtTip);
            pLowest->EnsureCommonEdit(CNode::eEditPosition).SetOffsetFloat(1.0f);
            ASSERT_FLOAT_EQ(pLowest->GetEffectiveStartPercent(), 1.0f);
            CExportContext cMoved(&tree.model, sOptions);
            tree.model.CollectExportData(cMoved);
            bool bFound = false;
            for (const SExportBatch& rBatch : cMoved.m_vBatches)
                if (rBatch.m_pNode == pLowest)
                {
                    bFound = true;
                    ExportBoneTest::ExpectBoneIds(rBatch.m_pSkin, nAtTip);
                }
            EXPECT_TRUE(bFound);
        }
    }
}

// Each card's leaf-collision entry: its LOD-0 skin, boxed around the card position by the largest side
// of the skin's box, with the collision rows, the card's parent as owner, grouped under the start of the
// branch the parent grows on; none for style "Nothing" or a hidden generator; restore puts the skin back.
TEST(CardCollision, OneEntryPerCardInItsBranchsGroup)
{
    SCardModel tree;
    SCardModel::SetCurve(tree.pCards, "Collision:Sphere threshold", 0.5f);
    ASSERT_TRUE(tree.Compute());
    const std::vector<CCardNode*> vCards = tree.Cards();
    ASSERT_GE(vCards.size(), 2u);
    struct SCase
    {
        int32_t nStyle;
        bool bEntries;
        uint8_t bIgnoreSiblings;
        uint8_t bKnockOutOthersOnly;
    };
    const SCase aCases[] = {{0, true, 0, 0}, {1, true, 1, 0}, {2, true, 0, 1}, {3, false, 0, 0}};
    for (const SCase& c : aCases)
    {
        SLeafCollisionContext sContext;
        for (CCardNode* pCard : vCards)
        {
            pCard->m_aNodeValues[CCardNode::eCollisionStyle].m_uValue = static_cast<uint32_t>(c.nStyle);
            pCard->ComputeLeafCollision(&sContext);
        }
        if (!c.bEntries)
        {
            EXPECT_TRUE(sContext.m_mapGroups.empty());
            continue;
        }
        ASSERT_EQ(sContext.m_mapGroups.size(), 1u);
        EXPECT_EQ(sContext.m_mapGroups.begin()->first, tree.Trunk()->GetParentNode()->GetStartPosition());
        const std::vector<SLeafCollisionItem>& vItems = sContext.m_mapGroups.begin()->second.m_vItems;
        ASSERT_EQ(vItems.size(), vCards.size());
        for (size_t i = 0; i < vItems.size(); ++i)
        {
            const SLeafCollisionItem& r = vItems[i];
            const CCardNode* pCard = vCards[i];
            const CSkin& rSkin = pCard->m_sLod0.m_cFirst;
            EyeVec3 vMin(FLT_MAX, FLT_MAX, FLT_MAX), vMax(-FLT_MAX, -FLT_MAX, -FLT_MAX);
            for (uint32_t k = 0; k < rSkin.m_uiNumIndices; ++k)
            {
                const EyeVec3 v = rSkin.m_pVertices[rSkin.m_pIndices[k]].m_vPosition;
                vMin = EyeVec3(std::min(vMin.x, v.x), std::min(vMin.y, v.y), std::min(vMin.z, v.z));
                vMax = EyeVec3(std::max(vMax.x, v.x), std::max(vMax.y, v.y), std::max(vMax.z, v.z));
            }
            const EyeVec3 e = vMax - vMin;
            const float fSide = std::max({e.x, e.y, e.z});
            ASSERT_GT(fSide, 0.0f);
            EXPECT_LT((r.m_sBounds.vMin - (pCard->m_vCardPosition - EyeVec3(fSide, fSide, fSide))).Length(),
                      1e-4f);
            EXPECT_LT((r.m_sBounds.vMax - (pCard->m_vCardPosition + EyeVec3(fSide, fSide, fSide))).Length(),
                      1e-4f);
            EXPECT_NEAR(r.m_fRadius, 2.0f * fSide, 1e-4f);
            EXPECT_EQ(r.m_pOwner, tree.Trunk());
            EXPECT_EQ(r.m_pNode, pCard);
            EXPECT_EQ(r.m_nIndexCount, static_cast<int32_t>(rSkin.m_uiNumIndices));
            EXPECT_EQ(r.m_pVertices, rSkin.m_pVertices);
            EXPECT_GT(r.m_fWeight, 0.0f);
            EXPECT_LE(r.m_fWeight, 1.0f);
            EXPECT_NEAR(r.m_fSphereFactor, 0.0625f, 1e-6f);
            EXPECT_EQ(r.m_bSpherical, 1);
            EXPECT_EQ(r.m_bFrond, 0);
            EXPECT_EQ(r.m_bIgnoreSiblings, c.bIgnoreSiblings);
            EXPECT_EQ(r.m_bKnockOutOthersOnly, c.bKnockOutOthersOnly);
        }
    }

    // Restore, then a hidden generator.
    CCardNode* pCard = vCards.front();
    pCard->m_aNodeValues[CCardNode::eCollisionStyle].m_uValue = 0;
    CSkin& rSkin = pCard->m_sLod0.m_cFirst;
    std::vector<EyeVec3> vRest;
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
    {
        vRest.push_back(rSkin.m_pVertices[i].m_vPosition);
        rSkin.m_pVertices[i].m_vPosition += EyeVec3(0.0f, 3.0f, 0.0f);
    }
    SLeafCollisionContext sRestore;
    sRestore.m_bRestore = true;
    pCard->ComputeLeafCollision(&sRestore);
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        EXPECT_LT((rSkin.m_pVertices[i].m_vPosition - vRest[i]).Length(), 1e-5f) << i;
    tree.pCards->SetHidden(true);
    SLeafCollisionContext sHidden;
    pCard->ComputeLeafCollision(&sHidden);
    EXPECT_TRUE(sHidden.m_mapGroups.empty());
    tree.pCards->SetHidden(false);
}

// The card's six handles: four dials at its spot on the parent sized by half the card size, then the
// position and rotation handles at its start; a short list is written as far as it reaches.
TEST(CardManipulators, SixHandlesFromTheFirstIndex)
{
    SCardModel tree;
    ASSERT_TRUE(tree.Compute());
    CCardNode* pCard = tree.Cards().front();
    pCard->RefreshNodeProperties();
    std::vector<void*> vRoom(1, nullptr);
    pCard->AddManipulators(vRoom);
    ASSERT_EQ(pCard->m_nFirstManipulator, 1);
    ASSERT_EQ(vRoom.size(), 7u);
    std::vector<SManipulator> vList(7);
    pCard->BuildManipulators(vList, nullptr);
    const float m = 0.5f * pCard->m_fCardSize;
    ASSERT_GT(m, 0.0f);
    const struct
    {
        const char* m_szName;
        int32_t m_nKind;
        int32_t m_nRecord; // -1 the common position row, -2 the common rotation row
        float m_fSize;
        float m_fInner, m_fOuter;
        int32_t m_nSegments;
        float m_fDrag;
        int32_t m_nHandleCode;
        uint8_t m_uSecondFlag;
    } aCases[] = {{"Up rotation", 4, CCardNode::eFinalUp, m, 2.0f * m, 2.45f * m, 49, 500.0f, -1, 0},
                  {"Right rotation", 4, CCardNode::eFinalRight, m, 2.0f * m, 2.45f * m, 49, -500.0f, -1, 0},
                  {"Out rotation", 4, CCardNode::eFinalOut, m, 2.0f * m, 2.45f * m, 49, 500.0f, -1, 0},
                  {"Size", 4, CCardNode::eSize, m, 2.6f * m, 3.05f * m, 23, 100.0f, 0, 1},
                  {"Position", 5, -1, 0.25f * m, 0.0f, 0.0f, 0, 500.0f, -1, 0},
                  {"Rotation", 4, -2, m, -1.0f, -1.0f, 90, -500.0f, -1, 0}};
    for (size_t k = 0; k < 6; ++k)
    {
        const auto& c = aCases[k];
        const SManipulator& r = vList[1 + k];
        EXPECT_EQ(r.m_strName, c.m_szName);
        EXPECT_EQ(r.m_pOwner, pCard);
        EXPECT_EQ(r.m_nKind, c.m_nKind);
        EyeProperty* pExpected = c.m_nRecord == -1   ? pCard->m_apNodeProperties[CNode::ePropPosition]
                                 : c.m_nRecord == -2 ? pCard->m_apNodeProperties[CNode::ePropRotation]
                                                     : FindNodeRecordRow(pCard, c.m_nRecord);
        EXPECT_EQ(r.m_pProperty, pExpected) << c.m_szName;
        EXPECT_NE(r.m_pProperty, nullptr) << c.m_szName;
        EXPECT_NEAR(r.m_fSize, c.m_fSize, 1e-5f);
        if (c.m_fInner >= 0.0f)
        {
            EXPECT_NEAR(r.m_fInnerRadius, c.m_fInner, 1e-5f) << c.m_szName;
            EXPECT_NEAR(r.m_fOuterRadius, c.m_fOuter, 1e-5f) << c.m_szName;
        }
        EXPECT_EQ(r.m_nSegments, c.m_nSegments);
        EXPECT_FLOAT_EQ(r.m_afDragScale[1], c.m_fDrag);
        EXPECT_EQ(r.m_nHandleCode, c.m_nHandleCode);
        EXPECT_EQ(r.m_uSecondFlag, c.m_uSecondFlag);
        EXPECT_FLOAT_EQ(r.m_fHandleWidth, 0.05f * m);
    }
    // The rotation ring sits 1.5 parent radii out, a quarter card wide; the position handle drags along
    // 30 parent lengths.
    EXPECT_NEAR(vList[6].m_fOuterRadius - vList[6].m_fInnerRadius, 0.25f * m, 1e-5f);
    EXPECT_FLOAT_EQ(vList[5].m_afDragScale[0], 30.0f * tree.Trunk()->GetLength());
    EXPECT_EQ(vList[5].m_vPosition, vList[6].m_vPosition);

    std::vector<SManipulator> vShort(4);
    pCard->BuildManipulators(vShort, nullptr);
    EXPECT_EQ(vShort[3].m_strName, "Out rotation");
}

namespace
{
// A season light that pushes upward at its strength everywhere.
class CCardSeasonLight : public CForceObject
{
  public:
    explicit CCardSeasonLight(CTreeModel* pModel) : CForceObject(pModel)
    {
        FindProperty("Force:Type")->SetInt(8);
        FindProperty("Force:Enabled")->SetBool(true);
    }
    void ApplyForce(int32_t, int32_t, float fStrength, const EyeVec3&, const EyeMatrix3&, const EyeVec3&,
                    const EyeMatrix3&, const EyeVec3&, const EyeVec3&, EyeVec3& rvOut, int32_t) override
    {
        rvOut += EyeVec3(0.0f, 0.0f, 1.0f) * fStrength;
    }
};
} // namespace

// A card's season value: its start offset plus the offset it inherited at placement plus the push of
// season lights bound to its generator (switched on, at the entry's strength), clamped to 0..1.
TEST(CardSeason, InheritedOffsetAndSeasonLights)
{
    SCardModel tree;
    for (const char* szName : {"Season:Start offset", "Season:Time scale", "Season:Drop time"})
        SCardModel::Curve(tree.pCards, szName)->SetVariance(0.0f);
    SCardModel::SetCurve(tree.pCards, "Season:Start offset", 0.1f);
    SCardModel::SetCurve(tree.pCards, "Season:Time scale", 0.0f);
    SCardModel::SetCurve(tree.pCards, "Season:Drop time", 1.0f);
    ASSERT_TRUE(tree.Compute());
    CCardNode* pCard = tree.Cards().front();
    EXPECT_NEAR(pCard->GetSeasonState().m_fSeasonPosition, 0.1f, 1e-5f);
    pCard->m_fChainOffset = 0.2f;
    EXPECT_NEAR(pCard->GetSeasonState().m_fSeasonPosition, 0.3f, 1e-5f);

    CCardSeasonLight cLight(&tree.model);
    SGeneratorForce sEntry;
    sEntry.m_pOwner = tree.pCards;
    sEntry.m_pForce = &cLight;
    sEntry.m_pStrengthProperty = AddSplineProperty(tree.pCards, "Forces:Light");
    sEntry.m_pStrengthProperty->m_bUseEnabled = 1;
    sEntry.m_pStrengthProperty->m_fValue = 0.4f;
    struct SCase
    {
        bool bEntryOn;
        bool bShifts;
    };
    for (const SCase& c : {SCase{false, false}, SCase{true, true}})
    {
        sEntry.m_pStrengthProperty->m_bEnabled = c.bEntryOn ? 1 : 0;
        tree.pCards->m_vGeneratorForces.assign(1, sEntry);
        const float f = pCard->GetSeasonState().m_fSeasonPosition;
        if (!c.bShifts)
        {
            EXPECT_NEAR(f, 0.3f, 1e-5f);
            continue;
        }
        // The push lies between 0 and the light's strength, and the same for every call.
        EXPECT_GE(f, 0.3f - 1e-6f);
        EXPECT_LE(f, 0.7f + 1e-6f);
        EXPECT_EQ(f, pCard->GetSeasonState().m_fSeasonPosition);
    }
    // The other cards (no inherited offset) are pushed above their start offset.
    bool bAnyPushed = false;
    for (CCardNode* p : tree.Cards())
        if (p != pCard)
            bAnyPushed = bAnyPushed || p->GetSeasonState().m_fSeasonPosition > 0.1f + 1e-4f;
    EXPECT_TRUE(bAnyPushed);
    tree.pCards->m_vGeneratorForces.clear();
}

namespace
{
class CCardOverlayTest : public CGLTest
{
  protected:
    // The line segments the card's overlays hand to OpenGL, in feedback mode.
    static int CountOverlayLines(CCardNode* pCard)
    {
        std::vector<GLfloat> vBuffer(1 << 16);
        glFeedbackBuffer(static_cast<GLsizei>(vBuffer.size()), GL_3D, vBuffer.data());
        glRenderMode(GL_FEEDBACK);
        pCard->DrawNode(false, 0, 0, nullptr);
        const GLint nValues = glRenderMode(GL_RENDER);
        int nLines = 0;
        for (GLint i = 0; i < nValues;)
        {
            const GLfloat fToken = vBuffer[static_cast<size_t>(i)];
            if (fToken != GL_LINE_TOKEN && fToken != GL_LINE_RESET_TOKEN)
            {
                ADD_FAILURE() << "token " << fToken;
                break;
            }
            ++nLines;
            i += 7;
        }
        return nLines;
    }
};

// The parent-puffiness anchor ("Lighting" draw flag) shows on a selected card and on the model's current
// node while its generator is selected: a cross of three lines and one line per vertex; nothing on
// another card of the selected generator, nor without the flag.
TEST_F(CCardOverlayTest, PuffinessAnchorOnTheSelectedAndTheCurrentCard)
{
    SCardModel tree;
    ASSERT_TRUE(tree.Compute());
    const std::vector<CCardNode*> vCards = tree.Cards();
    ASSERT_GE(vCards.size(), 2u);
    CCardNode* pCard = vCards.front();
    const int nWithAnchor = 3 + static_cast<int>(pCard->m_sLod0.m_cFirst.m_uiNumVertices);
    ASSERT_GT(nWithAnchor, 3);
    const HandOverTest::CFeedbackView cView;
    struct SOverlayCase
    {
        uint32_t uiFlags;
        bool bNodeSelected;
        bool bGeneratorSelected;
        bool bCurrent;
        int nLines;
    };
    const SOverlayCase aCases[] = {
        {0x80, true, false, false, nWithAnchor},
        {0x80, false, true, true, nWithAnchor},
        {0x80, false, true, false, 0},
        {0x80, false, false, true, 0},
        {0x00, true, false, true, 0},
    };
    for (const SOverlayCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.uiFlags << " " << c.bNodeSelected << c.bGeneratorSelected << c.bCurrent);
        tree.model.m_uiDrawFlags = c.uiFlags;
        // The flags themselves: in generator edit mode selecting a node would select its generator.
        if (pCard->IsSelected() != c.bNodeSelected)
            pCard->ToggleSelected();
        if (tree.pCards->IsSelected() != c.bGeneratorSelected)
            tree.pCards->ToggleSelected();
        tree.model.m_pRayCastTarget = c.bCurrent ? pCard : vCards.back();
        EXPECT_EQ(CountOverlayLines(pCard), c.nLines);
    }
    tree.model.m_pRayCastTarget = nullptr;
}

// A card whose placement is knocked out after it was built keeps its skin, but draws no overlay, is
// neither collected nor uploaded, gives no leaf-collision item and is not exported.
TEST_F(CCardOverlayTest, ARejectedCardIsNeitherDrawnCollectedUploadedCollidedNorExported)
{
    SCardModel tree;
    SCardModel::SetCurve(tree.pCards, "Generation:Frequency", 16.0f);
    ASSERT_TRUE(tree.Compute());
    SCardModel::SetCurve(tree.pCards, "Generation:Knockout", 0.5f);
    ASSERT_TRUE(tree.Compute());
    tree.model.m_uiDrawFlags = 0x100;
    tree.pCards->ToggleSelected();
    tree.pCards->ResizeGeometryBatches(1);
    tree.pCards->m_vGeometryBatches[0].resize(1);
    const HandOverTest::CFeedbackView cView;
    int nRejected = 0;
    int nShown = 0;
    for (CCardNode* pCard : tree.Cards())
    {
        const int nLines = CountOverlayLines(pCard);
        const HandOverTest::SHandedOver s = HandOverTest::HandOver(pCard, &tree.model);
        SLeafCollisionContext sContext;
        pCard->ComputeLeafCollision(&sContext);
        if (!pCard->IsRejected())
        {
            nShown += nLines > 0 && !s.vBatches.empty() && s.bUploaded && !sContext.m_mapGroups.empty() &&
                              s.nExportBatches > 0
                          ? 1
                          : 0;
            continue;
        }
        ++nRejected;
        EXPECT_GT(pCard->m_sLod0.m_cFirst.m_uiNumIndices, 0u);
        EXPECT_EQ(nLines, 0);
        EXPECT_TRUE(s.vBatches.empty());
        EXPECT_FALSE(s.bUploaded);
        EXPECT_TRUE(sContext.m_mapGroups.empty());
        EXPECT_EQ(s.nExportBatches, 0u);
    }
    EXPECT_GT(nRejected, 2);
    EXPECT_GT(nShown, 2);
}

// The leaf-type rows (material, weight) go over to a card generator whose list is empty.
TEST(CardMaterialChoice, LeafTypeRowsCopyIntoAnEmptyList)
{
    SCardModel tree;
    CGenerator* pTarget = tree.AddGeneratorOf<CCardNode>(tree.pTrunks, "Target cards");
    const std::vector<int32_t> vMaterials = LeafTypeRowsTest::AddTwoMaterials(tree.model);
    ASSERT_EQ(vMaterials.size(), 2u);
    LeafTypeRowsTest::ExpectLeafTypeRowsCopied(*tree.pCards->GetTemplateNode(), tree.pCards, pTarget,
                                               CCardNode::eType, {{vMaterials[0]}, {vMaterials[1]}});
}
} // namespace
