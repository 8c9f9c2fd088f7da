// The model's registry of control points (counting the selected anchors, showing and hiding them with
// the selection highlighting) and the process-wide list of blend-mask images.

#include "model/tree/TreeModelQueryFixture.h"

#include "model/graph/ControlPoint.h"

#include <QTemporaryDir>

#include <algorithm>

#include <filesystem>
#include <fstream>

namespace
{
class CControlPointRegistryTest : public CTreeModelTest
{
  protected:
    void TearDown() override
    {
        // The points belong to the test, not to a node.
        m_pModel->m_vControlPoints.clear();
        CTreeModelTest::TearDown();
    }
    CControlPoint m_aPoints[5];
    // A branch mesh kind: hand-drawn branches on it are edited through it.
    SQueryKind m_cMeshKind;
};

// An application whose folder the test chooses.
class CFolderApp : public CHeadlessApp
{
  public:
    static CFolderApp* Install(const std::string& strFolder)
    {
        EyeSysApp* pPrevious = g_pSysApp;
        g_pSysApp = nullptr;
        CFolderApp* pApp = new CFolderApp(pPrevious);
        pApp->m_strFolder = strFolder;
        return pApp;
    }
    ~CFolderApp() override { g_pSysApp = m_pPrevious; }
    std::string GetApplicationFolder() override { return m_strFolder; }

  private:
    explicit CFolderApp(EyeSysApp* pPrevious) : m_pPrevious(pPrevious) {}
    EyeSysApp* m_pPrevious;
    std::string m_strFolder;
};
} // namespace

TEST_F(CControlPointRegistryTest, OnlySelectedAnchorsAreCountedAndHighlightingShowsThem)
{
    const int32_t aeKinds[5] = {CControlPoint::eAnchor, CControlPoint::eHandleAfter,
                                CControlPoint::eHandleBefore, CControlPoint::eAnchor, CControlPoint::eAnchor};
    for (int i = 0; i < 5; ++i)
    {
        m_aPoints[i].m_eKind = aeKinds[i];
        m_pModel->m_vControlPoints.push_back(&m_aPoints[i]);
    }
    EXPECT_EQ(m_pModel->CountSelectedControlPoints(), 0);
    for (int i : {0, 1, 2, 3})
        m_aPoints[i].EyeSandboxIcon::SetSelected(true);
    EXPECT_EQ(m_pModel->CountSelectedControlPoints(), 2);
    // The selection count lists the four selected points and counts the two anchors again as active.
    std::vector<EyeDisplayObject*> vSelected;
    m_pModel->UpdateCounts(vSelected, false);
    EXPECT_EQ(m_pModel->m_nSelectedControlPoints, 4);
    EXPECT_EQ(m_pModel->m_nSelectedActiveControlPoints, 2);
    for (int i : {0, 1, 2, 3})
        EXPECT_EQ(std::count(vSelected.begin(), vSelected.end(), &m_aPoints[i]), 1) << i;
    EXPECT_EQ(std::count(vSelected.begin(), vSelected.end(), &m_aPoints[4]), 0);
    vSelected.clear();
    m_pModel->UpdateCounts(vSelected, true);
    EXPECT_EQ(std::count(vSelected.begin(), vSelected.end(), &m_aPoints[0]), 0);

    m_pModel->m_bSelectionHighlighting = false;
    m_pModel->SetControlPointsVisible();
    for (const CControlPoint& rPoint : m_aPoints)
        EXPECT_TRUE(const_cast<CControlPoint&>(rPoint).IsHidden());
    m_pModel->m_bSelectionHighlighting = true;
    m_pModel->SetControlPointsVisible();
    for (const CControlPoint& rPoint : m_aPoints)
        EXPECT_FALSE(const_cast<CControlPoint&>(rPoint).IsHidden());
}

TEST(BlendMaskList, FilledOnceFromTheStandardAndCustomFoldersWithoutLinks)
{
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    const std::filesystem::path cRoot = cDir.path().toStdString();
    std::filesystem::create_directories(cRoot / "bin");
    std::filesystem::create_directories(cRoot / "blend_masks/standard");
    std::ofstream(cRoot / "blend_masks/standard/Bark seam.png") << "x";
    std::filesystem::create_symlink(cRoot / "blend_masks/standard/Bark seam.png",
                                    cRoot / "blend_masks/standard/Link.png");
    std::vector<std::string>& rList = CTreeModel::GetBlendMaskList();
    const std::vector<std::string> vKept = rList;
    rList.clear();
    CFolderApp* pApp = CFolderApp::Install((cRoot / "bin").string());
    pApp->SetEcho(false);
    // No custom folder: only the standard entry, the link left out.
    CTreeModel::LoadBlendMaskList();
    const std::string strStandard = (cRoot / "bin").string() + "/../blend_masks/standard/Bark seam.png";
    EXPECT_EQ(rList, std::vector<std::string>{strStandard});
    // Filled once per process: a second model adds nothing, even when a custom folder appears.
    std::filesystem::create_directories(cRoot / "blend_masks/custom");
    std::ofstream(cRoot / "blend_masks/custom/Mine.png") << "x";
    {
        CTreeModel cSecond;
    }
    EXPECT_EQ(rList, std::vector<std::string>{strStandard});
    delete pApp;
    rList = vKept;
}

TEST_F(CControlPointRegistryTest, ASelectedPointLetsThePickPassLookThroughTheBranchMeshesAboveIt)
{
    m_cMeshKind.m_strName = "TestMesh";
    m_cMeshKind.m_bMeshBranch = true;
    m_cMeshKind.IndexRecords();
    CGenerator* pMesh = AddGenerator(m_cMeshKind, m_pTree, "Mesh");
    CGenerator* pPlain = AddGenerator(m_cBranchKind, pMesh, "Plain");
    CGenerator* pHand = AddGenerator(m_cBranchKind, pPlain, "Hand");
    CGenerator* pOther = AddGenerator(m_cMeshKind, m_pTree, "Other mesh");
    m_aPoints[0].m_pOwnerNode = AddNode(pHand, nullptr);
    m_pModel->m_vControlPoints.push_back(&m_aPoints[0]);

    // Only the branch meshes above the edited branch are looked through.
    m_aPoints[0].EyeSandboxIcon::SetSelected(true);
    m_pModel->RefreshPassThroughFlags();
    EXPECT_TRUE(pMesh->m_bPassThrough);
    for (CGenerator* pGenerator : {pPlain, pHand, pOther, m_pTree})
        EXPECT_FALSE(pGenerator->m_bPassThrough) << pGenerator->GetName();
    // Nothing selected: nothing is looked through.
    m_aPoints[0].EyeSandboxIcon::SetSelected(false);
    m_pModel->RefreshPassThroughFlags();
    EXPECT_FALSE(pMesh->m_bPassThrough);
}
