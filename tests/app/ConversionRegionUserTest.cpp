// The region dots of the mesh converter in the shipped scanned trunk, worked through the property bar
// as a user works them: a clicked dot shows its own page with the "Center", "Copy placement" and
// "Paste placement" buttons; each button is one undo step.
#include "SaplingViewFixture.h"

#include "editors/PropertyBar.h"
#include "editors/ScrollableToolbox.h"
#include "generators/conversion/ConversionToolsNode.h"
#include "generators/conversion/TopoHelper.h"
#include "model/geometry/Skin.h"
#include "model/graph/Link.h"
#include "model/graph/SplineProperty.h"
#include "support/BarRowSteps.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QImage>

#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cmath>

namespace
{
class ConversionRegionUserTest : public CSaplingViewFixture
{
  protected:
    // The scanned trunk open with its converter computed and chosen, its dots drawn.
    void OpenTheScannedTrunk()
    {
        ASSERT_NO_FATAL_FAILURE(OpenSample("ScannedTrunk.gxm"));
        for (CGenerator* pGenerator : m_pTree->m_cTreeModel.m_vGenerators)
            if (pGenerator->GetName() == "Converter")
                m_pConverters = pGenerator;
        ASSERT_NE(m_pConverters, nullptr);
        ASSERT_EQ(m_pConverters->GetNodes().size(), 1u);
        ASSERT_TRUE(Converter()->m_bValidPosition);
        m_pTree->m_cTreeModel.SetAllSelected(false, true);
        m_pConverters->SetSelected(true);
        m_pWindow->SelectionChanged(false);
        m_pView->grabFramebuffer();
    }
    CConversionToolsNode* Converter()
    {
        return static_cast<CConversionToolsNode*>(m_pConverters->GetNodes().front());
    }
    CTopoHelper* Helper(int32_t i) { return Converter()->m_apHelpers[static_cast<size_t>(i)]; }
    EyeVec3 Point(int32_t i) { return Converter()->m_avPointWorld[static_cast<size_t>(i)]; }

    // A click on the dot of point i chooses it.
    void ClickDot(int32_t i)
    {
        CTopoHelper* pHelper = Helper(i);
        ASSERT_NE(pHelper, nullptr);
        const QPoint cDot = ToWidget(Point(i));
        ASSERT_TRUE(m_pView->rect().contains(cDot)) << cDot.x() << "," << cDot.y();
        ASSERT_TRUE(ClickInView(cDot, [pHelper] { return pHelper->IsSelected(); })) << "dot " << i;
    }

    // Clicks the bar's button of a row once it shows.
    void ClickRow(const char* szRow)
    {
        QPushButton* pButton = TestSupport::ShownBarRowWidget<QPushButton>(*m_pWindow, szRow, true, 5000);
        ASSERT_NE(pButton, nullptr) << szRow << ": no enabled button shows for the row";
        QTest::mouseClick(pButton, Qt::LeftButton);
    }

    void UndoOnce()
    {
        QTest::keyClick(m_pView, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(WaitForTree(m_pTree->m_cTreeModel));
        m_pView->grabFramebuffer();
        ASSERT_EQ(m_pConverters->GetNodes().size(), 1u);
    }

    size_t UndoSteps()
    {
        m_pTree->FlushPendingUndo();
        return m_pTree->m_vUndo.size();
    }

    // Pixels of the tiling tube's pink outside the dots (drawn in the same colour) in a frame of the view.
    int TubePixels()
    {
        m_pView->grabFramebuffer();
        const QImage cImage = m_pView->grabFramebuffer();
        std::vector<QPoint> vDots;
        for (int i : {CConversionToolsNode::ePointTop, CConversionToolsNode::ePointBottom})
            vDots.push_back(ToWidget(Point(i)) * m_pView->devicePixelRatioF());
        int nCount = 0;
        for (int y = 0; y < cImage.height(); ++y)
            for (int x = 0; x < cImage.width(); ++x)
            {
                const bool bOnADot =
                    std::any_of(vDots.begin(), vDots.end(),
                                [&](const QPoint& d) { return std::hypot(d.x() - x, d.y() - y) < 14.0; });
                const QColor c = cImage.pixelColor(x, y);
                if (!bOnADot && c.red() > 220 && std::abs(c.green() - 153) < 25 &&
                    std::abs(c.blue() - 204) < 25)
                    ++nCount;
            }
        return nCount;
    }

    // The editor of a bar row once it shows (null when none shows).
    QWidget* RowEditor(const char* szRow)
    {
        return TestSupport::ShownBarRowWidget<QWidget>(*m_pWindow, szRow, false, 5000);
    }

    CGenerator* m_pConverters = nullptr;
};
} // namespace

// The bottom dot, moved off the trunk's axis and clicked, shows its page; "Center" puts it back on the
// axis (where a second centring finds it already) in one undo step, and Ctrl+Z puts it off the axis again.
// "Copy placement" on the top dot and "Paste placement" on the bottom one give the bottom dot the top's
// place and turn, one undo step.
TEST_F(ConversionRegionUserTest, TheDotsPageCentresCopiesAndPastesItsPlacement)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheScannedTrunk());
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    const int32_t B = CConversionToolsNode::ePointBottom, T = CConversionToolsNode::ePointTop;

    // Off the axis by a third of the trunk's radius.
    const EyeVec3 vOff = Point(B) + EyeVec3(Converter()->m_fMidRadius / 3.0f, 0.0f, 0.0f);
    Converter()->SetRegionPointWorld(B, vOff);
    ASSERT_TRUE(rModel.ComputeModel());
    ASSERT_TRUE(WaitForTree(rModel));
    m_pView->grabFramebuffer();
    ASSERT_NEAR((Point(B) - vOff).Length(), 0.0f, 1e-4f);
    const EyeVec3 vLocalOff = Converter()->m_vRegionBottom;

    ASSERT_NO_FATAL_FAILURE(ClickDot(B));
    const size_t nSteps = UndoSteps();
    ASSERT_NO_FATAL_FAILURE(ClickRow("Actions:Center"));
    ASSERT_TRUE(WaitForTree(rModel));
    m_pView->grabFramebuffer();
    const EyeVec3 vCentred = Point(B);
    EXPECT_GT((vCentred - vOff).Length(), 0.5f * Converter()->m_fMidRadius / 3.0f);
    EXPECT_NEAR((Helper(B)->GetTranslation() - vCentred).Length(), 0.0f, 1e-4f);
    EyeVec3 vAgain;
    ASSERT_FALSE(Converter()->CenterHelper(B, vAgain));
    EXPECT_LT((vAgain - vCentred).Length(), 0.1f * Converter()->m_fMidRadius);
    EXPECT_EQ(UndoSteps(), nSteps + 1);

    ASSERT_NO_FATAL_FAILURE(UndoOnce());
    EXPECT_EQ(Converter()->m_vRegionBottom, vLocalOff);

    // Copy on the top dot, paste on the bottom one.
    ASSERT_NO_FATAL_FAILURE(ClickDot(T));
    ASSERT_NO_FATAL_FAILURE(ClickRow("Actions:Copy placement"));
    const EyeVec3 vTop = Helper(T)->GetTranslation();
    const EyeAxisAngle cTopTurn = Helper(T)->GetRotation();
    ASSERT_NO_FATAL_FAILURE(ClickDot(B));
    const size_t nBeforePaste = UndoSteps();
    ASSERT_NO_FATAL_FAILURE(ClickRow("Actions:Paste placement"));
    EXPECT_NEAR((Helper(B)->GetTranslation() - vTop).Length(), 0.0f, 1e-5f);
    EXPECT_NEAR(Helper(B)->GetRotation().fAngle, cTopTurn.fAngle, 1e-5f);
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_NEAR((Converter()->m_avPointWorld[static_cast<size_t>(B)] - vTop).Length(), 0.0f, 1e-3f);
    EXPECT_EQ(UndoSteps(), nBeforePaste + 1);
}

// With only the bottom dot chosen (not the converter), the region's tube stays drawn while the dot is
// dragged.
TEST_F(ConversionRegionUserTest, TheTubeShowsWhileADotIsDragged)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheScannedTrunk());
    const int32_t B = CConversionToolsNode::ePointBottom;
    ASSERT_NO_FATAL_FAILURE(ClickDot(B));
    ASSERT_FALSE(m_pConverters->IsSelected());
    const QPoint cDot = ToWidget(Point(B));
    const QPoint cBy = ToWidget(Point(B) + EyeVec3(Converter()->m_fMidRadius / 3.0f, 0.0f, 0.0f)) - cDot;
    ASSERT_GE(cBy.manhattanLength(), 8);
    QTest::mouseMove(m_pHandle, InWindow(cDot));
    m_pView->grabFramebuffer();
    QTest::mousePress(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cDot));
    m_pView->grabFramebuffer();
    for (int i = 1; i <= 4; ++i)
    {
        QTest::mouseMove(m_pHandle, InWindow(cDot + cBy * i / 8));
        QTest::qWait(15);
    }
    const int nDuring = TubePixels();
    QTest::mouseRelease(m_pHandle, Qt::LeftButton, Qt::NoModifier, InWindow(cDot + cBy / 2));
    ASSERT_TRUE(WaitForTree(m_pTree->m_cTreeModel));
    EXPECT_GT(nDuring, 100);
    EXPECT_GT(TubePixels(), 100);
}

// Choosing "From above" as the blend source in the bar enables the bottom blend rows and disables the
// top ones at once; "Custom point" enables both.
TEST_F(ConversionRegionUserTest, TheBlendSourceChoiceEnablesItsBlendRows)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheScannedTrunk());
    const char* szTop = "Region:Tiling:Top:Blend range";
    const char* szBottom = "Region:Tiling:Bottom:Blend range";
    auto* pSource = qobject_cast<QComboBox*>(RowEditor("Region:Tiling:Blend source"));
    ASSERT_NE(pSource, nullptr);
    const struct
    {
        const char* szChoice;
        bool bTop, bBottom;
    } aCases[] = {{"From above", false, true}, {"Custom point", true, true}, {"From below", true, false}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szChoice);
        pSource = qobject_cast<QComboBox*>(RowEditor("Region:Tiling:Blend source"));
        ASSERT_NE(pSource, nullptr);
        pSource->setFocus();
        const Qt::Key eKey =
            pSource->findText(c.szChoice) < pSource->currentIndex() ? Qt::Key_Up : Qt::Key_Down;
        for (int n = 0; n < pSource->count() && pSource->currentText() != c.szChoice; ++n)
            QTest::keyClick(pSource, eKey);
        ASSERT_EQ(pSource->currentText(), QString(c.szChoice));
        ASSERT_TRUE(WaitForTree(m_pTree->m_cTreeModel));
        const bool bSettled = QTest::qWaitFor(
            [&]
            {
                QWidget* pTop = RowEditor(szTop);
                QWidget* pBottom = RowEditor(szBottom);
                return pTop != nullptr && pBottom != nullptr && pTop->isEnabled() == c.bTop &&
                       pBottom->isEnabled() == c.bBottom;
            },
            3000);
        QWidget* pTop = RowEditor(szTop);
        QWidget* pBottom = RowEditor(szBottom);
        ASSERT_TRUE(pTop != nullptr && pBottom != nullptr);
        EXPECT_TRUE(bSettled);
        EXPECT_EQ(pTop->isEnabled(), c.bTop);
        EXPECT_EQ(pBottom->isEnabled(), c.bBottom);
    }
}

namespace
{
// The triangles of a skin that are not cut away (not 0, 0, 0), as index triples.
std::vector<std::array<uint32_t, 3>> LiveTriangles(const CSkin& rSkin)
{
    std::vector<std::array<uint32_t, 3>> v;
    for (uint32_t i = 0; i + 2 < rSkin.m_uiNumIndices; i += 3)
        if (rSkin.m_pIndices[i] != 0 || rSkin.m_pIndices[i + 1] != 0 || rSkin.m_pIndices[i + 2] != 0)
            v.push_back({rSkin.m_pIndices[i], rSkin.m_pIndices[i + 1], rSkin.m_pIndices[i + 2]});
    return v;
}

float LongestEdge(const CSkin& rSkin, const std::array<uint32_t, 3>& t)
{
    float f = 0.0f;
    for (int k = 0; k < 3; ++k)
        f = std::max(
            f,
            (rSkin.m_pVertices[t[k]].m_vPosition - rSkin.m_pVertices[t[(k + 1) % 3]].m_vPosition).Length());
    return f;
}
} // namespace

// Converting the region in place keeps the scanned mesh outside the region as it was: every triangle
// below the bottom point and above the top point is still there, and no triangle of the mesh is
// stretched beyond the longest edge the mesh had.
TEST_F(ConversionRegionUserTest, ConvertInPlaceLeavesTheMeshOutsideTheRegionAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheScannedTrunk());
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    CGenerator* pMeshes = nullptr;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (pGenerator->GetName() == "Scanned trunk")
            pMeshes = pGenerator;
    ASSERT_NE(pMeshes, nullptr);
    ASSERT_EQ(pMeshes->GetNodes().size(), 1u);
    CNode* pMesh = pMeshes->GetNodes().front();
    m_pConverters->FindProperty("Actions:Settings:Resolution")->SetInt(0);
    m_pConverters->EyePropertyContainer::Update();
    ASSERT_TRUE(WaitForTree(rModel));
    const TRegionCurve vSlices = Converter()->m_aTilingSlices;
    ASSERT_GE(vSlices.size(), 2u);
    CSkin* pSkin = pMesh->GetSkin(0, 0);
    ASSERT_TRUE(pSkin != nullptr && pSkin->m_uiNumIndices > 0);
    // Outside: every corner below the bottom slice's plane or every corner above the top slice's.
    auto Outside = [&](const CSkin& rSkin, const std::array<uint32_t, 3>& t)
    {
        bool bBelow = true, bAbove = true;
        for (uint32_t i : t)
        {
            const EyeVec3& p = rSkin.m_pVertices[i].m_vPosition;
            bBelow = bBelow && vSlices.front().PlaneValue(p) < 0.0f;
            bAbove = bAbove && vSlices.back().PlaneValue(p) > 0.0f;
        }
        return bBelow || bAbove;
    };
    std::vector<std::array<uint32_t, 3>> vOutside;
    float fLongest = 0.0f;
    for (const auto& t : LiveTriangles(*pSkin))
    {
        fLongest = std::max(fLongest, LongestEdge(*pSkin, t));
        if (Outside(*pSkin, t))
            vOutside.push_back(t);
    }
    const uint32_t nVertices = pSkin->m_uiNumVertices;
    ASSERT_GT(vOutside.size(), 10u);

    QTemporaryDir cMaps;
    CModalAnswerer cAnswerer;
    cAnswerer.m_strFile = cMaps.filePath("scan.png");
    rModel.SetAllSelected(false, true);
    m_pConverters->SetSelected(true);
    m_pWindow->SelectionChanged(false);
    ASSERT_NO_FATAL_FAILURE(ClickRow("Actions:Convert in place..."));
    ASSERT_TRUE(WaitForTree(rModel));
    ASSERT_TRUE(WaitForTree(rModel));
    m_pView->grabFramebuffer();
    Shot("convert_in_place_mesh");
    // Right after the conversion, and after the whole model computes again (as when the file is opened).
    for (const char* szWhen : {"converted", "computed again"})
    {
        SCOPED_TRACE(szWhen);
        if (std::string(szWhen) != "converted")
        {
            rModel.MarkAllDirty();
            ASSERT_TRUE(rModel.ComputeModel());
            ASSERT_TRUE(WaitForTree(rModel));
        }
        pSkin = pMesh->GetSkin(0, 0);
        ASSERT_NE(pSkin, nullptr);
        EXPECT_EQ(pSkin->m_uiNumVertices, nVertices);
        const std::vector<std::array<uint32_t, 3>> vAfter = LiveTriangles(*pSkin);
        size_t nKept = 0;
        for (const auto& t : vOutside)
            nKept += std::find(vAfter.begin(), vAfter.end(), t) != vAfter.end() ? 1 : 0;
        EXPECT_EQ(nKept, vOutside.size());
        size_t nStretched = 0;
        for (const auto& t : vAfter)
            nStretched += LongestEdge(*pSkin, t) > fLongest * 1.0001f ? 1 : 0;
        EXPECT_EQ(nStretched, 0u) << "of " << vAfter.size() << " triangles, longest before " << fLongest;
    }
}

// Converted in place, saved and opened again as a new document, the scanned mesh keeps every triangle
// below the region and every one reaching beyond the new branch's end, and loses those the branch
// stands for above the region; so too after a shorter and a longer length typed for the branch, each
// taken back with Ctrl+Z.
TEST_F(ConversionRegionUserTest, ConvertInPlaceKeepsTheMeshBeyondTheBranchOnReopenAndLengthEdits)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheScannedTrunk());
    auto Named = [this](const char* szName) -> CGenerator*
    {
        for (CGenerator* pGenerator : m_pTree->m_cTreeModel.m_vGenerators)
            if (pGenerator->GetName() == szName)
                return pGenerator;
        return nullptr;
    };
    CGenerator* pMeshes = Named("Scanned trunk");
    ASSERT_NE(pMeshes, nullptr);
    ASSERT_EQ(pMeshes->GetNodes().size(), 1u);
    m_pConverters->FindProperty("Actions:Settings:Resolution")->SetInt(0);
    m_pConverters->EyePropertyContainer::Update();
    ASSERT_TRUE(WaitForTree(m_pTree->m_cTreeModel));
    const TRegionCurve vSlices = Converter()->m_aTilingSlices;
    ASSERT_GE(vSlices.size(), 2u);
    const float L = vSlices.back().m_fLength;
    ASSERT_GT(L, 0.0f);
    // The mesh's triangles as they were, with their corners.
    const CSkin* pSkin = pMeshes->GetNodes().front()->GetSkin(0, 0);
    ASSERT_TRUE(pSkin != nullptr && pSkin->m_uiNumIndices > 0);
    const std::vector<std::array<uint32_t, 3>> vWhole = LiveTriangles(*pSkin);
    std::vector<EyeVec3> vCorners;
    for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
        vCorners.push_back(pSkin->m_pVertices[i].m_vPosition);

    QTemporaryDir cDir;
    CModalAnswerer cAnswerer;
    cAnswerer.m_strFile = cDir.filePath("scan.png");
    m_pTree->m_cTreeModel.SetAllSelected(false, true);
    m_pConverters->SetSelected(true);
    m_pWindow->SelectionChanged(false);
    ASSERT_NO_FATAL_FAILURE(ClickRow("Actions:Convert in place..."));
    ASSERT_TRUE(WaitForTree(m_pTree->m_cTreeModel));
    ASSERT_TRUE(WaitForTree(m_pTree->m_cTreeModel));
    // Saved, and a copy opened as a new document (the saved file itself is open already).
    ASSERT_NO_FATAL_FAILURE(SaveAndOpenACopy(cDir, "converted"));
    CTreeModel& rModel = m_pTree->m_cTreeModel;
    pMeshes = Named("Scanned trunk");
    ASSERT_TRUE(pMeshes != nullptr && pMeshes->GetNodes().size() == 1u);
    CGenerator* pStitches = nullptr;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (pGenerator->GetTemplateNode() != nullptr && pGenerator->GetTemplateNode()->IsStitchKind())
            pStitches = pGenerator;
    ASSERT_TRUE(pStitches != nullptr && pStitches->GetNodes().size() == 1u);
    CGenerator* pBranches = nullptr;
    for (CLink* pLink : rModel.m_vLinks)
        if (pLink->GetParent() == pStitches)
            pBranches = pLink->GetChild();
    ASSERT_TRUE(pBranches != nullptr && pBranches->GetNodes().size() == 1u);
    const EyeVec3 vAxis = pStitches->GetNodes().front()->m_matStartFrame.GetRow(2);

    // Below the region a triangle stays, and beyond the branch's end (a corner past the plane through it
    // across the stitch's axis); one wholly short of the end and a tenth of the region above its bottom
    // is taken.
    auto Check = [&](const char* szWhen, float fLength)
    {
        SCOPED_TRACE(szWhen);
        auto* pLength = static_cast<CSplineProperty*>(pBranches->FindProperty("Spine:Length:Absolute"));
        ASSERT_NEAR(pLength->m_fValue, fLength, 1e-3f * L);
        std::vector<SSpinePoint>* pSpine = nullptr;
        CSkin* pBranchSkin = nullptr;
        pBranches->GetNodes().front()->GetSpineAndSkin(pSpine, pBranchSkin);
        ASSERT_TRUE(pSpine != nullptr && pSpine->size() >= 2);
        const EyeVec3 vEnd = pSpine->back().m_vPosition;
        const CSkin* pNow = pMeshes->GetNodes().front()->GetSkin(0, 0);
        ASSERT_NE(pNow, nullptr);
        ASSERT_EQ(pNow->m_uiNumVertices, vCorners.size());
        const std::vector<std::array<uint32_t, 3>> vLive = LiveTriangles(*pNow);
        const float fMargin = 0.01f * L;
        size_t nBelow = 0, nBeyond = 0, nCovered = 0, nBelowLost = 0, nBeyondLost = 0, nCoveredKept = 0;
        for (const auto& t : vWhole)
        {
            bool bBelow = true, bBeyond = false, bCovered = true;
            for (uint32_t i : t)
            {
                const float h = vAxis.Dot(vCorners[i] - vEnd);
                bBelow = bBelow && vSlices.front().PlaneValue(vCorners[i]) < 0.0f;
                bBeyond = bBeyond || h > fMargin;
                bCovered = bCovered && h < -fMargin && vSlices.front().PlaneValue(vCorners[i]) > 0.1f * L;
            }
            const bool bLive = std::find(vLive.begin(), vLive.end(), t) != vLive.end();
            if (bBelow)
                ++nBelow, nBelowLost += !bLive;
            else if (bBeyond)
                ++nBeyond, nBeyondLost += !bLive;
            else if (bCovered)
                ++nCovered, nCoveredKept += bLive;
        }
        EXPECT_GT(nBelow, 10u);
        EXPECT_GT(nBeyond, 10u);
        EXPECT_GT(nCovered, 10u);
        EXPECT_EQ(nBelowLost, 0u) << "of " << nBelow;
        EXPECT_EQ(nBeyondLost, 0u) << "of " << nBeyond;
        EXPECT_EQ(nCoveredKept, 0u) << "of " << nCovered;
    };
    ASSERT_NO_FATAL_FAILURE(Check("opened again", L));
    m_pView->grabFramebuffer();
    Shot("convert_in_place_opened_again");

    rModel.SetAllSelected(false, true);
    pBranches->SetSelected(true);
    m_pWindow->SelectionChanged(false);
    for (const float fFactor : {0.6f, 1.2f})
    {
        const float fLength = fFactor * L;
        ASSERT_TRUE(TestSupport::TypeIntoBarRow(*m_pWindow, "Spine:Length:Absolute",
                                                QString::number(fLength, 'f', 4)));
        ASSERT_TRUE(WaitForTree(rModel));
        ASSERT_NO_FATAL_FAILURE(Check(fFactor < 1.0f ? "shorter" : "longer", fLength));
        QTest::keyClick(m_pView, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(WaitForTree(rModel));
        ASSERT_NO_FATAL_FAILURE(Check("taken back", L));
    }
}
