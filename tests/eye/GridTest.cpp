/*
 * Checks a two-dimensional grid view: the world box it shows, the conversion of pixels to world
 * positions, snapping, panning, zooming, rubber bands, its XML record and its drawing. Pixel
 * results depend on the window size and the view together, which Prepare sets. The grid keeps
 * state between calls: PixelToGrid leaves the mouse position that GetSnappedMouse reads, and
 * BeginDrag, UpdateDrag and EndDrag work on one band in that order. Records pass through an XML
 * document as text, and the drawing tests count the points and lines that OpenGL returns in
 * feedback mode.
 */
#include "eye/EyeGrid.h"
#include "eye/EyeXMLInterface.h"
#include "platform/OpenGL.h"
#include "support/GlFeedback.h"
#include "support/TestEnvironment.h"
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Compares with an absolute tolerance, since the expected boxes are decimal numbers that float
// arithmetic reaches only approximately. A failure is reported with a line of this helper, so
// loops add SCOPED_TRACE to tell their cases apart.
void ExpectBox(const SGridBox& cBox, float x0, float y0, float x1, float y1, float fTolerance = 1e-4f)
{
    EXPECT_NEAR(cBox.fMinX, x0, fTolerance);
    EXPECT_NEAR(cBox.fMinY, y0, fTolerance);
    EXPECT_NEAR(cBox.fMaxX, x1, fTolerance);
    EXPECT_NEAR(cBox.fMaxY, y1, fTolerance);
}

// A grid on a window of w x h pixels showing the box.
void Prepare(EyeGrid& cGrid, int w, int h, const SGridBox& cView)
{
    cGrid.SetMapSize(w, h);
    cGrid.SetView(cView);
}

// The whole record as one string, so that two grids can be compared in every saved field at once,
// including fields that have no getter.
std::string SavedText(EyeGrid& cGrid)
{
    EyeMasterXMLInterface cXml;
    cXml.NewDocument("Grid", "");
    cGrid.Save(&cXml);
    return cXml.SaveToString();
}

// Returns void because ASSERT_TRUE needs that. When the text does not parse, only this helper
// returns: the calling test goes on with a grid that was not loaded.
void LoadText(EyeGrid& cGrid, const std::string& strText)
{
    EyeMasterXMLInterface cXml;
    ASSERT_TRUE(cXml.LoadFromString(strText));
    cGrid.Load(&cXml);
}

} // namespace

TEST(GridTest, StartsWithItsDefaults)
{
    EyeGrid cGrid;
    ExpectBox(cGrid.GetView(), -50, -50, 50, 50);
    EXPECT_EQ(cGrid.GetSpacing(), 1);
    EXPECT_EQ(cGrid.GetDragMode(), 0);
    EXPECT_EQ(cGrid.GetGridStep(), 1.0f);
    EXPECT_EQ(cGrid.GetZoomHistoryCount(), 0);
    EXPECT_FALSE(cGrid.GetTarget().IsValid());
    const std::array<float, 4> afColor{0.4f, 0.4f, 0.4f, 1.0f};
    EXPECT_EQ(cGrid.GetGridColor(), afColor);
    // Both variables start with values other than the expected ones, so the getter has to write
    // them for the checks to hold.
    bool bOn = true;
    float fValue = 0.0f;
    cGrid.GetRotSnap(bOn, fValue);
    EXPECT_FALSE(bOn);
    EXPECT_EQ(fValue, 15.0f);
    cGrid.GetScaleSnap(bOn, fValue);
    EXPECT_EQ(fValue, 0.5f);
}

// The step is density x units x spacing, with units 1 here: 0.5 x 4 = 2.
TEST(GridTest, GridStepFollowsDensityUnitsAndSpacing)
{
    EyeGrid cGrid;
    cGrid.SetDensity(0.5f);
    cGrid.SetSpacing(4);
    EXPECT_FLOAT_EQ(cGrid.GetGridStep(), 2.0f);
    // The second argument of SetTransSnap is the grid density itself, so the step drops to 0.25 x
    // 4 = 1 although SetDensity is not called again.
    cGrid.SetTransSnap(true, 0.25f);
    EXPECT_FLOAT_EQ(cGrid.GetGridStep(), 1.0f);
    bool bOn = false;
    float fDensity = 0.0f;
    cGrid.GetTransSnap(bOn, fDensity);
    EXPECT_TRUE(bOn);
    EXPECT_EQ(fDensity, 0.25f);
    // The units scale shows in the density, 0.25 x 10 = 2.5, and through it in the step, 2.5 x 4 =
    // 10.
    cGrid.SetUnitsScale(10.0f);
    EXPECT_FLOAT_EQ(cGrid.GetDensity(), 2.5f);
    EXPECT_FLOAT_EQ(cGrid.GetGridStep(), 10.0f);
}

TEST(GridTest, PixelsBecomeWorldPositions)
{
    EyeGrid cGrid;
    // 200 pixels show 20 units and 100 pixels show 10, so one pixel is 0.1 units on both axes.
    Prepare(cGrid, 200, 100, {0, 0, 20, 10});
    EXPECT_EQ(cGrid.PixelToGrid(50, 50), EyeVec2(5, 5));
    EXPECT_EQ(cGrid.GetMouse(), EyeVec2(5, 5));
    EXPECT_FLOAT_EQ(cGrid.GetUnitsPerPixel(), 0.1f);
    // Without a size there is nothing to divide the pixel by, and the answer is the origin. One
    // missing side is enough for that, as the 200 x 0 window shows.
    cGrid.SetMapSize(0, 0);
    EXPECT_EQ(cGrid.PixelToGrid(50, 50), EyeVec2(0, 0));
    cGrid.SetMapSize(200, 0);
    EXPECT_EQ(cGrid.PixelToGrid(50, 50), EyeVec2(0, 0));
}

TEST(GridTest, SnappingRoundsHalvesAwayFromZero)
{
    // Density 1 and units 2 (units come only from a record): the snap step is 2.
    EyeGrid cGrid;
    LoadText(cGrid, "<Grid><m_fUnits>2</m_fUnits><m_nMapWidth>100</m_nMapWidth>"
                    "<m_nMapHeight>100</m_nMapHeight><m_bTransSnap>true</m_bTransSnap></Grid>");
    // The view is set after loading because a record without m_cView leaves an empty box there,
    // while the window size of 100 x 100 does come from the record.
    cGrid.SetView({0, 0, 100, 100});
    struct SCase
    {
        float x, y, fSnappedX, fSnappedY;
    };
    // Each coordinate is divided by 2, rounded and multiplied by 2 again: 2.9 gives 1.45, then 1,
    // then 2, and -3 gives -1.5, then -2, then -4. Plain flooring would fail on -0.99, and
    // rounding halves upward would fail on -3.
    const SCase asCases[] = {
        {2.9f, -3.0f, 2, -4}, {1.0f, -1.0f, 2, -2}, {0.99f, -0.99f, 0, 0},
        {5.0f, 4.4f, 6, 4},   {-4.9f, 7.0f, -4, 8},
    };
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(std::to_string(sCase.x) + ", " + std::to_string(sCase.y));
        cGrid.PixelToGrid(sCase.x, sCase.y); // one pixel is one unit
        EyeVec2 v;
        cGrid.GetSnappedMouse(v, false);
        EXPECT_FLOAT_EQ(v.x, sCase.fSnappedX);
        EXPECT_FLOAT_EQ(v.y, sCase.fSnappedY);
        // With true as second argument the position comes back unsnapped, even though snapping is
        // switched on.
        cGrid.GetSnappedMouse(v, true);
        EXPECT_FLOAT_EQ(v.x, sCase.x);
        EXPECT_FLOAT_EQ(v.y, sCase.y);
    }
    // The checks from here on use the mouse position of the last case, (-4.9, 7), which the grid
    // still holds.
    cGrid.SetTransSnap(false, 1.0f);
    EyeVec2 v;
    cGrid.GetSnappedMouse(v, false);
    EXPECT_FLOAT_EQ(v.x, -4.9f);
    // A zero step leaves the position as it is instead of making it NaN.
    cGrid.SetTransSnap(true, 0.0f);
    cGrid.GetSnappedMouse(v, false);
    EXPECT_FLOAT_EQ(v.x, -4.9f);
    EXPECT_FLOAT_EQ(v.y, 7.0f);
}

TEST(GridTest, ViewBoxesAreCheckedAndWidenedToTheThreshold)
{
    EyeGrid cGrid;
    Prepare(cGrid, 100, 100, {-5, -5, 5, 5});
    const float fNan = std::numeric_limits<float>::quiet_NaN();
    // In order: no width, no height, NaN in a minimum, NaN in a maximum, and minimum and maximum
    // exchanged. NaN makes every ordering comparison false, so it has to be refused as well as the
    // boxes that fail such a comparison.
    for (const SGridBox& cBad : {SGridBox(1, 0, 1, 5), SGridBox(0, 3, 4, 3), SGridBox(fNan, 0, 4, 4),
                                 SGridBox(0, 0, 4, fNan), SGridBox(4, 0, 1, 5)})
    {
        EXPECT_FALSE(cGrid.SetViewBox(cBad));
        ExpectBox(cGrid.GetView(), -5, -5, 5, 5);
    }
    EXPECT_TRUE(cGrid.SetViewBox({0, 0, 30, 30}));
    ExpectBox(cGrid.GetView(), 0, 0, 30, 30);

    // 0.5 wide with threshold 1: widened to (-0.251, 0.751), then fitted to the square window.
    cGrid.SetZoomThreshold(1.0f);
    EXPECT_TRUE(cGrid.SetViewBox({0, 0, 0.5f, 10}));
    // The widened box is 1.002 wide and 10 high. A square window needs equal sides, so the width
    // grows to 10 around the unchanged centre x = 0.25.
    ExpectBox(cGrid.GetView(), 0.25f - 5.0f, 0, 0.25f + 5.0f, 10);
    // Without a window the widened box stays as it is.
    cGrid.SetMapSize(0, 0);
    // False does not mean here that the view was kept, as it does for the invalid boxes above: the
    // widened box is stored, and only the fitting to the window fails.
    EXPECT_FALSE(cGrid.SetViewBox({0, 0, 0.5f, 10}));
    ExpectBox(cGrid.GetView(), -0.251f, 0, 0.751f, 10);
}

TEST(GridTest, PanAndZoomFollowTheMouse)
{
    EyeGrid cGrid;
    Prepare(cGrid, 100, 50, {0, 0, 10, 5});
    // One pixel is 0.1 units. The view moves against the mouse, so that the content follows it: 10
    // pixels right take 1 from x, and 5 pixels down add 0.5 to y.
    EXPECT_TRUE(cGrid.Pan(10, -5));
    ExpectBox(cGrid.GetView(), -1, 0.5f, 9, 5.5f);
    // Upward moves widen: g = 10 / 50 x 5 = 1, h = g x 100 / 50 = 2.
    EXPECT_TRUE(cGrid.Zoom(0, 10));
    // Each side moves out by the full amount, so the width grows by 2h = 4 and the height by 2g =
    // 2, and the 2:1 shape of the window is kept.
    ExpectBox(cGrid.GetView(), -3, -0.5f, 11, 6.5f);
    EXPECT_TRUE(cGrid.Zoom(20, 0)); // g = -0.2 x 7 = -1.4, h = -2.8
    ExpectBox(cGrid.GetView(), -0.2f, 0.9f, 8.2f, 5.1f);
    // Narrowing through zero width is refused.
    const SGridBox cNarrowed = cGrid.GetView();
    // g = -2 x 4.2 = -8.4 and h = -16.8, which would take 33.6 from a width of 8.4 and turn the
    // box inside out.
    EXPECT_FALSE(cGrid.Zoom(200, 0));
    EXPECT_EQ(cGrid.GetView(), cNarrowed);
    const SGridBox cBefore = cGrid.GetView();
    cGrid.SetMapSize(0, 0);
    EXPECT_FALSE(cGrid.Pan(1, 1));
    EXPECT_EQ(cGrid.GetView(), cBefore);
}

TEST(GridTest, AspectFittingKeepsBoxesWhole)
{
    EyeGrid cGrid;
    Prepare(cGrid, 200, 100, {0, 0, 10, 10});
    // The two pushed boxes need opposite corrections in a 2:1 window: the square one has to become
    // wider, the 4:1 one higher. Fitting only adds to a side, so nothing that was visible is cut
    // off.
    cGrid.PushZoom();
    cGrid.SetView({0, 0, 40, 10});
    cGrid.PushZoom();
    cGrid.SetView({0, 0, 10, 10});
    EXPECT_TRUE(cGrid.ApplyAspect());
    ExpectBox(cGrid.GetView(), -5, 0, 15, 10);
    // The history was fitted too: PopZoom brings the second box back, made 2:1 around its centre.
    cGrid.PopZoom();
    ExpectBox(cGrid.GetView(), 0, -5, 40, 15);
    cGrid.PopZoom();
    ExpectBox(cGrid.GetView(), -5, 0, 15, 10);
    cGrid.PopZoom(); // empty history: nothing
    ExpectBox(cGrid.GetView(), -5, 0, 15, 10);

    cGrid.SetView({0, 0, 10, 10});
    EXPECT_TRUE(cGrid.MatchAspectWidth());
    ExpectBox(cGrid.GetView(), -5, 0, 15, 10);
    cGrid.SetMapSize(0, 0);
    // A 0 x 0 window counts as square: the box of 20 x 10 gets the width 10 around x = 5, which is
    // the box set before.
    EXPECT_TRUE(cGrid.MatchAspectWidth());
    ExpectBox(cGrid.GetView(), 0, 0, 10, 10);
    // A window without height cannot give an aspect: the view stays finite.
    cGrid.SetMapSize(100, 0);
    EXPECT_FALSE(cGrid.MatchAspectWidth());
    EXPECT_FALSE(cGrid.ApplyAspect());
    ExpectBox(cGrid.GetView(), 0, 0, 10, 10);
}

TEST(GridTest, ZoomToBoxFramesWithAMargin)
{
    EyeGrid cGrid;
    Prepare(cGrid, 100, 100, {-50, -50, 50, 50});
    // The margin is a tenth of the box, 1 on each side. The view from before goes into the history
    // and can be read with GetOriginal.
    cGrid.ZoomToBox({0, 0, 10, 10}, 0, 0);
    ExpectBox(cGrid.GetView(), -1, -1, 11, 11);
    ExpectBox(cGrid.GetTarget(), -1, -1, 11, 11);
    ExpectBox(cGrid.GetOriginal(), -50, -50, 50, 50);
    EXPECT_EQ(cGrid.GetZoomHistoryCount(), 1);

    // a / b = 1 asks for a view at least 100 high: e = (100 - 10) / 2 = 45.
    cGrid.ZoomToBox({0, 0, 10, 10}, 1, 1);
    // Each side moves out by e = 45 and by the margin of 1, which is still measured on the box of
    // 10: 0 - 46 and 10 + 46.
    ExpectBox(cGrid.GetView(), -46, -46, 56, 56);
    EXPECT_EQ(cGrid.GetZoomHistoryCount(), 2);

    // Unlike ZoomToBox, this empties the history instead of adding to it. The margin is 2, a tenth
    // of the width of 20, and the height is then raised to the same 24 around y = 5.
    cGrid.ZoomToBoxWithMargin({0, 0, 20, 10});
    ExpectBox(cGrid.GetView(), -2, -7, 22, 17);
    EXPECT_EQ(cGrid.GetZoomHistoryCount(), 0);

    // The reset box is -10 to 10, not the -50 to 50 that a new grid starts with.
    cGrid.ResetView();
    ExpectBox(cGrid.GetView(), -10, -10, 10, 10);
}

// A window that has no size yet (0 x 0, or no width) has no pixels to measure a margin in: framing shows
// the box itself, and the view stays finite through pans and zooms.
TEST(GridTest, FramingAWindowWithoutSizeGivesAFiniteView)
{
    const auto IsFinite = [](const SGridBox& cBox)
    {
        return std::isfinite(cBox.fMinX) && std::isfinite(cBox.fMinY) && std::isfinite(cBox.fMaxX) &&
               std::isfinite(cBox.fMaxY);
    };
    // The second window has a height but no width, so a check of only one side would not be enough
    // to avoid the division by zero.
    for (const auto& [nWidth, nHeight] : {std::pair{0, 0}, std::pair{0, 100}})
    {
        SCOPED_TRACE(std::to_string(nWidth) + " x " + std::to_string(nHeight));
        EyeGrid cGrid;
        cGrid.SetMapSize(nWidth, nHeight);
        cGrid.ZoomToBox({0, 0, 10, 10}, 0, 0);
        ExpectBox(cGrid.GetView(), 0, 0, 10, 10);
        ExpectBox(cGrid.GetTarget(), 0, 0, 10, 10);
        EXPECT_EQ(cGrid.GetZoomHistoryCount(), 1);
        cGrid.ZoomToBoxWithMargin({-4, 0, 4, 2});
        ExpectBox(cGrid.GetView(), -4, 0, 4, 2);
        EXPECT_EQ(cGrid.GetZoomHistoryCount(), 0);
        EXPECT_FALSE(cGrid.Pan(5, 5));
        EXPECT_FALSE(cGrid.Zoom(5, -5));
        EXPECT_TRUE(IsFinite(cGrid.GetView()));
        ExpectBox(cGrid.GetView(), -4, 0, 4, 2);

        // Once the window has its size, framing adds its margin again.
        cGrid.SetMapSize(100, 100);
        cGrid.ZoomToBoxWithMargin({0, 0, 10, 10});
        ExpectBox(cGrid.GetView(), -1, -1, 11, 11);
    }
    // An infinite box is refused like an invalid one.
    EyeGrid cGrid;
    Prepare(cGrid, 100, 100, {-5, -5, 5, 5});
    const float fInf = std::numeric_limits<float>::infinity();
    // The minimum is below the maximum on both axes, so a test of the order alone would accept
    // this box.
    EXPECT_FALSE(cGrid.SetViewBox({-fInf, 0, fInf, 1}));
    ExpectBox(cGrid.GetView(), -5, -5, 5, 5);
}

TEST(GridTest, RubberBands)
{
    EyeGrid cGrid;
    Prepare(cGrid, 200, 100, {0, 0, 20, 10});

    // A box selection dragged up and to the left.
    SGridBox cOut;
    cGrid.BeginDrag(100, 50, 2);
    EXPECT_EQ(cGrid.GetDragMode(), 2);
    cGrid.UpdateDrag(40, 80);
    // The result tells whether the drag was reversed, not whether it succeeded. The box comes out
    // ordered whichever corner was first: pixels 40..100 x 50..80 are world 4..10 x 5..8.
    EXPECT_TRUE(cGrid.EndDrag(&cOut));
    ExpectBox(cOut, 4, 5, 10, 8);
    ExpectBox(cGrid.GetTarget(), 4, 5, 10, 8);
    EXPECT_EQ(cGrid.GetDragMode(), 0);
    ExpectBox(cGrid.GetView(), 0, 0, 20, 10);

    // Right and down is the one direction that is not reversed.
    cGrid.BeginDrag(40.7f, 80, 2);
    cGrid.UpdateDrag(100.2f, 50);
    EXPECT_FALSE(cGrid.EndDrag(nullptr));
    ExpectBox(cGrid.GetTarget(), 4, 5, 10, 8);
    // Straight down without moving sideways counts as reversed.
    cGrid.BeginDrag(40, 80, 2);
    cGrid.UpdateDrag(40, 20);
    EXPECT_TRUE(cGrid.EndDrag(nullptr));

    // A box zoom of 8 pixels changes nothing.
    cGrid.BeginDrag(10, 10, 1);
    // Starting a box zoom already puts the current view into the history, so a band that is too
    // small has to take that entry out again when it ends.
    EXPECT_EQ(cGrid.GetZoomHistoryCount(), 1);
    // The band is 8 pixels wide but 50 high: one short side is enough to make it count as too
    // small.
    cGrid.UpdateDrag(18, 60);
    cGrid.EndDrag(nullptr);
    EXPECT_EQ(cGrid.GetZoomHistoryCount(), 0);
    ExpectBox(cGrid.GetView(), 0, 0, 20, 10);
    EXPECT_EQ(cGrid.GetDragMode(), 0);

    // A real box zoom shows the band, fitted to the window: pixels 20..60 x 10..60 are world
    // 2..6 x 1..6, widened to 10 x 5 around x = 4.
    cGrid.BeginDrag(20, 10, 1);
    cGrid.UpdateDrag(60, 60);
    EXPECT_TRUE(cGrid.EndDrag(nullptr)) << "dragged upward";
    ExpectBox(cGrid.GetView(), -1, 1, 9, 6);
    ExpectBox(cGrid.GetOriginal(), 0, 0, 20, 10);
    EXPECT_EQ(cGrid.GetZoomHistoryCount(), 1);
    cGrid.PopZoom();
    ExpectBox(cGrid.GetView(), 0, 0, 20, 10);
}

// The values set here differ from the defaults, so that a field left out of saving or loading
// shows up. The getters are checked besides the text because a field missing from both directions
// would leave the two texts equal.
TEST(GridTest, RecordRoundTrip)
{
    EyeGrid cGrid;
    Prepare(cGrid, 300, 200, {-3, -2, 3, 2});
    cGrid.SetClipPlanes(-7, 9);
    cGrid.SetSpacing(5);
    cGrid.SetTransSnap(true, 0.125f);
    cGrid.SetRotSnap(true, 22.5f);
    cGrid.SetScaleSnap(true, 0.2f);
    cGrid.SetUnitsScale(2.0f);
    cGrid.SetZoomThreshold(0.01f);
    cGrid.SetGridType(2);
    cGrid.SetGridColor({0.1f, 0.2f, 0.3f, 0.7f});
    cGrid.SetEnableRendering(false);
    // This pixel is the middle of the window and the view is centred on the origin, so the mouse
    // position is (0, 0), as expected after loading.
    cGrid.PixelToGrid(150, 100);
    cGrid.BeginDrag(10, 20, 2);
    cGrid.UpdateDrag(110, 120);
    cGrid.EndDrag(nullptr);
    cGrid.ZoomToBox({-1, -1, 1, 1}, 0, 0);

    const std::string strSaved = SavedText(cGrid);
    EyeGrid cLoaded;
    LoadText(cLoaded, strSaved);
    EXPECT_EQ(SavedText(cLoaded), strSaved);
    EXPECT_EQ(cLoaded.GetView(), cGrid.GetView());
    EXPECT_EQ(cLoaded.GetTarget(), cGrid.GetTarget());
    EXPECT_EQ(cLoaded.GetOriginal(), cGrid.GetOriginal());
    EXPECT_EQ(cLoaded.GetSpacing(), 5);
    EXPECT_FLOAT_EQ(cLoaded.GetGridStep(), 0.125f * 2 * 5);
    EXPECT_EQ(cLoaded.GetMouse(), EyeVec2(0, 0));
    bool bOn = false;
    float fValue = 0;
    cLoaded.GetRotSnap(bOn, fValue);
    EXPECT_TRUE(bOn);
    EXPECT_EQ(fValue, 22.5f);
    // Alpha is not saved: the loaded grid keeps its own.
    const std::array<float, 4> afColor{0.1f, 0.2f, 0.3f, 1.0f};
    EXPECT_EQ(cLoaded.GetGridColor(), afColor);

    // The record's order and names.
    const char* aszOrder[] = {"m_cView",      "m_cTarget",      "m_cOriginal",       "m_cZoom",
                              "m_fDensity",   "m_fUnits",       "m_fGridDensity",    "m_vecMouse",
                              "m_vecAnchor",  "m_nSpacing",     "m_nMapWidth",       "m_nMapHeight",
                              "m_eGridType",  "m_vecGridColor", "m_bTransSnap",      "m_bRotSnap",
                              "m_bScaleSnap", "m_fRotUnits",    "m_fScaleUnits",     "m_fNearClip",
                              "m_fFarClip",   "m_fUnitsScale",  "m_fZoomThreshhold", "m_bEnableRendering"};
    size_t nAt = 0;
    for (const char* szName : aszOrder)
    {
        // Each search starts where the previous name was found, so a name that comes too early in
        // the record is not found. Names are compared letter by letter, the spelling of
        // m_fZoomThreshhold included.
        const size_t nFound = strSaved.find(std::string("<") + szName + ">", nAt);
        ASSERT_NE(nFound, std::string::npos) << szName;
        nAt = nFound;
    }
}

// What the record leaves out is reset, not kept: the spacing of 3 set before loading becomes 1
// again. Alpha is the exception, since it is not part of the record.
TEST(GridTest, LoadingFillsDefaultsAndIgnoresDepth)
{
    EyeGrid cGrid;
    cGrid.SetGridColor({0.5f, 0.5f, 0.5f, 0.25f});
    cGrid.SetSpacing(3);
    LoadText(cGrid,
             "<Grid><m_cView><min_x>-4</min_x><min_y>-2</min_y><min_z>-9</min_z><max_x>4</max_x>"
             "<max_y>2</max_y><max_z>9</max_z></m_cView><m_cTarget><min_x>1</min_x></m_cTarget></Grid>");
    ExpectBox(cGrid.GetView(), -4, -2, 4, 2);
    // Missing numbers of a box are read as 0. The result has its minimum above its maximum and is
    // stored all the same, since loading does not apply the checks of SetViewBox.
    ExpectBox(cGrid.GetTarget(), 1, 0, 0, 0);
    ExpectBox(cGrid.GetOriginal(), 0, 0, 0, 0);
    EXPECT_EQ(cGrid.GetSpacing(), 1);
    EXPECT_EQ(cGrid.GetGridStep(), 1.0f);
    // A missing colour becomes black and not the grey of a new grid.
    const std::array<float, 4> afColor{0, 0, 0, 0.25f};
    EXPECT_EQ(cGrid.GetGridColor(), afColor);
    bool bOn = true;
    float fValue = 0;
    cGrid.GetTransSnap(bOn, fValue);
    EXPECT_FALSE(bOn);
    EXPECT_EQ(fValue, 1.0f);
    cGrid.GetScaleSnap(bOn, fValue);
    EXPECT_EQ(fValue, 0.5f);
}

namespace
{
// Matrices belong to the OpenGL context and not to the grid, so what ApplyProjection leaves behind
// is reset to identity after each test.
class GridDrawTest : public CGLTest
{
  protected:
    void TearDown() override
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
};
} // namespace

TEST_F(GridDrawTest, GridIsDrawnOnlyWhenItsLinesAreMoreThanFourPixelsApart)
{
    EyeGrid cGrid;
    // Lines at -10..10 (21 per axis), one unit apart.
    struct SCase
    {
        const char* szName;
        int nWindow;
        int nType;
        int nPoints, nLines;
    };
    // The view is 21 units wide: 105 pixels give 5 per line and 84 give exactly 4, which is not
    // enough. The two axes are drawn in any case. Dots are one point per crossing, 21 x 21, and
    // crosses are two lines per crossing.
    const SCase asCases[] = {
        {"lines 5 pixels apart", 105, 0, 0, 2 + 42},
        {"dots", 105, 1, 21 * 21, 2},
        {"crosses", 105, 2, 0, 2 + 2 * 21 * 21},
        {"4 pixels apart: axes only", 84, 0, 0, 2},
    };
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.szName);
        // The box ends half a unit beyond the outermost lines, so that no line lies on the
        // clipping border, where feedback might or might not count it.
        Prepare(cGrid, sCase.nWindow, sCase.nWindow, {-10.5f, -10.5f, 10.5f, 10.5f});
        cGrid.SetGridType(sCase.nType);
        const SFeedback s = Feedback([&] { cGrid.Draw(); }, GL_2D);
        EXPECT_EQ(s.nPoints, sCase.nPoints);
        EXPECT_EQ(s.nLines, sCase.nLines);
    }
    // Lines start strictly above a positive minimum: 1..10.
    Prepare(cGrid, 105, 105, {0.0f, 0.0f, 10.5f, 10.5f});
    cGrid.SetGridType(1);
    EXPECT_EQ(Feedback([&] { cGrid.Draw(); }, GL_2D).nPoints, 10 * 10);

    cGrid.SetEnableRendering(false);
    const SFeedback s = Feedback([&] { cGrid.Draw(); }, GL_2D);
    EXPECT_EQ(s.nPoints + s.nLines, 0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND)) << "drawing state is restored";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GridDrawTest, DrawAxesUsesTheCurrentProjection)
{
    EyeGrid cGrid;
    Prepare(cGrid, 10, 10, {-10.5f, -10.5f, 10.5f, 10.5f}); // 0.5 pixels per line
    // DrawAxes does not set a projection, so this call has to come before it, and again after each
    // change of the view.
    cGrid.ApplyProjection();
    SFeedback s = Feedback([&] { cGrid.DrawAxes(); }, GL_2D);
    EXPECT_EQ(s.nLines, 2 + 42) << "the grid whatever its pixel step";
    // Without the origin in view no axes are drawn.
    cGrid.SetView({0.5f, -10.5f, 10.5f, 10.5f});
    cGrid.ApplyProjection();
    s = Feedback([&] { cGrid.DrawAxes(); }, GL_2D);
    // Ten lines at x = 1..10 and 21 at y = -10..10. The line x = 0 is out of view.
    EXPECT_EQ(s.nLines, 10 + 21);
    // A zero step draws no grid at all (instead of never ending).
    cGrid.SetDensity(0.0f);
    s = Feedback([&] { cGrid.DrawAxes(); }, GL_2D);
    EXPECT_EQ(s.nLines, 0);
}

TEST_F(GridDrawTest, OverlayShowsTheRubberBand)
{
    EyeGrid cGrid;
    Prepare(cGrid, 200, 100, {0, 0, 20, 10});
    EXPECT_EQ(Feedback([&] { cGrid.DrawOverlay(false); }, GL_2D).nLines, 0) << "no drag";
    cGrid.BeginDrag(20, 20, 1);
    cGrid.UpdateDrag(80, 60);
    EXPECT_EQ(Feedback([&] { cGrid.DrawOverlay(false); }, GL_2D).nLines, 4);
    // Changing the mode keeps the corners of the running drag, so the same band is now drawn as a
    // selection.
    cGrid.SetDragMode(2);
    EXPECT_EQ(Feedback([&] { cGrid.DrawOverlay(false); }, GL_2D).nLines, 8) << "shadow and band";
    EXPECT_EQ(Feedback([&] { cGrid.DrawOverlay(true); }, GL_2D).nLines, 0) << "pick pass";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
