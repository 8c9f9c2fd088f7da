// Assets dragged onto the tree in the running program: a material dragged over a branch generator of
// the sample and dropped there is used by that generator (one undo step, and the branches show it); a
// payload that names no asset of the library changes nothing.
#include "MainWindowTestSupport.h"
#include "assets/Assets.h"
#include "assets/TextureStreamer.h"
#include "editors/GenerationEditor.h"
#include "eye/EyeMultiProperty.h"
#include "model/graph/Generator.h"
#include "model/tree/AssetDrop.h"
#include "model/tree/ModelServices.h"
#include "render/DisplaySystemGroupWidget.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"

#include <QAction>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QResizeEvent>
#include <QTemporaryDir>
#include <QThread>

namespace
{
std::vector<int32_t> BranchMaterials(CGenerator* pGenerator)
{
    std::vector<int32_t> vIds;
    EyeProperty* pList = pGenerator != nullptr ? pGenerator->FindProperty("Materials:Branch") : nullptr;
    if (pList == nullptr || !pList->IsMultiProperty())
        return vIds;
    EyeMultiProperty* pRows = static_cast<EyeMultiProperty*>(pList);
    for (size_t nRow = 0; nRow < pRows->GetRowCount(); ++nRow)
        for (EyeProperty* pCell : pRows->GetRow(static_cast<int>(nRow)))
        {
            const std::string strName = pCell != nullptr ? pCell->GetName() : std::string();
            if (strName.size() >= 9 && strName.compare(strName.size() - 9, 9, ":Material") == 0)
                vIds.push_back(pCell->GetInt());
        }
    return vIds;
}

class AssetDropUserTest : public MainWindowFixture
{
  protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(m_cDir.isValid());
        const QString strSamples = QString(GROVIX_TEST_DATA_DIR) + "/../../samples/";
        QDir(m_cDir.path()).mkpath("textures");
        ASSERT_TRUE(QFile::copy(strSamples + "Broadleaf.gxm", m_cDir.filePath("Broadleaf.gxm")));
        for (const char* szTexture : {"Bark.png", "Leaf.png"})
            ASSERT_TRUE(
                QFile::copy(strSamples + "textures/" + szTexture, m_cDir.filePath("textures/") + szTexture));
        QImage cMagenta(64, 64, QImage::Format_ARGB32);
        cMagenta.fill(qRgba(255, 0, 255, 255));
        ASSERT_TRUE(cMagenta.save(m_cDir.filePath("Magenta.png"), "PNG"));
        m_pWindow = MakeMainWindow(true);
        m_pApp = std::make_unique<CSysAppScope>(m_pWindow.get());
        m_pWindow->resize(1000, 800);
        m_pWindow->show();
        ASSERT_TRUE(m_pWindow->OpenModelFile(m_cDir.filePath("Broadleaf.gxm"), false, false));
        m_pTree = m_pWindow->GetCurrentTreeWindow(true);
        ASSERT_NE(m_pTree, nullptr);
        QMdiSubWindow* pSubWindow = m_pWindow->GetMdiArea()->currentSubWindow();
        auto* pGroup =
            pSubWindow != nullptr ? dynamic_cast<CDisplaySystemGroupWidget*>(pSubWindow->widget()) : nullptr;
        ASSERT_NE(pGroup, nullptr);
        m_pView = pGroup->GetView();
        const QSize cSize(240, 320);
        m_pView->resize(cSize);
        QResizeEvent cResize(cSize, QSize());
        QApplication::sendEvent(m_pView, &cResize);
        m_pTree->m_cTreeModel.m_eComputeStyle = 0;
        // The leaves are not drawn: the wood is what the drops change, and software frames of the whole
        // crown are slow.
        m_pTree->m_cTreeModel.SetDrawFlags(m_pTree->m_cTreeModel.m_uiDrawFlags & ~2u);
    }
    void TearDown() override
    {
        m_pApp.reset();
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }

    // The view once the model is computed and the textures have arrived.
    QImage Picture()
    {
        CTextureStreamer* pStreamer = m_pTree->m_cTreeModel.GetAssets()->GetTextureStreamer();
        QElapsedTimer cTimer;
        cTimer.start();
        m_pView->grabFramebuffer();
        for (int nFrame = 0; nFrame < 20 && m_pView->GetStartFrames() > 0; ++nFrame)
            m_pView->grabFramebuffer();
        // Until the whole tree is computed (a progressive pass goes on over several frames).
        CTreeModel& rModel = m_pTree->m_cTreeModel;
        while (cTimer.elapsed() < 60000 && (rModel.NeedsCompute() || rModel.m_bDeferredCompute))
            m_pView->grabFramebuffer();
        while (cTimer.elapsed() < 20000 &&
               (pStreamer->GetProgress(nullptr) || pStreamer->GetQueuedCount() > 0))
            QThread::msleep(5);
        m_pView->grabFramebuffer();
        return m_pView->grabFramebuffer();
    }
    static int MagentaPixels(const QImage& cImage)
    {
        int nCount = 0;
        for (int y = 0; y < cImage.height(); ++y)
            for (int x = 0; x < cImage.width(); ++x)
            {
                const QColor c = cImage.pixelColor(x, y);
                nCount += c.red() > 150 && c.blue() > 150 && c.green() < 100 ? 1 : 0;
            }
        return nCount;
    }
    static QMimeData* Payload(const SAssetDrop& sDrop)
    {
        char aBytes[SAssetDrop::c_nSize];
        sDrop.Write(aBytes);
        QMimeData* pData = new QMimeData;
        pData->setData("GX_Material", QByteArray(aBytes, sizeof(aBytes)));
        return pData;
    }
    // Drags the payload over the view until the generator is under it; false when it never was.
    bool DragOver(QMimeData* pData, CGenerator* pTarget, QPoint& rcAt)
    {
        // The drag enters the view first: Qt sends the moves and the drop to the widget that took it.
        QDragEnterEvent cEnter(QPoint(120, 220), Qt::CopyAction, pData, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_pView, &cEnter);
        if (!cEnter.isAccepted())
            return false;
        // Up the middle of the view, where the trunk stands.
        for (int y = 245; y > 150; y -= 10)
            for (int x : {125, 122, 128})
            {
                QDragMoveEvent cMove(QPoint(x, y), Qt::CopyAction, pData, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(m_pView, &cMove);
                m_pView->grabFramebuffer();
                if (m_pTree->m_cTreeModel.m_pHoverObject == pTarget)
                {
                    rcAt = QPoint(x, y);
                    return true;
                }
            }
        return false;
    }
    void Drop(QMimeData* pData, const QPoint& cAt)
    {
        QDropEvent cDrop(cAt, Qt::CopyAction, pData, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_pView, &cDrop);
    }
    CGenerator* Generator(const std::string& strName) const
    {
        for (CGenerator* pGenerator : m_pTree->m_cTreeModel.m_vGenerators)
            if (pGenerator->GetName() == strName)
                return pGenerator;
        return nullptr;
    }
    int32_t RowOf(int32_t nId) const
    {
        std::vector<std::pair<std::string, int32_t>> vList;
        m_pTree->m_cTreeModel.GetAssets()->GetMaterialNames(vList);
        for (size_t i = 0; i < vList.size(); ++i)
            if (vList[i].second == nId)
                return static_cast<int32_t>(i);
        return -1;
    }

    QTemporaryDir m_cDir;
    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pApp;
    CTreeWindow* m_pTree = nullptr;
    CDisplaySystemWidget* m_pView = nullptr;
};
} // namespace

TEST_F(AssetDropUserTest, AMaterialDroppedOnTheTrunkIsUsedByIt)
{
    CGenerator* pTrunk = Generator("Trunk");
    ASSERT_NE(pTrunk, nullptr);
    const std::vector<int32_t> vBefore = BranchMaterials(pTrunk);
    ASSERT_FALSE(vBefore.empty());
    const QImage cBark = Picture();
    const int nMagentaBefore = MagentaPixels(cBark);
    // The user's picture becomes a material of the library, as the material pane adds one.
    const int32_t nId = m_pTree->m_cTreeModel.GetAssets()->AddMaterialFromTexture(
        m_cDir.filePath("Magenta.png").toStdString(), false);
    ASSERT_GT(nId, 0);
    m_pTree->m_cTreeModel.RefreshMaterialChoices(true, true);

    std::unique_ptr<QMimeData> pData(Payload(SAssetDrop{SAssetDrop::eMaterial, RowOf(nId), nId}));
    QPoint cAt;
    ASSERT_TRUE(DragOver(pData.get(), pTrunk, cAt)) << "the trunk is never under the drag";
    Drop(pData.get(), cAt);
    // Only the trunk computes again; the generators that follow it keep what they made (the Tree
    // generator, which sums its inputs, follows every drop).
    for (CGenerator* pGenerator : m_pTree->m_cTreeModel.m_vGenerators)
    {
        if (pGenerator == pTrunk || pGenerator->GetTemplateNode() == nullptr ||
            pGenerator->GetTemplateNode()->ComputesBeforeWalk(-1))
            continue;
        int nInvalid = 0;
        for (CNode* pNode : pGenerator->GetNodes())
            nInvalid += pNode->m_bNeedsCompute ? 1 : 0;
        EXPECT_EQ(nInvalid, 0) << pGenerator->GetName();
    }
    m_pTree->FlushPendingUndo();
    const std::vector<int32_t> vAfter = BranchMaterials(pTrunk);
    EXPECT_NE(std::find(vAfter.begin(), vAfter.end(), nId), vAfter.end());
    EXPECT_EQ(m_pTree->GetUndoName(), "dropped material");
    // The other wood keeps its bark.
    const std::vector<int32_t> vLimbs = BranchMaterials(Generator("Limbs"));
    EXPECT_EQ(std::find(vLimbs.begin(), vLimbs.end(), nId), vLimbs.end());
    const QImage cDropped = Picture();
    EXPECT_GT(MagentaPixels(cDropped), nMagentaBefore + cDropped.width() * cDropped.height() / 400)
        << "the trunk draws with the dropped material";

    // One undo step gives the trunk its bark back.
    m_pTree->Undo();
    EXPECT_EQ(BranchMaterials(Generator("Trunk")), vBefore);
}

TEST_F(AssetDropUserTest, APayloadThatNamesNoAssetChangesNothing)
{
    CGenerator* pTrunk = Generator("Trunk");
    ASSERT_NE(pTrunk, nullptr);
    Picture();
    const std::vector<int32_t> vBefore = BranchMaterials(pTrunk);
    const std::string strUndo = m_pTree->GetUndoName();
    // An id the library does not hold, then a payload of the wrong size.
    std::unique_ptr<QMimeData> pData(Payload(SAssetDrop{SAssetDrop::eMaterial, 0, 777777}));
    QPoint cAt;
    ASSERT_TRUE(DragOver(pData.get(), pTrunk, cAt));
    Drop(pData.get(), cAt);
    std::unique_ptr<QMimeData> pShort(new QMimeData);
    pShort->setData("GX_Material", QByteArray(8, '\1'));
    ASSERT_TRUE(DragOver(pShort.get(), pTrunk, cAt));
    Drop(pShort.get(), cAt);
    m_pTree->FlushPendingUndo();
    EXPECT_EQ(BranchMaterials(pTrunk), vBefore);
    EXPECT_EQ(m_pTree->GetUndoName(), strUndo);
}

// The generation editor reads the same outside payload: a row that does not name the asset of its id
// changes nothing there either, and a payload that does replaces the trunk's material.
TEST_F(AssetDropUserTest, TheGenerationEditorRefusesAPayloadThatNamesNoAsset)
{
    CGenerator* pTrunk = Generator("Trunk");
    CGenerationEditor* pEditor = m_pWindow->GetGenerationEditor();
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_NE(pEditor, nullptr);
    // The first entry of the editor's choice menu, as a click on it.
    pEditor->m_pfnChooseMenu = [](QMenu* pMenu) -> QAction*
    { return pMenu->actions().isEmpty() ? nullptr : pMenu->actions().front(); };
    const std::vector<int32_t> vBefore = BranchMaterials(pTrunk);
    const int32_t nId = m_pTree->m_cTreeModel.GetAssets()->AddMaterialFromTexture(
        m_cDir.filePath("Magenta.png").toStdString(), false);
    ASSERT_GT(nId, 0);
    m_pTree->m_cTreeModel.RefreshMaterialChoices(true, true);
    const auto Bytes = [](const SAssetDrop& sDrop)
    {
        char aBytes[SAssetDrop::c_nSize];
        sDrop.Write(aBytes);
        return QByteArray(aBytes, sizeof(aBytes));
    };
    const SAssetDrop aRefused[] = {{SAssetDrop::eMaterial, RowOf(nId) + 1, nId},
                                   {SAssetDrop::eMaterial, -1, nId},
                                   {SAssetDrop::eMaterial, 0, 777777}};
    for (const SAssetDrop& sDrop : aRefused)
    {
        pEditor->DropAsset(Bytes(sDrop), pTrunk);
        EXPECT_EQ(BranchMaterials(pTrunk), vBefore) << "row " << sDrop.m_nRow << " id " << sDrop.m_nId;
    }
    pEditor->DropAsset(Bytes(SAssetDrop{SAssetDrop::eMaterial, RowOf(nId), nId}), pTrunk);
    const std::vector<int32_t> vAfter = BranchMaterials(pTrunk);
    EXPECT_NE(std::find(vAfter.begin(), vAfter.end(), nId), vAfter.end());
    pEditor->m_pfnChooseMenu = nullptr;
}
