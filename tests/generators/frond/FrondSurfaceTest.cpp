// The frond kind's identity and schema, its flat surface (vertex and triangle counts, both faces of a
// two-sided frond), its levels of detail, its export batches, its model-file value and the same
// result at any number of threads.

#include "tests/generators/frond/FrondTestSupport.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include "export/context/ExportContext.h"
#include "generators/fin/FinNode.h"

#include <omp.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <set>
#include <utility>

using namespace FrondTest;

namespace
{
EyeGuid GuidOf(std::initializer_list<uint8_t> aBytes)
{
    uint8_t a[16] = {};
    std::copy(aBytes.begin(), aBytes.end(), a);
    return EyeGuid::FromBytes(a);
}

TEST(FrondKind, FrondAndFinEachHaveTheirOwnGeneratorGuid)
{
    CFrondNode cFrond;
    CFinNode cFin;
    EXPECT_EQ(cFrond.GetClassGuid(), GuidOf({0x60, 0x18, 0x5C, 0xC8, 0xFB, 0x49, 0xEA, 0x4E, 0xA0, 0x11, 0xFD,
                                             0x97, 0xE5, 0x22, 0x84, 0xC7}));
    // The frond keeps the generator identifier both kinds once shared.
    EXPECT_EQ(cFrond.GetKindGuid(), GuidOf({0xF1, 0xDC, 0xE2, 0x35, 0x2B, 0x97, 0x74, 0x43, 0xA4, 0x46, 0xD7,
                                            0xBF, 0xCB, 0x04, 0x96, 0x4A}));
    EXPECT_NE(cFin.GetKindGuid(), cFrond.GetKindGuid());
    EXPECT_NE(cFin.GetClassGuid(), cFrond.GetClassGuid());
}

struct SRecordCase
{
    int32_t nRecord;
    const char* szName;
    EyeProperty::EType eType;
    float fDefault;
    float fMin;
    float fMax;
    int32_t nSeed;
    bool bCurve;
};

TEST(FrondKind, PropertyRecordsCarryTheKindsSchema)
{
    CFrondNode cFrond;
    cFrond.BuildPropertyRecords();
    const TPropertyRecords& vRecords = GetFrondPropertyRecords();
    ASSERT_EQ(vRecords.size(), 73u);
    const SRecordCase aCases[] = {
        {0, "Material:Flip", EyeProperty::eBoolean, 1, 0, 1, -1, false},
        {2, "Material:Frond", EyeProperty::eInteger, 0, 0, 1, 0, false},
        {3, "Shape:Boundary:Start", EyeProperty::eReal, 0, 0, 1, 0, true},
        {4, "Shape:Boundary:End", EyeProperty::eReal, 1, 0, 1, 0, true},
        {7, "Shape:Fold", EyeProperty::eReal, 0, -1, 1, 0, true},
        {10, "Shape:Left-Right Variance:SEED", EyeProperty::eInteger, 15000, 0, 30000, 0, false},
        {13, "Segments:Accuracy", EyeProperty::eInteger, 50, 0, 100000, -1, false},
        {14, "Segments:Width:Absolute", EyeProperty::eInteger, 4, 0, 100000, -1, true},
        {17, "Season:Time scale", EyeProperty::eReal, 1, 0, 2, 0, true},
        {25, "Dynamic LOD:Weight", EyeProperty::eReal, 1, 0, FLT_MAX, 1, true},
        {28, "Vertex Color:Red:Value", EyeProperty::eReal, 0, -FLT_MAX, FLT_MAX, 2, true},
        {47, "Lighting:Parent Puffiness:Anchor", EyeProperty::eInteger, 1, 0, 1, 0, false},
        {68, "Wind:Lumberyard:Weight", EyeProperty::eReal, 1, 0, 1, 0, true},
        {72, "Lighting:Adjustments:Out", EyeProperty::eReal, 0, -FLT_MAX, FLT_MAX, 0, true},
    };
    for (const SRecordCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        const SPropertyRecord& r = vRecords[static_cast<size_t>(c.nRecord)];
        EXPECT_EQ(r.m_strName, c.szName);
        EXPECT_EQ(r.m_eType, c.eType);
        EXPECT_EQ(r.m_bCurveValued, c.bCurve);
        EXPECT_EQ(r.m_nSeedIndex, c.nSeed);
        EXPECT_EQ(r.m_fMin, c.fMin);
        EXPECT_EQ(r.m_fMax, c.fMax);
        if (c.eType == EyeProperty::eReal)
        {
            float f = 0.0f;
            std::memcpy(&f, &r.m_uDefaultValue, sizeof(f));
            EXPECT_EQ(f, c.fDefault);
        }
        else
            EXPECT_EQ(static_cast<int32_t>(r.m_uDefaultValue), static_cast<int32_t>(c.fDefault));
    }
    // The property bar lists the align amount first and the lightmap weight last.
    const std::vector<int32_t>& vOrder = cFrond.GetPropertyOrder();
    ASSERT_EQ(vOrder.size(), 73u);
    EXPECT_EQ(vOrder.front(), CFrondNode::eAlignAmount);
    EXPECT_EQ(vOrder.back(), CFrondNode::eMeshContribution);
    EXPECT_EQ(vRecords[CFrondNode::eCollisionStyle].m_vChoiceNames.size(), 4u);
    EXPECT_EQ(cFrond.GetRandomSeedNames().size(), 3u);
    EXPECT_EQ(cFrond.GetGenerationSeedName(0), "Random Seeds:Fronds");
}

struct SSurfaceCase
{
    const char* szName;
    int32_t nAbsolute;
    float fRelative;
    bool bTwoSided;
};

TEST(FrondSurface, VerticesAcrossFollowTheWidthSegmentsAndBothFacesDoubleThem)
{
    const SSurfaceCase aCases[] = {
        {"TwoAcross", 0, 0.0f, false},
        {"AbsoluteOnly", 4, 0.0f, false},
        {"WithRelative", 2, 1.0f, false},
        {"TwoSided", 4, 0.0f, true},
    };
    for (const SSurfaceCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SFrondModel tree;
        SFrondModel::SetCurve(tree.pFronds, "Segments:Width:Absolute", static_cast<float>(c.nAbsolute));
        SFrondModel::SetCurve(tree.pFronds, "Segments:Width: + Relative", c.fRelative);
        SFrondModel::SetBool(tree.pFronds, "Material:Two sided", c.bTwoSided);
        ASSERT_TRUE(tree.Compute());
        CFrondNode* pFrond = tree.Frond();
        ASSERT_NE(pFrond, nullptr);
        const uint32_t N = static_cast<uint32_t>(pFrond->m_vSpinePoints.size());
        const uint32_t nAcross = std::max<uint32_t>(
            2u,
            static_cast<uint32_t>(c.nAbsolute + static_cast<int32_t>(c.fRelative * pFrond->m_fMaxWidth) + 1));
        const uint32_t nSides = c.bTwoSided ? 2u : 1u;
        const CSkin& rSkin = pFrond->m_sLevel0.m_cFront;
        EXPECT_EQ(rSkin.m_uiNumVertices, nSides * N * nAcross);
        EXPECT_EQ(rSkin.m_uiNumIndices, nSides * 6u * (nAcross - 1) * (N - 1));
        EXPECT_TRUE(BranchTest::IndicesInside(rSkin));
        // Row j, column k: the first column lies on the positive rib's tip, the last on the negative's.
        const SFrondSpinePoint& rRow = pFrond->m_vSpinePoints[1];
        EXPECT_LT((rSkin.m_pVertices[nAcross].m_vPosition - rRow.m_vRibPositive.back().m_vPosition).Length(),
                  1e-4f);
        EXPECT_LT((rSkin.m_pVertices[2 * nAcross - 1].m_vPosition - rRow.m_vRibNegative.back().m_vPosition)
                      .Length(),
                  1e-4f);
        if (!c.bTwoSided)
            continue;
        // The back faces sit on the front ones, face the other way and wind the other way.
        const uint32_t h = N * nAcross;
        for (uint32_t i = 0; i < h; ++i)
        {
            const SSkinVertex& rFrontVertex = rSkin.m_pVertices[i];
            const SSkinVertex& rBackVertex = rSkin.m_pVertices[h + i];
            EXPECT_LT((rFrontVertex.m_vPosition - rBackVertex.m_vPosition).Length(), 1e-6f);
            EXPECT_NEAR(rFrontVertex.m_vNormal.Dot(rBackVertex.m_vNormal), -1.0f, 1e-4f);
        }
        auto FaceNormal = [&rSkin](uint32_t t)
        {
            const EyeVec3 a = rSkin.m_pVertices[rSkin.m_pIndices[3 * t]].m_vPosition;
            const EyeVec3 b = rSkin.m_pVertices[rSkin.m_pIndices[3 * t + 1]].m_vPosition;
            const EyeVec3 d = rSkin.m_pVertices[rSkin.m_pIndices[3 * t + 2]].m_vPosition;
            return (b - a).Cross(d - a);
        };
        const uint32_t nFront = rSkin.m_uiNumIndices / 6;
        for (uint32_t t = 0; t < nFront; ++t)
        {
            const EyeVec3 vFront = FaceNormal(t);
            const EyeVec3 vBack = FaceNormal(nFront + t);
            EXPECT_LT(vFront.Dot(vBack), 0.0f) << t;
            // Each face turns its drawn side toward its vertex normals.
            EXPECT_GT(vFront.Dot(rSkin.m_pVertices[rSkin.m_pIndices[3 * t]].m_vNormal), 0.0f) << t;
        }
    }
}

// The model's Fronds curve keeps the frond at every level ("Max") or drops it after full detail
// ("Linear decay": none of one frond is kept halfway down).
TEST(FrondLod, LowerLevelsHaveFewerColumnsAndADroppedFrondShrinksOntoItsSpine)
{
    for (const bool bDropped : {false, true})
    {
        SCOPED_TRACE(bDropped ? "Dropped" : "Kept");
        SFrondModel tree;
        SFrondModel::SetCurve(tree.pFronds, "Segments:Width:Absolute", 8.0f);
        SFrondModel::SetCurve(tree.pFronds, "Segments:Width: + Relative", 0.0f);
        SFrondModel::SetProfilePreset(tree.pFronds, "Dynamic LOD:Mesh", KindCurvePreset("Linear decay"));
        tree.model.m_cLodFrondsCurve.SetPreset(KindCurvePreset(bDropped ? "Linear decay" : "Max"));
        tree.model.m_bLodEnabled = true;
        tree.model.m_nLodCount = 3;
        ASSERT_TRUE(tree.Compute());
        tree.model.ComputeLods();
        CFrondNode* pFrond = tree.Frond();
        ASSERT_NE(pFrond, nullptr);
        ASSERT_EQ(pFrond->m_vLowerLevels.size(), 2u);
        const uint32_t N = static_cast<uint32_t>(pFrond->m_vSpinePoints.size());
        const SFrondLodLevel* pFull = pFrond->GetLevel(0);
        const SFrondLodLevel* pMiddle = pFrond->GetLevel(1);
        const SFrondLodLevel* pLast = pFrond->GetLevel(2);
        EXPECT_EQ(pFull->m_cFront.m_uiNumVertices, N * 9u);
        // Halfway down the level range half the columns stay, at the end the fewest (two).
        EXPECT_EQ(pMiddle->m_cFront.m_uiNumVertices, N * 4u);
        EXPECT_EQ(pLast->m_cFront.m_uiNumVertices, N * 2u);
        EXPECT_FALSE(pFull->IsStale());
        EXPECT_EQ(pMiddle->IsStale(), bDropped);
        EXPECT_EQ(pLast->IsStale(), bDropped);
        for (int32_t nLod = 1; nLod <= 2; ++nLod)
        {
            std::vector<CSkin*> vSkins;
            pFrond->CollectSkins(nLod, vSkins);
            EXPECT_EQ(vSkins.empty(), bDropped) << nLod;
        }
        // A frond that leaves the next level shrinks onto its spine as it fades; a kept one stays.
        for (uint32_t i = 0; i < pFull->m_cFront.m_uiNumVertices; ++i)
        {
            const SSkinVertex& v = pFull->m_cFront.m_pVertices[i];
            EXPECT_EQ(v.m_vLodPosition, bDropped ? v.m_vAnchor : v.m_vPosition) << i;
        }
        // The spine the handles and the next compute read is still the full frond's.
        EXPECT_EQ(pFrond->m_vSpinePoints.size(), N);
    }
}

TEST(FrondExport, TheFrontSkinIsExportedAsAFrondBatch)
{
    SFrondModel tree;
    ASSERT_TRUE(tree.Compute());
    CFrondNode* pFrond = tree.Frond();
    ASSERT_NE(pFrond, nullptr);
    SExportOptions sOptions;
    CExportContext cContext(&tree.model, sOptions);
    tree.model.CollectExportData(cContext);
    std::vector<const SExportBatch*> vBatches;
    for (const SExportBatch& rBatch : cContext.m_vBatches)
        if (rBatch.m_pNode == pFrond)
            vBatches.push_back(&rBatch);
    // No back material: one batch.
    ASSERT_EQ(vBatches.size(), 1u);
    EXPECT_EQ(vBatches.front()->m_eGeometryType, eExportFronds);
    EXPECT_EQ(vBatches.front()->m_pSkin, &pFrond->m_sLevel0.m_cFront);
    EXPECT_GT(vBatches.front()->m_pSkin->m_uiNumIndices, 0u);
}

// On a trunk without bones the whole frond takes the root bone; on a trunk with bones each vertex
// takes the trunk's bone where it lies along the trunk, so a frond across several bones bends with each.
TEST(FrondExport, VerticesTakeTheBoneOfTheirPlaceOnABonedParent)
{
    for (const int nBones : {0, 4})
    {
        SCOPED_TRACE(nBones);
        SFrondModel tree;
        SFrondModel::SetCurve(tree.pTrunks, "Physics:Bones", static_cast<float>(nBones));
        ASSERT_TRUE(tree.Compute());
        tree.model.RebuildSkeleton();
        CFrondNode* pFrond = tree.Frond();
        ASSERT_NE(pFrond, nullptr);
        const std::vector<SBone>& vBones = tree.Trunk()->m_sLod0.m_vBones;
        ASSERT_EQ(vBones.empty(), nBones == 0);
        SExportOptions sOptions;
        CExportContext cContext(&tree.model, sOptions);
        tree.model.CollectExportData(cContext);
        const CSkin& rSkin = pFrond->m_sLevel0.m_cFront;
        ASSERT_GT(rSkin.m_uiNumVertices, 0u);
        // The vertices in order of their place along the trunk.
        std::vector<std::pair<float, uint32_t>> vPlaces;
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
            vPlaces.emplace_back(rSkin.m_pVertexExtras[i].m_fBoneParameter, rSkin.m_pVertexExtras[i].m_uiBoneId);
        std::sort(vPlaces.begin(), vPlaces.end());
        std::set<uint32_t> setIds;
        for (size_t i = 0; i < vPlaces.size(); ++i)
        {
            setIds.insert(vPlaces[i].second);
            if (i > 0 && nBones > 0)
                EXPECT_GE(vPlaces[i].second, vPlaces[i - 1].second) << vPlaces[i].first;
        }
        if (nBones == 0)
        {
            EXPECT_EQ(setIds, std::set<uint32_t>{0u});
            continue;
        }
        // The trunk's bones, and the frond's own bone where its start lies before the first of them.
        std::set<uint32_t> setTrunkIds = {
            static_cast<uint32_t>(pFrond->FindSpinePointAt(pFrond->m_fAbsoluteStartPercent, pFrond->m_uiSeedId))};
        for (const SBone& rBone : vBones)
            setTrunkIds.insert(static_cast<uint32_t>(rBone.m_nId));
        for (uint32_t uiId : setIds)
            EXPECT_EQ(setTrunkIds.count(uiId), 1u) << uiId;
        // The frond reaches along more than one of the trunk's bones.
        EXPECT_GT(setIds.size(), 1u);
        EXPECT_EQ(vPlaces.front().second,
                  static_cast<uint32_t>(tree.Trunk()->FindSpinePointAt(vPlaces.front().first, 0)));
        EXPECT_EQ(vPlaces.back().second,
                  static_cast<uint32_t>(tree.Trunk()->FindSpinePointAt(vPlaces.back().first, 0)));
    }
}

// A frond moved along its trunk by a position edit sways with the trunk's bone at its new place; its
// vertices at the trunk's foot, where the trunk's own parent would answer, keep that bone of the frond's.
TEST(FrondExport, AVertexBeforeTheTrunksFirstBoneKeepsTheFrondsOwnBone)
{
    SFrondModel tree;
    SFrondModel::SetCurve(tree.pTrunks, "Physics:Bones", 4.0f);
    ASSERT_TRUE(tree.Compute());
    tree.model.RebuildSkeleton();
    CFrondNode* pFrond = tree.Frond();
    ASSERT_NE(pFrond, nullptr);
    pFrond->EnsureCommonEdit(CNode::eEditPosition).SetOffsetFloat(0.6f);
    const int32_t nOwn = pFrond->FindSpinePointAt(pFrond->m_fAbsoluteStartPercent, pFrond->m_uiSeedId);
    // The frond's own bone is one of the trunk's, away from the foot.
    ASSERT_GT(nOwn, 0);
    ASSERT_NE(nOwn, tree.Trunk()->FindSpinePointAt(0.05f, 0));
    SExportOptions sOptions;
    CExportContext cContext(&tree.model, sOptions);
    tree.model.CollectExportData(cContext);
    const CSkin& rSkin = pFrond->m_sLevel0.m_cFront;
    ASSERT_GT(rSkin.m_uiNumVertices, 0u);
    size_t nAtFoot = 0;
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
    {
        const SSkinVertexExtra& rExtra = rSkin.m_pVertexExtras[i];
        if (rExtra.m_fBoneParameter > 0.0f)
        {
            EXPECT_EQ(rExtra.m_uiBoneId,
                      static_cast<uint32_t>(tree.Trunk()->FindSpinePointAt(rExtra.m_fBoneParameter, 0)))
                << i;
            continue;
        }
        ++nAtFoot;
        EXPECT_EQ(rExtra.m_uiBoneId, static_cast<uint32_t>(nOwn)) << i;
    }
    // The frond starts at the trunk's foot: its first row lies there.
    EXPECT_GT(nAtFoot, 0u);
}

std::vector<float> FrondPositionsWithThreads(int nThreads)
{
    const int nPrevious = omp_get_max_threads();
    omp_set_num_threads(nThreads);
    SFrondModel tree;
    CGenerator* pStalks = tree.AddBranches(tree.pTrunks, 12, "Stalks");
    SFrondModel::SetCurve(pStalks, "Spine:Length:Absolute", 3.0f);
    SFrondModel::SetCurve(pStalks, "Spine:Length:+ % of parent", 0.0f);
    CGenerator* pFronds = tree.AddFronds(pStalks);
    SFrondModel::SetBool(pFronds, "Material:Flip", true);
    SFrondModel::SetCurve(pFronds, "Shape:Gravity", 0.5f);
    SFrondModel::SetCurve(pFronds, "Shape:Left-Right Variance:Amount", 0.3f);
    const bool bComputed = tree.Compute();
    omp_set_num_threads(nPrevious);
    EXPECT_TRUE(bComputed);
    std::vector<float> vWords;
    for (CNode* pNode : pFronds->GetNodes())
    {
        const CSkin& rSkin = static_cast<CFrondNode*>(pNode)->m_sLevel0.m_cFront;
        for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
        {
            const SSkinVertex& v = rSkin.m_pVertices[i];
            vWords.insert(vWords.end(), {v.m_vPosition.x, v.m_vPosition.y, v.m_vPosition.z, v.m_vNormal.x,
                                         v.m_vNormal.y, v.m_vNormal.z});
        }
    }
    EXPECT_EQ(pFronds->GetNodes().size(), 12u);
    return vWords;
}

TEST(FrondCompute, FrondsAreTheSameAtOneAndEightThreads)
{
    const std::vector<float> vOne = FrondPositionsWithThreads(1);
    ASSERT_FALSE(vOne.empty());
    EXPECT_EQ(FrondPositionsWithThreads(8), vOne);
}

class FrondModelFile : public CTreeDocumentTestBase
{
};

// The node's mesh choice of its material list is stored with it and read back.
TEST_F(FrondModelFile, TheNodesMeshChoiceRoundTrips)
{
    CGenerator* pTrunk = AddGenerator(*m_pDocument, "Branch", Model().FindTreeGenerator(), "Trunk");
    ASSERT_NE(pTrunk, nullptr);
    static_cast<CSplineProperty*>(pTrunk->FindProperty("Spine:Orientation:Start angle"))->SetValue(0.5f);
    pTrunk->EyePropertyContainer::Update();
    CGenerator* pFronds = AddGenerator(*m_pDocument, "Frond", pTrunk, "Fronds");
    ASSERT_NE(pFronds, nullptr);
    Model().MarkAllDirty();
    ASSERT_TRUE(Model().ComputeModel());
    ASSERT_EQ(pFronds->GetNodes().size(), 1u);
    CFrondNode* pFrond = static_cast<CFrondNode*>(pFronds->GetNodes().front());
    EXPECT_TRUE(pFrond->m_bValidPosition);
    EXPECT_GT(pFrond->m_sLevel0.m_cFront.m_uiNumVertices, 0u);
    pFrond->SetSecondValue(0, 3);
    const std::string strFile = Path("fronds.gxm");
    ASSERT_TRUE(m_pDocument->Save(strFile, false, false));

    CTreeDocument& rCopy = NewDocument();
    m_pApp->m_pDocument = &rCopy;
    ASSERT_TRUE(rCopy.Open(strFile, false));
    CGenerator* pRead = nullptr;
    for (CGenerator* pGenerator : rCopy.m_cTreeModel.m_vGenerators)
        if (pGenerator->GetName() == "Fronds")
            pRead = pGenerator;
    ASSERT_NE(pRead, nullptr);
    ASSERT_EQ(pRead->GetNodes().size(), 1u);
    CFrondNode* pReadFrond = dynamic_cast<CFrondNode*>(pRead->GetNodes().front());
    ASSERT_NE(pReadFrond, nullptr);
    EXPECT_EQ(pReadFrond->GetSecondValue(0), 3);
    EXPECT_FALSE(pReadFrond->IsSecondValueEmpty(0));
    m_pApp->m_pDocument = m_pDocument.get();
}

TEST(FrondMeshLevels, FullDetailAtFullSizeForAnyNumberOfLevels)
{
    for (int32_t n = 1; n <= 5; ++n)
    {
        SCOPED_TRACE(n);
        EXPECT_EQ(CFrondNode::ChooseFrondMeshLod(n, 1.0f, 1.0f, 0, false), 0);
        EXPECT_EQ(CFrondNode::ChooseFrondMeshLod(n, 1.0f, 0.0f, 0, false), n - 1);
        // Coarser as the curve's value falls.
        int32_t nPrevious = 0;
        for (int i = 20; i >= 0; --i)
        {
            const int32_t nLevel =
                CFrondNode::ChooseFrondMeshLod(n, 1.0f, static_cast<float>(i) / 20.0f, 0, false);
            EXPECT_GE(nLevel, nPrevious);
            EXPECT_LE(nLevel, n - 1);
            nPrevious = nLevel;
        }
        // The node's index shifts toward coarser levels, within the mesh's levels.
        EXPECT_EQ(CFrondNode::ChooseFrondMeshLod(n, 1.0f, 1.0f, 1, false), std::min(1, n - 1));
        EXPECT_EQ(CFrondNode::ChooseFrondMeshLod(n, 1.0f, 0.0f, 2, false), n - 1);
    }
    // A resolution of 0 keeps full detail, unless the parents are hidden: then no level.
    EXPECT_EQ(CFrondNode::ChooseFrondMeshLod(3, 0.0f, 0.0f, 0, false), 0);
    EXPECT_EQ(CFrondNode::ChooseFrondMeshLod(3, 0.0f, 0.0f, 0, true), -2);
}
} // namespace

namespace
{
float DistanceToPolyline(const EyeVec3& p, const std::vector<SSpinePoint>& vLine)
{
    float fBest = FLT_MAX;
    for (size_t i = 0; i + 1 < vLine.size(); ++i)
    {
        const EyeVec3 a = vLine[i].m_vPosition;
        const EyeVec3 d = vLine[i + 1].m_vPosition - a;
        const float fLength2 = d.Dot(d);
        const float t = fLength2 > 0.0f ? std::clamp((p - a).Dot(d) / fLength2, 0.0f, 1.0f) : 0.0f;
        const EyeVec3 e = p - (a + d * t);
        fBest = std::min(fBest, std::sqrt(e.Dot(e)));
    }
    return fBest;
}
} // namespace

// On a bent trunk whose coarser levels have fewer segments, a lower frond level lies along the trunk's
// spine of the same level, not along the full-detail one the coarse trunk no longer follows. The handles
// still read the frond's full-detail spine afterwards.
TEST(FrondLod, LowerLevelsFollowTheParentsSpineOfTheirLevel)
{
    SFrondModel tree;
    SFrondModel::SetCurve(tree.pTrunks, "Spine:Orientation:Start angle", 0.3f);
    SFrondModel::SetCurve(tree.pTrunks, "Spine:Shape:Gravity", 0.6f);
    tree.pTrunks->GetPropertyCurve(static_cast<uint32_t>(CBranchNode::eDynamicLodLengthSegments))->SetPreset(5);
    tree.model.m_cLodFrondsCurve.SetPreset(KindCurvePreset("Max"));
    tree.model.m_cLodBranchesCurve.SetPreset(KindCurvePreset("Max"));
    tree.model.m_bLodEnabled = true;
    tree.model.m_nLodCount = 3;
    ASSERT_TRUE(tree.Compute());
    tree.model.ComputeLods();
    CFrondNode* pFrond = tree.Frond();
    ASSERT_NE(pFrond, nullptr);
    const size_t nFullSpine = pFrond->m_vSpinePoints.size();
    CBranchNode* pTrunk = tree.Trunk();
    const std::vector<SSpinePoint>& vFull = pTrunk->GetLodRecord(0)->m_vSpine;
    const std::vector<SSpinePoint>& vCoarse = pTrunk->GetLodRecord(2)->m_vSpine;
    ASSERT_GE(vCoarse.size(), 2u);
    ASSERT_LT(vCoarse.size(), vFull.size());

    const CSkin& rLast = pFrond->GetLevel(2)->m_cFront;
    ASSERT_GT(rLast.m_uiNumVertices, 0u);
    float fOffCoarse = 0.0f;
    for (uint32_t i = 0; i < rLast.m_uiNumVertices; ++i)
        fOffCoarse = std::max(fOffCoarse, DistanceToPolyline(rLast.m_pVertices[i].m_vAnchor, vCoarse));
    EXPECT_LT(fOffCoarse, 1e-3f);
    // The bend is large enough that the frond's full-detail spine leaves the coarse trunk: a level built
    // on it would fail the check above.
    float fFullOffCoarse = 0.0f;
    for (const SFrondSpinePoint& rPoint : pFrond->m_vSpinePoints)
        fFullOffCoarse = std::max(fFullOffCoarse, DistanceToPolyline(rPoint.m_vPosition, vCoarse));
    EXPECT_GT(fFullOffCoarse, 1e-2f);
    EXPECT_EQ(pFrond->m_vSpinePoints.size(), nFullSpine);
}

// A frond whose material names a back material gets a separate back skin: the front's vertices facing the
// other way, drawn and exported with the back material; without one the frond has its front only.
TEST(FrondSurface, ABackMaterialGivesASeparateBackSkin)
{
    for (const bool bBack : {false, true})
    {
        SCOPED_TRACE(bBack ? "back material" : "front only");
        SFrondModel tree;
        tree.model.GetAssets()->AddMaterial("Frond", 0);
        tree.model.GetAssets()->AddMaterial("Frond back", 7);
        if (bBack)
            tree.model.GetAssets()->GetMaterial(0)->m_nBackMaterialID = 7;
        ASSERT_TRUE(tree.Compute());
        CFrondNode* pFrond = tree.Frond();
        ASSERT_NE(pFrond, nullptr);
        const SFrondLodLevel* pLevel = pFrond->GetLevel(0);
        const CSkin& rFront = pLevel->m_cFront;
        const CSkin& rBack = pLevel->m_cBack;
        ASSERT_GT(rFront.m_uiNumVertices, 0u);
        EXPECT_EQ(pFrond->m_bHasBackside, bBack);
        std::vector<CSkin*> vSkins;
        pFrond->CollectSkins(0, vSkins);
        ASSERT_EQ(vSkins.size(), bBack ? 2u : 1u);
        EXPECT_EQ(vSkins.front(), &rFront);
        if (!bBack)
        {
            EXPECT_EQ(rBack.m_uiNumVertices, 0u);
            continue;
        }
        EXPECT_EQ(pFrond->m_nBackMaterialId, 7);
        ASSERT_EQ(rBack.m_uiNumVertices, rFront.m_uiNumVertices);
        ASSERT_EQ(rBack.m_uiNumIndices, rFront.m_uiNumIndices);
        for (uint32_t i = 0; i < rFront.m_uiNumVertices; ++i)
        {
            const SSkinVertex& f = rFront.m_pVertices[i];
            const SSkinVertex& b = rBack.m_pVertices[i];
            EXPECT_NEAR(f.m_vNormal.Dot(b.m_vNormal), -f.m_vNormal.Dot(f.m_vNormal), 1e-4f) << i;
        }
        // Each back triangle is its front triangle wound the other way.
        for (uint32_t t = 0; t + 2 < rFront.m_uiNumIndices; t += 3)
        {
            const std::set<uint32_t> setFront = {rFront.m_pIndices[t], rFront.m_pIndices[t + 1], rFront.m_pIndices[t + 2]};
            const std::set<uint32_t> setBack = {rBack.m_pIndices[t], rBack.m_pIndices[t + 1], rBack.m_pIndices[t + 2]};
            EXPECT_EQ(setFront, setBack) << t;
            EXPECT_FALSE(rFront.m_pIndices[t + 1] == rBack.m_pIndices[t + 1] &&
                         rFront.m_pIndices[t + 2] == rBack.m_pIndices[t + 2])
                << t;
        }
    }
}
