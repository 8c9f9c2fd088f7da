// The "Generation" dock of the real main window: the editor shows the active tree's generators, the
// selection the 3D view makes shows in the editor, the ribbon follows the tree window, and closing the
// tree detaches the editor.

#include "app/MainWindow.h"
#include "editors/GenerationEditor.h"
#include "eye/EyeGrid.h"
#include "model/graph/Generator.h"
#include "model/tree/TreeModel.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"
#include "tests/editors/EditorMouseTestSupport.h"
#include "tests/app/MainWindowTestSupport.h"

#include <QApplication>
#include <QDockWidget>
#include <QImage>
#include <QPushButton>
#include <QResizeEvent>

#include <cmath>

namespace
{
class GenerationDock : public MainWindowFixture
{
  protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        CGenerationEditor::ResetSettings();
        m_pWindow = MakeMainWindow(true);
        m_pApp = std::make_unique<CSysAppScope>(m_pWindow.get());
    }
    void TearDown() override
    {
        m_pApp.reset();
        m_pWindow.reset();
        CGenerationEditor::ResetSettings();
        MainWindowFixture::TearDown();
    }

    CDisplaySystemWidget* EditorView()
    {
        CGenerationEditor* pEditor = m_pWindow->GetGenerationEditor();
        return pEditor != nullptr ? dynamic_cast<CDisplaySystemWidget*>(pEditor->GetWidget()) : nullptr;
    }

    // One frame of the editor's view at a fixed size, past its grey start frames. A resize keeps
    // the view's height, so the graph is framed again at the new size, as Zoom all does.
    QImage Frame()
    {
        CDisplaySystemWidget* pView = EditorView();
        const QSize cSize(320, 300);
        pView->resize(cSize);
        QResizeEvent cResize(cSize, QSize());
        QApplication::sendEvent(pView, &cResize);
        m_pWindow->GetGenerationEditor()->ZoomAll();
        pView->grabFramebuffer();
        while (pView->GetStartFrames() > 0)
            pView->grabFramebuffer();
        return pView->grabFramebuffer();
    }

    // The image pixel showing a generator's icon centre in the last frame, through the editor's own
    // view of the graph.
    QColor IconPixel(const QImage& cImage, CGenerator* pGenerator)
    {
        CGenerationEditor* pEditor = m_pWindow->GetGenerationEditor();
        const SGridBox& v = CGenerationEditorTestAccess::Grid(*pEditor).GetView();
        const EyeVec2 p = CGenerationEditor::LayoutToView(pGenerator->m_vecGraphPosition);
        const int x = static_cast<int>((p.x - v.fMinX) / v.GetWidth() * static_cast<float>(cImage.width()));
        const int y = static_cast<int>((v.fMaxY - p.y) / v.GetHeight() * static_cast<float>(cImage.height()));
        return cImage.pixelColor(x, y);
    }

    // The samples' copies the window opens (it writes its autosave copy beside its model).
    QTemporaryDir m_cModels;
    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pApp;
};

QPushButton* RibbonButton(MainWindow& rWindow, const char* szText)
{
    for (QPushButton* pButton : rWindow.findChildren<QPushButton*>("RibbonButton"))
        if (pButton->text() == szText)
            return pButton;
    return nullptr;
}
} // namespace

TEST_F(GenerationDock, ShowsTheActiveTreeAndItsSelection)
{
    CGenerationEditor* pEditor = m_pWindow->GetGenerationEditor();
    ASSERT_NE(pEditor, nullptr);
    ASSERT_NE(EditorView(), nullptr);
    // The editor's view lives in the "Generation" dock.
    QDockWidget* pDock = m_pWindow->findChild<QDockWidget*>("dockGenerationEditor");
    ASSERT_NE(pDock, nullptr);
    EXPECT_TRUE(pDock->isAncestorOf(EditorView()));
    EXPECT_EQ(pEditor->GetTreeModel(), nullptr);
    for (const char* szText : {"Add", "Actions", "Randomize", "Options"})
    {
        ASSERT_NE(RibbonButton(*m_pWindow, szText), nullptr) << szText;
        EXPECT_FALSE(RibbonButton(*m_pWindow, szText)->isEnabled()) << szText;
    }

    const QString strSample = CopySampleInto(m_cModels.path(), "Sapling.gxm");
    ASSERT_TRUE(m_pWindow->OpenModelFile(strSample, false, false));
    CTreeWindow* pTree = m_pWindow->GetCurrentTreeWindow(true);
    ASSERT_NE(pTree, nullptr);
    CTreeModel& rModel = pTree->m_cTreeModel;
    EXPECT_EQ(pEditor->GetTreeModel(), &rModel);
    ASSERT_GE(rModel.m_vGenerators.size(), 3u);
    m_pWindow->OnIdle();
    EXPECT_TRUE(RibbonButton(*m_pWindow, "Add")->isEnabled());
    EXPECT_TRUE(RibbonButton(*m_pWindow, "Options")->isEnabled());
    // Nothing is selected yet, so there is nothing to act on.
    EXPECT_FALSE(RibbonButton(*m_pWindow, "Actions")->isEnabled());

    // Every generator has a place of its own, on the row of its level.
    for (size_t i = 0; i < rModel.m_vGenerators.size(); ++i)
    {
        CGenerator* g = rModel.m_vGenerators[i];
        EXPECT_FLOAT_EQ(g->m_vecGraphPosition.y, 4.0f * static_cast<float>(g->GetLevel())) << g->GetName();
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(rModel.m_vGenerators[j]->m_vecGraphPosition == g->m_vecGraphPosition)
                << g->GetName() << " and " << rModel.m_vGenerators[j]->GetName();
    }

    // The 3D view selects a generator by its flag and announces the change; the editor's next frame
    // shows it selected: a black disc, a yellow icon and border.
    CGenerator* pPicked = rModel.m_vGenerators.back();
    const QImage cBefore = Frame();
    const QColor cUnselected = IconPixel(cBefore, pPicked);
    pPicked->SetSelected(true);
    m_pWindow->SelectionChanged(false);
    m_pWindow->OnIdle();
    EXPECT_TRUE(RibbonButton(*m_pWindow, "Actions")->isEnabled());
    const QImage cAfter = Frame();
    const QColor cSelected = IconPixel(cAfter, pPicked);
    const bool bBlack = cSelected.red() < 40 && cSelected.green() < 40 && cSelected.blue() < 40;
    const bool bYellow =
        cSelected.red() > 150 && std::abs(cSelected.red() - cSelected.green()) < 20 && cSelected.blue() < 60;
    EXPECT_TRUE(bBlack || bYellow) << cSelected.name().toStdString() << " (before "
                                   << cUnselected.name().toStdString() << ")";
    EXPECT_NE(cSelected, cUnselected);
    pPicked->SetSelected(false);

    // Closing the tree leaves the editor on its empty screen.
    m_pWindow->SlotClose();
    EXPECT_EQ(m_pWindow->GetCurrentTreeWindow(true), nullptr);
    EXPECT_EQ(pEditor->GetTreeModel(), nullptr);
    m_pWindow->OnIdle();
    EXPECT_FALSE(RibbonButton(*m_pWindow, "Add")->isEnabled());
}
