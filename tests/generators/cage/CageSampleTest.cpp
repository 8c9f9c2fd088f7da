// The shipped smooth-cactus model read from its file and computed: the stem, the arms and every tip
// cap feed the one cage generator, which refines them without a failure, and every surface it writes
// has a material. The shipped knotted trunk gives its knots' swelling and heart the bark material.

#include "tests/generators/branch/BranchTestSupport.h"

#include "eye/EyeMultiProperty.h"
#include "generators/cage/CageNode.h"
#include "model/file/TreeDocument.h"
#include "support/SampleReadApp.h"

#include <QCoreApplication>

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
