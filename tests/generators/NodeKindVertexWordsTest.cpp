// Every node kind the factory knows writes every word of the vertices it makes: a small model with the
// kind under a branch, built and computed once with every fresh allocation filled with one byte pattern
// and once with another, gives the same vertices and side records word for word.

#include "tests/model/file/TreeDocumentTestSupport.h"

#include "eye/RandomTable.h"
#include "model/graph/NodeFactory.h"
#include "support/GeneratorTestKinds.h"
#include "support/VertexWords.h"

namespace
{
std::vector<std::string> KindsForVertexWords()
{
    std::vector<std::string> vKeys;
    for (const SNodeKindInfo& rInfo : CNodeFactory::GetNodeKinds())
        vKeys.push_back(rInfo.m_strTypeKey);
    return vKeys;
}

std::string VertexWordsKindName(const ::testing::TestParamInfo<std::string>& info)
{
    std::string strName;
    for (char c : info.param)
        strName += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return strName;
}

class NodeKindVertexWords : public CTreeDocumentTestBase, public ::testing::WithParamInterface<std::string>
{
  protected:
    // Tree -> upright trunk of radius 1 -> the kind (a start kind stands alone), built in a new document
    // with fixed seeds and computed with every allocation filled with nFill.
    std::vector<SVertexWordsSkin> ComputeKindModel(int nFill)
    {
        std::vector<SVertexWordsSkin> vSkins;
        SetAllocationFill(nFill);
        g_nNodeRandomIndex = 0;
        CTreeDocument& rDocument = NewDocument();
        m_pApp->m_pDocument = &rDocument;
        CTreeModel& rModel = rDocument.m_cTreeModel;
        CGenerator* pTree = rModel.FindTreeGenerator();
        CGenerator* pTrunk = pTree != nullptr ? AddGenerator(rDocument, "Branch", pTree, "Trunk") : nullptr;
        if (pTrunk != nullptr)
        {
            for (const auto& [szName, fValue] :
                 {std::pair{"Spine:Orientation:Start angle", 0.5f}, std::pair{"Skin:Radius:Absolute", 1.0f},
                  std::pair{"Skin:Radius:+ % of parent", 0.0f}})
                static_cast<CSplineProperty*>(pTrunk->FindProperty(szName))->SetValue(fValue);
            pTrunk->EyePropertyContainer::Update();
            std::unique_ptr<CNode> pProbe(CNodeFactory::CreateNode(GetParam()));
            if (pProbe != nullptr && !pProbe->IsStartNode())
                AddGenerator(rDocument, pProbe->GetClassName(), pTrunk, "Kind");
            FixModelSeeds(rModel);
            rModel.MarkAllDirty();
            EXPECT_TRUE(rModel.ComputeModel());
        }
        SetAllocationFill(-1);
        EXPECT_NE(pTrunk, nullptr);
        vSkins = CollectVertexWords(rModel);
        m_pApp->m_pDocument = m_pDocument.get();
        return vSkins;
    }
};

TEST_P(NodeKindVertexWords, EveryVertexWordIsWrittenWhateverTheAllocatorLeftInTheBlock)
{
    const std::vector<SVertexWordsSkin> vFirst = ComputeKindModel(0x3C);
    const std::vector<SVertexWordsSkin> vSecond = ComputeKindModel(0x5A);
    // At least the trunk's skin: a compute that made nothing would pass any comparison.
    EXPECT_GT(CountVertices(vFirst), 0u);
    EXPECT_EQ(DescribeVertexWordDifferences(vFirst, vSecond), "")
        << GetParam() << ": vertex words left as the allocator gave them";
}

INSTANTIATE_TEST_SUITE_P(Registered, NodeKindVertexWords, ::testing::ValuesIn(KindsForVertexWords()),
                         VertexWordsKindName);
} // namespace
