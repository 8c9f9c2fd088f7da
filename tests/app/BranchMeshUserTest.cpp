// The limb-mesh sample's mesh generator in the running program: a mesh dragged out of the mesh pane and
// dropped on the generator's icon in the generation editor becomes the mesh of its row (the row keeps
// its material), the limbs show the new mesh, and Ctrl+Z gives them the old one back; the generator's
// bake buttons in the property bar ask for one mesh at a time, then bake the mesh's maps into a new
// render material.

#include "app/GenerationEditorTestAccess.h"
#include "app/MainWindowTestSupport.h"

#include "assets/Assets.h"
#include "editors/AssetMaterialPane.h"
#include "editors/AssetMeshPane.h"
#include "editors/GenerationEditor.h"
#include "editors/PropertyBar.h"
#include "editors/PropertyRow.h"
#include "editors/ScrollableToolbox.h"
#include "export/context/UnwrapRender.h"
#include "generators/branch_mesh/BranchMeshNode.h"
#include "model/graph/Generator.h"
#include "render/TreeWindow.h"
#include "support/SettledTree.h"
#include "widgets/MessageConsole.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QOpenGLWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

namespace
{
// A box 0.2 wide and 1 high standing on the origin, the kind of stub a user models for a broken limb.
void WriteStubObj(const QString& strPath)
{
    QFile cFile(strPath);
    ASSERT_TRUE(cFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    cFile.write("v -0.1 0 -0.1\nv 0.1 0 -0.1\nv 0.1 0 0.1\nv -0.1 0 0.1\n"
                "v -0.1 1 -0.1\nv 0.1 1 -0.1\nv 0.1 1 0.1\nv -0.1 1 0.1\n"
                "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                "f 1/1 4/2 8/3 5/4\nf 2/1 6/2 7/3 3/4\nf 1/1 5/2 6/3 2/4\n"
                "f 4/1 3/2 7/3 8/4\nf 5/1 8/2 7/3 6/4\nf 1/1 2/2 3/3 4/4\n");
}

struct SMeshRow
{
    int32_t nMaterial = -1;
    int32_t nMesh = -1;
    bool operator==(const SMeshRow& r) const { return nMaterial == r.nMaterial && nMesh == r.nMesh; }
};
void PrintTo(const SMeshRow& r, std::ostream* pStream)
{
    *pStream << "(material " << r.nMaterial << ", mesh " << r.nMesh << ")";
}

// The first row of the generator's "Mesh:Material" list: (material, mesh).
SMeshRow FirstRow(CGenerator* pGenerator)
{
    EyeProperty* pList = pGenerator->FindProperty("Mesh:Material");
    if (pList == nullptr || !pList->IsMultiProperty())
        return {};
    auto* pRows = static_cast<EyeMultiProperty*>(pList);
    if (pRows->GetRowCount() == 0 || pRows->GetRow(0).size() < 2)
        return {};
    return {pRows->GetChild(0, 0)->GetInt(), pRows->GetChild(0, 1)->GetInt()};
}

std::vector<int32_t> NodeMeshes(CGenerator* pGenerator)
{
    std::vector<int32_t> v;
    for (CNode* pNode : pGenerator->GetNodes())
        if (auto* pMesh = dynamic_cast<CBranchMeshNode*>(pNode))
            v.push_back(pMesh->m_nMeshId);
    return v;
}

CGenerator* Named(CTreeModel& rModel, const std::string& strName)
{
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (pGenerator->GetName() == strName)
            return pGenerator;
    return nullptr;
}

class BranchMeshUserTest : public MainWindowFixture
{
  protected:
    void TearDown() override
    {
        m_pScope.reset();
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }
    bool WaitForTree(CTreeModel& rModel)
    {
        const auto Arranged = [this]
        {
            CGenerationEditor* pEditor = m_pWindow->GetGenerationEditor();
            return pEditor == nullptr || pEditor->GetAnimFraction() >= 1.0f;
        };
        return WaitForSettledTree(*m_pWindow, rModel, Arranged);
    }
    // Opens a copy of the limb-mesh sample in a shown window and waits for its tree.
    CTreeModel* OpenSample()
    {
        m_pWindow = MakeMainWindow(true);
        m_pScope = std::make_unique<CSysAppScope>(m_pWindow.get());
        m_pWindow->resize(1400, 900);
        m_pWindow->show();
        if (!QTest::qWaitForWindowExposed(m_pWindow.get()))
            return nullptr;
        const QString strSample = CopySampleInto(m_cModels.path(), "LimbMeshes.gxm");
        CCapturedOutput cQuiet(false);
        if (strSample.isEmpty() || !m_pWindow->OpenModelFile(strSample, false, false))
            return nullptr;
        m_pTreeWindow = m_pWindow->GetCurrentTreeWindow(true);
        if (m_pTreeWindow == nullptr || !WaitForTree(m_pTreeWindow->m_cTreeModel))
            return nullptr;
        return &m_pTreeWindow->m_cTreeModel;
    }
    void Activate()
    {
        m_pWindow->activateWindow();
        QApplication::setActiveWindow(m_pWindow.get());
        (void)QTest::qWaitFor([&] { return m_pWindow->isActiveWindow(); }, 2000);
    }
    // Ctrl+Z pressed in the window, as a user undoes, and the tree settled again.
    void UndoByKey(CTreeModel& rModel)
    {
        Activate();
        QTest::keyClick(m_pWindow.get(), Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(WaitForTree(rModel));
    }
    // The mesh at nMesh of the "Limb meshes" generator once the tree has settled; none when it is gone.
    CBranchMeshNode* LimbMeshOnceSettled(CTreeModel& rModel, size_t nMesh)
    {
        EXPECT_TRUE(WaitForTree(rModel));
        CGenerator* pMeshes = Named(rModel, "Limb meshes");
        return pMeshes == nullptr || pMeshes->GetNodes().size() <= nMesh
                   ? nullptr
                   : dynamic_cast<CBranchMeshNode*>(pMeshes->GetNodes()[nMesh]);
    }
    // A left click on the generator's icon in the generation editor; true once the bar shows it alone.
    bool ClickIcon(CGenerator* pGenerator)
    {
        CGenerationEditor* pEditor = m_pWindow->GetGenerationEditor();
        QOpenGLWidget* pView = pEditor->GetWidget();
        QWindow* pHandle = pView->window()->windowHandle();
        const QPoint cAt =
            pView->mapTo(pView->window(), CGenerationEditorTestAccess::IconPoint(*pEditor, pGenerator));
        Activate();
        QTest::mouseMove(pHandle, cAt);
        QTest::qWait(50);
        QTest::mouseClick(pHandle, Qt::LeftButton, Qt::NoModifier, cAt);
        CPropertyBar* pBar = m_pWindow->GetPropertyBar();
        return QTest::qWaitFor(
            [&]
            {
                return pGenerator->IsSelected() && pBar->GetObjects().size() == 1 &&
                       pBar->GetObjects().front() == pGenerator;
            },
            5000);
    }
    // The push button of the bar's row for the property; null when the row is no button.
    QPushButton* BarButton(EyeProperty* pProperty)
    {
        CPropertyBar* pBar = m_pWindow->GetPropertyBar();
        CGxiButton* pRow = nullptr;
        (void)QTest::qWaitFor(
            [&]
            {
                for (const auto& [strKey, pItem] : pBar->GetRows())
                    if (auto* pButtonRow = dynamic_cast<CGxiButton*>(pItem);
                        pButtonRow != nullptr && pButtonRow->GetProperty() == pProperty)
                        pRow = pButtonRow;
                return pRow != nullptr;
            },
            3000);
        if (pRow == nullptr)
            return nullptr;
        pBar->GetToolbox()->ScrollToItem(pRow, true);
        QPushButton* pButton = nullptr;
        (void)QTest::qWaitFor(
            [&]
            {
                pButton = qobject_cast<QPushButton*>(pRow->GetFocusWidget());
                return pButton != nullptr && pButton->isVisible() && pButton->isEnabled();
            },
            3000);
        return pButton;
    }

    // The console of a bake names each map as it is written, then the streaking; the flag that asks for
    // it is down again afterwards.
    void ExpectBakeReported(const std::string& strSaid)
    {
        const size_t nBaking = strSaid.find("Baking stitches");
        const size_t nColor = strSaid.find("Color");
        const size_t nStreaking = strSaid.find("Streaking maps...");
        EXPECT_NE(nBaking, std::string::npos) << strSaid;
        EXPECT_NE(nColor, std::string::npos) << strSaid;
        EXPECT_NE(strSaid.find("Opacity"), std::string::npos) << strSaid;
        EXPECT_NE(nStreaking, std::string::npos) << strSaid;
        EXPECT_TRUE(nBaking < nColor && nColor < nStreaking) << strSaid;
        EXPECT_FALSE(g_bReportStitchBake);
    }
    // Clicks a bake button of the bar, answering the file dialog with strFile in the models' folder: the
    // picture is written, one material added (rnBaked its id) and the bake reported in the console.
    void PressBakeButton(CTreeModel& rModel, EyeProperty* pButtonRow, const char* szFile, int32_t& rnBaked)
    {
        m_pTreeWindow->FlushPendingUndo();
        const size_t nMaterials = rModel.GetAssets()->GetMaterials().size();
        const size_t nConsole = m_pWindow->GetConsole()->GetHtml().size();
        {
            QPushButton* pButton = BarButton(pButtonRow);
            ASSERT_NE(pButton, nullptr);
            CModalAnswerer cAnswerer;
            cAnswerer.m_strFile = m_cModels.filePath(szFile);
            Activate();
            QTest::mouseClick(pButton, Qt::LeftButton);
            EXPECT_EQ(cAnswerer.m_astrFileDialogs.size(), 1);
        }
        ASSERT_TRUE(QFileInfo::exists(m_cModels.filePath(szFile)));
        ASSERT_EQ(rModel.GetAssets()->GetMaterials().size(), nMaterials + 1);
        ExpectBakeReported(m_pWindow->GetConsole()->GetHtml().substr(nConsole));
        rnBaked = rModel.GetAssets()->GetMaterials().back().m_nID;
    }
    // The material pane shows the newest material, chosen.
    void ExpectChosenInMaterialPane(CTreeModel& rModel)
    {
        auto* pPane = m_pWindow->findChild<CAssetMaterialPane*>();
        ASSERT_NE(pPane, nullptr);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return pPane->GetCurrentMaterial() == int(rModel.GetAssets()->GetMaterials().size()) - 1; },
            3000))
            << pPane->GetCurrentMaterial();
    }

    QTemporaryDir m_cModels;
    CTreeWindow* m_pTreeWindow = nullptr;
    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pScope;
};
} // namespace

TEST_F(BranchMeshUserTest, AMeshDroppedOnTheGeneratorBecomesItsRowsMeshAndCtrlZGivesTheOldOneBack)
{
    CTreeModel* pModel = OpenSample();
    ASSERT_NE(pModel, nullptr);
    CTreeModel& rModel = *pModel;
    CTreeWindow* pTreeWindow = m_pTreeWindow;
    CGenerator* pMeshes = Named(rModel, "Limb meshes");
    ASSERT_NE(pMeshes, nullptr);
    const SMeshRow sBefore = FirstRow(pMeshes);
    ASSERT_GT(sBefore.nMaterial, 0);
    const std::vector<int32_t> vMeshesBefore = NodeMeshes(pMeshes);
    ASSERT_FALSE(vMeshesBefore.empty());
    CAssets* pAssets = rModel.GetAssets();
    CAssets::SMaterial* pMaterial = pAssets->GetMaterial(sBefore.nMaterial);
    ASSERT_NE(pMaterial, nullptr);
    ASSERT_EQ(vMeshesBefore.front(), pMaterial->m_nCutoutMeshID) << "the limbs show their material's mesh";

    // The user imports a stub mesh and makes it a further cut-out of the limb material.
    WriteStubObj(m_cModels.filePath("Stub.obj"));
    {
        CModalAnswerer cAnswer;
        cAnswer.m_strFile = m_cModels.filePath("Stub.obj");
        QAction* pImport = m_pWindow->findChild<QAction*>("actionImport_mesh_asset");
        ASSERT_NE(pImport, nullptr);
        pImport->trigger();
    }
    pTreeWindow->FlushPendingUndo();
    auto* pPane = m_pWindow->findChild<CAssetMeshPane*>("AssetMeshPane");
    ASSERT_NE(pPane, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&]
        {
            const int nCurrent = pPane->GetCurrentMesh();
            return nCurrent >= 0 && size_t(nCurrent) < pAssets->GetMeshes().size() &&
                   pAssets->GetMeshes()[size_t(nCurrent)].m_strName == "Stub";
        },
        5000))
        << "the pane shows the imported mesh";
    const int32_t nStub = pAssets->GetMeshes()[size_t(pPane->GetCurrentMesh())].m_nID;
    ASSERT_NE(nStub, pMaterial->m_nCutoutMeshID);
    pMaterial->m_vSupplementalCutoutMeshIDs.push_back(nStub);
    rModel.RefreshMeshChoices(true, true);
    ASSERT_TRUE(WaitForTree(rModel));
    ASSERT_EQ(FirstRow(pMeshes), sBefore);

    // Drag the pane's mesh onto the generator's icon and let go.
    CGenerationEditor* pEditor = m_pWindow->GetGenerationEditor();
    ASSERT_NE(pEditor, nullptr);
    std::unique_ptr<QMimeData> pData(pPane->MakeDragData());
    ASSERT_NE(pData, nullptr);
    QOpenGLWidget* pView = pEditor->GetWidget();
    const QPoint cAt = CGenerationEditorTestAccess::IconPoint(*pEditor, pMeshes);
    QDragEnterEvent cEnter(cAt, Qt::CopyAction, pData.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pView, &cEnter);
    QDragMoveEvent cMove(cAt, Qt::CopyAction, pData.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pView, &cMove);
    QDropEvent cDrop(cAt, Qt::CopyAction, pData.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pView, &cDrop);
    pTreeWindow->FlushPendingUndo();
    EXPECT_EQ(pTreeWindow->GetUndoName(), "dropped mesh");
    EXPECT_EQ(FirstRow(pMeshes), (SMeshRow{sBefore.nMaterial, nStub})) << "the row keeps its material";
    ASSERT_TRUE(WaitForTree(rModel));
    // The compute keeps the mesh (a cut-out of the row's material) and every limb shows it.
    EXPECT_EQ(FirstRow(pMeshes), (SMeshRow{sBefore.nMaterial, nStub}));
    EXPECT_EQ(NodeMeshes(pMeshes), std::vector<int32_t>(vMeshesBefore.size(), nStub));

    // Ctrl+Z in the editor's view: the old mesh again.
    for (int nTry = 0; nTry < 5 && FirstRow(pMeshes).nMesh == nStub; ++nTry)
    {
        m_pWindow->activateWindow();
        QApplication::setActiveWindow(m_pWindow.get());
        (void)QTest::qWaitFor([&] { return m_pWindow->isActiveWindow(); }, 2000);
        pView->setFocus();
        QTest::keyClick(pView, Qt::Key_Z, Qt::ControlModifier);
        (void)QTest::qWaitFor(
            [&] {
                return Named(rModel, "Limb meshes") != nullptr &&
                       FirstRow(Named(rModel, "Limb meshes")).nMesh != nStub;
            },
            2000);
    }
    pMeshes = Named(rModel, "Limb meshes");
    ASSERT_NE(pMeshes, nullptr);
    EXPECT_EQ(FirstRow(pMeshes), sBefore);
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_EQ(NodeMeshes(pMeshes), vMeshesBefore);
}

TEST_F(BranchMeshUserTest, TheGeneratorsBakeButtonsAskForOneMeshThenBakeItIntoANewRenderMaterial)
{
    CTreeModel* pModel = OpenSample();
    ASSERT_NE(pModel, nullptr);
    CGenerator* pMeshes = Named(*pModel, "Limb meshes");
    ASSERT_NE(pMeshes, nullptr);
    ASSERT_GT(pMeshes->GetNodes().size(), 1u);
    EyeProperty* pMapsOnly = pMeshes->FindProperty("Bake Stitch Tools:Export maps only...");
    EyeProperty* pNewMaterial = pMeshes->FindProperty("Bake Stitch Tools:Create and assign new material...");
    auto* pRenderRows = dynamic_cast<EyeMultiProperty*>(pMeshes->FindProperty("Mesh:Render Material"));
    ASSERT_TRUE(pMapsOnly != nullptr && pNewMaterial != nullptr && pRenderRows != nullptr);
    const auto RenderMaterials = [&]
    {
        std::vector<int32_t> v;
        for (size_t i = 0; i < pRenderRows->GetRowCount(); ++i)
            v.push_back(pRenderRows->GetChild(int(i), 0)->GetInt());
        return v;
    };
    const std::vector<int32_t> vRenderBefore = RenderMaterials();

    // With all five limbs' meshes in the selected generator, either button asks for one mesh.
    ASSERT_TRUE(ClickIcon(pMeshes));
    struct SPress
    {
        EyeProperty* pButton;
        const char* szAsked;
    };
    for (const SPress& sPress : {SPress{pMapsOnly, "generate the maps for it"},
                                 SPress{pNewMaterial, "generate the materials for it"}})
    {
        QPushButton* pButton = BarButton(sPress.pButton);
        ASSERT_NE(pButton, nullptr) << sPress.pButton->GetName() << " shows as a button";
        CModalAnswerer cAnswerer;
        cAnswerer.m_strFile = m_cModels.filePath("never.png");
        const size_t nConsole = m_pWindow->GetConsole()->GetHtml().size();
        Activate();
        QTest::mouseClick(pButton, Qt::LeftButton);
        EXPECT_TRUE(cAnswerer.m_astrFileDialogs.isEmpty());
        const std::string strSaid = m_pWindow->GetConsole()->GetHtml().substr(nConsole);
        EXPECT_NE(strSaid.find("one mesh at a time"), std::string::npos) << strSaid;
        EXPECT_NE(strSaid.find(sPress.szAsked), std::string::npos) << strSaid;
        EXPECT_EQ(strSaid.find("Streaking maps"), std::string::npos) << strSaid;
    }
    EXPECT_FALSE(QFileInfo::exists(m_cModels.filePath("never.png")));
    EXPECT_EQ(RenderMaterials(), vRenderBefore);

    // One limb, one mesh: the second button bakes it into a new material the generator renders with.
    CGenerator* pLimbs = Named(*pModel, "Limbs");
    ASSERT_NE(pLimbs, nullptr);
    auto* pFrequency = dynamic_cast<CSplineProperty*>(pLimbs->FindProperty("Generation:Frequency"));
    ASSERT_NE(pFrequency, nullptr);
    pFrequency->SetValue(1.0f);
    pLimbs->EyePropertyContainer::Update();
    ASSERT_TRUE(WaitForTree(*pModel));
    ASSERT_EQ(pMeshes->GetNodes().size(), 1u);
    ASSERT_TRUE(ClickIcon(pMeshes));
    int32_t nBaked = -1;
    ASSERT_NO_FATAL_FAILURE(PressBakeButton(*pModel, pNewMaterial, "limb.png", nBaked));
    ExpectChosenInMaterialPane(*pModel);
    ASSERT_FALSE(RenderMaterials().empty());
    EXPECT_EQ(RenderMaterials().front(), nBaked);
    CBranchMeshNode* pMesh = LimbMeshOnceSettled(*pModel, 0);
    ASSERT_NE(pMesh, nullptr);
    EXPECT_EQ(pMesh->m_nRenderMaterialId, nBaked) << "the mesh renders with the baked material";
    m_pTreeWindow->FlushPendingUndo();
    EXPECT_EQ(m_pTreeWindow->GetUndoName(), "bake new material");

    // Ctrl+Z gives the generator its render rows back.
    ASSERT_NO_FATAL_FAILURE(UndoByKey(*pModel));
    pMeshes = Named(*pModel, "Limb meshes");
    ASSERT_NE(pMeshes, nullptr);
    pRenderRows = dynamic_cast<EyeMultiProperty*>(pMeshes->FindProperty("Mesh:Render Material"));
    ASSERT_NE(pRenderRows, nullptr);
    EXPECT_EQ(RenderMaterials(), vRenderBefore);
}

// The mesh node's own bake button, pressed with the node selected: the node wears the new material, the
// material pane shows it chosen, and one Ctrl+Z gives the node its old material back.
TEST_F(BranchMeshUserTest, TheMeshNodesBakeButtonGivesItANewMaterialAsOneUndoStep)
{
    CTreeModel* pModel = OpenSample();
    ASSERT_NE(pModel, nullptr);
    CGenerator* pMeshes = Named(*pModel, "Limb meshes");
    ASSERT_NE(pMeshes, nullptr);
    ASSERT_FALSE(pMeshes->GetNodes().empty());
    // Node editing of the generator's first mesh: the bar shows that node.
    ASSERT_TRUE(ClickIcon(pMeshes));
    m_pTreeWindow->SlotNodeEdit();
    CPropertyBar* pBar = m_pWindow->GetPropertyBar();
    CBranchMeshNode* pMesh = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&]
        {
            pMesh = pBar->GetObjects().size() == 1
                        ? dynamic_cast<CBranchMeshNode*>(pBar->GetObjects().front())
                        : nullptr;
            return pMesh != nullptr;
        },
        5000));
    const auto itMesh = std::find(pMeshes->GetNodes().begin(), pMeshes->GetNodes().end(), pMesh);
    ASSERT_NE(itMesh, pMeshes->GetNodes().end());
    const size_t nMesh = static_cast<size_t>(itMesh - pMeshes->GetNodes().begin());
    const int32_t nBefore = pMesh->m_nRenderMaterialId;
    // The node's rows exist while it is selected.
    EyeProperty* pNewMaterial =
        pMesh->GetRecordProperty(pMesh->GetPropertyRecords()[CBranchMeshNode::eBakeNewMaterial]);
    ASSERT_NE(pNewMaterial, nullptr);
    int32_t nBaked = -1;
    ASSERT_NO_FATAL_FAILURE(PressBakeButton(*pModel, pNewMaterial, "node.png", nBaked));
    ASSERT_NE(nBaked, nBefore);
    ExpectChosenInMaterialPane(*pModel);
    pMesh = LimbMeshOnceSettled(*pModel, nMesh);
    ASSERT_NE(pMesh, nullptr);
    EXPECT_EQ(pMesh->m_nRenderMaterialId, nBaked) << "the node wears the baked material";
    m_pTreeWindow->FlushPendingUndo();
    EXPECT_EQ(m_pTreeWindow->GetUndoName(), "bake new material");

    ASSERT_NO_FATAL_FAILURE(UndoByKey(*pModel));
    pMesh = LimbMeshOnceSettled(*pModel, nMesh);
    ASSERT_NE(pMesh, nullptr);
    EXPECT_EQ(pMesh->m_nRenderMaterialId, nBefore) << "one Ctrl+Z gives the node its old material back";
}
