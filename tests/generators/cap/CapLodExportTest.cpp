// Caps across levels of detail (present where their branch is, collapsed into the branch end where it
// is dropped), their export batches, and a model file with caps saved, opened and saved again.

#include "tests/generators/ExportBoneSupport.h"
#include "tests/generators/cap/CapTestSupport.h"
#include "generators/common/Manipulator.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include "export/context/ExportContext.h"
#include "model/graph/AssetChoices.h"

using namespace CapTest;

namespace
{
// Caps are decorations: the Decorations curve thins them out on its own, and a cap also leaves with its
// branch. Either way the level before collapses into the branch end.
struct SCapLodCase
{
    const char* szName;
    int nBranchesPreset;
    int nDecorationsPreset;
    bool bBranchesDrop;    // some limbs leave a level
    bool bDecorationsDrop; // some caps leave a level whose limb stays
};

TEST(CapLod, CapsFollowTheirBranchAndTheDecorationsCurve)
{
    const SCapLodCase aCases[] = {
        {"BranchesDecay", KindCurvePreset("Linear decay"), KindCurvePreset("Max"), true, false},
        {"DecorationsDecay", KindCurvePreset("Max"), KindCurvePreset("Linear decay"), false, true},
    };
    for (const SCapLodCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SCapModel tree(false);
        CGenerator* pLimbs = tree.AddBranches(tree.pTrunks, 12, "Limbs");
        SCapModel::SetCurve(pLimbs, "Spine:Length:Absolute", 3.0f);
        SCapModel::SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
        tree.AddCaps(pLimbs);
        SCapModel::SetCurve(tree.pCaps, "Segments:Rings", 3.0f);
        tree.model.m_cLodBranchesCurve.SetPreset(c.nBranchesPreset);
        tree.model.m_cLodDecorationsCurve.SetPreset(c.nDecorationsPreset);
        tree.model.m_bLodEnabled = true;
        tree.model.m_nLodCount = 3;
        ASSERT_TRUE(tree.Compute());
        tree.model.ComputeLods();

        ASSERT_EQ(tree.pCaps->GetNodes().size(), pLimbs->GetNodes().size());
        int nLimbDropped = 0;
        int nCapDropped = 0;
        int nKept = 0;
        for (CNode* pNode : tree.pCaps->GetNodes())
        {
            CCapNode* pCap = static_cast<CCapNode*>(pNode);
            CBranchNode* pLimb = static_cast<CBranchNode*>(pCap->GetParentNode());
            ASSERT_NE(pLimb, nullptr);
            ASSERT_EQ(pCap->m_vLods.size(), 2u);
            EXPECT_FALSE(pCap->GetLevel(0)->IsEmpty());
            // The cap is ranked with the decorations at every level.
            auto CapRemoved = [&](int32_t nLevel)
            {
                const SNodeLodState* pState = tree.model.GetNodeLodState(pCap, nLevel);
                EXPECT_NE(pState, nullptr) << nLevel;
                return pState != nullptr && pState->m_bRemoved;
            };
            auto Gone = [&](int32_t nLevel) { return pLimb->IsLodDegenerate(nLevel) || CapRemoved(nLevel); };
            for (int32_t nLod = 1; nLod <= 2; ++nLod)
            {
                SCOPED_TRACE(nLod);
                const SCapLod& rLevel = *pCap->GetLevel(nLod);
                const SCapLod& rPrevious = *pCap->GetLevel(nLod - 1);
                std::vector<CSkin*> vSkins;
                pCap->CollectSkins(nLod, vSkins);
                if (Gone(nLod))
                {
                    if (pLimb->IsLodDegenerate(nLod))
                        ++nLimbDropped;
                    else
                        ++nCapDropped;
                    EXPECT_TRUE(rLevel.IsEmpty());
                    EXPECT_TRUE(vSkins.empty());
                    // The level before collapses into the limb's end, unless it was gone already.
                    if (!rPrevious.IsEmpty())
                    {
                        const EyeVec3 vEnd = pLimb->m_sLod0.m_vSpine.back().m_vPosition;
                        for (const CSkin* pSkin : {&rPrevious.m_cSurface, &rPrevious.m_cLip})
                            for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
                                EXPECT_LT((pSkin->m_pVertices[i].m_vLodPosition - vEnd).Length(), 1e-5f);
                    }
                    continue;
                }
                ++nKept;
                EXPECT_FALSE(rLevel.IsEmpty());
                ASSERT_EQ(vSkins.size(), 2u);
                const SSpinePoint& rEnd = pLimb->GetLodRecord(nLod)->m_vSpine.back();
                const uint32_t N = static_cast<uint32_t>(rEnd.m_nRingCount - 1);
                // "Dynamic LOD:Ring segments" falls linearly: the last level is the flat fan.
                if (nLod == 2)
                {
                    EXPECT_EQ(rLevel.m_cSurface.GetTriangleCount(), N - 2);
                }
                else
                {
                    EXPECT_EQ(rLevel.m_cSurface.m_uiNumVertices % N, 1u);
                }
                EXPECT_TRUE(BranchTest::IndicesInside(rLevel.m_cSurface));
                EXPECT_TRUE(BranchTest::IndicesInside(rLevel.m_cLip));
                // A level followed by a kept one blends to nothing: its LOD positions are its positions.
                if (nLod == 2 || !Gone(nLod + 1))
                {
                    for (uint32_t i = 0; i < rLevel.m_cSurface.m_uiNumVertices; ++i)
                        EXPECT_EQ(rLevel.m_cSurface.m_pVertices[i].m_vLodPosition,
                                  rLevel.m_cSurface.m_pVertices[i].m_vPosition);
                }
            }
        }
        EXPECT_EQ(nLimbDropped > 0, c.bBranchesDrop);
        EXPECT_EQ(nCapDropped > 0, c.bDecorationsDrop);
        EXPECT_GT(nKept, 0);
        // The node keeps its position whatever its levels do.
        for (CNode* pNode : tree.pCaps->GetNodes())
            EXPECT_TRUE(pNode->m_bValidPosition);
    }
}

TEST(CapExport, LipWithTheBranchesAndSurfaceAsCap)
{
    SCapModel tree;
    ASSERT_TRUE(tree.Compute());
    CCapNode* pCap = tree.Cap();
    ASSERT_NE(pCap, nullptr);
    SExportOptions sOptions;
    CExportContext cContext(&tree.model, sOptions);
    tree.model.CollectExportData(cContext);
    std::vector<const SExportBatch*> vCapBatches;
    for (const SExportBatch& rBatch : cContext.m_vBatches)
        if (rBatch.m_pNode == pCap)
            vCapBatches.push_back(&rBatch);
    ASSERT_EQ(vCapBatches.size(), 2u);
    EXPECT_EQ(vCapBatches[0]->m_eGeometryType, eExportBranches);
    EXPECT_EQ(vCapBatches[0]->m_pSkin, &pCap->m_sLod0.m_cLip);
    EXPECT_EQ(vCapBatches[0]->m_nMaterial, tree.Trunk()->m_nMaterialId);
    EXPECT_EQ(vCapBatches[1]->m_eGeometryType, eExportCaps);
    EXPECT_EQ(vCapBatches[1]->m_pSkin, &pCap->m_sLod0.m_cSurface);
    EXPECT_EQ(vCapBatches[1]->m_nMaterial, pCap->m_nCapMaterial);
    // The value after the type: 0 for the lip, 1 for the surface.
    EXPECT_EQ(vCapBatches[0]->m_nPart, 0);
    EXPECT_EQ(vCapBatches[1]->m_nPart, 1);

    // A hidden cap generator exports nothing of the cap.
    tree.pCaps->SetHidden(true);
    CExportContext cHidden(&tree.model, sOptions);
    tree.model.CollectExportData(cHidden);
    for (const SExportBatch& rBatch : cHidden.m_vBatches)
        EXPECT_NE(rBatch.m_pNode, pCap);
}

class CapModelFile : public CTreeDocumentTestBase
{
};

TEST_F(CapModelFile, CapsRoundTripThroughTheModelFile)
{
    CGenerator* pTrunk = AddGenerator("Branch", Model().FindTreeGenerator(), "Trunk");
    ASSERT_NE(pTrunk, nullptr);
    static_cast<CSplineProperty*>(pTrunk->FindProperty("Spine:Orientation:Start angle"))->SetValue(0.5f);
    pTrunk->EyePropertyContainer::Update();
    CGenerator* pCaps = AddGenerator("Cap", pTrunk, "Caps");
    ASSERT_NE(pCaps, nullptr);
    pCaps->FindProperty("Generation:Shared:Extend parent")->SetInt(1);
    static_cast<CSplineProperty*>(pCaps->FindProperty("Cap:Offset"))->SetValue(0.3f);
    static_cast<CSplineProperty*>(pCaps->FindProperty("Segments:Rings"))->SetValue(4.0f);
    pCaps->EyePropertyContainer::Update();
    Model().MarkAllDirty();
    ASSERT_TRUE(Model().ComputeModel());
    ASSERT_EQ(pCaps->GetNodes().size(), 1u);
    const CCapNode* pCap = static_cast<const CCapNode*>(pCaps->GetNodes().front());
    const uint32_t uiVertices = pCap->m_sLod0.m_cSurface.m_uiNumVertices;
    ASSERT_GT(uiVertices, 0u);

    const std::string strFirst = Path("caps.gxm");
    ASSERT_TRUE(m_pDocument->Save(strFirst, false, false));
    ASSERT_TRUE(m_pDocument->Save(strFirst, false, false));
    const std::string strFirstText =
        BranchTest::WithoutRecordGuids(WithoutSaveDate(ReadDocumentText(strFirst)));

    CTreeDocument& rCopy = NewDocument();
    m_pApp->m_pDocument = &rCopy;
    ASSERT_TRUE(rCopy.Open(strFirst, false));
    rCopy.m_cTreeModel.MarkAllDirty();
    ASSERT_TRUE(rCopy.m_cTreeModel.ComputeModel());
    CGenerator* pCopyCaps = FindGeneratorByName(rCopy, "Caps");
    ASSERT_NE(pCopyCaps, nullptr);
    ASSERT_EQ(pCopyCaps->GetNodes().size(), 1u);
    const CCapNode* pCopyCap = static_cast<const CCapNode*>(pCopyCaps->GetNodes().front());
    EXPECT_EQ(pCopyCap->m_sLod0.m_cSurface.m_uiNumVertices, uiVertices);
    EXPECT_FLOAT_EQ(pCopyCap->GetValueFloat(CCapNode::eOffset), 0.3f);
    const std::string strSecond = Path("caps2.gxm");
    ASSERT_TRUE(rCopy.Save(strSecond, false, false));
    m_pApp->m_pDocument = m_pDocument.get();
    EXPECT_EQ(FirstDifference(strFirstText,
                              BranchTest::WithoutRecordGuids(WithoutSaveDate(ReadDocumentText(strSecond)))),
              "");
}
} // namespace

// The cap's lip and surface carry the physics bone of the branch end they close: the root bone 0
// without trunk bones, else the trunk's last bone.
TEST(CapExport, LipAndSurfaceCarryTheBoneOfTheBranchEnd)
{
    for (int nBones : {0, 3})
    {
        SCOPED_TRACE(nBones);
        SCapModel tree;
        SCapModel::SetCurve(tree.pTrunks, "Physics:Bones", static_cast<float>(nBones));
        ASSERT_TRUE(tree.Compute());
        tree.model.RebuildSkeleton();
        CCapNode* pCap = tree.Cap();
        ASSERT_NE(pCap, nullptr);
        const std::vector<SBone>& vBones = tree.Trunk()->m_sLod0.m_vBones;
        ASSERT_EQ(vBones.empty(), nBones == 0);
        const int32_t nExpected = vBones.empty() ? 0 : vBones.back().m_nId;
        EXPECT_EQ(ExportBoneTest::TrunkBoneAt(tree.Trunk(), pCap->GetEffectiveStartPercent()), nExpected);
        SExportOptions sOptions;
        CExportContext cContext(&tree.model, sOptions);
        tree.model.CollectExportData(cContext);
        int nCapBatches = 0;
        for (const SExportBatch& rBatch : cContext.m_vBatches)
        {
            if (rBatch.m_pNode != pCap)
                continue;
            ++nCapBatches;
            ExportBoneTest::ExpectBoneIds(rBatch.m_pSkin, nExpected);
        }
        EXPECT_EQ(nCapBatches, 2);
    }
}

// The lip's material comes from the branch's end-material slot: the branch material for its ordinary
// and extension slots, the last dropped material (with its UV area) when the branch has UV drops, 0
// for a branch with UV drops but none dropped and for any other slot.
TEST(CapLip, MaterialOfTheBranchsEndSlot)
{
    SCapModel tree;
    ASSERT_TRUE(tree.Compute());
    CBranchNode* pTrunk = tree.Trunk();
    pTrunk->m_nMaterialId = 4;
    struct SCase
    {
        int32_t nSlot;
        int32_t nDrops; // -1: no UV tiling
        int32_t nMaterial;
        int32_t nUvArea;
    };
    const SCase aCases[] = {{CBranchNode::eMaterialsBranch, -1, 4, -10},
                            {CBranchNode::eMaterialsExtension, -1, 4, -10},
                            {7, -1, 0, -10},
                            {CBranchNode::eMaterialsBranch, 0, 0, -10},
                            {CBranchNode::eMaterialsBranch, 2, 12, 3},
                            {CBranchNode::eMaterialsExtension, 2, 4, -10}};
    for (const SCase& c : aCases)
    {
        pTrunk->m_pUvTiling.reset();
        if (c.nDrops >= 0)
        {
            pTrunk->m_pUvTiling = std::make_unique<SBranchUvTiling>();
            for (int32_t i = 0; i < c.nDrops; ++i)
                pTrunk->m_pUvTiling->m_vDrops.push_back(SMaterialCandidate{11 + i, 1.0f, 2 + i});
        }
        int32_t nUvArea = 99;
        EXPECT_EQ(CCapNode::LipMaterialForSlot(pTrunk, c.nSlot, nUvArea), c.nMaterial) << c.nSlot << " " << c.nDrops;
        EXPECT_EQ(nUvArea, c.nUvArea) << c.nSlot << " " << c.nDrops;
    }
    pTrunk->m_pUvTiling.reset();
    // The trunk answers its ordinary slot: the lip exported with the cap takes the trunk's material.
    EXPECT_EQ(pTrunk->GetReferenceRecord(), CBranchNode::eMaterialsBranch);
}

// The cap's seven dials around the trunk's end, moved along the spine by the cap's offset; each dial
// edits its record and carries the record as its handle code; a short list is written as far as it
// reaches.
TEST(CapManipulators, SevenDialsAroundTheBranchEnd)
{
    SCapModel tree;
    SCapModel::SetCurve(tree.pCaps, "Cap:Offset", 0.5f);
    ASSERT_TRUE(tree.Compute());
    CCapNode* pCap = tree.Cap();
    ASSERT_NE(pCap, nullptr);
    pCap->RefreshNodeProperties();
    std::vector<void*> vRoom;
    pCap->AddManipulators(vRoom);
    ASSERT_EQ(pCap->m_nFirstManipulator, 0);
    ASSERT_EQ(vRoom.size(), 7u);
    std::vector<SManipulator> vList(7);
    pCap->BuildManipulators(vList, nullptr);
    const SSpinePoint& E = tree.End();
    const EyeVec3 vExpected = E.m_vPosition + E.m_mOrientation.GetRow(2) * (E.m_fRadius * 0.5f);
    const struct
    {
        const char* m_szName;
        int32_t m_nRecord;
        float m_fDrag;
        float m_fInner;
        int32_t m_nSegments;
        uint8_t m_uSecondFlag;
    } aCases[] = {{"Angle", CCapNode::eAngle, 500.0f, 2.16f, 24, 0},
                  {"Slope", CCapNode::eSlope, -250.0f, 2.16f, 24, 0},
                  {"Slope", CCapNode::eSlope, -250.0f, 2.16f, 24, 0},
                  {"Displacement", CCapNode::eDisplacementAmount, 500.0f, 2.52f, 24, 1},
                  {"Offset", CCapNode::eOffset, 500.0f, 2.16f, 24, 1},
                  {"Lip thickness", CCapNode::eLipThickness, -500.0f, 0.9f, 12, 1},
                  {"Lip height", CCapNode::eLipHeight, 250.0f, 0.9f, 24, 1}};
    for (size_t k = 0; k < 7; ++k)
    {
        const auto& c = aCases[k];
        const SManipulator& r = vList[k];
        EXPECT_EQ(r.m_strName, c.m_szName);
        EXPECT_EQ(r.m_nKind, 4);
        EXPECT_EQ(r.m_nHandleCode, c.m_nRecord);
        EXPECT_EQ(r.m_pProperty, FindNodeRecordRow(pCap, c.m_nRecord)) << c.m_szName;
        EXPECT_NE(r.m_pProperty, nullptr) << c.m_szName;
        EXPECT_FLOAT_EQ(r.m_afDragScale[0], c.m_fDrag);
        EXPECT_FLOAT_EQ(r.m_fInnerRadius, c.m_fInner);
        EXPECT_EQ(r.m_nSegments, c.m_nSegments);
        EXPECT_EQ(r.m_uSecondFlag, c.m_uSecondFlag);
        EXPECT_FLOAT_EQ(r.m_fSize, 1.8f);
        EXPECT_FLOAT_EQ(r.m_fHandleWidth, 0.027f);
        EXPECT_LT((r.m_vPosition - vExpected).Length(), 1e-4f);
    }
    // The two slope dials share the ring on either side of the quarter turn.
    EXPECT_FLOAT_EQ(vList[1].m_fEndAngle, 1.4137167f);
    EXPECT_FLOAT_EQ(vList[2].m_fStartAngle, 1.7278761f);

    std::vector<SManipulator> vShort(3);
    pCap->BuildManipulators(vShort, nullptr);
    EXPECT_EQ(vShort[2].m_strName, "Slope");
}
