// Every node kind the factory knows, tested alike: creation and instances, unique type keys and GUIDs,
// consistent record, order and seed tables, a model-file round trip with a generator of the kind, and
// the compute of a small model with the kind under a branch. A kind joins the moment it registers.

#include "tests/generators/branch/BranchTestSupport.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include "model/graph/NodeFactory.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <set>

namespace
{
std::vector<std::string> RegisteredKinds()
{
    std::vector<std::string> vKeys;
    for (const SNodeKindInfo& rInfo : CNodeFactory::GetNodeKinds())
        vKeys.push_back(rInfo.m_strTypeKey);
    return vKeys;
}

// Kinds that by design make no nodes on a plain branch, with the reason; null for every other kind.
const char* ReasonForNoNodesUnderABranch(const std::string& strKey)
{
    static const std::vector<std::pair<std::string, const char*>> c_vKinds = {
        {"BatchedLeaf", "a batched generator keeps its leaves as rows of its batches, not as nodes"},
        {"Cap", "a cap closes a branch end and sits only where \"Generation:Shared:Extend parent\" asks"},
    };
    for (const auto& rKind : c_vKinds)
        if (rKind.first == strKey)
            return rKind.second;
    return nullptr;
}

std::string TestName(const ::testing::TestParamInfo<std::string>& info)
{
    std::string strName;
    for (char c : info.param)
        strName += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return strName;
}

class NodeKinds : public CTreeDocumentTestBase, public ::testing::WithParamInterface<std::string>
{
  protected:
    std::unique_ptr<CNode> Create() { return std::unique_ptr<CNode>(CNodeFactory::CreateNode(GetParam())); }
};

TEST_P(NodeKinds, CreatesNodesAndInstancesOfItsKind)
{
    std::unique_ptr<CNode> pNode = Create();
    ASSERT_NE(pNode, nullptr);
    EXPECT_EQ(pNode->GetClassName(), GetParam());
    const SNodeKindInfo* pInfo = CNodeFactory::FindNodeKind(GetParam());
    ASSERT_NE(pInfo, nullptr);
    EXPECT_FALSE(pInfo->m_strClassName.empty());

    std::unique_ptr<CNode> pInstance(pNode->CreateInstance(1, nullptr));
    ASSERT_NE(pInstance, nullptr);
    EXPECT_EQ(pInstance->GetClassName(), GetParam());
    EXPECT_EQ(pInstance->GetClassGuid(), pNode->GetClassGuid());
    EXPECT_GE(pNode->GetInstanceSize(), sizeof(CNode));

    CNode** apNodes = pNode->CreateInstanceArray(3);
    if (apNodes != nullptr)
    {
        for (int i = 0; i < 3; ++i)
        {
            ASSERT_NE(apNodes[i], nullptr);
            EXPECT_EQ(apNodes[i]->GetClassName(), GetParam());
            delete apNodes[i];
        }
        delete[] apNodes;
    }
}

// Class GUIDs the kinds' descriptions give to two or three kinds at once; every other pair of kinds
// must differ. Generator GUIDs are shared by design between some kinds and are not compared.
const std::set<std::pair<std::string, std::string>> c_setSharedClassGuids = {
    {"Stitch", "Target"}, {"Cage", "SubDiv"}, {"Cage", "Proxy"}, {"Proxy", "SubDiv"}, {"Card", "Leaf Mesh"}};

bool SharesClassGuid(const std::string& a, const std::string& b)
{
    return c_setSharedClassGuids.count({a, b}) != 0 || c_setSharedClassGuids.count({b, a}) != 0;
}

TEST_P(NodeKinds, HasATypeKeyClassNameAndClassGuidNoOtherKindHas)
{
    std::unique_ptr<CNode> pNode = Create();
    ASSERT_NE(pNode, nullptr);
    EXPECT_NE(pNode->GetClassGuid(), EyeGuid());
    EXPECT_NE(pNode->GetKindGuid(), EyeGuid());
    const SNodeKindInfo* pInfo = CNodeFactory::FindNodeKind(GetParam());
    for (const SNodeKindInfo& rOther : CNodeFactory::GetNodeKinds())
    {
        if (rOther.m_strTypeKey == GetParam())
            continue;
        std::unique_ptr<CNode> pOther(CNodeFactory::CreateNode(rOther.m_strTypeKey));
        ASSERT_NE(pOther, nullptr) << rOther.m_strTypeKey;
        EXPECT_NE(pOther->GetTypeName(), pNode->GetTypeName()) << rOther.m_strTypeKey;
        EXPECT_NE(pOther->GetClassName(), pNode->GetClassName()) << rOther.m_strTypeKey;
        EXPECT_NE(rOther.m_strClassName, pInfo->m_strClassName) << rOther.m_strTypeKey;
        if (!SharesClassGuid(GetParam(), rOther.m_strTypeKey))
        {
            EXPECT_NE(pOther->GetClassGuid(), pNode->GetClassGuid()) << rOther.m_strTypeKey;
        }
    }
}

TEST_P(NodeKinds, RecordOrderAndSeedTablesAgree)
{
    std::unique_ptr<CNode> pNode = Create();
    ASSERT_NE(pNode, nullptr);
    pNode->BuildPropertyRecords();
    pNode->BuildRecordIndexMap();
    const TPropertyRecords& vRecords = pNode->GetPropertyRecords();
    std::vector<int32_t> vOrder = pNode->GetPropertyOrder();
    ASSERT_EQ(vOrder.size(), vRecords.size());
    std::sort(vOrder.begin(), vOrder.end());
    std::vector<int32_t> vAll(vRecords.size());
    std::iota(vAll.begin(), vAll.end(), 0);
    EXPECT_EQ(vOrder, vAll);

    const size_t nSeeds = pNode->GetRandomSeedNames().size();
    std::set<std::string> setNames;
    for (size_t i = 0; i < vRecords.size(); ++i)
    {
        const SPropertyRecord& r = vRecords[i];
        SCOPED_TRACE(r.m_strName);
        EXPECT_FALSE(r.m_strName.empty());
        EXPECT_TRUE(setNames.insert(r.m_strName).second);
        EXPECT_TRUE(r.m_nSeedIndex == -1 ||
                    (r.m_nSeedIndex >= 0 && static_cast<size_t>(r.m_nSeedIndex) < nSeeds));
        // Choices belong to plain Integer records only.
        if (!r.m_vChoiceNames.empty())
        {
            EXPECT_EQ(r.m_eType, EyeProperty::eInteger);
            EXPECT_FALSE(r.m_bProfileCurve || r.m_bParentCurves);
        }
        EXPECT_EQ(pNode->GetPropertyRecordMap().at(r.m_strName), static_cast<int32_t>(i));
        if (nSeeds > 0)
        {
            ASSERT_NE(pNode->GetSeedSlot(static_cast<int32_t>(nSeeds - 1)), nullptr);
        }
    }
}

// Tree -> Branch -> the kind (the root kind stands alone): the model computes, and a saved file opened
// and saved again gives the same text.
TEST_P(NodeKinds, ComputesUnderABranchAndRoundTripsThroughAModelFile)
{
    CGenerator* pTree = Model().FindTreeGenerator();
    ASSERT_NE(pTree, nullptr);
    CGenerator* pTrunk = AddGenerator("Branch", pTree, "Trunk");
    ASSERT_NE(pTrunk, nullptr);
    // An upright trunk of radius 1 that the kind's nodes can sit on.
    for (const auto& [szName, fValue] :
         {std::pair{"Spine:Orientation:Start angle", 0.5f}, std::pair{"Skin:Radius:Absolute", 1.0f},
          std::pair{"Skin:Radius:+ % of parent", 0.0f}})
        static_cast<CSplineProperty*>(pTrunk->FindProperty(szName))->SetValue(fValue);
    pTrunk->EyePropertyContainer::Update();
    const SNodeKindInfo* pInfo = CNodeFactory::FindNodeKind(GetParam());
    ASSERT_NE(pInfo, nullptr);
    std::unique_ptr<CNode> pProbe = Create();
    CGenerator* pGenerator = nullptr;
    if (!pProbe->IsStartNode())
    {
        pGenerator = AddGenerator(pProbe->GetClassName(), pTrunk, "Kind");
        ASSERT_NE(pGenerator, nullptr) << pProbe->GetClassName();
    }
    Model().MarkAllDirty();
    EXPECT_TRUE(Model().ComputeModel());
    ASSERT_EQ(pTrunk->GetNodes().size(), 1u);
    EXPECT_TRUE(pTrunk->GetNodes().front()->m_bHasSkin);
    // The kind's generator made nodes on the trunk and computed every one of them, unless the kind by
    // design makes none there.
    if (pGenerator != nullptr)
    {
        const char* szReason = ReasonForNoNodesUnderABranch(GetParam());
        if (szReason == nullptr)
        {
            EXPECT_FALSE(pGenerator->GetNodes().empty()) << GetParam() << " made no nodes";
            // Cage nodes included: their parent computes in the walk, which computes them too.
            for (const CNode* pNode : pGenerator->GetNodes())
            {
                EXPECT_FALSE(pNode->m_bNeedsCompute) << GetParam();
                EXPECT_FALSE(pNode->m_bNeedsGeometry) << GetParam();
            }
        }
        else
        {
            EXPECT_TRUE(pGenerator->GetNodes().empty())
                << GetParam() << " is listed as making none: " << szReason;
        }
    }

    // The second save carries the file's name as the document's title, as an opened copy does.
    const std::string strFirst = Path("first.gxm");
    ASSERT_TRUE(m_pDocument->Save(strFirst, false, false));
    ASSERT_TRUE(m_pDocument->Save(strFirst, false, false));
    const std::string strFirstText =
        BranchTest::WithoutRecordGuids(WithoutSaveDate(ReadDocumentText(strFirst)));
    ASSERT_FALSE(strFirstText.empty());

    CTreeDocument& rCopy = NewDocument();
    m_pApp->m_pDocument = &rCopy;
    ASSERT_TRUE(rCopy.Open(strFirst, false));
    rCopy.m_cTreeModel.MarkAllDirty();
    EXPECT_TRUE(rCopy.m_cTreeModel.ComputeModel());
    const std::string strSecond = Path("second.gxm");
    ASSERT_TRUE(rCopy.Save(strSecond, false, false));
    m_pApp->m_pDocument = m_pDocument.get();
    const std::string strSecondText =
        BranchTest::WithoutRecordGuids(WithoutSaveDate(ReadDocumentText(strSecond)));
    EXPECT_EQ(FirstDifference(strFirstText, strSecondText), "");
}

INSTANTIATE_TEST_SUITE_P(Registered, NodeKinds, ::testing::ValuesIn(RegisteredKinds()), TestName);
} // namespace
