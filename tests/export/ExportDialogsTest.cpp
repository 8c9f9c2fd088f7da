// The export progress window (drawn bar, cancel flag), the general progress window, and the text of
// the export summary.

#include "ExportTestSupport.h"
#include "export/ExportManager.h"
#include "export/ExportProgressDialog.h"
#include "export/ExportSummary.h"
#include "export/context/ExportContext.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>

namespace
{
// The right-most pixel of the bar's middle row that is filled in the bar colour; -1 when none is.
int LastFilledColumn(CExportProgressDialog& rDialog)
{
    // grab() paints the dialog into an image even while it is hidden. RGB32 gives each pixel full
    // alpha, as rgb() does for the bar colour, so the two values can be compared exactly.
    const QImage cImage = rDialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb uiFill = QColor(Qt::darkGreen).rgb();
    int nLast = -1;
    // The scan runs on past unfilled pixels instead of stopping at the first gap, so the last
    // match in the row wins.
    for (int x = 0; x < cImage.width(); ++x)
        if (cImage.pixel(x, 45) == uiFill)
            nLast = x;
    return nLast;
}

// Adds one object below rParent. The pairs in vPolygons are material id and polygon count: {{1,
// 2000}, {3, 5}} makes two map entries holding 2,005 polygons. Vertices and polygons keep their
// default contents, since the summary is checked for counts. The returned pointer lets a caller
// nest a further object under this one.
SExportHierarchy* AddObject(SExportHierarchy& rParent, const char* szName, size_t uiVertices,
                            std::vector<std::pair<int32_t, size_t>> vPolygons)
{
    SExportHierarchy* pObject = new SExportHierarchy;
    pObject->m_strName = szName;
    pObject->m_vVertices.resize(uiVertices);
    for (const auto& rEntry : vPolygons)
        pObject->m_mapPolygons[rEntry.first].resize(rEntry.second);
    rParent.m_vChildren.push_back(pObject);
    return pObject;
}
} // namespace

// One dialog runs through all the cases, so the empty bar expected for -1.0 straight after a full
// one also shows that a lower fraction clears what was drawn before.
TEST(ExportDialogs, ProgressBarFillsItsFractionOfTheWidth)
{
    struct SCase
    {
        float m_fFraction;
        // The last column is start + filled width - 1: half of 230 is 115, so 0.5 ends at 10 + 115
        // - 1 = 124, and a full bar ends at 239.
        int m_nLastFilled;
    };
    // The bar starts at x = 10 and is 230 pixels wide.
    const SCase aCases[] = {{1.5f, 239}, {-1.0f, -1}, {0.0f, -1}, {0.5f, 124}, {1.0f, 239}};
    CExportProgressDialog cDialog(nullptr);
    for (const SCase& c : aCases)
    {
        cDialog.SetCurrent(c.m_fFraction);
        // The stored fraction has to be clamped as well as the drawing, because other code can
        // read it: 1.5 may not stay above 1, nor -1.0 below 0.
        EXPECT_GE(cDialog.m_fCurrent, 0.0f);
        EXPECT_LE(cDialog.m_fCurrent, 1.0f);
        EXPECT_EQ(LastFilledColumn(cDialog), c.m_nLastFilled) << c.m_fFraction;
    }
}

TEST(ExportDialogs, CancelHoldsUntilTheNextReset)
{
    CExportProgressDialog cDialog(nullptr);
    EXPECT_EQ(cDialog.m_strMessage, "Exporting mesh");
    // Message and fraction are moved off their starting values here, so that the checks after
    // Reset() can tell a restored value from one that never changed.
    cDialog.SetCurrentMessage("Packing textures");
    cDialog.SetCurrent(0.4f);
    cDialog.Cancel();
    // Showing the window again must not drop a pending cancel; hiding and reshowing it is the
    // sequence that would lose the flag if showing did the reset.
    cDialog.show();
    cDialog.hide();
    cDialog.show();
    EXPECT_TRUE(cDialog.m_bCanceled);
    cDialog.Reset();
    EXPECT_FALSE(cDialog.m_bCanceled);
    EXPECT_EQ(cDialog.m_strMessage, "Exporting mesh");
    EXPECT_EQ(cDialog.m_fCurrent, 0.0f);
    cDialog.hide();
}

TEST(ExportDialogs, GeneralProgressWithAndWithoutMaximum)
{
    // With a maximum of 0 the bar has the range 0 to 0, which Qt draws as a busy indicator.
    CProgressDialog cBusy(nullptr, 0, false);
    EXPECT_TRUE(cBusy.m_bBusyIndicator);
    cBusy.SetProgress(7, "Computing focus");
    EXPECT_EQ(cBusy.m_pLabel->text(), "Computing focus");
    EXPECT_EQ(cBusy.m_pProgressBar->maximum(), 0);
    // The label takes the new text, but 7 lies outside the 0 to 0 range and so never becomes the
    // bar's value.
    EXPECT_NE(cBusy.m_pProgressBar->value(), 7);
    EXPECT_EQ(cBusy.height(), 75);

    CProgressDialog cCounted(nullptr, 10, true);
    EXPECT_FALSE(cCounted.m_bBusyIndicator);
    // With a maximum of 10 the same call moves the bar, since 7 is now within its range.
    cCounted.SetProgress(7, "Rendering photo");
    EXPECT_EQ(cCounted.m_pProgressBar->value(), 7);
    EXPECT_EQ(cCounted.height(), 110);
    EXPECT_FALSE(cCounted.IsCanceled());
    cCounted.Cancel();
    EXPECT_TRUE(cCounted.IsCanceled());
}

TEST(ExportDialogs, SummaryOfObjectsNestsChildrenAndCountsWithSeparators)
{
    SExportHierarchy cRoot;
    // The percent sign must come out unchanged, which would fail if the name were used as a format
    // string.
    SExportHierarchy* pTrunk = AddObject(cRoot, "Trunk 100%", 12345, {{1, 2000}, {3, 5}});
    // This child has polygons but no vertices. In the text below its three count lines are absent
    // while its material line is still printed.
    AddObject(*pTrunk, "Leaves", 0, {{2, 40}});
    std::string strText;
    // The last argument is the starting indent in tabs. Formatting starts at the trunk, so the
    // root adds no level. Polygons are summed over the materials, 2000 + 5 = 2,005, and the two
    // materials make two draw calls.
    FormatExportSummary(*pTrunk, strText, 1);
    EXPECT_EQ(strText, "\tTrunk 100%\n"
                       "\t{\n"
                       "\t\tVertices: 12,345\n"
                       "\t\tPolygons: 2,005\n"
                       "\t\tDraw calls: 2\n"
                       "\t\t\tMaterialID 1 - 2,000 polygons\n"
                       "\t\t\tMaterialID 3 - 5 polygons\n"
                       "\t\t\n"
                       "\t\tLeaves\n"
                       "\t\t{\n"
                       "\t\t\t\tMaterialID 2 - 40 polygons\n"
                       "\t\t}\n\n"
                       "\t}\n\n");
}

TEST(ExportDialogs, SummaryGroupsTexturesByMaterialSmallestFirst)
{
    QTemporaryDir cFolder;
    const QString strSmall = cFolder.filePath("bark_small.png");
    const QString strLarge = cFolder.filePath("bark_large.png");
    for (const QString& strPath : {strSmall, strLarge})
    {
        // An empty file is enough: it only has to exist for its canonical path to resolve. The
        // sizes in the summary come from the texture records, not from the image.
        QFile cFile(strPath);
        ASSERT_TRUE(cFile.open(QIODevice::WriteOnly));
    }
    CExportContext cContext(nullptr, SExportOptions());
    cContext.m_mapMaterials[4].m_strName = "Bark";
    // The large texture is added before the small one, so the expected order, 64x32 and then
    // 512x512, can't simply be the order of insertion.
    cContext.m_vTextureFiles.push_back({4, strLarge.toStdString(), "PNG (RGB)", 512, 512});
    cContext.m_vTextureFiles.push_back({4, strSmall.toStdString(), "PNG (RGB)", 64, 32});
    // Material 9 has no entry in m_mapMaterials and its file does not exist. The summary still
    // lists it, with an empty name and an empty path line.
    cContext.m_vTextureFiles.push_back({9, cFolder.filePath("gone.png").toStdString(), "PNG (RGBA)", 8, 8});
    cContext.m_vCollisionObjects.resize(2);
    const std::string strText = BuildExportSummary({&cContext}, {"oak 50%"}, "/out", ".xml");
    // canonicalFilePath() resolves symbolic links, which a temporary folder's path may contain, so
    // the expected text uses the resolved path. For a file that does not exist it returns an empty
    // string.
    const std::string strCanonicalSmall = QFileInfo(strSmall).canonicalFilePath().toStdString();
    const std::string strCanonicalLarge = QFileInfo(strLarge).canonicalFilePath().toStdString();
    EXPECT_EQ(strText, "/out/oak 50%.xml\n"
                       "{\n"
                       "\tGeometry\n"
                       "\t{\n"
                       "\t}\n\n"
                       "\tMaterials\n"
                       "\t{\n"
                       "\t\tID 4 - Bark\n"
                       "\t\t{\n"
                       "\t\t\t" + strCanonicalSmall + "\n"
                       "\t\t\t\t64x32\n"
                       "\t\t\t\tPNG (RGB)\n"
                       "\t\t\t" + strCanonicalLarge + "\n"
                       "\t\t\t\t512x512\n"
                       "\t\t\t\tPNG (RGB)\n"
                       "\t\t}\n\n"
                       "\t\tID 9 - \n"
                       "\t\t{\n"
                       "\t\t\t\n"
                       "\t\t\t\t8x8\n"
                       "\t\t\t\tPNG (RGBA)\n"
                       "\t\t}\n\n"
                       "\t}\n\n"
                       "\tOther\n"
                       "\t{\n"
                       "\t\tBones: 0\n"
                       "\t\tCollision objects: 2\n"
                       "\t}\n\n"
                       "}\n\n");

    // A context with no materials keeps the section heading and its braces, with nothing between
    // them.
    CExportContext cEmpty(nullptr, SExportOptions());
    const std::string strEmpty = BuildExportSummary({&cEmpty}, {"bare"}, "/out", ".obj");
    EXPECT_NE(strEmpty.find("\tMaterials\n\t{\n\t}\n\n"), std::string::npos) << strEmpty;
}

// An export without grouping keeps its whole mesh in the root object: the summary must still count it.
TEST(ExportDialogs, SummaryCountsTheGeometryOfAnUngroupedExport)
{
    CExportContext cContext(nullptr, SExportOptions());
    cContext.m_sRoot.m_strName = "pine";
    cContext.m_sRoot.m_vVertices.resize(1234567);
    cContext.m_sRoot.m_mapPolygons[0].resize(1000);
    cContext.m_sRoot.m_mapPolygons[2].resize(24);
    const std::string strText = BuildExportSummary({&cContext}, {"pine"}, "/out", ".obj");
    // Only the geometry section is searched for, so the other sections may change without breaking
    // this test. The polygon total is 1000 + 24 = 1,024, and the vertex count needs two
    // separators.
    EXPECT_NE(strText.find("\tGeometry\n"
                           "\t{\n"
                           "\t\tpine\n"
                           "\t\t{\n"
                           "\t\t\tVertices: 1,234,567\n"
                           "\t\t\tPolygons: 1,024\n"
                           "\t\t\tDraw calls: 2\n"
                           "\t\t\t\tMaterialID 0 - 1,000 polygons\n"
                           "\t\t\t\tMaterialID 2 - 24 polygons\n"
                           "\t\t}\n\n"
                           "\t}\n\n"),
              std::string::npos)
        << strText;
}

TEST(ExportDialogs, ManagerReportsProgressOnlyWhileTheDialogShows)
{
    CExportManager* pManager = CExportManager::Instance();
    CExportProgressDialog* pDialog = pManager->GetProgressDialog();
    ASSERT_NE(pDialog, nullptr);
    // The manager and its dialog are shared by the whole process, so the test first puts the
    // dialog into a known state: reset and hidden.
    pDialog->Reset();
    pDialog->hide();
    pManager->SetProgress("Writing", 0.5f);
    EXPECT_EQ(pDialog->m_strMessage, "Exporting mesh");
    // The flag is now set on the dialog, yet CheckCancel() has to answer false while the dialog is
    // hidden.
    pDialog->Cancel();
    EXPECT_FALSE(pManager->CheckCancel());
    EXPECT_FALSE(pManager->IsProgressVisible());

    // This Reset() clears the cancel made above; without it, showing the dialog would make that
    // cancel count.
    pDialog->Reset();
    pDialog->show();
    EXPECT_TRUE(pManager->IsProgressVisible());
    pManager->SetProgress("Writing", 2.0f);
    EXPECT_EQ(pDialog->m_strMessage, "Writing");
    EXPECT_EQ(pDialog->m_fCurrent, 1.0f);
    EXPECT_FALSE(pManager->CheckCancel());
    pDialog->Cancel();
    EXPECT_TRUE(pManager->CheckCancel());
    // Asking twice shows that reading the flag does not clear it; only the Reset() below does.
    EXPECT_TRUE(pManager->CheckCancel());
    pDialog->Reset();
    EXPECT_FALSE(pManager->CheckCancel());
    pDialog->hide();
}
