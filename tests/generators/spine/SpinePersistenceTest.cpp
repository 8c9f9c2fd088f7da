// What the model file keeps of a spine generator: every property but the texture layer being edited, and
// of its nodes the skins of every level and part; damaged level records refuse the file.

#include "tests/generators/spine/SpineTestSupport.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include "eye/EyeXMLInterface.h"
#include "model/file/ModelFileValues.h"
#include "support/HeadlessApp.h"

namespace
{
class SpineFile : public CTreeDocumentTestBase
{
};

TEST_F(SpineFile, TheFileLeavesOutTheEditedTextureLayerAndKeepsTheRest)
{
    CGenerator* pSpines = AddGenerator("Spine", Model().FindTreeGenerator(), "Trunk");
    ASSERT_NE(pSpines, nullptr);
    pSpines->FindProperty("Texture Coordinates:Layer")->SetInt(2);
    static_cast<CSplineProperty*>(pSpines->FindProperty("Texture Coordinates:Base:U tile"))->SetValue(3.0f);
    pSpines->EyePropertyContainer::Update();
    const std::string strFile = Path("spine.gxm");
    ASSERT_TRUE(m_pDocument->Save(strFile, false, false));
    const std::string strText = ReadDocumentText(strFile);
    EXPECT_EQ(strText.find("Texture Coordinates:Layer"), std::string::npos);
    EXPECT_NE(strText.find("Texture Coordinates:Base:U tile"), std::string::npos);
    EXPECT_NE(strText.find("Texture Coordinates:Detail:Style"), std::string::npos);
    EXPECT_NE(strText.find("Bifurcation:Web:Spread"), std::string::npos);
}
} // namespace

namespace
{
class SpineLevelFile : public CTreeDocumentTestBase
{
  protected:
    // A forked trunk, computed.
    CGenerator* BuildForkedTrunk()
    {
        CGenerator* pSpines = AddGenerator("Spine", Model().FindTreeGenerator(), "Trunk");
        if (pSpines == nullptr)
            return nullptr;
        // Fixed seeds and length: the fork and its arms do not depend on the run.
        SpineTest::SSpineModel::FixSeeds(pSpines);
        static_cast<CSplineProperty*>(pSpines->FindProperty("Spine:Length"))->SetVariance(0.0f);
        static_cast<CSplineProperty*>(pSpines->FindProperty("Bifurcation:Chance"))->SetValue(1.0f);
        static_cast<CSplineProperty*>(pSpines->FindProperty("Bifurcation:Chance"))->SetVariance(0.0f);
        static_cast<CSplineProperty*>(pSpines->FindProperty("Bifurcation:Spot"))->SetValue(0.4f);
        static_cast<CSplineProperty*>(pSpines->FindProperty("Bifurcation:Spot"))->SetVariance(0.0f);
        pSpines->EyePropertyContainer::Update();
        Model().MarkAllDirty();
        EXPECT_TRUE(Model().ComputeModel());
        return pSpines;
    }
    static std::vector<CSpineNode*> SpinesOf(CTreeDocument& rDocument)
    {
        std::vector<CSpineNode*> v;
        for (CGenerator* pGenerator : rDocument.m_cTreeModel.m_vGenerators)
            for (CNode* pNode : pGenerator->GetNodes())
                if (pNode->GetTypeName() == "Spine")
                    v.push_back(static_cast<CSpineNode*>(pNode));
        return v;
    }
    static size_t CountOf(const std::string& strText, const std::string& strNeedle)
    {
        size_t n = 0;
        for (size_t i = strText.find(strNeedle); i != std::string::npos; i = strText.find(strNeedle, i + 1))
            ++n;
        return n;
    }
};
} // namespace

TEST_F(SpineLevelFile, AForkedSpineStoresItsPartsAndReadsThemBack)
{
    ASSERT_NE(BuildForkedTrunk(), nullptr);
    std::vector<CSpineNode*> vSpines = SpinesOf(*m_pDocument);
    ASSERT_EQ(vSpines.size(), 1u);
    CSpineNode* pSpine = vSpines[0];
    ASSERT_TRUE(pSpine->m_bBifurcated);
    ASSERT_EQ(pSpine->m_vLods.size(), 1u);
    pSpine->m_nMeshOffset = -2;

    const std::string strPath = Path("forked.gxm");
    ASSERT_TRUE(m_pDocument->Save(strPath, false, false));
    const std::string strText = ReadDocumentText(strPath);
    EXPECT_NE(strText.find("<MeshOffset>-2</MeshOffset>"), std::string::npos);
    EXPECT_NE(strText.find("<LODs Count=\"1\">"), std::string::npos);
    EXPECT_NE(strText.find("<LOD Level=\"0\">"), std::string::npos);
    for (const char* szPart : {"<Part Index=\"0\">", "<Part Index=\"1\">", "<Part Index=\"2\">"})
        EXPECT_EQ(CountOf(strText, szPart), 1u) << szPart;
    EXPECT_EQ(CountOf(strText, "<BranchSkin>"), 3u);
    // Bones go with embedded geometry (on by default); no leaf-style fronds, no wind group.
    EXPECT_EQ(CountOf(strText, "<Bones "), 3u);
    EXPECT_EQ(strText.find("<WindGroup>"), std::string::npos);

    CTreeDocument& rCopy = NewDocument();
    m_pApp->m_pDocument = &rCopy;
    ASSERT_TRUE(rCopy.Open(strPath, true));
    m_pApp->m_pDocument = m_pDocument.get();
    const std::vector<CSpineNode*> vRead = SpinesOf(rCopy);
    ASSERT_EQ(vRead.size(), 1u);
    EXPECT_EQ(vRead[0]->m_nMeshOffset, -2);
    ASSERT_EQ(vRead[0]->m_vLods.size(), 1u);
    for (int k = 0; k < 3; ++k)
    {
        const SSpinePart* pPart = vRead[0]->m_vLods[0]->m_apParts[static_cast<size_t>(k)].get();
        ASSERT_NE(pPart, nullptr) << k;
        ASSERT_NE(pPart->m_pBranchSkin, nullptr) << k;
        EXPECT_EQ(pPart->m_pBranchSkin->m_aAmbientOcclusion.size(),
                  pSpine->m_vLods[0]->m_apParts[static_cast<size_t>(k)]->m_pBranchSkin->m_uiNumVertices)
            << k;
    }
    EXPECT_TRUE(vRead[0]->m_bNeedsCompute);
}

TEST_F(SpineLevelFile, DamagedLevelRecordsRefuseTheFile)
{
    ASSERT_NE(BuildForkedTrunk(), nullptr);
    const std::string strPath = Path("levels.gxm");
    ASSERT_TRUE(m_pDocument->Save(strPath, false, false));
    const std::string strText = ReadDocumentText(strPath);

    struct SCase
    {
        const char* m_szFrom;
        const char* m_szTo;
        bool m_bOpens;
        size_t m_nLevels;
    };
    // Counts and levels beyond what a model can hold, negative levels and part indices outside the three
    // slots are damage; a level at or past the count is skipped.
    const SCase aCases[] = {
        {"<LODs Count=\"1\">", "<LODs Count=\"2\">", true, 2},
        {"<LOD Level=\"0\">", "<LOD Level=\"1\">", true, 1},
        {"<LODs Count=\"1\">", "<LODs Count=\"0\">", true, 0},
        {"<LODs Count=\"1\">", "<LODs Count=\"-1\">", false, 0},
        {"<LODs Count=\"1\">", "<LODs Count=\"10001\">", false, 0},
        {"<LODs Count=\"1\">", "<LODs Count=\"one\">", false, 0},
        {"<LOD Level=\"0\">", "<LOD Level=\"-1\">", false, 0},
        {"<Part Index=\"2\">", "<Part Index=\"3\">", false, 0},
        {"<Part Index=\"1\">", "<Part Index=\"-1\">", false, 0},
        {"<Part Index=\"1\">", "<Part Index=\"x\">", false, 0},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szTo);
        std::string strChanged = strText;
        const size_t n = strChanged.find(c.m_szFrom);
        ASSERT_NE(n, std::string::npos);
        strChanged.replace(n, std::string(c.m_szFrom).size(), c.m_szTo);
        EyeMasterXMLInterface xml;
        ASSERT_TRUE(xml.LoadFromString(strChanged));
        const std::string strChangedPath = Path("levels_changed.gxm");
        ASSERT_TRUE(xml.Save(strChangedPath, false));

        CTreeDocument& rCopy = NewDocument();
        m_pApp->m_pDocument = &rCopy;
        CCapturedOutput cOutput(false);
        const bool bOpened = rCopy.Open(strChangedPath, true);
        m_pApp->m_pDocument = m_pDocument.get();
        EXPECT_EQ(bOpened, c.m_bOpens);
        if (!c.m_bOpens)
        {
            EXPECT_NE(cOutput.Text().find("<alert>File [" + strChangedPath + "] is invalid or corrupt.\n"),
                      std::string::npos)
                << cOutput.Text();
            EXPECT_TRUE(SpinesOf(rCopy).empty());
            continue;
        }
        const std::vector<CSpineNode*> vRead = SpinesOf(rCopy);
        ASSERT_EQ(vRead.size(), 1u);
        ASSERT_EQ(vRead[0]->m_vLods.size(), c.m_nLevels);
        if (c.m_nLevels == 1)
        {
            for (const auto& rpPart : vRead[0]->m_vLods[0]->m_apParts)
                EXPECT_EQ(rpPart, nullptr);
        }
    }
}

TEST_F(SpineLevelFile, ADamagedLevelRecordLeavesTheNodesLevelsAsTheyWere)
{
    ASSERT_NE(BuildForkedTrunk(), nullptr);
    CSpineNode* pSpine = SpinesOf(*m_pDocument).at(0);
    const SSpineLod* pLevel = pSpine->m_vLods.at(0).get();
    // A node record whose second level holds a part outside the three slots, after a sound first level.
    const std::string strRecord = "<Node><LODs Count=\"2\"><LOD Level=\"0\"><Part Index=\"0\"/></LOD>"
                                  "<LOD Level=\"1\"><Part Index=\"7\"/></LOD></LODs></Node>";
    EyeMasterXMLInterface xml;
    ASSERT_TRUE(xml.LoadFromString(strRecord));
    xml.GoToBase();
    SReadDamage sDamage;
    {
        CReadDamageScope cScope(sDamage);
        pSpine->Load(&xml);
    }
    EXPECT_EQ(sDamage.m_nCount, 1);
    ASSERT_EQ(pSpine->m_vLods.size(), 1u);
    EXPECT_EQ(pSpine->m_vLods[0].get(), pLevel);
}
