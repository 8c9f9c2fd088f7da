// The atlas preview of the game export dialog, used as a user does: File > Export To Game on the
// sapling, "Show Atlas ->", an atlas piece dragged in the preview, OK. The export's texture
// coordinates move with the piece, the tree keeps the adjustment, the next export offers it again, and
// a command-line export of the saved tree reads the same adjustment.

#include "MainWindowTestSupport.h"
#include "export/dialogs/AtlasPreview.h"
#include "export/dialogs/ExportMeshDialogGame.h"
#include "render/TreeWindow.h"
#include "support/ProgramRun.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QToolButton>

#include <cmath>
#include <set>

namespace
{
// The "vt" lines of an OBJ file, in file order.
std::vector<EyeVec2> ObjTextureCoordinates(const QString& strPath)
{
    std::vector<EyeVec2> v;
    QFile cFile(strPath);
    if (!cFile.open(QIODevice::ReadOnly | QIODevice::Text))
        return v;
    QTextStream cStream(&cFile);
    while (!cStream.atEnd())
    {
        const QStringList astrParts = cStream.readLine().split(' ', Qt::SkipEmptyParts);
        if (astrParts.size() >= 3 && astrParts[0] == "vt")
            v.emplace_back(astrParts[1].toFloat(), astrParts[2].toFloat());
    }
    return v;
}

// Compares two exports of the same geometry: how many coordinates are unchanged, how many moved by
// exactly (dx, dy), and how many changed otherwise.
struct SCoordinateChange
{
    size_t uiSame = 0, uiMoved = 0, uiOther = 0;
};
SCoordinateChange CompareCoordinates(const std::vector<EyeVec2>& a, const std::vector<EyeVec2>& b, float dx,
                                     float dy)
{
    SCoordinateChange s;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    {
        const float ex = b[i].x - a[i].x, ey = b[i].y - a[i].y;
        if (std::fabs(ex) < 2e-4f && std::fabs(ey) < 2e-4f)
            ++s.uiSame;
        else if (std::fabs(ex - dx) < 2e-4f && std::fabs(ey - dy) < 2e-4f)
            ++s.uiMoved;
        else
            ++s.uiOther;
    }
    return s;
}

// A mouse event on the preview with the buttons held, as the window system delivers it.
void SendAtlasMouse(QWidget* pWidget, QEvent::Type eType, const QPoint& cAt, Qt::MouseButton eButton,
                    Qt::MouseButtons eButtons)
{
    QMouseEvent cEvent(eType, cAt, pWidget->mapToGlobal(cAt), eButton, eButtons, Qt::NoModifier);
    QApplication::sendEvent(pWidget, &cEvent);
}

// How many distinct colours a picture holds (every fourth pixel, at most 64 counted).
int DistinctColours(const QImage& cImage)
{
    std::set<QRgb> setColours;
    for (int y = 0; y < cImage.height() && setColours.size() < 64; y += 4)
        for (int x = 0; x < cImage.width(); x += 4)
            setColours.insert(cImage.pixel(x, y) & 0xFFFFFFu);
    return int(setColours.size());
}

class AtlasPreviewUserTest : public MainWindowFixture
{
  protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(m_cDir.isValid());
        m_pWindow = MakeMainWindow(true);
        m_pApp = std::make_unique<CSysAppScope>(m_pWindow.get());
        m_pWindow->show();
        const QString strModel = CopySampleInto(m_cModels.path(), "Sapling.gxm");
        ASSERT_TRUE(m_pWindow->OpenModelFile(strModel, false, false));
        CTreeWindow* pTreeWindow = m_pWindow->GetCurrentTreeWindow(true);
        ASSERT_NE(pTreeWindow, nullptr);
        pTreeWindow->m_cTreeModel.MarkAllDirty();
        ASSERT_TRUE(pTreeWindow->m_cTreeModel.ComputeModel());
        QSettings().setValue("ExportMeshDialogGame/Filter", "Wavefront OBJ (*.obj)");
    }

    void TearDown() override
    {
        m_pApp.reset();
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }

    CTreeWindow& Tree() { return *m_pWindow->GetCurrentTreeWindow(true); }
    QString Path(const QString& strName) const { return m_cDir.filePath(strName); }
    void GameExport(CModalAnswerer& rAnswerer, const QString& strName)
    {
        rAnswerer.m_strFile = Path(strName);
        m_pWindow->findChild<QAction*>("actionGameExport")->trigger();
    }

    QTemporaryDir m_cDir;
    // The samples' copies the window opens (it writes its autosave copy beside its model).
    QTemporaryDir m_cModels;
    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pApp;
};
} // namespace

TEST_F(AtlasPreviewUserTest, DraggedAtlasPieceMovesTheExportAndIsKeptWithTheTree)
{
    CModalAnswerer cAnswerer;
    // Without the preview the export keeps the layout as computed.
    GameExport(cAnswerer, "plain.obj");
    const std::vector<EyeVec2> vPlain = ObjTextureCoordinates(Path("plain.obj"));
    ASSERT_FALSE(vPlain.empty());
    EXPECT_TRUE(Tree().m_cTreeModel.m_mapAtlasAdjustments.empty());
    // Every later export writes the stem's packed textures of the same names again beside its file:
    // the user agrees to replace them when asked.
    cAnswerer.m_strButton = "&Yes";

    // The user opens the preview, waits for the atlas, picks the largest piece and drags it right
    // and down with the translate tool.
    TAtlasAdjustments mapDialog;
    std::string strMoved;
    int nRecomputes = -1;
    int nColours = 0;
    bool bPanelShown = false;
    cAnswerer.m_pfnOptions = [&](QDialog* pDialog)
    {
        auto* pGame = qobject_cast<CExportMeshDialogGame*>(pDialog);
        if (pGame == nullptr)
            return;
        Ui_CExportMeshDialogGame& u = *pGame->m_pUi;
        QTest::mouseClick(u.m_pShowAtlas, Qt::LeftButton);
        bPanelShown = u.m_pAtlas->isVisible();
        QTest::qWait(300);
        // Half a second after the click, not before.
        EXPECT_EQ(pGame->m_nAtlasRecomputes, 0);
        EXPECT_TRUE(QTest::qWaitFor([pGame]() { return pGame->m_nAtlasRecomputes > 0; }, 5000));
        CAtlasPreview* pPreview = u.m_pAtlasPreview;
        const QImage cPicture = pPreview->grabFramebuffer();
        nColours = DistinctColours(cPicture);
        if (!qEnvironmentVariableIsEmpty("GROVIX_KEEP_PICTURES"))
        {
            pGame->grab().save(qEnvironmentVariable("GROVIX_KEEP_PICTURES") + "/atlas_dialog.png");
            cPicture.save(qEnvironmentVariable("GROVIX_KEEP_PICTURES") + "/atlas_preview.png");
        }
        const TAtlasEntries& rEntries = pPreview->GetEntries();
        auto itLargest = rEntries.end();
        for (auto it = rEntries.begin(); it != rEntries.end(); ++it)
            if (!it->second.fullHeight &&
                (itLargest == rEntries.end() ||
                 it->second.width * it->second.height > itLargest->second.width * itLargest->second.height))
                itLargest = it;
        if (itLargest == rEntries.end())
            return;
        strMoved = itLargest->first.GetText();
        QTest::mouseClick(u.m_pTranslate, Qt::LeftButton);
        const QPoint cStart = pPreview->WidgetPosition(AtlasEntryCentre(itLargest->second));
        SendAtlasMouse(pPreview, QEvent::MouseButtonPress, cStart, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= 4; ++i)
            SendAtlasMouse(pPreview, QEvent::MouseMove, cStart + QPoint(5 * i, 3 * i), Qt::NoButton,
                           Qt::LeftButton);
        SendAtlasMouse(pPreview, QEvent::MouseButtonRelease, cStart + QPoint(20, 12), Qt::LeftButton,
                       Qt::NoButton);
        nRecomputes = pGame->m_nAtlasRecomputes;
        mapDialog = pGame->GetAtlasAdjustments();
    };
    GameExport(cAnswerer, "moved.obj");
    EXPECT_TRUE(bPanelShown);
    EXPECT_EQ(nRecomputes, 1);
    // The preview shows the textured pieces on the black atlas, not an empty grey view.
    EXPECT_GT(nColours, 8);
    ASSERT_FALSE(strMoved.empty());
    ASSERT_EQ(mapDialog.size(), 1u);
    ASSERT_EQ(mapDialog.begin()->first, strMoved);
    const SAtlasAdjustment sMove = mapDialog.begin()->second;
    // Dragged right and down: x grows, y (upwards in the atlas) shrinks; nothing else changed.
    EXPECT_GT(sMove.m_fX, 0.0f);
    EXPECT_LT(sMove.m_fY, 0.0f);
    EXPECT_EQ(sMove.m_fScaleX, 1.0f);
    EXPECT_EQ(sMove.m_fRotation, 0.0f);

    // The piece's coordinates moved by the offset, the others stayed.
    const std::vector<EyeVec2> vMoved = ObjTextureCoordinates(Path("moved.obj"));
    ASSERT_EQ(vMoved.size(), vPlain.size());
    const SCoordinateChange sChange = CompareCoordinates(vPlain, vMoved, sMove.m_fX, sMove.m_fY);
    EXPECT_GT(sChange.uiMoved, 0u);
    EXPECT_GT(sChange.uiSame, 0u);
    EXPECT_EQ(sChange.uiOther, 0u);
    // The tree keeps the adjustment and counts as modified.
    ASSERT_EQ(Tree().m_cTreeModel.m_mapAtlasAdjustments.size(), 1u);
    EXPECT_EQ(Tree().m_cTreeModel.m_mapAtlasAdjustments.begin()->first, strMoved);
    EXPECT_TRUE(Tree().m_bModified);

    // The next export asks whether to use the adjustment again; the user says yes and presses OK at
    // once, before any atlas computation: the export takes exactly the stored adjustment.
    cAnswerer.m_astrBoxes.clear();
    cAnswerer.m_astrButtons = QStringList({"&Yes"});
    bool bOpened = false;
    cAnswerer.m_pfnOptions = [&](QDialog* pDialog)
    {
        if (auto* pGame = qobject_cast<CExportMeshDialogGame*>(pDialog))
        {
            bOpened = pGame->m_pUi->m_pShowAtlas->isChecked();
            nRecomputes = pGame->m_nAtlasRecomputes;
        }
    };
    GameExport(cAnswerer, "again.obj");
    EXPECT_TRUE(cAnswerer.m_astrBoxes.contains(
        "Atlas Adjustments|Manual atlas adjustments were made on this tree previously.\n\nDo you wish to "
        "use these adjustments again?"))
        << cAnswerer.m_astrBoxes.join("\n").toStdString();
    EXPECT_TRUE(bOpened);
    EXPECT_EQ(nRecomputes, 0);
    const SCoordinateChange sAgain =
        CompareCoordinates(vMoved, ObjTextureCoordinates(Path("again.obj")), 0.0f, 0.0f);
    EXPECT_EQ(sAgain.uiSame, vMoved.size());

    // The saved tree carries the adjustment into a command-line export; the same tree saved after the
    // reset button cleared it exports the plain layout.
    ASSERT_TRUE(Tree().Save(Path("adjusted.gxm").toStdString(), false, false));
    cAnswerer.m_astrButtons = QStringList({"&Yes"});
    cAnswerer.m_pfnOptions = [&](QDialog* pDialog)
    {
        if (auto* pGame = qobject_cast<CExportMeshDialogGame*>(pDialog))
        {
            EXPECT_TRUE(QTest::qWaitFor([pGame]() { return pGame->m_nAtlasRecomputes > 0; }, 5000));
            // The computation took the stored adjustment into the preview.
            TAtlasAdjustments mapPreview;
            pGame->m_pUi->m_pAtlasPreview->GetAdjustments(mapPreview);
            EXPECT_EQ(mapPreview.size(), 1u);
            QTest::mouseClick(pGame->m_pUi->m_pReset, Qt::LeftButton);
            EXPECT_TRUE(pGame->GetAtlasAdjustments().empty());
        }
    };
    GameExport(cAnswerer, "reset.obj");
    EXPECT_TRUE(Tree().m_cTreeModel.m_mapAtlasAdjustments.empty());
    EXPECT_EQ(CompareCoordinates(vPlain, ObjTextureCoordinates(Path("reset.obj")), 0.0f, 0.0f).uiSame,
              vPlain.size());
    ASSERT_TRUE(Tree().Save(Path("reset.gxm").toStdString(), false, false));

    const SProgramRun sAdjusted = RunProgramOffscreen(
        {Path("adjusted.gxm"), "-export_game", Path("batch_adjusted.obj")}, m_cDir.path());
    ASSERT_EQ(sAdjusted.nExitCode, 0) << sAdjusted.strOutput;
    const SProgramRun sReset =
        RunProgramOffscreen({Path("reset.gxm"), "-export_game", Path("batch_reset.obj")}, m_cDir.path());
    ASSERT_EQ(sReset.nExitCode, 0) << sReset.strOutput;
    const std::vector<EyeVec2> vBatchPlain = ObjTextureCoordinates(Path("batch_reset.obj"));
    const std::vector<EyeVec2> vBatchMoved = ObjTextureCoordinates(Path("batch_adjusted.obj"));
    ASSERT_FALSE(vBatchPlain.empty());
    ASSERT_EQ(vBatchMoved.size(), vBatchPlain.size());
    const SCoordinateChange sBatch = CompareCoordinates(vBatchPlain, vBatchMoved, sMove.m_fX, sMove.m_fY);
    EXPECT_EQ(sBatch.uiMoved, sChange.uiMoved);
    EXPECT_EQ(sBatch.uiOther, 0u);
}
