// A node record is read as its generator's kind: a record of another kind (a branch or spine node on a
// leaf, batched-leaf or card generator, or a generator whose kind was changed under its nodes) is left
// out with a message, and the rest of the file opens, computes and exports.

#include "tests/model/file/HostileModelFixture.h"

namespace
{
class NodeKindRecordTest : public CHostileModelTest
{
  protected:
    // Every node of the opened model is of its generator's kind.
    static void ExpectNodesOfTheirGeneratorsKind(CTreeDocument& rDocument)
    {
        for (CGenerator* pGenerator : rDocument.m_cTreeModel.m_vGenerators)
        {
            ASSERT_NE(pGenerator->GetTemplateNode(), nullptr);
            const std::string strKind = pGenerator->GetTemplateNode()->GetClassName();
            for (CNode* pNode : pGenerator->GetNodes())
                ASSERT_EQ(pNode->GetClassName(), strKind) << pGenerator->GetName();
        }
    }
};

TEST_F(NodeKindRecordTest, RecordOfAnotherKindIsLeftOutAndTheRestOpens)
{
    BuildKindsModel();
    const struct
    {
        const char* m_szRecordKind;
        const char* m_szGenerator;
    } asCases[] = {
        {"Branch", "On Leaf Mesh"}, {"Branch", "On BatchedLeaf"}, {"Branch", "On Card"},
        {"Spine", "On Leaf Mesh"},  {"Spine", "On BatchedLeaf"},  {"Spine", "On Card"},
    };
    for (const auto& sCase : asCases)
    {
        SCOPED_TRACE(std::string(sCase.m_szRecordKind) + " record on " + sCase.m_szGenerator);
        pugi::xml_document cXml;
        SaveAsXml(cXml);
        const std::string strGuid = GeneratorRecord(cXml, sCase.m_szGenerator).child_value("GUID");
        ASSERT_FALSE(strGuid.empty());
        const std::vector<pugi::xml_node> vRecords = NodeRecords(cXml, sCase.m_szRecordKind);
        ASSERT_FALSE(vRecords.empty());
        SetText(vRecords.front(), "GeneratorGUID", strGuid);
        const std::string strPath = WriteModel(cXml, "kind.gxm");

        bool bOpened = false;
        CTreeDocument* pDocument = OpenCopy(strPath, bOpened);
        ASSERT_TRUE(bOpened) << m_strOpenOutput;
        EXPECT_NE(m_strOpenOutput.find("<error>1 damaged record(s), the first: Node Type = \"" +
                                       std::string(sCase.m_szRecordKind) + "\""),
                  std::string::npos)
            << m_strOpenOutput;
        ASSERT_NO_FATAL_FAILURE(ExpectNodesOfTheirGeneratorsKind(*pDocument));
        // The rest of the file is kept: every generator is there.
        EXPECT_EQ(pDocument->m_cTreeModel.m_vGenerators.size(), Model().m_vGenerators.size());
        pDocument->m_cTreeModel.MarkAllDirty();
        EXPECT_TRUE(pDocument->m_cTreeModel.ComputeModel());
        ASSERT_NO_FATAL_FAILURE(ExpectNodesOfTheirGeneratorsKind(*pDocument));
        ExpectCommandLineEnds(strPath);
        EXPECT_EQ(m_nLastExitCode, 0) << m_strLastRunOutput;
        m_pApp->m_pDocument = m_pDocument.get();
    }
}

TEST_F(NodeKindRecordTest, GeneratorWhoseKindChangedUnderItsNodesKeepsNoneOfThem)
{
    BuildKindsModel();
    pugi::xml_document cXml;
    SaveAsXml(cXml);
    // The trunk's record says Leaf Mesh; its node records still say Branch.
    pugi::xml_node cTrunk = GeneratorRecord(cXml, "Trunk");
    ASSERT_TRUE(cTrunk);
    cTrunk.attribute("Type").set_value("Leaf Mesh");
    const size_t nBranchRecords = NodeRecords(cXml, "Branch").size();
    ASSERT_GT(nBranchRecords, 0u);
    const std::string strPath = WriteModel(cXml, "changed.gxm");

    bool bOpened = false;
    CTreeDocument* pDocument = OpenCopy(strPath, bOpened);
    ASSERT_TRUE(bOpened) << m_strOpenOutput;
    EXPECT_NE(
        m_strOpenOutput.find("<error>" + std::to_string(nBranchRecords) +
                             " damaged record(s), the first: Node Type = \"Branch\" on a generator of kind "
                             "\"Leaf Mesh\". They were left out; the rest was read.\n"),
        std::string::npos)
        << m_strOpenOutput;
    ASSERT_NO_FATAL_FAILURE(ExpectNodesOfTheirGeneratorsKind(*pDocument));
    pDocument->m_cTreeModel.MarkAllDirty();
    EXPECT_TRUE(pDocument->m_cTreeModel.ComputeModel());
    ASSERT_NO_FATAL_FAILURE(ExpectNodesOfTheirGeneratorsKind(*pDocument));
    ExpectCommandLineEnds(strPath);
    EXPECT_EQ(m_nLastExitCode, 0) << m_strLastRunOutput;
    m_pApp->m_pDocument = m_pDocument.get();
}
} // namespace

namespace
{
// When the record left out is the tree's root node, the file cannot be read: the refusal says which
// record was damaged, in the window and on the command line.
TEST_F(NodeKindRecordTest, RefusalForALeftOutRootNodeSaysWhy)
{
    BuildKindsModel();
    const struct
    {
        const char* m_szName;
        std::function<bool(pugi::xml_document&)> m_fnEdit;
    } asCases[] = {
        {"tree node record on the leaf-mesh generator",
         [](pugi::xml_document& rXml)
         {
             const std::string strGuid = GeneratorRecord(rXml, "On Leaf Mesh").child_value("GUID");
             const std::vector<pugi::xml_node> vTree = NodeRecords(rXml, "Tree");
             if (strGuid.empty() || vTree.empty())
                 return false;
             SetText(vTree.front(), "GeneratorGUID", strGuid);
             return true;
         }},
        {"tree generator typed Branch",
         [](pugi::xml_document& rXml)
         {
             for (pugi::xml_node cRecord : rXml.child("Grovix").child("Generators").children("Generator"))
                 if (std::string(cRecord.attribute("Type").value()) == "Tree")
                     return cRecord.attribute("Type").set_value("Branch");
             return false;
         }},
    };
    for (const auto& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szName);
        pugi::xml_document cXml;
        SaveAsXml(cXml);
        ASSERT_TRUE(sCase.m_fnEdit(cXml));
        const std::string strPath = WriteModel(cXml, "root.gxm");
        bool bOpened = true;
        OpenCopy(strPath, bOpened);
        EXPECT_FALSE(bOpened);
        const std::string strWhy = "damaged record(s), the first: Node Type = \"Tree\"";
        EXPECT_NE(m_strOpenOutput.find(strWhy), std::string::npos) << m_strOpenOutput;
        ExpectCommandLineEnds(strPath);
        EXPECT_NE(m_nLastExitCode, 0);
        EXPECT_NE(m_strLastRunOutput.find(strWhy), std::string::npos) << m_strLastRunOutput;
        m_pApp->m_pDocument = m_pDocument.get();
    }
}
} // namespace
