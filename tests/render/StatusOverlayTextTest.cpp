// The status overlay's texts besides the compute line: the stitch hint and the growth collision line,
// the model's warning lines, the generation-message badge and the lightmap layout texts, as a drawn
// frame of the window's view puts them.

#include "eye/EyeMouseState.h"
#include "model/geometry/GpuBatch.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/tree/MessageTable.h"
#include "model/tree/ModelServices.h"
#include "platform/GLContext.h"
#include "render/3dDisplaySystem.h"
#include "render/DisplaySystemGroupWidget.h"
#include "render/DisplaySystemWidget.h"
#include "render/EditTools.h"
#include "render/TreeWindow.h"
#include "scene/EyeLight.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include <QApplication>
#include <QImage>
#include <QResizeEvent>
#include <QTimer>

namespace
{
// Loads a sample tree into a real window and draws it off screen at 400 by 300. The tests set
// fields of the model or window, draw a frame and read back what the window recorded or the image
// itself. Expected positions, such as 200 for the centre and 400 for the right edge, rest on this
// size.
class StatusOverlayTextTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_pApp = CDocumentTestApp::Install();
        m_pWindow = new CTreeWindow;
        // The window stands as the application's document only while the file is opened; the
        // pointer is cleared again straight after.
        m_pApp->m_pDocument = m_pWindow;
        ASSERT_TRUE(m_pWindow->Open(std::string(GROVIX_TEST_DATA_DIR) + "/../../samples/Sapling.gxm", false));
        m_pApp->m_pDocument = nullptr;
        m_pGroup = std::make_unique<CDisplaySystemGroupWidget>(m_pWindow, nullptr,
                                                               CompatibilitySurfaceFormat(), nullptr);
        CDisplaySystemWidget* pView = m_pGroup->GetView();
        const QSize cSize(400, 300);
        pView->resize(cSize);
        pView->grabFramebuffer();
        // Qt holds back the resize event of a widget that is not shown, so it is sent by hand. The
        // frame grabbed before it makes sure that the view's GL context exists by then.
        QResizeEvent cResize(cSize, QSize());
        QApplication::sendEvent(pView, &cResize);
        // The first frames after creation are drawn off here, so that each test begins with a view
        // that has no start frames left.
        while (pView->GetStartFrames() > 0)
            pView->grabFramebuffer();
        pView->grabFramebuffer();
    }
    void TearDown() override
    {
        // The view goes first, while the application object it was created under still exists.
        m_pGroup.reset();
        m_pApp->m_pDocument = nullptr;
        m_pApp.reset();
    }
    void Frame() { m_pGroup->GetView()->grabFramebuffer(); }

    std::unique_ptr<CDocumentTestApp> m_pApp;
    CTreeWindow* m_pWindow = nullptr;
    std::unique_ptr<CDisplaySystemGroupWidget> m_pGroup;
};

TEST_F(StatusOverlayTextTest, StitchHintAndGrowthCollisionLinesStandAboveTheComputeLine)
{
    CTreeModel& rModel = m_pWindow->m_cTreeModel;
    struct SCase
    {
        const char* m_szName;
        bool m_bStitchHint, m_bCollisionOff;
        std::vector<std::string> m_vLines;
    };
    // The compute line is always the first text, so the expected lists leave it out and the sizes
    // are compared with one added. With both flags set there are four texts: the compute line, the
    // hint at index 1 and the collision line at 2 and 3.
    const SCase aCases[] = {
        {"neither", false, false, {}},
        {"stitch hint", true, false, {"Select a stitch in node editing mode to preview the texture blend"}},
        {"collision off: twice at one place",
         false,
         true,
         {"Collision disabled for growth", "Collision disabled for growth"}},
        {"both, the hint first",
         true,
         true,
         {"Select a stitch in node editing mode to preview the texture blend",
          "Collision disabled for growth", "Collision disabled for growth"}},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        rModel.m_bStitchPreviewHint = c.m_bStitchHint;
        rModel.m_bCollisionDisabledForGrowth = c.m_bCollisionOff;
        m_pWindow->QueueStatusLines(12.0f);
        const std::vector<SOverlayText>& vTexts = m_pWindow->GetOverlayTexts();
        ASSERT_EQ(vTexts.size(), c.m_vLines.size() + 1);
        for (size_t i = 0; i < c.m_vLines.size(); ++i)
        {
            const SOverlayText& t = vTexts[i + 1];
            EXPECT_EQ(t.m_strText, c.m_vLines[i]);
            EXPECT_EQ(t.m_nAlignment, 11);
            EXPECT_FLOAT_EQ(t.m_afColor[0], 1.0f);
            EXPECT_FLOAT_EQ(t.m_afColor[1], 0.75f);
            EXPECT_FLOAT_EQ(t.m_afColor[2], 0.0f);
            // Heights grow upwards here, so a larger m_fY puts the line above the compute line.
            EXPECT_GT(t.m_fY, vTexts[0].m_fY);
        }
        // The doubled collision line is the last pair in the list, and both copies must share one
        // height, so they cover each other instead of taking two rows.
        if (c.m_bCollisionOff)
        {
            EXPECT_FLOAT_EQ(vTexts[vTexts.size() - 1].m_fY, vTexts[vTexts.size() - 2].m_fY);
        }
    }
}

TEST_F(StatusOverlayTextTest, WarningLinesAndMessageBadgeAreDrawnEveryFrame)
{
    CTreeModel& rModel = m_pWindow->m_cTreeModel;
    rModel.m_vWarningLines = {"first", "second", "third"};
    int32_t nMessage = -2;
    // The callback reads nMessage by reference, so each later assignment takes effect in the next
    // frame. Only message 3 reports a count of 4, which is what brings the " [2/4]" suffix; a
    // count of 1 shows the bare title.
    m_pWindow->m_fnCurrentMessage = [&nMessage](int32_t& rnId, int32_t& rnIndex, int32_t& rnCount)
    {
        rnId = nMessage;
        rnIndex = 2;
        rnCount = nMessage == 3 ? 4 : 1;
    };
    Frame();
    // The last line lowest, each centred, one line and 5 pixels above the next.
    const std::vector<SOverlayText>& vLines = m_pWindow->m_vDrawnWarningLines;
    ASSERT_EQ(vLines.size(), 3u);
    const char* aszOrder[] = {"third", "second", "first"};
    for (size_t k = 0; k < 3; ++k)
    {
        EXPECT_EQ(vLines[k].m_strText, aszOrder[k]);
        EXPECT_FLOAT_EQ(vLines[k].m_fX, 200.0f);
        // With 12-pixel lines the step is 17, so "third" stands at 24, "second" at 41 and "first"
        // at 58. The x of 200 is half the view's width.
        EXPECT_FLOAT_EQ(vLines[k].m_fY, 24.0f + float(k) * 17.0f);
        EXPECT_EQ(vLines[k].m_nAlignment, 10);
        EXPECT_FLOAT_EQ(vLines[k].m_afColor[0], 0.75f);
    }
    // The id is still -2 here, for which no badge text may appear.
    EXPECT_TRUE(m_pWindow->m_strDrawnBadgeText.empty());

    // A message: its title, with the index and count when there are several; the badge reaches the
    // right edge.
    const std::string strTitle = GetGenerationMessage(3)->m_strTitle;
    const std::string strOther = GetGenerationMessage(5)->m_strTitle;
    struct SCase
    {
        int32_t m_nId;
        bool m_bShowText;
        std::string m_strText;
    };
    // The last case repeats message 5 with the text switched off: the badge must keep a rectangle
    // wide enough for its icon although its text is empty.
    for (const SCase& c :
         {SCase{3, true, strTitle + " [2/4]"}, SCase{5, true, strOther}, SCase{5, false, ""}})
    {
        SCOPED_TRACE(c.m_nId);
        nMessage = c.m_nId;
        CTreeWindow::s_bShowMessageText = c.m_bShowText;
        // The marker shows that the frame really wrote the text. Without it, the case that expects
        // an empty string would also pass if nothing had been drawn.
        m_pWindow->m_strDrawnBadgeText = "not drawn";
        Frame();
        EXPECT_EQ(m_pWindow->m_strDrawnBadgeText, c.m_strText);
        const SOverlayRect& r = m_pWindow->m_rMessageBadge;
        ASSERT_FALSE(r.IsEmpty());
        EXPECT_GT(r.m_fRight, 390.0f);
        EXPECT_LE(r.m_fRight, 400.0f);
        // Wider than the text by the icon's room.
        EXPECT_GE(r.m_fRight - r.m_fLeft, 25.0f);
    }
    // The switch is static and outlives this window, so it is turned on again for the tests that
    // follow.
    CTreeWindow::s_bShowMessageText = true;
    rModel.m_vWarningLines.clear();
    Frame();
    EXPECT_TRUE(m_pWindow->m_vDrawnWarningLines.empty());
}

TEST_F(StatusOverlayTextTest, LightmapViewTellsItsLayoutSizes)
{
    CTreeModel& rModel = m_pWindow->m_cTreeModel;
    SModelServiceFactories& rFactories = GetModelServiceFactories();
    // The factory table is shared by the whole program, so the original entry is kept and put back
    // at the end of the test.
    const auto pfnKept = rFactories.m_pfnLayoutUnwrap;
    struct SCase
    {
        const char* m_szName;
        int m_nLayoutFactor, m_nDisplayFactor;
        size_t m_nTexts;
    };
    // The layout size has a text in each case; a second one appears when the layout differs from
    // the request or the display differs from the layout. With factors 2 and 2 only the "(x2
    // requested)" note is added, as both sizes agree; with 1 and 4 only the display size is added.
    const SCase aCases[] = {
        {"as requested", 1, 1, 1},
        {"twice the requested size", 2, 2, 2},
        {"displayed at another size", 1, 4, 2},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        // The replacement function captures nothing and reads its factors from these statics.
        // Their initialisers run only once, so the values are assigned anew for each case.
        static int s_nLayout = 1, s_nDisplay = 1;
        s_nLayout = c.m_nLayoutFactor;
        s_nDisplay = c.m_nDisplayFactor;
        rFactories.m_pfnLayoutUnwrap =
            [](CTreeModel*, int32_t nRequested, int32_t& rnLayout, int32_t& rnDisplay)
        {
            rnLayout = s_nLayout * nRequested;
            rnDisplay = s_nDisplay * nRequested;
        };
        rModel.m_bLightmapRenderMode = true;
        // Marking the layout stale makes the next frame call the replaced function; otherwise the
        // sizes of the previous case could remain.
        rModel.m_bUnwrapStale = true;
        Frame();
        const std::vector<SOverlayText>& vTexts = m_pWindow->m_vDrawnLightmapTexts;
        ASSERT_EQ(vTexts.size(), c.m_nTexts);
        const int32_t nRequested = rModel.m_nUnwrapRequestedSize;
        EXPECT_EQ(vTexts[0].m_strText, "Layout: " + std::to_string(nRequested * c.m_nLayoutFactor) + " ");
        EXPECT_EQ(vTexts[0].m_nAlignment, 0);
        if (c.m_nLayoutFactor != 1)
        {
            EXPECT_EQ(vTexts[1].m_strText, "(x2 requested)");
            EXPECT_FLOAT_EQ(vTexts[1].m_afColor[1], 0.6f);
            EXPECT_GT(vTexts[1].m_fX, vTexts[0].m_fX);
        }
        if (c.m_nDisplayFactor != c.m_nLayoutFactor)
        {
            EXPECT_EQ(vTexts.back().m_strText, "Display: " + std::to_string(nRequested * c.m_nDisplayFactor));
            EXPECT_EQ(vTexts.back().m_nAlignment, 2);
        }
    }
    rModel.m_bLightmapRenderMode = false;
    rFactories.m_pfnLayoutUnwrap = pfnKept;
}

// The layout's triangles are drawn as lines in the preview square: white, and cyan for a triangle
// whose owner is selected or is a node of a selected generator.
TEST_F(StatusOverlayTextTest, LightmapPreviewDrawsTheLayoutTrianglesSelectedOnesInCyan)
{
    CTreeModel& rModel = m_pWindow->m_cTreeModel;
    CNode* pOwner = nullptr;
    // Takes the first node of the first generator after the front one that has any. The node needs
    // a generator of its own, since selecting that generator is what should colour its triangle.
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (!pGenerator->GetNodes().empty() && pGenerator->GetNodes()[0] != nullptr && pOwner == nullptr &&
            pGenerator != rModel.m_vGenerators.front())
            pOwner = pGenerator->GetNodes()[0];
    ASSERT_NE(pOwner, nullptr);
    ASSERT_NE(pOwner->GetGenerator(), nullptr);
    // The layout function below captures nothing, so the node reaches it through a static.
    static CNode* s_pOwner = nullptr;
    s_pOwner = pOwner;
    SModelServiceFactories& rFactories = GetModelServiceFactories();
    const auto pfnKept = rFactories.m_pfnLayoutUnwrap;
    // Two triangles with a horizontal lower edge each: the left one owned by the node, the right one
    // by nothing.
    rFactories.m_pfnLayoutUnwrap = [](CTreeModel* pModel, int32_t nRequested, int32_t& rnLayout, int32_t& rnDisplay)
    {
        // Each triangle takes six numbers, three corners of u and v: the left one is (0.05, 0.3),
        // (0.45, 0.3) and (0.25, 0.9). The owners run in parallel, one entry per triangle, with
        // null for a triangle that belongs to nothing.
        rnLayout = rnDisplay = nRequested;
        pModel->m_vLightmapTriangles = {0.05f, 0.3f, 0.45f, 0.3f, 0.25f, 0.9f, 0.55f, 0.3f, 0.95f, 0.3f, 0.75f, 0.9f};
        pModel->m_vLightmapTriangleOwners = {s_pOwner, nullptr};
    };
    // Nothing may be selected at the start, or the first pass would find the owned triangle
    // already cyan.
    rModel.SetAllSelected(false, true);
    m_pWindow->FindProperty("Viewport:Lightmap view %")->SetReal(1.0);
    float B = 0.0f, C = 0.0f;
    // The size passed here matches the property set above. B and C come back as the low and high
    // coordinate of the square and serve both axes, so a layout coordinate u lies at B + (C - B) *
    // u.
    CTreeWindow::GetLightmapPreviewSquare(400.0f, 300.0f, 1.0f, B, C);
    // The colour along a lower edge: the brightest pixel near its row in the middle of the edge.
    auto EdgeColour = [&](const QImage& cImage, float u)
    {
        const int x = int(B + (C - B) * u);
        // Image rows count from the top while the preview counts from the bottom, hence the flip.
        // The 0.3 is the height of both lower edges.
        const int y = 300 - 1 - int(B + (C - B) * 0.3f);
        QColor cBest(0, 0, 0);
        // A line may be rasterised a row or so away from the computed one, so five rows are
        // searched.
        for (int dy = -2; dy <= 2; ++dy)
        {
            const QColor c = cImage.pixelColor(x, y + dy);
            // White and cyan are both strong in green and blue, so their sum finds the line in
            // either colour; red is left out because it is the channel that tells them apart.
            if (c.green() + c.blue() > cBest.green() + cBest.blue())
                cBest = c;
        }
        return cBest;
    };
    for (bool bSelected : {false, true})
    {
        SCOPED_TRACE(bSelected ? "generator selected" : "nothing selected");
        // The generator is selected and not the node, so the cyan must come from the node
        // belonging to a selected generator.
        pOwner->GetGenerator()->SetSelected(bSelected);
        rModel.m_bLightmapRenderMode = true;
        rModel.m_bUnwrapStale = true;
        const QImage cImage = m_pGroup->GetView()->grabFramebuffer();
        // Two triangles of three corners with two coordinates each make twelve numbers, which
        // proves that the replaced function filled the layout.
        ASSERT_EQ(rModel.m_vLightmapTriangles.size(), 12u);
        // The samples at 0.25 and 0.75 are the middles of the two lower edges, which run from 0.05
        // to 0.45 and from 0.55 to 0.95.
        const QColor cOwned = EdgeColour(cImage, 0.25f), cFree = EdgeColour(cImage, 0.75f);
        EXPECT_GT(cFree.red(), 200);
        EXPECT_GT(cFree.green(), 200);
        EXPECT_GT(cFree.blue(), 200);
        EXPECT_GT(cOwned.green(), 200);
        EXPECT_GT(cOwned.blue(), 200);
        if (bSelected)
            EXPECT_LT(cOwned.red(), 60);
        else
            EXPECT_GT(cOwned.red(), 200);
    }
    // A compute empties the layout until the next one is made: it never names removed objects.
    rModel.m_bLightmapRenderMode = false;
    rFactories.m_pfnLayoutUnwrap = pfnKept;
    // Lightmap mode is already off, so the frame computes the tree again without asking for a new
    // layout, and the lists have to stay empty.
    rModel.MarkAllDirty();
    Frame();
    EXPECT_TRUE(rModel.m_vLightmapTriangles.empty());
    EXPECT_TRUE(rModel.m_vLightmapTriangleOwners.empty());
    pOwner = nullptr;
    // The static would otherwise keep pointing at a node after the test's model is gone.
    s_pOwner = nullptr;
    rModel.SetAllSelected(false, true);
}
} // namespace

namespace
{
TEST_F(StatusOverlayTextTest, HoverTipShowsAfterTheTimerAndHidesWithoutText)
{
    std::string strHover;
    // The text is read through a reference, so changing strHover acts like moving the pointer to
    // another handle before the next frame.
    m_pWindow->m_fnHoverTipText = [&strHover]() { return strHover; };
    // Counts running single-shot timers of 500 ms among the window's children; the interval and
    // the single-shot check keep its other timers out of the count.
    auto ActiveTimers = [this]()
    {
        int n = 0;
        for (QTimer* pTimer : m_pWindow->findChildren<QTimer*>())
            n += pTimer->isActive() && pTimer->interval() == 500 && pTimer->isSingleShot() ? 1 : 0;
        return n;
    };
    // No handle under the pointer: nothing, no timer.
    Frame();
    EXPECT_TRUE(m_pWindow->m_strDrawnHoverTip.empty());
    EXPECT_EQ(ActiveTimers(), 0);

    // A handle: the frame starts the wait; the tip is not drawn yet.
    strHover = "Move along X";
    Frame();
    EXPECT_TRUE(m_pWindow->m_strDrawnHoverTip.empty());
    EXPECT_FALSE(m_pWindow->m_bHoverTipReady);
    EXPECT_EQ(ActiveTimers(), 1);

    // The timer fires: the next frame draws the tip; another handle keeps it shown.
    for (QTimer* pTimer : m_pWindow->findChildren<QTimer*>())
        if (pTimer->interval() == 500)
            pTimer->stop();
    // The slot is called directly, after the real timer was stopped, so the test does not wait
    // half a second and the timer cannot fire a second time.
    m_pWindow->SlotHoverTimer();
    Frame();
    EXPECT_EQ(m_pWindow->m_strDrawnHoverTip, "Move along X");
    // The ready state outlasts a change of handle: the new text shows in the very next frame, with
    // no second wait.
    strHover = "Rotate about Z";
    Frame();
    EXPECT_EQ(m_pWindow->m_strDrawnHoverTip, "Rotate about Z");

    // Off the handles the tip goes, and the next handle waits again.
    strHover.clear();
    Frame();
    EXPECT_TRUE(m_pWindow->m_strDrawnHoverTip.empty());
    EXPECT_FALSE(m_pWindow->m_bHoverTipReady);
    strHover = "Move along Y";
    Frame();
    // The frame without a handle reset the ready state, so this tip has to wait for the timer
    // again.
    EXPECT_TRUE(m_pWindow->m_strDrawnHoverTip.empty());
}
} // namespace

namespace
{
// An occlusion volume builder that records the quality it was asked for and makes every cell closed.
class CClosedVolumeBuilder : public CModelOcclusion
{
  public:
    explicit CClosedVolumeBuilder(CTreeModel* pModel) : m_pModel(pModel) {}
    void BuildOcclusionVolume(int nQuality) override
    {
        m_vQualities.push_back(nQuality);
        // A grid size of 2 means 2 x 2 x 2 = 8 cells, and the volume must hold exactly that many.
        // The zero in each cell is the value that every vertex is later expected to sample.
        m_pModel->m_nOcclusionGridSize = 2;
        m_pModel->m_vOcclusionVolume.assign(8, SOcclusionCell{EyeVec3(0, 0, 1), 0.0f});
    }
    void ComputeOcclusionStatistics(SOcclusionStatistics&, const std::vector<CSkin*>&) override {}
    CTreeModel* m_pModel;
    std::vector<int> m_vQualities;
};

// The ambient occlusion of every vertex of the model's batches.
std::vector<float> AllVertexOcclusion(CTreeModel& rModel)
{
    std::vector<float> vValues;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
    {
        std::vector<CGpuBatch*> vBatches;
        std::vector<uint32_t> vMaterials;
        std::vector<bool> vFlags;
        pGenerator->GetGeometryBatches(vBatches, vMaterials, vFlags);
        for (CGpuBatch* pBatch : vBatches)
            for (uint32_t v = 0; v < pBatch->GetVertexCount(); ++v)
            {
                float fValue = 0.0f;
                // The vertices are addressed by byte offset, so the float is copied out with
                // memcpy, which needs no aligned or typed pointer.
                std::memcpy(&fValue,
                            pBatch->m_aVertices.data() + size_t(v) * sizeof(SSkinVertex) +
                                offsetof(SSkinVertex, m_fAmbientOcclusion),
                            sizeof(float));
                vValues.push_back(fValue);
            }
    }
    return vValues;
}

TEST_F(StatusOverlayTextTest, FrameEmptiesItsStringsAndBakesRequestedOcclusion)
{
    CTreeModel& rModel = m_pWindow->m_cTreeModel;
    CClosedVolumeBuilder* pBuilder = new CClosedVolumeBuilder(&rModel);
    // The model holds a plain pointer, so the old builder is deleted before the pointer is
    // overwritten. The test keeps pBuilder only to read the recorded qualities.
    delete rModel.m_pOcclusion;
    rModel.m_pOcclusion = pBuilder;

    rModel.m_vFrameStrings = {"one", "two"};
    Frame();
    EXPECT_TRUE(rModel.m_vFrameStrings.empty());
    // A frame without a request must not build the volume.
    EXPECT_TRUE(pBuilder->m_vQualities.empty());
    const std::vector<float> vBefore = AllVertexOcclusion(rModel);
    ASSERT_FALSE(vBefore.empty());
    // At least one vertex has to start above 0.5; otherwise the zeros expected at the end would
    // prove nothing about the bake.
    EXPECT_GT(*std::max_element(vBefore.begin(), vBefore.end()), 0.5f);

    rModel.m_bAmbientOcclusionRequested = true;
    rModel.m_bVertexAoPending = false;
    Frame();
    // The frame uses up the request and raises the pending flag in its place, so one request leads
    // to one build, with the quality taken from the model's light.
    EXPECT_FALSE(rModel.m_bAmbientOcclusionRequested);
    EXPECT_TRUE(rModel.m_bVertexAoPending);
    ASSERT_EQ(pBuilder->m_vQualities.size(), 1u);
    ASSERT_NE(rModel.m_pLight, nullptr);
    EXPECT_EQ(pBuilder->m_vQualities[0], rModel.m_pLight->GetAmbientOcclusionQuality());
    // Built, then sampled: every vertex sits in closed cells.
    for (float fValue : AllVertexOcclusion(rModel))
        EXPECT_FLOAT_EQ(fValue, 0.0f);
}
} // namespace

// A left press on a triangle of the lightmap preview selects what owns it (the node's generator while
// generators are edited). A press on an unowned triangle or beside the
// triangles is the view's again; the taken press moves nothing until its release.
TEST_F(StatusOverlayTextTest, PressOnTheLightmapPreviewSelectsTheTrianglesOwner)
{
    CTreeModel& rModel = m_pWindow->m_cTreeModel;
    CNode* pOwner = nullptr;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (pOwner == nullptr && pGenerator != rModel.m_vGenerators.front() && !pGenerator->GetNodes().empty())
            pOwner = pGenerator->GetNodes()[0];
    ASSERT_NE(pOwner, nullptr);
    ASSERT_NE(pOwner->GetGenerator(), nullptr);
    m_pWindow->FindProperty("Viewport:Lightmap view %")->SetReal(1.0);
    rModel.m_bLightmapRenderMode = true;
    rModel.m_vLightmapTriangles = {0.05f, 0.3f, 0.45f, 0.3f, 0.25f, 0.9f, 0.55f, 0.3f, 0.95f, 0.3f, 0.75f, 0.9f};
    rModel.m_vLightmapTriangleOwners = {pOwner, nullptr};
    float B = 0.0f, C = 0.0f;
    CTreeWindow::GetLightmapPreviewSquare(400.0f, 300.0f, 1.0f, B, C);
    // Maps layout coordinates to window coordinates. Both axes use the same formula, without the
    // row flip that reading an image needs.
    const auto At = [&](float u, float v) { return std::make_pair(B + (C - B) * u, B + (C - B) * v); };
    struct SCase
    {
        const char* m_szName;
        float u, v;
        bool bNodeMode, bTaken, bGeneratorSelected, bNodeSelected;
    };
    // At height 0.5 the left triangle spans about 0.12 to 0.38, so 0.25 is well inside it, and
    // 0.75 lies likewise in the unowned one. The point (0.5, 0.95) is above both tips, which end
    // at 0.9.
    const SCase aCases[] = {
        {"owned triangle, generator editing", 0.25f, 0.5f, false, true, true, false},
        {"unowned triangle", 0.75f, 0.5f, false, false, false, false},
        {"beside the triangles", 0.5f, 0.95f, false, false, false, false},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        if (c.bNodeMode)
            m_pWindow->Get3dDisplaySystem()->GetEditTools()->EnterNodeEdit(false);
        else
            m_pWindow->Get3dDisplaySystem()->GetEditTools()->EnterGeneratorEdit();
        rModel.m_vLightmapTriangleOwners = {pOwner, nullptr};
        // Both selections are cleared for each case, so whatever is selected afterwards comes from
        // this press alone.
        pOwner->SetSelected(false);
        pOwner->GetGenerator()->SetSelected(false);
        const auto [x, y] = At(c.u, c.v);
        EXPECT_EQ(m_pWindow->SelectFromLightmapPreview(x, y, false), c.bTaken);
        EXPECT_EQ(pOwner->GetGenerator()->IsSelected(), c.bGeneratorSelected);
        EXPECT_EQ(pOwner->IsSelected(), c.bNodeSelected);
        EXPECT_EQ(m_pWindow->m_bLightmapPicking, c.bTaken);
        // A press that was not taken starts no pick, so there is no drag or release to follow.
        if (!c.bTaken)
            continue;
        // The taken press's drag moves nothing; its release ends the pick.
        EyeMouseState cMouse;
        cMouse.SetPosition(EyeVec2(x + 20.0f, y));
        cMouse.SetButton(0, true);
        EXPECT_FALSE(m_pWindow->OnMouseMove(&cMouse, EyeVec2(20.0f, 0.0f), nullptr));
        cMouse.SetButton(0, false);
        m_pWindow->OnMouseUp(&cMouse);
        EXPECT_FALSE(m_pWindow->m_bLightmapPicking);
    }
    // Outside the lightmap view the preview takes nothing.
    rModel.m_bLightmapRenderMode = false;
    // This is the point that was taken in the first case, so only the mode being off can explain
    // the refusal.
    const auto [x, y] = At(0.25f, 0.5f);
    EXPECT_FALSE(m_pWindow->SelectFromLightmapPreview(x, y, false));
    m_pWindow->Get3dDisplaySystem()->GetEditTools()->EnterGeneratorEdit();
}

// While the window asks for it (a bend gizmo holds the focus), the model darkens the tree's own
// pixels and leaves the background as it was.
TEST_F(StatusOverlayTextTest, DrawDimmingDarkensTheTreeOnly)
{
    CTreeModel& rModel = m_pWindow->m_cTreeModel;
    // The overlay is hidden so that its pixels do not enter the comparison of the two images.
    m_pWindow->FindProperty("Viewport:Show overlay")->SetBool(false);
    Frame();
    const QImage cPlain = m_pGroup->GetView()->grabFramebuffer();
    auto* pfnKept = rModel.m_pfnDrawDimming;
    // The replacement answers 0.35 whatever it is passed, which stands for a focused bend gizmo
    // without having to create one.
    rModel.m_pfnDrawDimming = [](void*) { return 0.35f; };
    const QImage cDimmed = m_pGroup->GetView()->grabFramebuffer();
    rModel.m_pfnDrawDimming = pfnKept;
    ASSERT_EQ(cPlain.size(), cDimmed.size());
    int nDarker = 0, nBrighter = 0, nSame = 0;
    for (int y = 0; y < cPlain.height(); ++y)
        for (int x = 0; x < cPlain.width(); ++x)
        {
            const int a = qGray(cPlain.pixel(x, y)), b = qGray(cDimmed.pixel(x, y));
            // Grey values within 2 count as the same, and a pixel counts as darker or brighter
            // only beyond 8. Going from 100 to 91 is darker, while 100 to 95 enters none of the
            // counts, so small rendering differences decide nothing.
            nDarker += b < a - 8 ? 1 : 0;
            nBrighter += b > a + 8 ? 1 : 0;
            nSame += std::abs(a - b) <= 2 ? 1 : 0;
        }
    EXPECT_GT(nDarker, 200) << "the trunk darkens";
    EXPECT_EQ(nBrighter, 0);
    // More than half of the image must stay as it was; at 400 by 300 that is over 60000 of 120000
    // pixels.
    EXPECT_GT(nSame, cPlain.width() * cPlain.height() / 2) << "the background stays";
    // Back to the window's own answer: nothing dims without a bend gizmo.
    const QImage cAgain = m_pGroup->GetView()->grabFramebuffer();
    int nChanged = 0;
    for (int y = 0; y < cPlain.height(); ++y)
        for (int x = 0; x < cPlain.width(); ++x)
            nChanged += std::abs(qGray(cPlain.pixel(x, y)) - qGray(cAgain.pixel(x, y))) > 8 ? 1 : 0;
    // A few pixels may differ between two frames of the same scene, so up to 49 are accepted, far
    // below the 200 that dimming has to exceed.
    EXPECT_LT(nChanged, 50);
}
