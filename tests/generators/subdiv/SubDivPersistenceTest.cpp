// Subdivision branches in the model file: a saved and opened model keeps them as subdivision branches
// with their settings and edits (and they stay open to the upgrade to plain branches), the node's
// occlusion settings are written only where the model embeds geometry and never into an autosave, and
// a stored skin gives only its level-0 occlusion back.

#include "generators/subdiv/SubDivNode.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include <QFile>

#include <algorithm>
#include <vector>

namespace
{
class SubDivPersistence : public CTreeDocumentTestBase
{
  protected:
    // Tree > Cage > Limbs (subdivision branches), computed, with a few settings changed and the
    // limb node placed.
    void BuildModel()
    {
        CGenerator* pCage = AddGenerator("Cage", Model().FindTreeGenerator(), "Cage");
        ASSERT_NE(pCage, nullptr);
        m_pLimbs = AddGenerator("SubDiv", pCage, "Limbs");
        ASSERT_NE(m_pLimbs, nullptr);
        static_cast<CSplineProperty*>(m_pLimbs->FindProperty("Segments:Radial"))->SetValue(14.0f);
        m_pLimbs->FindProperty("Branch:Flares:Style")->SetInt(1);
        m_pLimbs->FindProperty("Spine:Perturbance:Enabled")->SetBool(false);
        m_pLimbs->FindProperty("Ambient Occlusion:Offset")->SetReal(0.75);
        m_pLimbs->EyePropertyContainer::Update();
        Model().MarkAllDirty();
        ASSERT_TRUE(Model().ComputeModel());
        ASSERT_FALSE(m_pLimbs->GetNodes().empty());
        Limb()->m_bValidPosition = true;
    }
    CSubDivNode* Limb() const { return static_cast<CSubDivNode*>(m_pLimbs->GetNodes().front()); }
    // The model opened from strPath in a new document (null when refused).
    CTreeDocument* Open(const std::string& strPath)
    {
        CTreeDocument& rCopy = NewDocument();
        m_pApp->m_pDocument = &rCopy;
        const bool bOpened = rCopy.Open(strPath, false);
        m_pApp->m_pDocument = m_pDocument.get();
        return bOpened ? &rCopy : nullptr;
    }
    CGenerator* m_pLimbs = nullptr;
};

// Every vertex position of a node's branch and cap skins.
std::vector<EyeVec3> SurfaceOf(const CSubDivNode& rNode)
{
    std::vector<EyeVec3> v;
    for (const CSkin* pSkin : {&rNode.m_cBranchSkin, &rNode.m_cCapSkin})
        for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
            v.push_back(pSkin->m_pVertices[i].m_vPosition);
    return v;
}
} // namespace

TEST_F(SubDivPersistence, AReopenedModelRebuildsTheSameSurface)
{
    BuildModel();
    const std::vector<EyeVec3> vBefore = SurfaceOf(*Limb());
    const uint32_t uiTriangles =
        Limb()->m_cBranchSkin.GetTriangleCount() + Limb()->m_cCapSkin.GetTriangleCount();
    ASSERT_GT(uiTriangles, 0u);
    ASSERT_FALSE(vBefore.empty());
    const std::string strPath = Path("surface.gxm");
    ASSERT_TRUE(m_pDocument->Save(strPath, false, false));

    CTreeDocument* pCopy = Open(strPath);
    ASSERT_NE(pCopy, nullptr);
    pCopy->m_cTreeModel.MarkAllDirty();
    ASSERT_TRUE(pCopy->m_cTreeModel.ComputeModel());
    CGenerator* pLimbs = FindGeneratorByName(*pCopy, "Limbs");
    ASSERT_NE(pLimbs, nullptr);
    ASSERT_EQ(pLimbs->GetNodes().size(), 1u);
    auto* pLimb = dynamic_cast<CSubDivNode*>(pLimbs->GetNodes().front());
    ASSERT_NE(pLimb, nullptr);
    EXPECT_EQ(pLimb->m_cBranchSkin.GetTriangleCount() + pLimb->m_cCapSkin.GetTriangleCount(), uiTriangles);
    const std::vector<EyeVec3> vAfter = SurfaceOf(*pLimb);
    ASSERT_EQ(vAfter.size(), vBefore.size());
    float fWorst = 0.0f;
    for (size_t i = 0; i < vBefore.size(); ++i)
        fWorst = std::max(fWorst, (vAfter[i] - vBefore[i]).Length());
    EXPECT_LT(fWorst, 1e-4f);
}

TEST_F(SubDivPersistence, OpenedModelKeepsItsSubdivisionBranchesWithSettingsAndEdits)
{
    BuildModel();
    Limb()->RefreshNodeProperties();
    auto* pBorder = static_cast<CSplineProperty*>(Limb()->FindProperty("Cap:Border"));
    ASSERT_NE(pBorder, nullptr);
    pBorder->SetValue(0.4f);
    Limb()->EyePropertyContainer::Update();
    ASSERT_FALSE(Limb()->m_aDerivedValues[CSubDivNode::eCapBorder].IsUnedited());
    const std::string strPath = Path("subdiv.gxm");
    ASSERT_TRUE(m_pDocument->Save(strPath, false, false));

    CTreeDocument* pCopy = Open(strPath);
    ASSERT_NE(pCopy, nullptr);
    CGenerator* pLimbs = FindGeneratorByName(*pCopy, "Limbs");
    ASSERT_NE(pLimbs, nullptr);
    ASSERT_NE(pLimbs->GetTemplateNode(), nullptr);
    EXPECT_EQ(pLimbs->GetTemplateNode()->GetClassName(), "SubDiv");
    EXPECT_FLOAT_EQ(static_cast<CSplineProperty*>(pLimbs->FindProperty("Segments:Radial"))->m_fValue, 14.0f);
    EXPECT_EQ(pLimbs->FindProperty("Branch:Flares:Style")->GetInt(), 1);
    EXPECT_FALSE(pLimbs->FindProperty("Spine:Perturbance:Enabled")->GetBool());
    ASSERT_EQ(pLimbs->GetNodes().size(), 1u);
    auto* pLimb = dynamic_cast<CSubDivNode*>(pLimbs->GetNodes().front());
    ASSERT_NE(pLimb, nullptr);
    EXPECT_FALSE(pLimb->m_aDerivedValues[CSubDivNode::eCapBorder].IsUnedited());
    EXPECT_TRUE(pLimb->m_bNeedsCompute) << "a loaded node is rebuilt from its settings";

    // The upgrade to plain branches is still the user's choice on the opened model.
    m_pApp->m_pDocument = pCopy;
    pLimbs->SetSelected(true);
    pCopy->m_cTreeModel.UpgradeLegacyGenerators(true, false, false, false);
    pCopy->FlushPendingUndo();
    m_pApp->m_pDocument = m_pDocument.get();
    CGenerator* pUpgraded = FindGeneratorByName(*pCopy, "Limbs");
    ASSERT_NE(pUpgraded, nullptr);
    EXPECT_EQ(pUpgraded->GetTemplateNode()->GetClassName(), "Branch");
    // It carries the subdivision branch's settings over: the radial segments and the default radius.
    EXPECT_FLOAT_EQ(
        static_cast<CSplineProperty*>(pUpgraded->FindProperty("Segments:Radial:Absolute"))->m_fValue, 14.0f);
    EXPECT_FLOAT_EQ(static_cast<CSplineProperty*>(pUpgraded->FindProperty("Skin:Radius:Absolute"))->m_fValue,
                    3.0f);
}

// The occlusion block goes with a visible node into a model that embeds its geometry, outside an
// autosave; the node's values come back through its record, not through the block.
TEST_F(SubDivPersistence, OcclusionSettingsAreWrittenOnlyWhereGeometryIsEmbedded)
{
    struct SCase
    {
        const char* szName;
        bool bEmbed;
        bool bAutosave;
        bool bPlaced;
        bool bWritten;
    };
    const SCase aCases[] = {
        {"embedded", true, false, true, true},
        {"not embedded", false, false, true, false},
        {"autosave", true, true, true, false},
        {"not placed", true, false, false, false},
    };
    BuildModel();
    EyeProperty* pEmbed = Model().FindTreeGenerator()->FindProperty("File:Embed geometry");
    ASSERT_NE(pEmbed, nullptr);
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        pEmbed->SetBool(c.bEmbed);
        Model().FindTreeGenerator()->EyePropertyContainer::Update();
        Model().MarkAllDirty();
        ASSERT_TRUE(Model().ComputeModel());
        ASSERT_EQ(Model().IsGeometryEmbedded(), c.bEmbed);
        Limb()->m_bValidPosition = c.bPlaced;
        m_pApp->m_bAutosaving = c.bAutosave;
        const std::string strPath = Path(std::string(c.szName) + ".gxm");
        ASSERT_TRUE(m_pDocument->Save(strPath, false, false));
        m_pApp->m_bAutosaving = false;
        const std::string strText = ReadDocumentText(strPath);
        EXPECT_EQ(strText.find("<Offset>0.75</Offset>") != std::string::npos, c.bWritten);
        EXPECT_EQ(strText.find("<LODs"), std::string::npos);
    }
}

// A file whose node carries stored skins (levels 1 and 0, in that order): the skins take the occlusion of
// level 0 only, and no geometry.
TEST_F(SubDivPersistence, StoredSkinsGiveTheirLevelZeroOcclusionOnly)
{
    BuildModel();
    const std::string strPath = Path("stored.gxm");
    ASSERT_TRUE(m_pDocument->Save(strPath, false, false));
    std::string strText = ReadDocumentText(strPath);
    const std::string strAnchor = "<AmbientOcclusion>";
    const size_t nAt = strText.find(strAnchor);
    ASSERT_NE(nAt, std::string::npos);
    // Bytes 255, 0, 51 ("/wAz") at level 0 and 128, 128, 128 ("gICA") at level 1; a second part of
    // level 0 is not read.
    const std::string strBlock =
        "<LODs Count=\"2\"><LOD Level=\"1\"><Part><BranchSkin><m_uiNumVertices>3</m_uiNumVertices>"
        "<CompressedAO>gICA</CompressedAO></BranchSkin></Part></LOD>"
        "<LOD "
        "Level=\"0\"><Part><BranchSkin><m_uiNumVertices>3</m_uiNumVertices><CompressedAO>/wAz</CompressedAO>"
        "</BranchSkin><CapSkin><m_uiNumVertices>0</m_uiNumVertices></CapSkin></Part>"
        "<Part><CapSkin><m_uiNumVertices>3</m_uiNumVertices><CompressedAO>gICA</CompressedAO></CapSkin></"
        "Part>"
        "</LOD></LODs>";
    strText.insert(nAt, strBlock);
    QFile cFile(QString::fromStdString(strPath));
    ASSERT_TRUE(cFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    cFile.write(strText.data(), static_cast<qint64>(strText.size()));
    cFile.close();

    CTreeDocument* pCopy = Open(strPath);
    ASSERT_NE(pCopy, nullptr);
    CGenerator* pLimbs = FindGeneratorByName(*pCopy, "Limbs");
    ASSERT_TRUE(pLimbs != nullptr && !pLimbs->GetNodes().empty());
    auto* pLimb = static_cast<CSubDivNode*>(pLimbs->GetNodes().front());
    const auto& vBranch = pLimb->m_cBranchSkin.m_aAmbientOcclusion;
    ASSERT_EQ(vBranch.size(), 3u);
    EXPECT_FLOAT_EQ(vBranch[0][3], 1.0f);
    EXPECT_FLOAT_EQ(vBranch[1][3], 0.0f);
    EXPECT_FLOAT_EQ(vBranch[2][3], 0.2f);
    EXPECT_EQ(pLimb->m_cBranchSkin.m_uiNumVertices, 0u) << "no geometry is read";
    EXPECT_TRUE(pLimb->m_cCapSkin.m_aAmbientOcclusion.empty());
    EXPECT_TRUE(pLimb->m_bNeedsCompute);
}
