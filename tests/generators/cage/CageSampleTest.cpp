// The shipped smooth-cactus model read from its file and computed: the stem, the arms and every tip
// cap feed the one cage generator, which refines them without a failure, and every surface it writes
// has a material; the refined stem stands straight and every tip is a level lid. The shipped knotted trunk
// gives its knots' swelling and heart the bark material.

#include "tests/generators/branch/BranchTestSupport.h"

#include "eye/EyeMultiProperty.h"
#include "generators/branch/BranchNode.h"
#include "generators/cage/CageNode.h"
#include "model/file/TreeDocument.h"
#include "support/SampleReadApp.h"

#include <QCoreApplication>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <map>
#include <string>

namespace
{
bool OpenShippedSample(CTreeDocument& rDocument, const char* szName)
{
    TestSupport::CSampleReadApp cApp;
    cApp.m_pDocument = &rDocument;
    const bool bOpened = rDocument.Open(
        (QCoreApplication::applicationDirPath() + "/../samples/" + szName).toStdString(), false);
    cApp.m_pDocument = nullptr;
    if (!bOpened)
        return false;
    rDocument.m_cTreeModel.MarkAllDirty();
    return rDocument.m_cTreeModel.ComputeModel();
}

CGenerator* FindGenerator(CTreeModel& rModel, const std::string& strName, const std::string& strParent)
{
    for (CGenerator* pGenerator : rModel.m_vGenerators)
    {
        std::vector<CGenerator*> vParents;
        rModel.GetParents(pGenerator, vParents);
        if (pGenerator->GetName() == strName && vParents.size() == 1 && vParents[0]->GetName() == strParent)
            return pGenerator;
    }
    return nullptr;
}

// The material ids chosen in a list property's rows.
std::vector<int32_t> ChosenMaterials(CGenerator* pGenerator, const std::string& strList)
{
    std::vector<int32_t> vIds;
    EyeProperty* pList = pGenerator != nullptr ? pGenerator->FindProperty(strList) : nullptr;
    if (pList == nullptr || !pList->IsMultiProperty())
        return vIds;
    auto* pRows = static_cast<EyeMultiProperty*>(pList);
    for (size_t nRow = 0; nRow < pRows->GetRowCount(); ++nRow)
        for (EyeProperty* pCell : pRows->GetRow(static_cast<int>(nRow)))
            if (pCell != nullptr && pCell->GetName().ends_with(":Material"))
                vIds.push_back(pCell->GetInt());
    return vIds;
}
} // namespace

TEST(CageSample, TheStemTheArmsAndEveryTipFeedTheCageAndWearTheSkinMaterial)
{
    CTreeDocument cDocument;
    ASSERT_TRUE(OpenShippedSample(cDocument, "SmoothCactus.gxm"));
    CTreeModel& rModel = cDocument.m_cTreeModel;
    CGenerator* pCages = FindGenerator(rModel, "Cage", "Tree");
    ASSERT_NE(pCages, nullptr);
    ASSERT_EQ(pCages->GetNodes().size(), 1u);
    auto* pCage = dynamic_cast<CCageNode*>(pCages->GetNodes().front());
    ASSERT_NE(pCage, nullptr);
    pCages->m_cMessages.Collect();
    for (int32_t nMessage : {87, 88, 89, 90, 91, 92})
        EXPECT_FALSE(BranchTest::HasMessage(pCages, pCage, nMessage)) << nMessage;
    EXPECT_GE(pCage->GetSubdivisionLevel(), 1);

    std::map<CGenerator*, size_t> mapSources;
    for (const SCageSource& rSource : pCage->m_vSources)
        ++mapSources[rSource.m_pNode->GetGenerator()];
    CGenerator* pStem = FindGenerator(rModel, "Stem", "Cage");
    CGenerator* pArms = FindGenerator(rModel, "Arms", "Stem");
    CGenerator* pArmTips = FindGenerator(rModel, "Tip", "Arms");
    CGenerator* pStemTip = FindGenerator(rModel, "Tip", "Stem");
    for (CGenerator* pGenerator : {pStem, pArms, pArmTips, pStemTip})
    {
        ASSERT_NE(pGenerator, nullptr);
        SCOPED_TRACE(pGenerator == pArmTips ? "arm tips" : pGenerator->GetName());
        // Every node of the generator is a source, and the cage wrote its surface back.
        EXPECT_FALSE(pGenerator->GetNodes().empty());
        EXPECT_EQ(mapSources[pGenerator], pGenerator->GetNodes().size());
        for (CNode* pNode : pGenerator->GetNodes())
        {
            const CSkin* pSkin = pNode->GetSkin(0, 0);
            ASSERT_NE(pSkin, nullptr);
            EXPECT_GT(pSkin->m_uiNumIndices, 0u);
        }
    }
    EXPECT_EQ(pArms->GetNodes().size(), 3u);
    for (const auto& [pGenerator, strList] : {std::pair{pStem, "Materials:Branch"},
                                              {pArms, "Materials:Branch"},
                                              {pArmTips, "Cap:Material"},
                                              {pStemTip, "Cap:Material"}})
    {
        const std::vector<int32_t> vIds = ChosenMaterials(pGenerator, strList);
        ASSERT_FALSE(vIds.empty()) << strList;
        for (int32_t nId : vIds)
            EXPECT_EQ(nId, 1) << pGenerator->GetName() << " " << strList;
    }
}

// The coarse control rings of the cactus take no relief: a few noise bumps on eight points a ring
// would bend the refined stem. Without arms the stem's outline, band by band up its height, stays
// centred on its axis; and every tip cap is a lid level across its branch's end (a tilted lid leaves
// one side of its wall without height, and the refined tip comes out with a notch there).
TEST(CageSample, TheStemStandsStraightAndEveryTipIsALevelLid)
{
    CTreeDocument cDocument;
    ASSERT_TRUE(OpenShippedSample(cDocument, "SmoothCactus.gxm"));
    CTreeModel& rModel = cDocument.m_cTreeModel;
    CGenerator* pCages = FindGenerator(rModel, "Cage", "Tree");
    CGenerator* pStems = FindGenerator(rModel, "Stem", "Cage");
    CGenerator* pArms = FindGenerator(rModel, "Arms", "Stem");
    ASSERT_NE(pCages, nullptr);
    ASSERT_NE(pStems, nullptr);
    ASSERT_NE(pArms, nullptr);
    ASSERT_EQ(pCages->GetNodes().size(), 1u);
    auto* pCage = dynamic_cast<CCageNode*>(pCages->GetNodes().front());
    ASSERT_NE(pCage, nullptr);

    // Each tip's lid (the cap's surface quads) against its branch's end: heights along the end's axis.
    size_t nTips = 0;
    for (const SCageSource& rSource : pCage->m_vSources)
    {
        auto* pBranch = dynamic_cast<CBranchNode*>(rSource.m_pNode->GetParentNode());
        if (rSource.m_pNode->GetGenerator()->GetName() != "Tip" || pBranch == nullptr)
            continue;
        SCOPED_TRACE(pBranch->GetGenerator()->GetName());
        ++nTips;
        ASSERT_FALSE(pBranch->m_sLod0.m_vSpine.empty());
        const SSpinePoint& rEnd = pBranch->m_sLod0.m_vSpine.back();
        const EyeVec3 vAxis = rEnd.m_mOrientation.GetRow(2).Normalized();
        float fLow = FLT_MAX, fHigh = -FLT_MAX;
        for (const SCageQuad& rQuad : rSource.m_vQuads)
            if (rQuad.m_nSkin == 1)
                for (const SCageCorner& rCorner : rQuad.m_aCorners)
                {
                    const float h = vAxis.Dot(rCorner.m_vPosition - rEnd.m_vPosition);
                    fLow = std::min(fLow, h);
                    fHigh = std::max(fHigh, h);
                }
        ASSERT_LE(fLow, fHigh) << "the tip has a lid";
        EXPECT_GT(fLow, 0.1f * rEnd.m_fRadius) << "the lid stands on a wall";
        EXPECT_LT(fHigh - fLow, 0.05f * rEnd.m_fRadius) << "the lid is level";
    }
    EXPECT_EQ(nTips, 1 + pArms->GetNodes().size());

    // A plain stem of the same shape: no arms.
    auto* pFrequency = dynamic_cast<CSplineProperty*>(pArms->FindProperty("Generation:Frequency"));
    ASSERT_NE(pFrequency, nullptr);
    pFrequency->SetValue(0.0f);
    pArms->EyePropertyContainer::Update();
    rModel.MarkAllDirty();
    ASSERT_TRUE(rModel.ComputeModel());
    ASSERT_EQ(pStems->GetNodes().size(), 1u);
    auto* pStem = dynamic_cast<CBranchNode*>(pStems->GetNodes().front());
    ASSERT_NE(pStem, nullptr);
    ASSERT_NE(pCage->m_pRefinement, nullptr) << "the cage refined the stem";
    const std::vector<SSpinePoint>& vSpine = pStem->m_sLod0.m_vSpine;
    ASSERT_GE(vSpine.size(), 2u);
    const EyeVec3 vBase = vSpine.front().m_vPosition;
    const EyeVec3 vUp = (vSpine.back().m_vPosition - vBase).Normalized();
    const float fLength = (vSpine.back().m_vPosition - vBase).Length();
    const float fRadius = vSpine.front().m_fRadius;
    ASSERT_GT(fLength, 0.0f);
    // Two ways across the axis; per band of height the middle of the outline along each.
    const EyeVec3 vAcross1 =
        vUp.Cross(std::fabs(vUp.x) < 0.9f ? EyeVec3(1, 0, 0) : EyeVec3(0, 1, 0)).Normalized();
    const EyeVec3 vAcross2 = vUp.Cross(vAcross1);
    constexpr int c_nBands = 20;
    std::vector<EyeVec2> vLow(c_nBands, EyeVec2(FLT_MAX, FLT_MAX)),
        vHigh(c_nBands, EyeVec2(-FLT_MAX, -FLT_MAX));
    const CSkin& rSkin = pStem->m_sLod0.m_cSkin0;
    ASSERT_GT(rSkin.m_uiNumVertices, 0u);
    for (uint32_t i = 0; i < rSkin.m_uiNumVertices; ++i)
    {
        const EyeVec3 d = rSkin.m_pVertices[i].m_vPosition - vBase;
        const int nBand = std::clamp(static_cast<int>(vUp.Dot(d) / fLength * c_nBands), 0, c_nBands - 1);
        const EyeVec2 p(vAcross1.Dot(d), vAcross2.Dot(d));
        vLow[nBand] = EyeVec2(std::min(vLow[nBand].x, p.x), std::min(vLow[nBand].y, p.y));
        vHigh[nBand] = EyeVec2(std::max(vHigh[nBand].x, p.x), std::max(vHigh[nBand].y, p.y));
    }
    for (int nBand = 0; nBand < c_nBands; ++nBand)
    {
        SCOPED_TRACE(nBand);
        ASSERT_LE(vLow[nBand].x, vHigh[nBand].x) << "every band of the height has vertices";
        EXPECT_LT(std::fabs(vLow[nBand].x + vHigh[nBand].x) * 0.5f, 0.03f * fRadius);
        EXPECT_LT(std::fabs(vLow[nBand].y + vHigh[nBand].y) * 0.5f, 0.03f * fRadius);
    }
}

TEST(KnotSample, TheKnotsWearTheBarkInsideAndOut)
{
    CTreeDocument cDocument;
    ASSERT_TRUE(OpenShippedSample(cDocument, "Knotted.gxm"));
    CTreeModel& rModel = cDocument.m_cTreeModel;
    CGenerator* pKnots = FindGenerator(rModel, "Knots", "Trunk");
    CGenerator* pTrunk = FindGenerator(rModel, "Trunk", "Tree");
    ASSERT_NE(pKnots, nullptr);
    ASSERT_NE(pTrunk, nullptr);
    EXPECT_FALSE(pKnots->GetNodes().empty());
    const std::vector<int32_t> vBark = ChosenMaterials(pTrunk, "Materials:Branch");
    ASSERT_FALSE(vBark.empty());
    ASSERT_NE(vBark.front(), 0);
    for (const char* szList : {"Material:Inner", "Material:Core"})
    {
        const std::vector<int32_t> vIds = ChosenMaterials(pKnots, szList);
        ASSERT_FALSE(vIds.empty()) << szList;
        for (int32_t nId : vIds)
            EXPECT_EQ(nId, vBark.front()) << szList;
    }
}
