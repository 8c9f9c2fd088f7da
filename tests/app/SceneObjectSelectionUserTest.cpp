// Scene objects of the tree's selection in the real main window: a selected collision object or scene
// camera is what the property bar edits, and copied values paste into it as one undo step.
#include "SaplingViewFixture.h"

#include "assets/Assets.h"
#include "editors/PropertyBar.h"
#include "eye/EyeProperty.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Node.h"
#include "model/tree/ModelServices.h"
#include "model/tree/ModelFileSettings.h"
#include "model/graph/PropertySnapshot.h"
#include "model/tree/SceneObjectFactory.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"
#include "scene/CollisionObject.h"
#include "scene/SceneCamera.h"
#include "support/HeadlessApp.h"
#include "support/VertexWords.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

class SceneObjectSelectionUserTest : public CSaplingViewFixture
{
  protected:
    void TearDown() override
    {
        g_vecPropertyClipboard.clear();
        CSaplingViewFixture::TearDown();
    }

    void Open(const char* szSample) { ASSERT_NO_FATAL_FAILURE(OpenSample(szSample)); }

    CTreeModel& Model() { return m_pTree->m_cTreeModel; }

    // Selects only this object, as a click in the viewport does, and waits for the bar to follow.
    void SelectOnly(EyeDisplayObject* pObject)
    {
        g_pSysApp->SetAllSelected(false);
        pObject->SetSelected(true);
        g_pSysApp->SelectionChanged(false);
        ASSERT_TRUE(QTest::qWaitFor(
            [&]
            {
                const std::vector<EyePropertyContainer*>& v = m_pWindow->GetPropertyBar()->GetObjects();
                return v.size() == 1 && v.front() == pObject;
            },
            20000))
            << "the property bar does not edit " << pObject->GetName() << " but "
            << Names(m_pWindow->GetPropertyBar()->GetObjects());
    }

    static std::string Names(const std::vector<EyePropertyContainer*>& v)
    {
        std::string str;
        for (EyePropertyContainer* p : v)
            str += "'" + p->GetName() + "' ";
        return str;
    }

    // The clipboard holds one value, named by its label as the bar's "Copy" names it.
    static void CopyValue(EyeProperty* pProperty)
    {
        g_vecPropertyClipboard.clear();
        CapturePropertyValue(pProperty, g_vecPropertyClipboard);
        g_vecPropertyClipboard.back().m_strName = pProperty->GetLabel();
    }

    // Edit > Undo.
    void Undo()
    {
        QAction* pUndo = m_pWindow->findChild<QAction*>("actionUndo");
        ASSERT_NE(pUndo, nullptr);
        const size_t nSteps = m_pTree->m_vUndo.size();
        ASSERT_GT(nSteps, 0u);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pUndo->isEnabled(); }, 5000));
        pUndo->trigger();
        QApplication::processEvents();
    }

};

TEST_F(SceneObjectSelectionUserTest, SelectedCollisionObjectsAndCamerasAreEditedAndTakePastedValues)
{
    Open("Sapling.gxm");
    CTreeModel& m = Model();
    CCollisionObject* pFrom = m.CreateCollisionObject();
    CCollisionObject* pTo = m.CreateCollisionObject();
    CSceneCamera* pCamera = m.CreateSceneCamera(false);
    ASSERT_NE(pFrom, nullptr);
    ASSERT_NE(pTo, nullptr);
    ASSERT_NE(pCamera, nullptr);
    EyeDisplayObject* pFromObject = GetCollisionObjectObject(pFrom);
    EyeDisplayObject* pToObject = GetCollisionObjectObject(pTo);
    EyeDisplayObject* pCameraObject = GetSceneCameraObject(pCamera);
    EyeProperty* pFromRadius = pFromObject->FindProperty("Collision object:Radius");
    EyeProperty* pToRadius = pToObject->FindProperty("Collision object:Radius");
    EyeProperty* pFov = pCameraObject->FindProperty("Settings:FOV");
    ASSERT_NE(pFromRadius, nullptr);
    ASSERT_NE(pToRadius, nullptr);
    ASSERT_NE(pFov, nullptr);
    pFromRadius->SetReal(0.75);
    pToRadius->SetReal(0.25);

    // The selected collision object is counted, listed and edited by the bar.
    SelectOnly(pToObject);
    std::vector<EyeDisplayObject*> vSelected;
    m.UpdateCounts(vSelected, false);
    EXPECT_EQ(m.m_nSelectedCollisionObjects, 1);
    EXPECT_EQ(vSelected, std::vector<EyeDisplayObject*>{pToObject});

    // The other object's radius pastes into it as one step, and Ctrl+Z takes it back.
    CopyValue(pFromRadius);
    ASSERT_TRUE(m.PasteProperties("", nullptr, false));
    EXPECT_NEAR(pToRadius->GetReal(), 0.75, 1e-6);
    EXPECT_NEAR(pFromRadius->GetReal(), 0.75, 1e-6);
    Undo();
    EXPECT_NEAR(pToRadius->GetReal(), 0.25, 1e-6);

    // A selected scene camera is edited by the bar and takes a pasted field of view.
    SelectOnly(pCameraObject);
    pFov->SetReal(45.0);
    EyeProperty* pOtherFov = GetSceneCameraObject(m.CreateSceneCamera(false))->FindProperty("Settings:FOV");
    ASSERT_NE(pOtherFov, nullptr);
    pOtherFov->SetReal(70.0);
    CopyValue(pOtherFov);
    ASSERT_TRUE(m.PasteProperties("", nullptr, false));
    EXPECT_NEAR(pFov->GetReal(), 70.0, 1e-4);
}

TEST_F(SceneObjectSelectionUserTest, TheSelectedAxisIsAPasteTarget)
{
    Open("Sapling.gxm");
    CTreeModel& m = Model();
    ASSERT_NE(m.m_pAxisObject, nullptr);
    m.SetAllSelected(false, true);
    m.m_pAxisObject->SetSelected(true);
    std::vector<EyePropertyContainer*> vTargets;
    m.CollectPasteTargets(vTargets);
    EXPECT_NE(std::find(vTargets.begin(), vTargets.end(), m.m_pAxisObject), vTargets.end());
    // Without a selection the paste goes into the Tree generator alone.
    m.m_pAxisObject->SetSelected(false);
    vTargets.clear();
    m.CollectPasteTargets(vTargets);
    EXPECT_EQ(vTargets, std::vector<EyePropertyContainer*>{m.FindTreeGenerator()});
}

TEST_F(SceneObjectSelectionUserTest, ScalingTheSceneScalesForcesAndCollisionObjectsInOneStep)
{
    Open("Sapling.gxm");
    CTreeModel& m = Model();
    CCollisionObject* pObject = m.CreateCollisionObject();
    CForceObject* pForce = m.CreateForce(eForceDirection);
    ASSERT_NE(pObject, nullptr);
    ASSERT_NE(pForce, nullptr);
    EyeProperty* pRadius = GetCollisionObjectObject(pObject)->FindProperty("Collision object:Radius");
    ASSERT_NE(pRadius, nullptr);
    pRadius->SetReal(0.5);
    pObject->SetTranslation(EyeVec3(1.0f, 2.0f, 3.0f));
    pForce->SetTranslation(EyeVec3(-2.0f, 0.5f, 4.0f));

    m.ScaleScene(2.0, "scale scene");
    EXPECT_NEAR(pRadius->GetReal(), 1.0, 1e-6);
    EXPECT_NEAR(pObject->GetTranslation().y, 4.0f, 1e-5f);
    EXPECT_NEAR(pForce->GetTranslation().x, -4.0f, 1e-5f);
    EXPECT_NEAR(pForce->GetTranslation().z, 8.0f, 1e-5f);

    // One Ctrl+Z takes the whole scaling back.
    Undo();
    EXPECT_NEAR(pRadius->GetReal(), 0.5, 1e-6);
    EXPECT_NEAR(pObject->GetTranslation().y, 2.0f, 1e-5f);
    EXPECT_NEAR(pForce->GetTranslation().x, -2.0f, 1e-5f);
}

TEST_F(SceneObjectSelectionUserTest, ABatchExportReadsEveryMaterialMapAgain)
{
    Open("Sapling.gxm");
    CTreeModel& m = Model();
    ASSERT_NE(m.GetAssets(), nullptr);
    std::vector<CAssets::SMaterial>& vMaterials = m.GetAssets()->GetMaterials();
    ASSERT_FALSE(vMaterials.empty());
    for (CAssets::SMaterial& rMaterial : vMaterials)
        for (CAssets::SMaterialMap& rMap : rMaterial.m_aMaps)
            rMap.m_uiFlags &= ~CAssets::c_uiRebuild;
    // Without drawing, nothing reads the maps before the export does: each waits to be read again.
    ASSERT_TRUE(m.PrepareBatchExport(m_pTree, false));
    for (const CAssets::SMaterial& rMaterial : vMaterials)
        for (const CAssets::SMaterialMap& rMap : rMaterial.m_aMaps)
            EXPECT_NE(rMap.m_uiFlags & CAssets::c_uiRebuild, 0u) << rMaterial.m_strName;
}

TEST_F(SceneObjectSelectionUserTest, LeafCollisionSpheresSitOnTheLeavesWithHalfAgainTheirRadius)
{
    Open("Sapling.gxm");
    CTreeModel& m = Model();
    // Every visible leaf's own sphere: its position and a third of its size.
    std::vector<std::array<float, 4>> vLeaves;
    std::function<void(CNode*)> fnWalk = [&](CNode* pNode)
    {
        const std::string strClass = pNode->GetClassName();
        if ((strClass == "Leaf" || strClass == "Leaf Mesh") && pNode->IsVisibleInTree(false))
        {
            std::array<float, 4> a{};
            pNode->GetLeafDimensions(a.data());
            if (a[3] > 0.0f)
                vLeaves.push_back(a);
        }
        for (EyeDisplayObject* pChild : pNode->GetChildren())
            if (CNode* pChildNode = dynamic_cast<CNode*>(pChild))
                fnWalk(pChildNode);
    };
    fnWalk(m.m_pRootNode);
    ASSERT_FALSE(vLeaves.empty()) << "the sample has no leaves";

    SCollisionGenerationSettings& s = m.m_sCollisionGenerationSettings;
    s.m_bClearExisting = 1;
    s.m_bCapsules = false;
    s.m_bSpheres = true;
    s.m_bSphereLeaves = true;
    s.m_bSphereZones = false;
    s.m_bSphereForces = false;
    s.m_nLeafSpheres = static_cast<int32_t>(vLeaves.size()) + 10;
    s.m_fLeafEncompassPercentage = 1.0f;
    m.GenerateCollisionObjects();
    ASSERT_EQ(m.m_vCollisionObjects.size(), vLeaves.size());
    for (CCollisionObject* pObject : m.m_vCollisionObjects)
    {
        EyeVec3 vCentre, vEnd;
        float fRadius = 0.0f;
        bool bCapsule = true;
        std::string strUser;
        pObject->GetCollisionInfo(vCentre, fRadius, bCapsule, vEnd, strUser);
        EXPECT_FALSE(bCapsule);
        const bool bOnALeaf = std::any_of(vLeaves.begin(), vLeaves.end(),
                                          [&](const std::array<float, 4>& a)
                                          {
                                              return std::abs(a[0] - vCentre.x) < 1e-4f &&
                                                     std::abs(a[1] - vCentre.y) < 1e-4f &&
                                                     std::abs(a[2] - vCentre.z) < 1e-4f &&
                                                     std::abs(a[3] * 1.5f - fRadius) < 1e-4f;
                                          });
        EXPECT_TRUE(bOnALeaf) << pObject->GetName() << " at " << vCentre.x << ", " << vCentre.y << ", "
                              << vCentre.z << " radius " << fRadius;
    }
}

TEST_F(SceneObjectSelectionUserTest, RandomizingWithASeedTwiceGrowsTheSameTree)
{
    Open("Sapling.gxm");
    CTreeModel& m = Model();
    const auto Grow = [&](uint32_t uiSeed)
    {
        m.RandomizeWithSeed(uiSeed);
        EXPECT_TRUE(m.ComputeModel());
        return CollectTreePositions(m);
    };
    const auto vFirst = Grow(1234);
    ASSERT_FALSE(vFirst.empty());
    const auto vOther = Grow(4321);
    EXPECT_NE(vOther, vFirst) << "another seed grows another tree";
    EXPECT_EQ(Grow(1234), vFirst) << "the same seed grows the same tree again";
}

TEST_F(SceneObjectSelectionUserTest, LeafCollisionChosenFromItsMenuCountsTheCulledLeaves)
{
    Open("Broadleaf.gxm");
    CTreeModel& m = Model();
    ASSERT_EQ(m.m_eCollisionQuality, 0);
    // The toolbar's collision menu, as the user picks "High quality" in it.
    {
        QMenu cMenu;
        m_pTree->BuildCollisionMenu(&cMenu);
        QAction* pHigh = nullptr;
        for (QAction* pAction : cMenu.actions())
            if (pAction->text() == "High quality")
                pHigh = pAction;
        ASSERT_NE(pHigh, nullptr);
        m_pTree->ApplyCollisionMenuChoice(pHigh);
    }
    EXPECT_EQ(m.m_eCollisionQuality, 3);
    CDisplaySystemWidget* pView = m_pView;
    // The pass runs on its thread after the recompute; the window's frames start and finish it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&]
        {
            // A frame drawn now, whether or not the window is shown on top.
            pView->grabFramebuffer();
            return !m.NeedsCompute() && !m.m_bComputing && !m.m_bCollisionPassDue &&
                   (m.m_pCollisionThread == nullptr || !m.m_pCollisionThread->IsRunning()) &&
                   m.m_nCollisionRemovedLeafFaces > 0;
        },
        60000))
        << "culled leaf faces " << m.m_nCollisionRemovedLeafFaces;
    EXPECT_GT(m.GetCollisionCulledLeafFaces(), 0);
    // The statistics panel of the next frame tells the count after collision.
    pView->grabFramebuffer();
    const std::vector<SOverlayText>& vTexts = m_pTree->GetOverlayTexts();
    std::string strAll;
    for (const SOverlayText& r : vTexts)
        strAll += r.m_strText + "|";
    // The value after each label; the panel writes digits with commas.
    const auto ValueAfter = [&vTexts](const std::string& strLabel) -> long long
    {
        for (size_t i = 0; i + 1 < vTexts.size(); ++i)
            if (vTexts[i].m_strText == strLabel && vTexts[i + 1].m_strText != strLabel)
            {
                std::string strDigits;
                for (char c : vTexts[i + 1].m_strText)
                    if (c != ',')
                        strDigits += c;
                return std::atoll(strDigits.c_str());
            }
        return -1;
    };
    EXPECT_TRUE(std::any_of(vTexts.begin(), vTexts.end(), [](const SOverlayText& r)
                            { return r.m_strText.find(" (after collision)") != std::string::npos; }))
        << strAll;
    const long long nBranches = ValueAfter("branches:");
    const long long nLeafMeshes = ValueAfter("leaf meshes:");
    ASSERT_GT(nBranches, 0) << strAll;
    ASSERT_GE(nLeafMeshes, 0) << strAll;
    // The culled faces are not taken off twice: the total is the sum of the rows.
    EXPECT_EQ(ValueAfter("TOTAL:"), nBranches + nLeafMeshes) << strAll;
}

// The counts of the statistics panel are the faces drawn, collision culling already left out, for the
// whole model and for a selection alike; both records label such a row " (after collision)". The
// palm's fronds stand for faces the collision pass took away (its count is set as the pass sets it).
TEST_F(SceneObjectSelectionUserTest, BothStatisticsRecordsLabelTheDrawnCountAfterCollision)
{
    Open("Palm.gxm");
    CTreeModel& m = Model();
    // Set before every frame: the recompute after a selection change starts the collision count afresh.
    const auto Frame = [&]
    {
        m.m_nCollisionRemovedFrondFaces = 12;
        m_pView->grabFramebuffer();
    };
    const std::vector<SOverlayText>& vTexts = m_pTree->GetOverlayTexts();
    const auto Shows = [&](const char* szText)
    {
        return std::any_of(vTexts.begin(), vTexts.end(),
                           [&](const SOverlayText& r) { return r.m_strText.find(szText) != std::string::npos; });
    };
    // The value after a label, as the panel writes it (digits with commas), -1 without the row.
    const auto ValueAfter = [&vTexts](const std::string& strLabel) -> long long
    {
        for (size_t i = 0; i + 1 < vTexts.size(); ++i)
            if (vTexts[i].m_strText == strLabel && vTexts[i + 1].m_strText != strLabel)
            {
                std::string strDigits;
                for (char c : vTexts[i + 1].m_strText)
                    if (c != ',')
                        strDigits += c;
                return std::atoll(strDigits.c_str());
            }
        return -1;
    };
    const auto All = [&]
    {
        std::string str;
        for (const SOverlayText& r : vTexts)
            str += r.m_strText + "|";
        return str;
    };

    m.SetAllSelected(false, true);
    g_pSysApp->SelectionChanged(false);
    ASSERT_TRUE(QTest::qWaitFor(
        [&]
        {
            Frame();
            return Shows("POLYGONS - MODEL") && ValueAfter("fronds/fins:") > 0;
        },
        20000))
        << All();
    const long long nFronds = ValueAfter("fronds/fins:");
    EXPECT_TRUE(Shows(" (after collision)")) << All();

    // Every generator selected: the selection's record counts the same drawn faces and says so.
    for (CGenerator* pGenerator : m.m_vGenerators)
        pGenerator->SetSelected(true);
    g_pSysApp->SelectionChanged(false);
    ASSERT_TRUE(QTest::qWaitFor(
        [&]
        {
            Frame();
            return Shows("POLYGONS - SELECTED") && (Shows(" (after collision)") || Shows(" (before collision)"));
        },
        20000))
        << All();
    EXPECT_EQ(ValueAfter("fronds/fins:"), nFronds) << All();
    EXPECT_TRUE(Shows(" (after collision)")) << All();
    EXPECT_FALSE(Shows(" (before collision)")) << "the count drawn is the one after collision: " << All();
}
