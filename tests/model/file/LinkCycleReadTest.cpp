// A model file whose links close a cycle (a generator linked to itself, or back to one of its
// ancestors) opens with the cyclic link left out and a message; the rest of the file is kept and the
// model computes.

#include "tests/model/file/TreeDocumentTestSupport.h"

namespace
{
class LinkCycleReadTest : public CTreeDocumentTestBase
{
  protected:
    // Appends a link without the model's checks, as a damaged file would hold it.
    static void AppendRawLink(CTreeModel& rModel, CGenerator* pParent, CGenerator* pChild)
    {
        CLink* pLink = new CLink(&rModel);
        pLink->SetParent(pParent);
        pLink->SetChild(pChild);
        rModel.m_vLinks.push_back(pLink);
    }

    // Whether any generator of the model is its own ancestor.
    static bool HoldsCycle(const CTreeModel& rModel)
    {
        for (CGenerator* pGenerator : rModel.m_vGenerators)
        {
            std::vector<CGenerator*> vAncestors;
            rModel.GetAncestors(pGenerator, vAncestors);
            if (std::find(vAncestors.begin(), vAncestors.end(), pGenerator) != vAncestors.end())
                return true;
        }
        return false;
    }

    static std::vector<std::pair<std::string, std::string>> LinkNames(const CTreeModel& rModel)
    {
        std::vector<std::pair<std::string, std::string>> vNames;
        for (CLink* pLink : rModel.m_vLinks)
            vNames.emplace_back(pLink->GetParent() != nullptr ? pLink->GetParent()->GetName() : std::string(),
                                pLink->GetChild() != nullptr ? pLink->GetChild()->GetName() : std::string());
        return vNames;
    }
};
} // namespace

TEST_F(LinkCycleReadTest, CyclicLinksAreLeftOutAndTheRestIsKept)
{
    struct SCase
    {
        const char* szName;
        // The parent and child of the extra link, by generator name.
        const char* szParent;
        const char* szChild;
    };
    const SCase aCases[] = {
        {"a generator linked to itself", "Limbs", "Limbs"},
        {"a link back to the parent", "Limbs", "Trunk"},
        {"a link back to the Tree generator", "Limbs", "Tree"},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        CTreeDocument& rSource = NewDocument();
        m_pApp->m_pDocument = &rSource;
        CTreeModel& rSourceModel = rSource.m_cTreeModel;
        CGenerator* pTree = rSourceModel.FindTreeGenerator();
        pTree->SetName("Tree");
        CGenerator* pTrunk = AddGenerator(rSource, "Branch", pTree, "Trunk");
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_NE(AddGenerator(rSource, "Branch", pTrunk, "Limbs"), nullptr);
        const std::vector<std::pair<std::string, std::string>> vExpectedLinks = LinkNames(rSourceModel);
        AppendRawLink(rSourceModel, FindGeneratorByName(rSource, c.szParent),
                      FindGeneratorByName(rSource, c.szChild));
        const std::string strPath = Path("cycle.gxm");
        ASSERT_TRUE(rSource.Save(strPath, false, false));

        CTreeDocument& rOpened = NewDocument();
        m_pApp->m_pDocument = &rOpened;
        CCapturedOutput output(false);
        ASSERT_TRUE(rOpened.Open(strPath, false));
        const std::string strOutput = output.Text();
        const std::string strMessage = "<error>A link from '" + std::string(c.szParent) + "' to '" +
                                       c.szChild + "' would make a cycle of generators; it was not made.\n";
        EXPECT_NE(strOutput.find(strMessage), std::string::npos) << strOutput;
        CTreeModel& rModel = rOpened.m_cTreeModel;
        EXPECT_FALSE(HoldsCycle(rModel));
        EXPECT_EQ(LinkNames(rModel), vExpectedLinks);
        EXPECT_NE(FindGeneratorByName(rOpened, "Trunk"), nullptr);
        EXPECT_NE(FindGeneratorByName(rOpened, "Limbs"), nullptr);
        // The model computes to the end.
        bool bPending = false;
        EXPECT_TRUE(rModel.ComputeGenerators(bPending));
    }
}
