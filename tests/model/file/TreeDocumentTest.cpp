// The document object: version tests, the short number form, the title, the selection history, object
// lookup by GUID and the serializer guard.

#include "tests/model/file/TreeDocumentTestSupport.h"

#include "model/graph/Node.h"

namespace
{
class TreeDocumentTest : public CTreeDocumentTestBase
{
};

TEST(TreeDocumentVersionTest, NewerVersionsAndVersionsBefore82)
{
    struct SCase
    {
        const char* m_szVersion;
        bool m_bNewer;
        bool m_bBefore82;
    };
    const SCase asCases[] = {
        {"9.3.0 ", false, false}, {"9.2.7", false, false}, {"9.3.1", true, false}, {"9.4", true, false},
        {"10.0.0", true, false},  {"", false, false},      {"8.1.5", false, true}, {"8.0", false, true},
        {"8.2", false, false},    {"8", false, false},     {"7.9", false, false},  {"9", false, false},
        {"x.9.9", false, false},  {"9.x.1", false, false},
    };
    for (const SCase& sCase : asCases)
    {
        EXPECT_EQ(IsNewerVersion(sCase.m_szVersion), sCase.m_bNewer) << sCase.m_szVersion;
        EXPECT_EQ(IsVersionBefore82(sCase.m_szVersion), sCase.m_bBefore82) << sCase.m_szVersion;
    }
}

TEST(TreeDocumentVersionTest, ShortNumberForm)
{
    struct SCase
    {
        int m_nCount;
        const char* m_szText;
    };
    const SCase asCases[] = {{0, "0"},           {850, "850"},       {851, "1k"},         {12345, "12k"},
                             {900000, "1M"},     {850001, "1M"},     {1499999, "1M"},     {2147483647, "2B"},
                             {-1, "-1"},         {-2000, "-2k"},     {1500, "2k"},        {850000, "850k"}};
    for (const SCase& sCase : asCases)
        EXPECT_EQ(FormatFileSize(sCase.m_nCount), sCase.m_szText) << sCase.m_nCount;
}

TEST_F(TreeDocumentTest, TitleFollowsTheFileNameAndModifiedState)
{
    m_pDocument->UpdateTitle();
    EXPECT_EQ(m_pDocument->GetName(), "New Grovix");
    m_pDocument->m_bModified = true;
    m_pDocument->UpdateTitle();
    EXPECT_EQ(m_pDocument->GetName(), "New Grovix*");
    m_pDocument->m_bModified = false;
    m_pDocument->SetFileName("C:/trees/oak.gxm");
    EXPECT_EQ(m_pDocument->GetName(), "C:/trees/oak.gxm");
    m_pDocument->UpdateTitle();
    EXPECT_EQ(m_pDocument->GetName(), "oak.gxm");
    m_pDocument->SetFileName("C:\\trees\\elm.gxm");
    m_pDocument->UpdateTitle();
    EXPECT_EQ(m_pDocument->GetName(), "elm.gxm");
}

TEST_F(TreeDocumentTest, SelectionHistorySteppingBackAndForth)
{
    CGenerator* pA = AddGenerator("Branch", Model().FindTreeGenerator(), "A");
    CGenerator* pB = AddGenerator("Branch", Model().FindTreeGenerator(), "B");
    CGenerator* pC = AddGenerator("Branch", Model().FindTreeGenerator(), "C");
    auto SelectOnly = [&](CGenerator* pGenerator)
    {
        Model().SetAllSelected(false, true);
        pGenerator->SetSelected(true);
        m_pDocument->UpdateSelectionHistory();
    };
    SelectOnly(pA);
    SelectOnly(pB);
    // An unchanged selection records nothing.
    m_pDocument->UpdateSelectionHistory();
    ASSERT_EQ(m_pDocument->m_vSelectionUndo.size(), 2u);
    EXPECT_TRUE(m_pDocument->m_vSelectionUndo.front().empty());

    m_pDocument->UndoSelection();
    EXPECT_TRUE(pA->IsSelected());
    EXPECT_FALSE(pB->IsSelected());
    m_pDocument->RedoSelection();
    EXPECT_FALSE(pA->IsSelected());
    EXPECT_TRUE(pB->IsSelected());
    m_pDocument->UndoSelection();
    SelectOnly(pC);
    EXPECT_TRUE(m_pDocument->m_vSelectionRedo.empty());
    m_pDocument->ClearSelectionHistory();
    EXPECT_TRUE(m_pDocument->m_vSelectionUndo.empty());
    EXPECT_TRUE(m_pDocument->m_setSelection.empty());
}

TEST_F(TreeDocumentTest, ObjectsAreFoundByTheirGuids)
{
    CGenerator* pA = AddGenerator("Branch", Model().FindTreeGenerator(), "A");
    std::string strText;
    EyeBase64Encode(pA->m_guid.Bytes(), 16, strText);
    EXPECT_EQ(m_pDocument->FindGenerator(pA->m_guid), pA);
    EXPECT_EQ(m_pDocument->ReadGeneratorRef(strText), pA);
    EXPECT_EQ(m_pDocument->FindLink(Model().m_vLinks[0]->m_guid), Model().m_vLinks[0]);
    // Texts that are no GUID of 16 bytes find nothing.
    for (const std::string& strBad : {std::string(), std::string("AAAA"), strText.substr(0, 20), std::string("!") + strText.substr(1),
                                      strText + strText})
        EXPECT_EQ(m_pDocument->ReadGeneratorRef(strBad), nullptr) << strBad;
    EXPECT_EQ(m_pDocument->ReadForceRef(strText), nullptr);

    // Nodes: by a walk of the node tree, or by the lookup of a file read.
    CNode* pRoot = Model().m_pRootNode;
    EXPECT_EQ(m_pDocument->FindNodeByGuid(pRoot->m_guid), pRoot);
    EyeGuid guidOther = pRoot->m_guid;
    guidOther.m_uData1 ^= 1;
    EXPECT_EQ(m_pDocument->FindNodeByGuid(guidOther), nullptr);
    std::map<EyeGuid, EyeDisplayObject*> mapCache;
    g_pNodeGuidCache = &mapCache;
    mapCache[guidOther] = pRoot;
    EXPECT_EQ(m_pDocument->FindNodeByGuid(guidOther), pRoot);
    EXPECT_EQ(m_pDocument->FindNodeByGuid(pRoot->m_guid), pRoot);
    EXPECT_EQ(mapCache.count(pRoot->m_guid), 1u);
    g_pNodeGuidCache = nullptr;
}

TEST_F(TreeDocumentTest, TheSerializerGuardRefusesNestedUse)
{
    EXPECT_TRUE(m_pDocument->BeginSerialization());
    EXPECT_EQ(m_pDocument->m_strBaseFolder, m_pApp->GetApplicationFolder() + "/");
    m_pDocument->m_strBaseFolder = "kept/";
    m_pDocument->m_bSerializerBusy = true;
    CCapturedOutput cOutput(false);
    EXPECT_FALSE(m_pDocument->BeginSerialization());
    EXPECT_EQ(m_pDocument->m_strBaseFolder, "kept/");
    EXPECT_FALSE(m_pDocument->Open(Path("any.gxm"), false));
    m_pDocument->m_bSerializerBusy = false;
    EXPECT_EQ(cOutput.Text(), "<error>Serializer should not be used during another serialization.\n"
                              "<error>Serializer should not be used during another serialization.\n"
                              "<alert>File [" + Path("any.gxm") + "] is invalid or corrupt.\n");
}

TEST_F(TreeDocumentTest, PathsAreRelativeToTheBaseFolder)
{
    m_pDocument->m_strBaseFolder = "/trees/oak/";
    EXPECT_EQ(m_pDocument->MakeRelativePath("/trees/oak/maps/bark.png"), "maps/bark.png");
    EXPECT_EQ(m_pDocument->MakeRelativePath("/trees/shared/bark.png"), "../shared/bark.png");
    EXPECT_EQ(m_pDocument->MakeRelativePath(""), "");
    EXPECT_EQ(m_pDocument->MakeAbsolutePath("maps/bark.png"), "/trees/oak/maps/bark.png");
    EXPECT_EQ(m_pDocument->MakeAbsolutePath("../shared/bark.png"), "/trees/shared/bark.png");
    EXPECT_EQ(m_pDocument->MakeAbsolutePath("D:/bark.png"), "D:/bark.png");
    EXPECT_EQ(m_pDocument->MakeAbsolutePath("*raw name"), "raw name");
}
} // namespace
