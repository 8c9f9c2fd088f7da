// The mesh converter's region points in the real main window, moved the way a user moves them: a
// converter on a cylinder mesh beside the sapling shows a dot for each of its points inside the mesh;
// pressing the bottom dot and dragging it moves the point, the capture follows, and Ctrl+Z gives the
// point back in one step.
#include "SaplingViewFixture.h"

#include "generators/conversion/TopoHelper.h"
#include "model/tree/SceneObjectFactory.h"
#include "scene/CollisionObject.h"
#include "tests/generators/conversion/ConversionTestSupport.h"
#include "tests/support/TemplateGenerator.h"

#include <QAction>
#include <QDialog>
#include <QListWidget>

#include <array>

namespace
{
// A small square standing in the view as an object of its own (drawn both ways round, so that it is
// picked from either side): a click on it is a click on something that is not the converted mesh.
class CScreenMeshNode : public TPlainNodeKind<CScreenMeshNode>
{
  public:
    void ComputeNode() override
    {
        m_bValidPosition = ComputeStartFrame(nullptr);
        std::vector<SSkinVertex> vVertices(4);
        for (size_t i = 0; i < 4; ++i)
        {
            vVertices[i].m_vPosition = s_avCorners[i];
            vVertices[i].m_fLodDataW = 1.0f;
        }
        m_cSkin.Reset();
        m_cSkin.AppendVertices(vVertices, {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2});
        ReleaseRayCast();
    }
    void ComputeGeometry() override { m_bHasSkin = true; }
    CSkin* GetSkin(int32_t nLod, int32_t nSkin) override
    {
        return nLod == 0 && nSkin == 0 ? &m_cSkin : nullptr;
    }
    void UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                        bool bForce) override
    {
        if (!AttachedReadyForUpload(*this, nNodeIndex, nBucket, nBucketCount, bForce))
            return;
        m_pGenerator->AddToGeometryBatch(0, static_cast<uint32_t>(nNodeIndex), -1, nRow, nBucket, 0, &m_cSkin,
                                         0, 0, 0);
        m_bGeometryUploaded = true;
    }

    static inline std::array<EyeVec3, 4> s_avCorners{};
    CSkin m_cSkin;

  protected:
    const SNodeKindIdentity& GetIdentity() const override
    {
        static const SNodeKindIdentity c_sIdentity = {
            "TestScreenMesh",
            {0x20, 0x31, 0x42, 0x53, 0x64, 0x75, 0x86, 0x97, 0xA8, 0xB9, 0xCA, 0xDB, 0xEC, 0xFD, 0x0E, 0x1F},
            {0x21, 0x31, 0x42, 0x53, 0x64, 0x75, 0x86, 0x97, 0xA8, 0xB9, 0xCA, 0xDB, 0xEC, 0xFD, 0x0E, 0x1F}};
        return c_sIdentity;
    }
};

class ConversionHelpersUserTest : public CSaplingViewFixture
{
  protected:
    // The stand-in cylinder is drawn, so that a click on it picks it.
    void SetUp() override
    {
        CSaplingViewFixture::SetUp();
        ConversionTest::CCylinderMeshNode::s_bDrawn = true;
    }
    void TearDown() override
    {
        ConversionTest::CCylinderMeshNode::s_bDrawn = false;
        CSaplingViewFixture::TearDown();
    }

    // A converter on a stand-in cylinder mesh (radius 1, 0 to 8 along Z) below the tree, its bottom and
    // top points at vBottom and vTop, computed and drawn; answers the converter node.
    CConversionToolsNode* AddConverterOnACylinder(const EyeVec3& vBottom, const EyeVec3& vTop)
    {
        CTreeModel& rModel = m_pTree->m_cTreeModel;
        auto Add = [&rModel](CNode* pTemplate, CGenerator* pParent, const char* szName)
        { return TestSupport::AddTemplateGenerator(rModel, pTemplate, pParent, szName); };
        CGenerator* pMeshes = Add(new ConversionTest::CCylinderMeshNode, rModel.FindTreeGenerator(), "Scan");
        m_pConverters = Add(new CConversionToolsNode, pMeshes, "Converter");
        rModel.MarkAllDirty();
        EXPECT_TRUE(WaitForTree(rModel));
        if (m_pConverters->GetNodes().size() != 1)
            return nullptr;
        auto* pConverter = static_cast<CConversionToolsNode*>(m_pConverters->GetNodes().front());
        pConverter->SetRegionPointWorld(CConversionToolsNode::ePointBottom, vBottom);
        pConverter->SetRegionPointWorld(CConversionToolsNode::ePointTop, vTop);
        EXPECT_TRUE(rModel.ComputeModel());
        EXPECT_TRUE(WaitForTree(rModel));
        m_pView->grabFramebuffer();
        return pConverter;
    }

    // A press at the widget point cFrom after a hover there, a drag by cBy in eight steps and the release;
    // then the tree settles and the view draws the result.
    void DragInView(const QPoint& cFrom, const QPoint& cBy)
    {
        QTest::mouseMove(m_pHandle, InWindow(cFrom));
        m_pView->grabFramebuffer();
        QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cFrom));
        // The press is picked in the next frame.
        m_pView->grabFramebuffer();
        for (int i = 1; i <= 8; ++i)
        {
            QTest::mouseMove(m_pHandle, InWindow(cFrom + cBy * i / 8));
            QTest::qWait(15);
        }
        QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cFrom + cBy));
        ASSERT_TRUE(WaitForTree(m_pTree->m_cTreeModel));
        m_pView->grabFramebuffer();
    }

    // The view's ray through the world point vAim (origin and unit direction) and the distances along it
    // at which it enters and leaves the cylinder (radius 1 round the Z axis).
    void RayThroughTheCylinder(const EyeVec3& vAim, EyeVec3& o, EyeVec3& d, float& rfIn, float& rfOut)
    {
        const SViewState* s = m_pTree->Get3dDisplaySystem()->GetActiveViewState();
        double x = 0, y = 0, z = 0, n[3] = {}, f[3] = {};
        gluProject(vAim.x, vAim.y, vAim.z, s->m_adModelview, s->m_adProjection, s->m_anViewport, &x, &y, &z);
        gluUnProject(x, y, 0.0, s->m_adModelview, s->m_adProjection, s->m_anViewport, &n[0], &n[1], &n[2]);
        gluUnProject(x, y, 1.0, s->m_adModelview, s->m_adProjection, s->m_anViewport, &f[0], &f[1], &f[2]);
        o = EyeVec3{float(n[0]), float(n[1]), float(n[2])};
        d = (EyeVec3{float(f[0]), float(f[1]), float(f[2])} - o).Normalized();
        const float a = d.x * d.x + d.y * d.y, b = o.x * d.x + o.y * d.y, c = o.x * o.x + o.y * o.y - 1.0f;
        ASSERT_GT(c, 0.0f) << "the camera is inside the cylinder";
        ASSERT_GT(b * b - a * c, 0.0f) << "the ray misses the cylinder";
        rfIn = (-b - std::sqrt(b * b - a * c)) / a;
        rfOut = (-b + std::sqrt(b * b - a * c)) / a;
    }

    // A square of the stand-in kind across the view's ray through vAim, half way between the camera and
    // the cylinder, computed and drawn.
    void AddScreenInFrontOf(const EyeVec3& vAim)
    {
        EyeVec3 o, d;
        float fIn = 0.0f, fOut = 0.0f;
        ASSERT_NO_FATAL_FAILURE(RayThroughTheCylinder(vAim, o, d, fIn, fOut));
        const EyeVec3 vCentre = o + d * (0.5f * fIn);
        const EyeVec3 r = d.Cross(EyeVec3(0.0f, 0.0f, 1.0f)).Normalized() * 0.1f;
        const EyeVec3 u = r.Cross(d).Normalized() * 0.1f;
        CScreenMeshNode::s_avCorners = {vCentre - r - u, vCentre + r - u, vCentre + r + u, vCentre - r + u};
        CTreeModel& rModel = m_pTree->m_cTreeModel;
        TestSupport::AddTemplateGenerator(rModel, new CScreenMeshNode, rModel.FindTreeGenerator(), "Screen");
        rModel.MarkAllDirty();
        ASSERT_TRUE(WaitForTree(rModel));
        m_pView->grabFramebuffer();
    }

    // A small collision sphere on the view's ray through vAim, half way between the camera and the
    // cylinder: a scene object in front of the mesh there.
    void AddSphereInFrontOf(const EyeVec3& vAim)
    {
        EyeVec3 o, d;
        float fIn = 0.0f, fOut = 0.0f;
        ASSERT_NO_FATAL_FAILURE(RayThroughTheCylinder(vAim, o, d, fIn, fOut));
        CCollisionObject* pSphere = m_pTree->m_cTreeModel.CreateCollisionObject();
        ASSERT_NE(pSphere, nullptr);
        EyeProperty* pRadius = GetCollisionObjectObject(pSphere)->FindProperty("Collision object:Radius");
        ASSERT_NE(pRadius, nullptr);
        pRadius->SetReal(0.1);
        pSphere->SetTranslation(o + d * (0.5f * fIn));
        m_pView->grabFramebuffer();
    }

    // A left click at the widget point after a hover there, and the frames until its pick has run.
    void ClickAndWaitForThePick(const QPoint& c)
    {
        QTest::mouseMove(m_pHandle, InWindow(c));
        m_pView->grabFramebuffer();
        QTest::mouseClick(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(c));
        const C3dDisplaySystem& rSystem = *m_pTree->Get3dDisplaySystem();
        EXPECT_TRUE(QTest::qWaitFor(
            [&]
            {
                m_pView->grabFramebuffer();
                return rSystem.m_nPickRequest == C3dDisplaySystem::ePickNone;
            },
            3000));
        ASSERT_TRUE(WaitForTree(m_pTree->m_cTreeModel));
        m_pView->grabFramebuffer();
    }

    // The ids of the messages the window's message list shows.
    std::vector<int> ListedMessages()
    {
        m_pTree->m_fnRefreshMessages();
        std::vector<int> v;
        auto* pList = m_pTree->m_pMessageDialog != nullptr
                          ? m_pTree->m_pMessageDialog->findChild<QListWidget*>("m_pwList")
                          : nullptr;
        EXPECT_NE(pList, nullptr);
        for (int i = 0; pList != nullptr && i < pList->count(); ++i)
            v.push_back(pList->item(i)->data(Qt::UserRole).toInt());
        return v;
    }

    // One Ctrl+Z in the view, the tree settled again and drawn; the converter then, none when it is gone.
    CConversionToolsNode* ConverterAfterUndo()
    {
        QTest::keyClick(m_pView, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(WaitForTree(m_pTree->m_cTreeModel));
        m_pView->grabFramebuffer();
        return m_pConverters->GetNodes().size() == 1
                   ? static_cast<CConversionToolsNode*>(m_pConverters->GetNodes().front())
                   : nullptr;
    }

    CGenerator* m_pConverters = nullptr;
};
} // namespace

TEST_F(ConversionHelpersUserTest, DraggingTheBottomDotMovesTheCaptureAndOneUndoGivesItBack)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheSapling());
    CConversionToolsNode* pConverter =
        AddConverterOnACylinder(EyeVec3(0.0f, 0.0f, 1.0f), EyeVec3(0.0f, 0.0f, 3.0f));
    ASSERT_NE(pConverter, nullptr);
    ASSERT_TRUE(pConverter->m_bValidPosition);

    // The compute gave every point its helper, listed among the window's scene objects; the custom
    // point's stays undrawn while the blend source is not "Custom point".
    const std::vector<EyeDisplayObject*>& vScene = m_pTree->Get3dDisplaySystem()->m_vRootObjects;
    for (CTopoHelper* pHelper : pConverter->m_apHelpers)
    {
        ASSERT_NE(pHelper, nullptr);
        EXPECT_EQ(pHelper->m_pDisplaySystem, static_cast<EyeDisplaySystem*>(m_pTree));
        EXPECT_NE(std::find(vScene.begin(), vScene.end(), pHelper), vScene.end());
    }
    CTopoHelper* pBottom = pConverter->m_apHelpers[CConversionToolsNode::ePointBottom];
    EXPECT_TRUE(pBottom->WasLastDrawnVisible());
    EXPECT_FALSE(pConverter->m_apHelpers[CConversionToolsNode::ePointCustom]->WasLastDrawnVisible());

    const EyeVec3 vLocalBefore = pConverter->m_vRegionBottom;
    const EyeVec3 vStart = pConverter->m_avPointWorld[CConversionToolsNode::ePointBottom];
    EXPECT_NEAR((pBottom->GetTranslation() - vStart).Length(), 0.0f, 1e-6f);
    const float fStartZ = pConverter->m_aTilingSlices.front().m_vPosition.z;

    // Press on the dot (inside the mesh: it is drawn over it), drag it sideways by half the radius.
    const QPoint cFrom = ToWidget(vStart);
    ASSERT_TRUE(m_pView->rect().contains(cFrom)) << cFrom.x() << "," << cFrom.y();
    const QPoint cBy = ToWidget(vStart + EyeVec3(0.5f, 0.0f, 0.0f)) - cFrom;
    ASSERT_GE(cBy.manhattanLength(), 8);
    ASSERT_NO_FATAL_FAILURE(DragInView(cFrom, cBy));

    // The point is where the dot was let go, the node holds it and the capture starts there.
    const EyeVec3 vMoved = pConverter->m_avPointWorld[CConversionToolsNode::ePointBottom];
    EXPECT_GT((vMoved - vStart).Length(), 0.2f);
    EXPECT_NEAR((pBottom->GetTranslation() - vMoved).Length(), 0.0f, 1e-4f);
    const QPoint cLanded = ToWidget(vMoved);
    EXPECT_LE((cLanded - (cFrom + cBy)).manhattanLength(), 3) << cLanded.x() << "," << cLanded.y();
    EXPECT_FALSE(pConverter->m_vRegionBottom == vLocalBefore);
    ASSERT_FALSE(pConverter->m_aTilingSlices.empty());
    EXPECT_NEAR(pConverter->m_aTilingSlices.front().m_vPosition.z, vMoved.z, 0.05f);
    EXPECT_NE(pConverter->m_aTilingSlices.front().m_vPosition.z, fStartZ);
    QAction* pUndo = m_pWindow->findChild<QAction*>("actionUndo");
    ASSERT_NE(pUndo, nullptr);
    EXPECT_EQ(pUndo->text(), "Undo move region point");

    // One Ctrl+Z: the point as it was, and its dot with it.
    CConversionToolsNode* pRestored = ConverterAfterUndo();
    ASSERT_NE(pRestored, nullptr);
    EXPECT_EQ(pRestored->m_vRegionBottom, vLocalBefore);
    ASSERT_NE(pRestored->m_apHelpers[CConversionToolsNode::ePointBottom], nullptr);
    EXPECT_NEAR(
        (pRestored->m_apHelpers[CConversionToolsNode::ePointBottom]->GetTranslation() - vStart).Length(),
        0.0f, 1e-4f);
}

// The message bar tells the user to hold 'T' and click the mesh while a dot is chosen (not while nothing
// is); with 'T' held, a click on another object in front of the mesh leaves the point where it is, and a
// click on the mesh puts the chosen dot's point on the axis of the tube under the mouse, not on the
// surface the click met, in one undo step; one Ctrl+Z gives the point back.
TEST_F(ConversionHelpersUserTest, HoldingTAndClickingTheMeshPutsThePointOnTheTubeAxis)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheSapling());
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    CConversionToolsNode* pConverter =
        AddConverterOnACylinder(EyeVec3(0.0f, 0.0f, 1.0f), EyeVec3(0.0f, 0.0f, 3.0f));
    ASSERT_NE(pConverter, nullptr);
    CTopoHelper* pBottom = pConverter->m_apHelpers[CConversionToolsNode::ePointBottom];
    ASSERT_NE(pBottom, nullptr);
    const EyeVec3 vLocalBefore = pConverter->m_vRegionBottom;
    const EyeVec3 vStart = pConverter->m_avPointWorld[CConversionToolsNode::ePointBottom];
    // Other objects in front of the mesh: a node of another generator and a scene object.
    const EyeVec3 avAimAtOthers[2] = {EyeVec3(-0.5f, 0.0f, 5.5f), EyeVec3(0.5f, 0.0f, 7.0f)};
    ASSERT_NO_FATAL_FAILURE(AddScreenInFrontOf(avAimAtOthers[0]));
    ASSERT_NO_FATAL_FAILURE(AddSphereInFrontOf(avAimAtOthers[1]));

    // With nothing chosen the message is not shown; with the bottom dot chosen it is.
    ASSERT_TRUE(m_pTree->m_fnRefreshMessages);
    rModel.SetAllSelected(false, true);
    m_pWindow->SelectionChanged(false);
    std::vector<int> vListed = ListedMessages();
    EXPECT_EQ(std::count(vListed.begin(), vListed.end(), 3), 0);
    pBottom->SetSelected(true);
    m_pWindow->SelectionChanged(false);
    vListed = ListedMessages();
    EXPECT_EQ(std::count(vListed.begin(), vListed.end(), 3), 1);
    m_pView->grabFramebuffer();
    m_pTree->FlushPendingUndo();
    const size_t nSteps = m_pTree->m_vUndo.size();

    // 'T' held, a click on either (away from the dots' icons): the point stays, no undo step.
    QTest::keyPress(m_pView, Qt::Key_T);
    ASSERT_TRUE(m_pWindow->IsKeyDown('T'));
    for (const EyeVec3& vAimAtOther : avAimAtOthers)
    {
        const QPoint cAt = ToWidget(vAimAtOther);
        SCOPED_TRACE(::testing::Message() << "click at " << cAt.x() << "," << cAt.y());
        ASSERT_TRUE(m_pView->rect().contains(cAt));
        for (const EyeVec3& vDot : pConverter->m_avPointWorld)
            ASSERT_GT((ToWidget(vDot) - cAt).manhattanLength(), 30);
        ASSERT_NO_FATAL_FAILURE(ClickAndWaitForThePick(cAt));
        EXPECT_EQ(pConverter->m_vRegionBottom, vLocalBefore);
        EXPECT_NEAR((pConverter->m_avPointWorld[CConversionToolsNode::ePointBottom] - vStart).Length(), 0.0f,
                    1e-5f);
        EXPECT_NEAR((pBottom->GetTranslation() - vStart).Length(), 0.0f, 1e-5f);
        m_pTree->FlushPendingUndo();
        EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps);
    }

    // A click on the mesh half way up from the bottom point, off the axis.
    const EyeVec3 vAim(0.4f, 0.0f, 2.0f);
    const QPoint cAim = ToWidget(vAim);
    ASSERT_TRUE(m_pView->rect().contains(cAim)) << cAim.x() << "," << cAim.y();
    const bool bPlaced =
        ClickInView(cAim, [pConverter]
                    { return pConverter->m_avPointWorld[CConversionToolsNode::ePointBottom].z > 1.5f; });
    QTest::keyRelease(m_pView, Qt::Key_T);
    ASSERT_TRUE(WaitForTree(rModel));
    m_pView->grabFramebuffer();
    ASSERT_TRUE(bPlaced) << "the point did not move";

    // On the axis of the cylinder (radius 1 round the Z axis) where the click entered it.
    const EyeVec3 vPlaced = pConverter->m_avPointWorld[CConversionToolsNode::ePointBottom];
    EXPECT_LT(std::hypot(vPlaced.x, vPlaced.y), 0.05f) << vPlaced.x << ", " << vPlaced.y;
    EXPECT_GT(vPlaced.z, 1.5f);
    EXPECT_LT(vPlaced.z, 2.5f);
    EXPECT_NEAR((pBottom->GetTranslation() - vPlaced).Length(), 0.0f, 1e-4f);
    m_pTree->FlushPendingUndo();
    EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps + 1);

    // One Ctrl+Z: the point as it was.
    CConversionToolsNode* pRestored = ConverterAfterUndo();
    ASSERT_NE(pRestored, nullptr);
    EXPECT_EQ(pRestored->m_vRegionBottom, vLocalBefore);
}

// In the shipped scanned trunk, a click on a dot that sits inside the mesh chooses the dot, not the mesh
// in front of it; the chosen dot then drags the capture with it, and one Ctrl+Z gives the point back.
TEST_F(ConversionHelpersUserTest, ClickingADotInsideTheScannedMeshChoosesItForTheDrag)
{
    ASSERT_NO_FATAL_FAILURE(OpenSample("ScannedTrunk.gxm"));
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    CGenerator* pMesh = nullptr;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
    {
        if (pGenerator->GetName() == "Converter")
            m_pConverters = pGenerator;
        else if (pGenerator->GetName() == "Scanned trunk")
            pMesh = pGenerator;
    }
    ASSERT_NE(m_pConverters, nullptr);
    ASSERT_NE(pMesh, nullptr);
    ASSERT_EQ(m_pConverters->GetNodes().size(), 1u);
    auto* pConverter = static_cast<CConversionToolsNode*>(m_pConverters->GetNodes().front());
    ASSERT_TRUE(pConverter->m_bValidPosition);
    ASSERT_FALSE(pConverter->m_aTilingSlices.empty());

    // The converter chosen shows its dots.
    rModel.SetAllSelected(false, true);
    m_pConverters->SetSelected(true);
    m_pWindow->SelectionChanged(false);
    m_pView->grabFramebuffer();
    CTopoHelper* pBottom = pConverter->m_apHelpers[CConversionToolsNode::ePointBottom];
    ASSERT_NE(pBottom, nullptr);
    ASSERT_TRUE(pBottom->WasLastDrawnVisible());
    const EyeVec3 vStart = pConverter->m_avPointWorld[CConversionToolsNode::ePointBottom];
    const EyeVec3 vLocalBefore = pConverter->m_vRegionBottom;
    const EyeVec3 vCaptureStart = pConverter->m_aTilingSlices.front().m_vPosition;
    const QPoint cDot = ToWidget(vStart);
    ASSERT_TRUE(m_pView->rect().contains(cDot)) << cDot.x() << "," << cDot.y();

    // A click on the dot: it is the chosen object, the mesh around it is not.
    ASSERT_TRUE(ClickInView(cDot, [pBottom] { return pBottom->IsSelected(); })) << "the dot was not chosen";
    EXPECT_FALSE(pMesh->IsSelected());
    for (CNode* pNode : pMesh->GetNodes())
        EXPECT_FALSE(pNode->IsSelected());

    // Dragged sideways by a third of the trunk's radius, it takes the point and the capture along.
    const float fBy = std::max(0.05f, pConverter->m_fMidRadius / 3.0f);
    const QPoint cBy = ToWidget(vStart + EyeVec3(fBy, 0.0f, 0.0f)) - cDot;
    ASSERT_GE(cBy.manhattanLength(), 8);
    m_pTree->FlushPendingUndo();
    const size_t nSteps = m_pTree->m_vUndo.size();
    ASSERT_NO_FATAL_FAILURE(DragInView(cDot, cBy));
    const EyeVec3 vMoved = pConverter->m_avPointWorld[CConversionToolsNode::ePointBottom];
    EXPECT_GT((vMoved - vStart).Length(), 0.5f * fBy);
    EXPECT_FALSE(pConverter->m_vRegionBottom == vLocalBefore);
    ASSERT_FALSE(pConverter->m_aTilingSlices.empty());
    EXPECT_GT((pConverter->m_aTilingSlices.front().m_vPosition - vCaptureStart).Length(), 0.25f * fBy);
    m_pTree->FlushPendingUndo();
    EXPECT_EQ(m_pTree->m_vUndo.size(), nSteps + 1);

    // One Ctrl+Z: the point as it was.
    CConversionToolsNode* pRestored = ConverterAfterUndo();
    ASSERT_NE(pRestored, nullptr);
    EXPECT_EQ(pRestored->m_vRegionBottom, vLocalBefore);
}
