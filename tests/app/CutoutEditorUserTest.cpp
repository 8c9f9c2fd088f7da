// The cut-out mesh editor as a user works it in the main window: the leaf material's "Edit..." makes
// a cut-out mesh and opens the editor on the leaf texture; generating hugs the leaf, saving the levels
// changes the leaves the model builds, one undo restores the old mesh; the mesh pane's "Edit Mesh..." opens
// the same mesh again; the view takes clicks and keys.
#include "MaterialPaneFixture.h"
#include "editors/AssetMeshPane.h"
#include "editors/OptimalMeshDialog.h"
#include "editors/OptimalMeshWidget.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace
{
class CutoutEditorUserTest : public CMaterialPaneFixture
{
  protected:
    // Runs fnWork on the editor once it is up and has loaded its "High" level, while the click that
    // opens it waits for the modal run to end.
    void WithEditor(QWidget* pButton, const std::function<void(COptimalMeshDialog&)>& fnWork)
    {
        bool bSeen = false;
        std::function<void()> fnPoll;
        fnPoll = [&]
        {
            auto* pDialog = qobject_cast<COptimalMeshDialog*>(QApplication::activeModalWidget());
            if (pDialog == nullptr || !pDialog->isVisible())
            {
                QTimer::singleShot(10, fnPoll);
                return;
            }
            bSeen = true;
            // The level loads 100 ms after showing.
            QTest::qWait(300);
            fnWork(*pDialog);
            if (pDialog->isVisible())
                pDialog->reject();
        };
        QTimer::singleShot(0, fnPoll);
        QTest::mouseClick(pButton, Qt::LeftButton);
        EXPECT_TRUE(bSeen);
        EndStep();
    }
    // A pointer move as the display delivers it (the real pointer is kept from the test's windows).
    static void Move(QWidget* pWidget, const QPoint& pt, Qt::MouseButtons eButtons)
    {
        QMouseEvent cMove(QEvent::MouseMove, QPointF(pt), QPointF(pWidget->mapToGlobal(pt)), Qt::NoButton,
                          eButtons, Qt::NoModifier);
        QApplication::sendEvent(pWidget, &cMove);
    }
    template <class T> static T* In(QWidget& rParent, const char* szName)
    {
        T* p = rParent.findChild<T*>(szName);
        EXPECT_NE(p, nullptr) << szName;
        return p;
    }
    // Triangles of the leaves the model built.
    uint32_t LeafTriangles()
    {
        uint32_t n = 0;
        for (CGenerator* pGenerator : Tree()->m_cTreeModel.m_vGenerators)
        {
            if (!UsesMaterial(pGenerator, m_nLeaf))
                continue;
            for (CNode* pNode : pGenerator->GetNodes())
            {
                std::vector<CSkin*> vSkins;
                pNode->CollectSkins(0, vSkins, true);
                for (const CSkin* pSkin : vSkins)
                    n += pSkin->GetTriangleCount();
            }
        }
        return n;
    }
    // Area of the built mesh's triangles in the unit square.
    static float MeshArea(COptimalMeshDialog& rDialog)
    {
        std::vector<EyeVec3> vMesh;
        std::vector<uint32_t> vIndices;
        rDialog.BuildMesh(vMesh, vIndices);
        float fArea = 0.0f;
        for (size_t t = 0; t + 2 < vIndices.size(); t += 3)
            fArea += 0.5f * std::fabs((vMesh[vIndices[t + 1]] - vMesh[vIndices[t]])
                                          .Cross(vMesh[vIndices[t + 2]] - vMesh[vIndices[t]])
                                          .z);
        return fArea;
    }
    // The share of the square the texture's opacity covers, from the editor's alpha grid.
    static float OpaqueShare(const SCutoutBitGrid& rGrid)
    {
        size_t nSet = 0;
        for (int y = 0; y < rGrid.m_nHeight; ++y)
            for (int x = 0; x < rGrid.m_nWidth; ++x)
                nSet += rGrid.Get(x, y) ? 1 : 0;
        return float(nSet) / float(std::max(1, rGrid.m_nWidth * rGrid.m_nHeight));
    }
    // The share of the opaque cells (every fourth in each direction) whose centres the built mesh covers.
    static float CoveredOpaqueShare(COptimalMeshDialog& rDialog)
    {
        std::vector<EyeVec3> vMesh;
        std::vector<uint32_t> vIndices;
        rDialog.BuildMesh(vMesh, vIndices);
        const SCutoutBitGrid& rGrid = rDialog.GetAlphaGrid();
        const auto Side = [](const EyeVec3& a, const EyeVec3& b, float x, float y)
        { return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x); };
        size_t nOpaque = 0, nCovered = 0;
        for (int y = 0; y < rGrid.m_nHeight; y += 4)
            for (int x = 0; x < rGrid.m_nWidth; x += 4)
            {
                if (!rGrid.Get(x, y))
                    continue;
                ++nOpaque;
                const float u = (float(x) + 0.5f) / float(rGrid.m_nWidth);
                const float v = (float(y) + 0.5f) / float(rGrid.m_nHeight);
                for (size_t t = 0; t + 2 < vIndices.size(); t += 3)
                {
                    const EyeVec3 &a = vMesh[vIndices[t]], &b = vMesh[vIndices[t + 1]],
                                  &c = vMesh[vIndices[t + 2]];
                    const float d1 = Side(a, b, u, v), d2 = Side(b, c, u, v), d3 = Side(c, a, u, v);
                    if ((d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0))
                    {
                        ++nCovered;
                        break;
                    }
                }
            }
        return nOpaque == 0 ? 0.0f : float(nCovered) / float(nOpaque);
    }
    int32_t m_nLeaf = -1;
};
} // namespace

TEST_F(CutoutEditorUserTest, LeafCutoutIsGeneratedSavedUsedAndUndone)
{
    // Every picture the asset panes, the cut-out editor and the previews take from "Asset Bars".
    const QString strBars =
        QString::fromStdString(m_pWindow->GetApplicationFolder()) + "/../app_data/Asset Bars/";
    for (const char* szFile : {"drag.png", "copy_paste.png", "export.png", "goto.png", "Mirror.png",
                               "move_up.png", "move_down.png", "undo_faded.png"})
    {
        QImageReader cReader(strBars + szFile);
        const QImage cImage = cReader.read();
        EXPECT_FALSE(cImage.isNull()) << szFile << ": " << cReader.errorString().toStdString();
        EXPECT_TRUE(cImage.hasAlphaChannel()) << szFile;
    }
    // The alignment aid is an uncompressed 32-bit Targa picture, whole.
    {
        QFile cAids(strBars + "mesh_visual_aids.tga");
        ASSERT_TRUE(cAids.open(QIODevice::ReadOnly));
        const QByteArray aBytes = cAids.readAll();
        ASSERT_GE(aBytes.size(), 18);
        const auto Byte = [&](int i) { return int(static_cast<unsigned char>(aBytes[i])); };
        EXPECT_EQ(Byte(2), 2);
        EXPECT_EQ(Byte(16), 32);
        const int w = Byte(12) | Byte(13) << 8, h = Byte(14) | Byte(15) << 8;
        EXPECT_GT(w * h, 0);
        EXPECT_EQ(aBytes.size(), 18 + Byte(0) + w * h * 4);
    }
    Open(m_strModel);
    for (int i = 0; i < NameCombo()->count(); ++i)
        if (NameCombo()->itemText(i) == "Leaf")
            NameCombo()->setCurrentIndex(i);
    ASSERT_EQ(Material().m_strName, "Leaf");
    m_nLeaf = Material().m_nID;
    ASSERT_EQ(Material().m_nCutoutMeshID, -1);
    ComputeAll();
    const uint32_t nLeafTrianglesBefore = LeafTriangles();
    ASSERT_GT(nLeafTrianglesBefore, 0u);

    Child<QTabWidget>("m_pSettingsTabs")->setCurrentIndex(Child<QTabWidget>("m_pSettingsTabs")->count() - 2);
    auto* pEdit = Child<QPushButton>("m_pEditMeshButton");
    ASSERT_NE(pEdit, nullptr);
    const uint64_t nBefore = UndoState();
    size_t nOutline = 0;
    WithEditor(pEdit,
               [&](COptimalMeshDialog& rDialog)
               {
                   EXPECT_EQ(rDialog.windowTitle(), "Edit Mesh - Leaf Cutout");
                   EXPECT_EQ(In<QComboBox>(rDialog, "m_pMaterial")->currentText(), "Leaf");
                   // The leaf texture has opacity: the grid is there and has opaque and clear texels.
                   ASSERT_FALSE(rDialog.GetAlphaGrid().IsEmpty());
                   EXPECT_TRUE(rDialog.GetAlphaGrid().AnySet());
                   EXPECT_TRUE(rDialog.GetAlphaGrid().AnyClear());
                   // Row 0 of the grid is at v = 0, the bottom of the picture as it is drawn: the grid
                   // agrees with the leaf picture read here, and not with it upside down (the leaf's
                   // stem and tip differ).
                   {
                       const QImage cLeaf(QFileInfo(m_strModel).absolutePath() + "/textures/Leaf.png");
                       ASSERT_FALSE(cLeaf.isNull());
                       const SCutoutBitGrid& rGrid = rDialog.GetAlphaGrid();
                       int nSamples = 0, nAgree = 0, nAgreeFlipped = 0;
                       for (int y = 0; y < rGrid.m_nHeight; y += 8)
                           for (int x = 0; x < rGrid.m_nWidth; x += 8)
                           {
                               const float u = (float(x) + 0.5f) / float(rGrid.m_nWidth);
                               const float v = (float(y) + 0.5f) / float(rGrid.m_nHeight);
                               const int px = std::min(int(u * float(cLeaf.width())), cLeaf.width() - 1);
                               const int py =
                                   std::min(int((1.0f - v) * float(cLeaf.height())), cLeaf.height() - 1);
                               const bool bOpaque = qAlpha(cLeaf.pixel(px, py)) >= 128;
                               const bool bFlipped = qAlpha(cLeaf.pixel(px, cLeaf.height() - 1 - py)) >= 128;
                               ++nSamples;
                               nAgree += rGrid.Get(x, y) == bOpaque ? 1 : 0;
                               nAgreeFlipped += rGrid.Get(x, y) == bFlipped ? 1 : 0;
                           }
                       ASSERT_GT(nSamples, 0);
                       EXPECT_GE(float(nAgree) / float(nSamples), 0.97f);
                       EXPECT_LT(float(nAgreeFlipped) / float(nSamples), 0.9f);
                   }
                   COptimalMeshWidget* pView = rDialog.GetView();
                   EXPECT_FALSE(In<QToolButton>(rDialog, "m_pMirror")->icon().pixmap(16, 16).isNull());

                   QTest::mouseClick(In<QToolButton>(rDialog, "m_pGenerateSlices"), Qt::LeftButton);
                   std::vector<EyeVec3> vPoints;
                   pView->GetPoints(vPoints);
                   EXPECT_EQ(vPoints.size(), 10u);
                   EXPECT_TRUE(rDialog.HasUnsavedChanges());
                   // The outline hugs the leaf: it holds the opaque part and not much more.
                   const float fArea = MeshArea(rDialog), fOpaque = OpaqueShare(rDialog.GetAlphaGrid());
                   ASSERT_GT(fOpaque, 0.1f);
                   EXPECT_GE(CoveredOpaqueShare(rDialog), 0.99f);
                   EXPECT_GE(fArea, 0.98f * fOpaque);
                   // Ten points leave a fifth more than the leaf at most.
                   EXPECT_LE(fArea, 1.25f * fOpaque);
                   EXPECT_TRUE(In<QLabel>(rDialog, "m_pMainLabel")->text().startsWith("V:"));

                   // A click inside the square away from every point adds one; Space moves through
                   // the point tools.
                   QTest::mouseClick(In<QToolButton>(rDialog, "m_pAddPoints"), Qt::LeftButton);
                   ASSERT_EQ(pView->GetMode(), COptimalMeshWidget::eAddPoints);
                   const QPoint ptCorner = pView->SquareToWidget(EyeVec3(0.02f, 0.98f, 0.0f)).toPoint();
                   Move(pView, ptCorner, Qt::NoButton);
                   QTest::mouseClick(pView, Qt::LeftButton, Qt::NoModifier, ptCorner);
                   pView->GetPoints(vPoints);
                   EXPECT_EQ(vPoints.size(), 11u);
                   QTest::keyClick(&rDialog, Qt::Key_Space);
                   QTest::qWait(250);
                   EXPECT_EQ(pView->GetMode(), COptimalMeshWidget::eSelectMove);
                   QTest::keyClick(&rDialog, Qt::Key_Space);
                   QTest::qWait(250);
                   EXPECT_EQ(pView->GetMode(), COptimalMeshWidget::eRemovePoints);
                   // In the remove mode a drag over the added point takes it away.
                   QTest::mousePress(pView, Qt::LeftButton, Qt::NoModifier, ptCorner);
                   Move(pView, ptCorner + QPoint(1, 0), Qt::LeftButton);
                   QTest::mouseRelease(pView, Qt::LeftButton, Qt::NoModifier, ptCorner + QPoint(1, 0));
                   pView->GetPoints(vPoints);
                   EXPECT_EQ(vPoints.size(), 10u);
                   nOutline = vPoints.size();

                   // Done with unsaved changes asks; No keeps the editor open with its changes.
                   {
                       CModalAnswerer cAnswer;
                       cAnswer.m_strButton = "&No";
                       QTest::mouseClick(In<QPushButton>(rDialog, "m_pDone"), Qt::LeftButton);
                       ASSERT_EQ(cAnswer.m_astrBoxes.size(), 1);
                       EXPECT_TRUE(cAnswer.m_astrBoxes[0].startsWith("Unsaved Changes|"));
                       EXPECT_TRUE(rDialog.isVisible());
                       EXPECT_TRUE(rDialog.HasUnsavedChanges());
                   }

                   // A material without an opacity map has no grid: generating changes nothing.
                   auto* pMaterials = In<QComboBox>(rDialog, "m_pMaterial");
                   pMaterials->setCurrentIndex(pMaterials->findText("Bark"));
                   EXPECT_TRUE(rDialog.GetAlphaGrid().IsEmpty());
                   QTest::mouseClick(In<QToolButton>(rDialog, "m_pGenerateAdaptive"), Qt::LeftButton);
                   pView->GetPoints(vPoints);
                   EXPECT_EQ(vPoints.size(), 10u);
                   pMaterials->setCurrentIndex(pMaterials->findText("Leaf"));
                   EXPECT_FALSE(rDialog.GetAlphaGrid().IsEmpty());

                   // Clicking the checked mode button leaves it checked.
                   QTest::mouseClick(In<QToolButton>(rDialog, "m_pRemovePoints"), Qt::LeftButton);
                   EXPECT_TRUE(In<QToolButton>(rDialog, "m_pRemovePoints")->isChecked());

                   // Tab over the view steps the point tools too.
                   pView->setFocus();
                   QTest::keyClick(pView, Qt::Key_Tab);
                   QTest::qWait(250);
                   EXPECT_EQ(pView->GetMode(), COptimalMeshWidget::eAddPoints);
                   // "Always" marks every triangle for more points, and the label says so.
                   auto* pWarnings = In<QComboBox>(rDialog, "m_pUVWarnings");
                   auto* pLabel = In<QLabel>(rDialog, "m_pMainLabel");
                   pWarnings->setCurrentIndex(3);
                   EXPECT_TRUE(pLabel->text().contains("More points may be needed"));
                   EXPECT_EQ(pLabel->styleSheet(), "color:#DA0;");
                   pWarnings->setCurrentIndex(0);
                   EXPECT_FALSE(pLabel->text().contains("More points"));
                   // Narrowing the band in the straighten mode narrows the straightened texture and its
                   // grid; "Reset" gives the whole texture back.
                   const int nGridWidth = rDialog.GetAlphaGrid().m_nWidth;
                   QTest::mouseClick(In<QToolButton>(rDialog, "m_pStraighten"), Qt::LeftButton);
                   ASSERT_EQ(pView->GetMode(), COptimalMeshWidget::eStraighten);
                   const QPoint ptWidth = pView->SquareToWidget(EyeVec3(1.0f, 0.0f, 0.0f)).toPoint();
                   const QPoint ptNarrow = pView->SquareToWidget(EyeVec3(0.75f, 0.0f, 0.0f)).toPoint();
                   Move(pView, ptWidth, Qt::NoButton);
                   QTest::mousePress(pView, Qt::LeftButton, Qt::NoModifier, ptWidth);
                   Move(pView, ptNarrow, Qt::LeftButton);
                   QTest::mouseRelease(pView, Qt::LeftButton, Qt::NoModifier, ptNarrow);
                   EXPECT_NEAR(rDialog.GetAlphaGrid().m_nWidth, nGridWidth / 2, 2);
                   EXPECT_FALSE(pView->GetBand().IsIdentity());
                   QTest::mouseClick(In<QToolButton>(rDialog, "m_pResetStraighten"), Qt::LeftButton);
                   EXPECT_TRUE(pView->GetBand().IsIdentity());
                   EXPECT_EQ(rDialog.GetAlphaGrid().m_nWidth, nGridWidth);
                   // Reset returns to the straighten tool with an animated click.
                   QTest::qWait(250);
                   EXPECT_EQ(pView->GetMode(), COptimalMeshWidget::eStraighten);
                   QTest::mouseClick(In<QToolButton>(rDialog, "m_pAddPoints"), Qt::LeftButton);
                   // The idle pass between the user's clicks ends each save's step.
                   for (const char* szSave : {"m_pSaveHigh", "m_pSaveMed", "m_pSaveLow"})
                   {
                       QTest::mouseClick(In<QPushButton>(rDialog, szSave), Qt::LeftButton);
                       EndStep();
                   }
                   EXPECT_FALSE(rDialog.HasUnsavedChanges());
                   EXPECT_TRUE(In<QLabel>(rDialog, "m_pLabelLow")->text().startsWith("V:"));
                   EXPECT_NE(In<QLabel>(rDialog, "m_pLabelLow")->text(), "V:0  F:0");
                   QTest::mouseClick(In<QPushButton>(rDialog, "m_pDone"), Qt::LeftButton);
                   EXPECT_FALSE(rDialog.isVisible());
               });

    // The material's primary cut-out is the new embedded mesh, its three levels built from the outline.
    const int32_t nMesh = Material().m_nCutoutMeshID;
    ASSERT_NE(nMesh, -1);
    CAssets::SMesh* pMesh = Assets().GetMesh(nMesh);
    ASSERT_NE(pMesh, nullptr);
    EXPECT_TRUE(pMesh->m_bEmbedded);
    EXPECT_EQ(pMesh->m_nCutoutMaterialID, m_nLeaf);
    for (const SMeshData& rLevel : pMesh->m_vLods)
    {
        EXPECT_EQ(rLevel.m_vPoints.size(), nOutline);
        EXPECT_FALSE(rLevel.m_vIndices.empty());
    }
    EXPECT_NE(UndoState(), nBefore);

    // The leaves follow the outline.
    ComputeAll();
    const uint32_t nLeafTrianglesAfter = LeafTriangles();
    EXPECT_NE(nLeafTrianglesAfter, nLeafTrianglesBefore);

    // The new mesh and the saves that filled it are one step: one undo gives the leaves their old shape
    // and the material its built-in leaf; redo gives the three levels back.
    // Ctrl+Z as the window's shortcut takes it: the action that carries it.
    QAction* pUndo = m_pWindow->findChild<QAction*>("actionUndo");
    ASSERT_NE(pUndo, nullptr);
    ASSERT_EQ(pUndo->shortcut(), QKeySequence("Ctrl+Z"));
    pUndo->trigger();
    EXPECT_EQ(Material().m_nCutoutMeshID, -1);
    EXPECT_EQ(Assets().GetMesh(nMesh), nullptr);
    ComputeAll();
    EXPECT_EQ(LeafTriangles(), nLeafTrianglesBefore);
    m_pWindow->SlotRedo();
    ASSERT_EQ(Material().m_nCutoutMeshID, nMesh);
    pMesh = Assets().GetMesh(nMesh);
    ASSERT_NE(pMesh, nullptr);
    for (const SMeshData& rLevel : pMesh->m_vLods)
        EXPECT_EQ(rLevel.m_vPoints.size(), nOutline);
    ComputeAll();
    EXPECT_EQ(LeafTriangles(), nLeafTrianglesAfter);

    // The row's go-to button shows its mesh in the mesh pane; a row without a mesh changes nothing.
    auto* pMeshPane = m_pWindow->findChild<CAssetMeshPane*>("AssetMeshPane");
    ASSERT_NE(pMeshPane, nullptr);
    auto* pMeshNames = pMeshPane->findChild<QComboBox*>("m_pwNameCombo");
    ASSERT_NE(pMeshNames, nullptr);
    const int nMeshEntry = Assets().GetMeshIndex(nMesh);
    if (pMeshNames->count() > 1)
        pMeshNames->setCurrentIndex(nMeshEntry == 0 ? 1 : 0);
    pMeshPane->hide();
    QTest::mouseClick(Child<QPushButton>("m_pAddMeshButton"), Qt::LeftButton);
    EndStep();
    // The empty row gives some leaves the built-in shape again: the leaves build anew at once.
    EXPECT_TRUE(Tree()->m_cTreeModel.NeedsCompute());
    ComputeAll();
    EXPECT_NE(LeafTriangles(), nLeafTrianglesAfter);
    const QList<QToolButton*> apGoTo = m_pPane->findChildren<QToolButton*>("m_pGoToMesh");
    ASSERT_EQ(apGoTo.size(), 2);
    EXPECT_FALSE(apGoTo[0]->icon().pixmap(16, 16).isNull());
    QTest::mouseClick(apGoTo[1], Qt::LeftButton);
    EXPECT_FALSE(pMeshPane->isVisible());
    QTest::mouseClick(apGoTo[0], Qt::LeftButton);
    EXPECT_TRUE(pMeshPane->isVisible());
    EXPECT_EQ(pMeshPane->GetCurrentMesh(), nMeshEntry);
    EXPECT_EQ(pMeshNames->currentIndex(), nMeshEntry);
    // The empty row goes again by its delete button, now in the row's last place.
    const QList<QToolButton*> apDelete =
        Child<QWidget>("m_pMeshScrollContents")->findChildren<QToolButton*>("m_pDeleteMesh");
    ASSERT_GE(apDelete.size(), 2);
    QTest::mouseClick(apDelete[1], Qt::LeftButton);
    EndStep();
    EXPECT_TRUE(Material().m_vSupplementalCutoutMeshIDs.empty());

    // The mesh pane's "Edit Mesh..." opens the same mesh with its stored High outline.
    pMeshPane->show();
    pMeshPane->raise();
    pMeshPane->RefreshControls();
    ASSERT_EQ(pMeshPane->GetCurrentMesh(), Assets().GetMeshIndex(nMesh));
    auto* pMakeCutout = pMeshPane->findChild<QPushButton*>("m_pMakeCutout");
    ASSERT_NE(pMakeCutout, nullptr);
    EXPECT_TRUE(pMakeCutout->isEnabled());
    // A level that still carries the old rotation says so when it loads.
    Assets().GetMesh(nMesh)->m_vLods[0].m_fAngle = std::nanf("");
    CModalAnswerer cAnswer;
    cAnswer.m_strButton = "OK";
    const uint64_t nBeforeReopen = UndoState();
    // The view shows the colour through the Color map's tint: a red tint leaves no green or blue.
    const EyeVec3 vLeafTint = Material().m_aMaps[CAssets::eMapColor].m_vColor;
    Material().m_aMaps[CAssets::eMapColor].m_vColor = EyeVec3(1.0f, 0.0f, 0.0f);
    WithEditor(pMakeCutout,
               [&](COptimalMeshDialog& rDialog)
               {
                   const QImage& rShown = rDialog.GetView()->GetPlainTexture();
                   ASSERT_FALSE(rShown.isNull());
                   int nRed = 0, nGreenOrBlue = 0;
                   for (int y = 0; y < rShown.height(); y += 4)
                       for (int x = 0; x < rShown.width(); x += 4)
                       {
                           const QRgb rgb = rShown.pixel(x, y);
                           nRed += qRed(rgb) > 0 ? 1 : 0;
                           nGreenOrBlue += qGreen(rgb) > 0 || qBlue(rgb) > 0 ? 1 : 0;
                       }
                   EXPECT_GT(nRed, 0);
                   EXPECT_EQ(nGreenOrBlue, 0);
                   std::vector<EyeVec3> vPoints;
                   rDialog.GetView()->GetPoints(vPoints);
                   EXPECT_EQ(vPoints.size(), nOutline);
                   EXPECT_FALSE(rDialog.HasUnsavedChanges());
                   // With a second cut-out on the material, ticking "Show all meshes" shows its
                   // triangles at once, and unticking hides them.
                   const unsigned nOther = Assets().AddMesh("Other Cutout", -1);
                   CAssets::SMesh& rOther = Assets().GetMeshes()[nOther];
                   const int32_t nOtherId = rOther.m_nID;
                   rOther.m_bEmbedded = true;
                   rOther.m_vLods = Assets().GetMesh(nMesh)->m_vLods;
                   Assets().LoadMeshFile(rOther, -1);
                   Assets().RebuildIndexMaps();
                   Material().m_vSupplementalCutoutMeshIDs.push_back(nOtherId);
                   const size_t nOtherCorners = Assets().GetMesh(nMesh)->m_vLods[0].m_vIndices.size();
                   ASSERT_GT(nOtherCorners, 0u);
                   COptimalMeshWidget* pView = rDialog.GetView();
                   auto* pShowAll = In<QCheckBox>(rDialog, "m_pShowAllMeshes");
                   ASSERT_TRUE(pShowAll->isEnabled());
                   EXPECT_TRUE(pView->GetOtherMeshes().empty());
                   QTest::mouseClick(pShowAll, Qt::LeftButton);
                   ASSERT_TRUE(pShowAll->isChecked());
                   EXPECT_EQ(pView->GetOtherMeshes().size(), nOtherCorners);
                   QTest::mouseClick(pShowAll, Qt::LeftButton);
                   EXPECT_TRUE(pView->GetOtherMeshes().empty());
                   Material().m_vSupplementalCutoutMeshIDs.pop_back();
                   Assets().RemoveMesh(Assets().GetMeshIndex(nOtherId));
                   Assets().RebuildIndexMaps();
                   QTest::mouseClick(In<QPushButton>(rDialog, "m_pDone"), Qt::LeftButton);
               });
    Material().m_aMaps[CAssets::eMapColor].m_vColor = vLeafTint;
    // Opening and closing without saving records nothing.
    EXPECT_EQ(UndoState(), nBeforeReopen);
    ASSERT_EQ(cAnswer.m_astrBoxes.size(), 1);
    EXPECT_TRUE(cAnswer.m_astrBoxes[0].startsWith("Angle|"));

    // Saving a new outline into a mesh the leaves already use builds the leaves again.
    ComputeAll();
    const uint32_t nLeafTrianglesReopened = LeafTriangles();
    WithEditor(pMakeCutout,
               [&](COptimalMeshDialog& rDialog)
               {
                   In<QSlider>(rDialog, "m_pGenerateVertices")->setValue(10000);
                   QTest::mouseClick(In<QToolButton>(rDialog, "m_pGenerateAdaptive"), Qt::LeftButton);
                   // Twenty adaptive points hug it closer: within a tenth of the opaque area.
                   const float fOpaque = OpaqueShare(rDialog.GetAlphaGrid());
                   EXPECT_GE(CoveredOpaqueShare(rDialog), 0.99f);
                   EXPECT_GE(MeshArea(rDialog), 0.98f * fOpaque);
                   EXPECT_LE(MeshArea(rDialog), 1.1f * fOpaque);
                   QTest::mouseClick(In<QPushButton>(rDialog, "m_pSaveHigh"), Qt::LeftButton);
                   // A stored level carries no old rotation any more.
                   EXPECT_EQ(Assets().GetMesh(nMesh)->m_vLods[0].m_fAngle, 0.0f);
                   EndStep();
                   QTest::mouseClick(In<QPushButton>(rDialog, "m_pSaveLow"), Qt::LeftButton);
                   EndStep();
                   QTest::mouseClick(In<QPushButton>(rDialog, "m_pDone"), Qt::LeftButton);
               });
    EXPECT_NE(UndoState(), nBeforeReopen);
    EXPECT_TRUE(Tree()->m_cTreeModel.NeedsCompute());
    ComputeAll();
    EXPECT_NE(LeafTriangles(), nLeafTrianglesReopened);
    // One undo takes back both saves of the session: the leaves and the Low level are as before.
    m_pWindow->SlotUndo();
    ComputeAll();
    EXPECT_EQ(LeafTriangles(), nLeafTrianglesReopened);
    EXPECT_EQ(Assets().GetMesh(nMesh)->m_vLods[2].m_vPoints.size(), nOutline);

    // Undoing every step gives the material its built-in leaf back, and the leaves follow.
    for (int i = 0; i < 10 && Material().m_nCutoutMeshID != -1; ++i)
        m_pWindow->SlotUndo();
    EXPECT_EQ(Material().m_nCutoutMeshID, -1);
    EXPECT_EQ(Assets().GetMesh(nMesh), nullptr);
    ComputeAll();
    EXPECT_EQ(LeafTriangles(), nLeafTrianglesBefore);
}
