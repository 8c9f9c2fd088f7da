// The tree window's status overlay: a flat pass in window pixels over the views at the end of every
// frame with the compute status, the polygon statistics, the level-of-detail gauge, the wind gauge,
// the screenshot safe frame and the model's warning lines.
#include "render/TreeWindow.h"
#include "assets/Assets.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/ViewState.h"
#include "eye/NumberText.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "platform/OpenGL.h"
#include "render/3dDisplaySystem.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/MessageTable.h"
#include "model/tree/ModelServices.h"
#include "scene/Fan.h"

#include <algorithm>
#include <QString>
#include <QCursor>
#include <QTimer>

#include <GL/glu.h>
#include <omp.h>

#include <cfloat>
#include <cstdarg>
#include <cmath>

namespace
{
// These RGBA colours go to glColor4fv, and their alpha counts because DrawStatusOverlay turns on
// source-alpha blending: 0.5 halves the brightness of the view beneath instead of covering it.
constexpr float c_afDark[4] = {0.0f, 0.0f, 0.0f, 0.5f};
constexpr float c_afStatusBackground[4] = {0.0f, 0.0f, 0.0f, 0.65f};
constexpr float c_afNormalText[4] = {0.85f, 0.85f, 0.85f, 1.0f};
constexpr float c_afAttention[4] = {1.0f, 0.75f, 0.0f, 1.0f};
constexpr float c_afProgress[4] = {0.5f, 1.0f, 0.5f, 1.0f};

// Factor for lengths that grow with the display, taken from the application's line width: 12.0f *
// s gives 18 pixels at 1.5. It is 1 while there is no application object. Offsets written without
// the factor, such as a plain 5.0f, keep their pixel size at every scale.
float DisplayScale()
{
    return g_pSysApp != nullptr ? g_pSysApp->GetLineWidth() : 1.0f;
}

// The attribute lets the compiler check the arguments from the second on against the format
// string. GCC does not accept it in this place on a definition, so the declaration stands apart.
std::string Format(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* szFormat, ...)
{
    va_list args;
    va_start(args, szFormat);
    // QString::vasprintf sizes its own buffer, so a long line is not cut off.
    const QString strText = QString::vasprintf(szFormat, args);
    va_end(args);
    return strText.toStdString();
}

// Fills with the current colour. Callers turn GL_TEXTURE_2D off first, since no texture
// coordinates are given here and a bound texture would tint the fill. The direction in which the
// corners run does not matter because the overlay pass disables face culling.
void Quad(float x0, float y0, float x1, float y1)
{
    glBegin(GL_QUADS);
    glVertex2f(x0, y0);
    glVertex2f(x1, y0);
    glVertex2f(x1, y1);
    glVertex2f(x0, y1);
    glEnd();
}

void Line(float x0, float y0, float x1, float y1)
{
    glBegin(GL_LINES);
    glVertex2f(x0, y0);
    glVertex2f(x1, y1);
    glEnd();
}

// Dividing by 23 makes the last of the 24 points fall on the first one again, which closes the
// rim. The fan spreads from the first rim point, not from the centre; that fills a convex shape
// just as well.
void Disc(float cx, float cy, float r)
{
    glBegin(GL_TRIANGLE_FAN);
    for (int i = 0; i < 24; ++i)
    {
        const float a = float(i) / 23.0f * 6.2831853f;
        glVertex2f(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    glEnd();
}

// Text rotated by 90 degrees about its anchor, reading upwards.
void DrawUpright(EyeTextureText& rText, float x, float y, int32_t nAlignment, const std::string& strText)
{
    // The rotation is issued after the translation, so it acts first on the glyphs and turns them
    // about their own anchor: a point 10 pixels along the text ends at (x, y + 10).
    glPushMatrix();
    glTranslatef(x, y, 0.0f);
    glRotatef(90.0f, 0.0f, 0.0f, 1.0f);
    rText.SetAlignment(nAlignment);
    rText.Draw(strText);
    glPopMatrix();
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Queues

void CTreeWindow::AddOverlayText(float x, float y, float fSize, int32_t nAlignment, const float* pafColor,
                                 const std::string& strText)
{
    // Only queues the text; DrawOverlayTexts lays it out later and puts one common box behind the
    // whole list. pafColor must point to four floats, which are copied, so callers may pass a
    // local array.
    SOverlayText sText;
    sText.m_fX = x;
    sText.m_fY = y;
    sText.m_fSize = fSize;
    sText.m_nAlignment = nAlignment;
    std::copy(pafColor, pafColor + 4, sText.m_afColor);
    sText.m_strText = strText;
    m_vOverlayTexts.push_back(std::move(sText));
}

void CTreeWindow::AddBoxedOverlayText(float x, float y, float fSize, int32_t nAlignment, const float* pafColor,
                                      const std::string& strText)
{
    // Goes to a second list whose entries get a box each. ClearOverlayTexts does not touch this
    // list, so a text queued here outlives the clearing that comes before each group of plain
    // lines.
    SOverlayText sText;
    sText.m_fX = x;
    sText.m_fY = y;
    sText.m_fSize = fSize;
    sText.m_nAlignment = nAlignment;
    std::copy(pafColor, pafColor + 4, sText.m_afColor);
    sText.m_strText = strText;
    m_vBoxedOverlayTexts.push_back(std::move(sText));
}

void CTreeWindow::ClearOverlayTexts()
{
    // DrawOverlayTexts leaves this list filled, so each group of lines has to start with this
    // call. Without it the status lines would be drawn again inside the box of the polygon
    // statistics.
    m_vOverlayTexts.clear();
}

// Draws the plain texts on one shared box, then the boxed texts on their own. pafColor is the
// colour of the boxes, while each text brings its own. The result is the top edge of the shared
// box with its margin, so the caller can stack something above it. It is 0 when both lists are
// empty and -FLT_MAX when only boxed texts were drawn.
float CTreeWindow::DrawOverlayTexts(const float* pafColor, float fMargin, bool bTrackStatusBox)
{
    if (m_vOverlayTexts.empty() && m_vBoxedOverlayTexts.empty())
        return 0.0f;
    EyeTextureText::BeginText(true);
    if (bTrackStatusBox)
        m_rStatusBox.SetEmpty();
    float fResult = -FLT_MAX;
    EyeTextureText& rText = m_cLabelText;
    if (!m_vOverlayTexts.empty())
    {
        // The texts are measured in a first pass because the box must be painted before any of
        // them: with depth testing off, whatever is drawn later covers what is there. Bounds are
        // relative to the anchor, so the entry's position is added. Size and alignment are set
        // before measuring, as they are before drawing, to make the box fit.
        SOverlayRect rBounds;
        for (const SOverlayText& rEntry : m_vOverlayTexts)
        {
            rText.SetSize(rEntry.m_fSize);
            rText.SetAlignment(rEntry.m_nAlignment);
            const EyeBounds cBounds = rText.GetBounds(rEntry.m_strText);
            if (!cBounds.IsValid())
                continue;
            rBounds.Include(rEntry.m_fX + cBounds.vMin.x, rEntry.m_fY + cBounds.vMin.y);
            rBounds.Include(rEntry.m_fX + cBounds.vMax.x, rEntry.m_fY + cBounds.vMax.y);
        }
        glDisable(GL_TEXTURE_2D);
        glColor4fv(pafColor);
        Quad(rBounds.m_fLeft - fMargin, rBounds.m_fBottom - fMargin, rBounds.m_fRight + fMargin,
             rBounds.m_fTop + fMargin);
        // Keeps the outer edges, margin included, for the pass that asked for it. The statistics
        // and the level-of-detail message pass false, so m_rStatusBox goes on describing the
        // status lines after they are drawn.
        if (bTrackStatusBox)
        {
            m_rStatusBox.Include(rBounds.m_fLeft - fMargin, rBounds.m_fBottom - fMargin);
            m_rStatusBox.Include(rBounds.m_fRight + fMargin, rBounds.m_fTop + fMargin);
        }
        glEnable(GL_TEXTURE_2D);
        EyeTextureText::BeginText(true);
        for (const SOverlayText& rEntry : m_vOverlayTexts)
        {
            rText.SetSize(rEntry.m_fSize);
            glPushMatrix();
            glTranslatef(rEntry.m_fX, rEntry.m_fY, 0.0f);
            glColor4fv(rEntry.m_afColor);
            rText.SetAlignment(rEntry.m_nAlignment);
            rText.Draw(rEntry.m_strText);
            glPopMatrix();
        }
        fResult = rBounds.m_fTop + fMargin;
    }
    // Here each box is painted just before its own text, so where two entries overlap the later
    // box covers the earlier text. An entry without valid bounds gets no box but is still drawn.
    for (const SOverlayText& rEntry : m_vBoxedOverlayTexts)
    {
        rText.SetAlignment(rEntry.m_nAlignment);
        rText.SetSize(rEntry.m_fSize);
        const EyeBounds cBounds = rText.GetBounds(rEntry.m_strText);
        if (cBounds.IsValid())
        {
            glDisable(GL_TEXTURE_2D);
            glColor4fv(pafColor);
            Quad(rEntry.m_fX + cBounds.vMin.x - fMargin, rEntry.m_fY + cBounds.vMin.y - fMargin,
                 rEntry.m_fX + cBounds.vMax.x + fMargin, rEntry.m_fY + cBounds.vMax.y + fMargin);
            glEnable(GL_TEXTURE_2D);
            EyeTextureText::BeginText(true);
        }
        glPushMatrix();
        glTranslatef(rEntry.m_fX, rEntry.m_fY, 0.0f);
        glColor4fv(rEntry.m_afColor);
        rText.Draw(rEntry.m_strText);
        glPopMatrix();
    }
    // Boxed texts are used up by the first call that draws them. In a frame with the overlay shown
    // that is the status pass, so they take its background colour and its margin of 2.5.
    m_vBoxedOverlayTexts.clear();
    return fResult;
}

// ---------------------------------------------------------------------------------------------
// The pass

void CTreeWindow::QueueStatusLines(float T)
{
    CTreeModel& rModel = m_cTreeModel;
    const float W = float(m_nWidth);
    const int nThreads = omp_get_max_threads();
    const std::string strPrefix = Format("[%d cpu thread%s], ", nThreads, nThreads < 2 ? "" : "s");
    // This method only fills the queue, and DrawStatusOverlay draws it straight afterwards. The
    // clearing drops what the last group of the previous frame left behind.
    ClearOverlayTexts();

    std::string strLine;
    const float* pafColor = c_afNormalText;
    const SViewState* pView = m_p3dDisplaySystem->GetActiveViewState();
    // The order decides which state the first line reports: disabled computing hides a deferred
    // computation, and both hide the timings. Some line is queued in each case, so the status box
    // always has content.
    if (rModel.m_bComputeDisabled)
    {
        strLine = "Computing disabled - press F11 to resume";
        pafColor = c_afAttention;
    }
    else if (rModel.m_bDeferredCompute)
    {
        strLine = rModel.GetComputeStatus();
        pafColor = c_afProgress;
    }
    else if (pView != nullptr && pView->m_bOrthographic)
        strLine = strPrefix + Format("Last Compute %4.2f ms (draw time %4.2f ms)", double(rModel.m_fLastComputeMs),
                                     double(rModel.m_fLastFrameMs));
    else
    {
        // The distance runs from the eye to the centre of the model's bounding box; an offset of
        // (3, 4, 0) reads 5.00. Without an active view it stays 0. The orthographic branch above
        // leaves the distance out.
        const EyeBounds cBox = rModel.GetBoundingBox();
        const EyeVec3 vCentre = cBox.IsValid() ? cBox.GetCenter() : EyeVec3();
        float fDistance = 0.0f;
        if (pView != nullptr)
        {
            const float dx = pView->m_afEye[0] - vCentre.x, dy = pView->m_afEye[1] - vCentre.y,
                        dz = pView->m_afEye[2] - vCentre.z;
            fDistance = std::sqrt(dx * dx + dy * dy + dz * dz);
        }
        strLine = strPrefix + Format("Last Compute %4.2f ms (draw time %4.2f ms), distance %4.2f",
                                     double(rModel.m_fLastComputeMs), double(rModel.m_fLastFrameMs),
                                     double(fDistance));
    }
    AddOverlayText(W - 5.0f, 5.0f, T, 11, pafColor, strLine);

    float y = 5.0f;
    // Each further line stands one line higher; some are queued twice at the same place.
    auto Next = [&](const char* szText, const float* pafLineColor, int nTimes)
    {
        // The height moves only when a line is really queued, so conditions that do not hold leave
        // no gap. With T = 12 the first further line stands at 5 + 17 = 22 and the next at 39.
        y += T + 5.0f;
        for (int i = 0; i < nTimes; ++i)
            AddOverlayText(W - 5.0f, y, T, 11, pafLineColor, szText);
    };
    if (rModel.m_sTimelineData.m_bGrowth && rModel.m_bHasGeneratorForce)
        Next("Growth disabled due to generator based geometry forces", c_afAttention, 1);
    float fStreamed = 0.0f;
    if (rModel.GetAssets() != nullptr && rModel.GetAssets()->GetStreamingProgress(&fStreamed))
    {
        const float afGreen[4] = {0.5f, 1.0f, 0.5f, 1.0f};
        char szStreaming[64];
        // The progress is a fraction turned into a percentage, and the cast cuts decimals off:
        // 0.999 shows as 99%, so 100% appears only once the fraction reaches 1.
        std::snprintf(szStreaming, sizeof(szStreaming), "Streaming textures from disk (%d%%)...",
                      static_cast<int>(fStreamed * 100.0f));
        Next(szStreaming, afGreen, 1);
    }
    if (m_vProperties[ePropConserveMemory]->GetBool())
    {
        const float afPink[4] = {1.0f, 0.75f, 1.0f, 1.0f};
        Next("Conserve graphics card memory: on", afPink, 1);
    }
    if (rModel.m_bStitchPreviewHint)
        Next("Select a stitch in node editing mode to preview the texture blend", c_afAttention, 1);
    if (rModel.m_pCollisionThread != nullptr && rModel.m_pCollisionThread->IsRunning())
    {
        const float afGreen[4] = {0.1f, 0.75f, 0.1f, 1.0f};
        Next("Computing collision solution", afGreen, 2);
    }
    if (rModel.m_bCollisionDisabledForGrowth)
        Next("Collision disabled for growth", c_afAttention, 2);
}

// Draws at once instead of going through the queue, so these lines get no box behind them. Each
// one is also recorded in m_vDrawnWarningLines, which DrawStatusOverlay empties just before the
// call.
void CTreeWindow::DrawWarningLines(float T)
{
    const std::vector<std::string>& vLines = m_cTreeModel.m_vWarningLines;
    if (vLines.empty())
        return;
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    const float afRed[4] = {0.75f, 0.0f, 0.0f, 1.0f};
    m_cLabelText.SetSize(T);
    m_cLabelText.SetAlignment(10);
    // From the last line to the first: the last one lowest.
    for (size_t k = 0; k < vLines.size(); ++k)
    {
        // With T = 12 the lines stand at 24, 41 and 58. Since k = 0 takes the last entry, reading
        // down the screen gives the order of the vector, and a longer list grows upwards.
        const float x = float(m_nWidth) * 0.5f, y = 2.0f * T + float(k) * (T + 5.0f);
        glColor4fv(afRed);
        glPushMatrix();
        glTranslatef(x, y, 0.0f);
        m_cLabelText.Draw(vLines[vLines.size() - 1 - k]);
        glPopMatrix();
        SOverlayText sLine;
        sLine.m_fX = x;
        sLine.m_fY = y;
        sLine.m_nAlignment = 10;
        std::copy(afRed, afRed + 4, sLine.m_afColor);
        sLine.m_fSize = T;
        sLine.m_strText = vLines[vLines.size() - 1 - k];
        m_vDrawnWarningLines.push_back(sLine);
    }
}

// Switches to a flat projection in window pixels, paints the parts one over the other and then
// gives the matrices and saved attributes back. Several parts share one text queue and the state
// of m_cLabelText, so their order matters. The parts also store the rectangles that the mouse
// handlers test, which therefore describe the last drawn frame.
void CTreeWindow::DrawStatusOverlay()
{
    const float s = DisplayScale();
    const float T = 12.0f * s;
    const bool bShowOverlay = IsOverlayShown();
    const float W = float(m_nWidth), H = float(m_nHeight);

    // The overlay spans the whole window. A viewport or scissor rectangle left over from a single
    // view would squeeze or clip it.
    glViewport(0, 0, m_nWidth, m_nHeight);
    glDisable(GL_SCISSOR_TEST);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit is one pixel with the origin at the bottom left, so y grows upwards and positions
    // near the top are written as H minus something.
    gluOrtho2D(0.0, W, 0.0, H);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // The saved groups cover the enable switches, polygon, line and point state and the current
    // colour. The viewport, the bound program and the blend function belong to none of them and
    // stay as set here after the pass.
    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // Alpha to coverage came with OpenGL 1.3; on an older context the unknown token would raise a
    // GL error.
    if (GLEW_VERSION_1_3)
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    glDisable(GL_LIGHTING);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // The overlay draws with fixed-function calls, which a shader still bound from the views would
    // replace.
    glUseProgram(0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4fv(c_afNormalText);

    // Starting values for a hidden overlay, when neither the status box nor the statistics are
    // drawn to supply real ones.
    float fStatusTop = 10.0f;
    float fStatisticsBottom = H;
    if (bShowOverlay)
    {
        EyeTextureText::BeginText(true);
        QueueStatusLines(T);
        // The status lines must be drawn before DrawPolygonStatistics runs, because that method
        // clears the same queue for its own rows. The returned top edge later carries the message
        // badge.
        fStatusTop = DrawOverlayTexts(c_afStatusBackground, 2.5f, true);
        fStatisticsBottom = DrawPolygonStatistics();
        glColor4fv(c_afNormalText);
        if (m_cTreeModel.m_bLightmapRenderMode)
            DrawLightmapPreview();
    }
    DrawHoverTip(T);

    CTreeModel& rModel = m_cTreeModel;
    if (!rModel.m_bLightmapRenderMode && rModel.m_nLodCount > 1)
    {
        DrawLodSlider(fStatisticsBottom - 5.0f * s);
        if (m_bLodThumbDragging && rModel.m_bLodEnabled && g_pSysApp != nullptr && g_pSysApp->IsNavigating(0) &&
            rModel.m_bRebuildGeneratorBatches)
        {
            // The queue still holds the statistics rows, so it is cleared before this single line
            // goes in. The line stands 5 pixels above the gauge's area, and passing false keeps
            // the recorded status box unchanged.
            ClearOverlayTexts();
            const float afWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            AddOverlayText(5.0f, m_rLodSliderArea.m_fTop + 5.0f, T, 9, afWhite, "Computing LOD data...");
            DrawOverlayTexts(c_afStatusBackground, 2.5f, false);
        }
    }
    if (bShowOverlay && rModel.IsFanWindActive())
        DrawWindWidget();
    DrawSafeFrame();
    // Cleared here and not inside DrawWarningLines, which returns early when the model has no
    // warnings; otherwise the lines of an earlier frame would still count as drawn.
    m_vDrawnWarningLines.clear();
    DrawWarningLines(T);
    // With the overlay shown the badge's text stands 10 pixels above the status box; without it
    // the badge moves down to the bottom of the window.
    DrawMessageBadge(bShowOverlay ? fStatusTop + 10.0f : 10.0f);
    // Boxed texts queued while the overlay is hidden are not kept for later frames.
    m_vBoxedOverlayTexts.clear();

    // The matrix stacks are not part of the attribute stack, so each is popped by itself. The
    // matrix mode was not saved either and ends at GL_MODELVIEW.
    glPopAttrib();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

// Queues the rows from the top down, draws them on one box and returns a height below the last
// row. Rows with nothing to show are left out without a gap, so the height of the table and the
// result vary with the model and the selection.
float CTreeWindow::DrawPolygonStatistics()
{
    const float s = DisplayScale();
    const float T = 12.0f * s;
    const float H = float(m_nHeight);
    CTreeModel& rModel = m_cTreeModel;

    // The whole model unless something other than the Tree generator is selected.
    bool bModel = true;
    if (rModel.m_nSelectedGenerators == 0)
        bModel = rModel.m_nSelectedNodes == 0 && rModel.m_nSelectedForces == 0;
    else if (rModel.m_nSelectedGenerators == 1)
    {
        // The Tree generator is reached through the root node. Without a root node a single
        // selected generator counts as a selection, and nodes or forces selected along with a
        // generator are not looked at.
        CGenerator* pStart = rModel.m_pRootNode != nullptr ? rModel.m_pRootNode->GetGenerator() : nullptr;
        bModel = pStart != nullptr && pStart->IsSelected();
    }
    else
        bModel = false;
    const SModelStatistics& r = bModel ? rModel.m_sModelStatistics : rModel.m_sSelectionStatistics;

    ClearOverlayTexts();
    const float afGrey[4] = {0.75f, 0.75f, 0.75f, 1.0f};
    const char* szHeader = bModel ? "POLYGONS - MODEL" : "POLYGONS - SELECTED";
    for (int i = 0; i < 3; ++i)
        AddOverlayText(7.5f, H - 2.0f * T, T, 0, afGrey, szHeader);

    const float P = 1.1f * T;
    const float xLabel = 85.0f * s + 5.0f, xValue = 85.0f * s + 10.0f;
    // With H = 1000 and a scale of 1, T is 12 and P is 13.2: the header stands at 976 and the
    // first row at 976 - 1.2 - 5 - 13.2 = 956.6. Each further row is 13.2 lower.
    float y = H - 2.0f * T - 0.1f * T - 5.0f - P;
    // A reduced level of detail shows no culled faces.
    const int32_t nFrondRemoved = rModel.GetCollisionCulledFrondFaces();
    const int32_t nLeafRemoved = rModel.GetCollisionCulledLeafFaces();

    // Only mode 4 is named as triangles; any other value reads as quads.
    auto Unit = [&r](int nKind) { return r.m_anPrimitiveModes[nKind] == 4 ? "tris" : "quads"; };
    // Queues one row and then lowers y for the next. A skipped row returns before that step. The
    // unit gains its suffix only when collision removed faces of this kind, as in "1,200 tris
    // (after collision)".
    auto Row = [&](const char* szLabel, long long nCount, const char* szUnit, int32_t nRemoved)
    {
        // The gathered counts hold only the faces still drawn: culled leaves are already left out of
        // both records, so each row is the count after collision as it stands and says so (the whole
        // model's row shows even when every face of its kind was culled).
        if (nCount == 0 && !(bModel && nRemoved != 0))
            return;
        std::string strUnit = szUnit;
        const long long nShown = nCount;
        if (nRemoved != 0)
            strUnit += " (after collision)";
        AddOverlayText(xLabel, y, T, 2, afGrey, szLabel);
        const std::string strValue = FormatNumberWithCommas(nShown);
        // The number is queued alone and then again with its unit at the same place. Blending the
        // same glyphs twice thickens their soft edges, so the number stands out from the unit.
        AddOverlayText(xValue, y, T, 0, afGrey, strValue);
        AddOverlayText(xValue, y, T, 0, afGrey, strValue + " " + strUnit);
        y -= P;
    };
    const int32_t* n = r.m_anPrimitives;
    // The cast on the first operand makes the addition run in 64 bits, so two large 32-bit counts
    // cannot overflow. A row that joins two kinds takes its unit from the first of them.
    Row("branches:", (long long)n[0] + n[1], Unit(0), 0);
    Row("sub-d branches:", n[3], Unit(3), 0);
    Row("caps:", n[4], Unit(4), 0);
    Row("sub-d caps:", n[5], Unit(5), 0);
    Row("fronds/fins:", n[6], Unit(6), nFrondRemoved);
    Row("leaf cards:", (long long)n[7] + n[9], Unit(7), 0);
    Row("leaf meshes:", (long long)n[8] + n[10], Unit(8), nLeafRemoved);
    Row("zones:", n[15], Unit(15), 0);
    Row("proxies:", n[18], Unit(18), 0);
    Row("geometry forces:", r.m_nGeometryForcePrimitives, r.m_nGeometryForcePrimitiveMode == 4 ? "tris" : "quads", 0);

    // Adds up exactly the kinds that have a row above, geometry forces included. A kind that gets
    // a new row has to be added here too, or the total no longer matches the table.
    long long nTotal = (long long)n[0] + n[1] + n[3] + n[4] + n[5] + n[6] + n[7] + n[8] + n[9] + n[10] + n[15] +
                       n[18] + r.m_nGeometryForcePrimitives;
    for (int i = 0; i < 3; ++i)
        AddOverlayText(xLabel, y, T, 2, afGrey, "TOTAL:");
    const std::string strTotal = FormatNumberWithCommas(nTotal);
    AddOverlayText(xValue, y, T, 0, afGrey, strTotal);
    AddOverlayText(xValue, y, T, 0, afGrey, strTotal);
    y -= P;

    // One empty row, then the counts without polygons.
    y -= P;
    // These rows are not part of the total above. An empty unit adds no trailing space; both
    // copies of the text are then the same.
    auto Plain = [&](const char* szLabel, long long nCount, const char* szUnit)
    {
        if (nCount == 0)
            return;
        AddOverlayText(xLabel, y, T, 2, afGrey, szLabel);
        const std::string strValue = FormatNumberWithCommas(nCount);
        AddOverlayText(xValue, y, T, 0, afGrey, strValue);
        AddOverlayText(xValue, y, T, 0, afGrey, szUnit[0] != 0 ? strValue + " " + szUnit : strValue);
        y -= P;
    };
    Plain("bones:", r.m_nBones, "");
    Plain("cages:", r.m_nCages, "quads");
    Plain("proxies:", r.m_nProxies, "");

    DrawOverlayTexts(c_afStatusBackground, 5.0f, false);
    // Each row lowers y after queuing, so y already stands one step too low. Adding P goes back to
    // the last step, and (T + 5) * s then leaves room below it.
    return y + P - (T + 5.0f) * s;
}

void CTreeWindow::DrawSafeFrame()
{
    if (!m_vProperties[ePropSafeFrameShow]->GetBool())
        return;
    const float w = float(m_vProperties[ePropSafeFrameWidth]->GetInt());
    const float h = float(m_vProperties[ePropSafeFrameHeight]->GetInt());
    const float W = float(m_nWidth), H = float(m_nHeight);
    float fw = W, fh = H;
    if (h / H > w / W)
        fw = w * H / h;
    else
        fh = h * W / w;
    const float x0 = 0.5f * (W - fw), y0 = 0.5f * (H - fh);
    glDisable(GL_TEXTURE_2D);
    glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
    glLineWidth(2.0f);
    glBegin(GL_LINE_LOOP);
    glVertex2f(x0, y0);
    glVertex2f(x0 + fw, y0);
    glVertex2f(x0 + fw, y0 + fh);
    glVertex2f(x0, y0 + fh);
    glEnd();
    // A short mark at the middle of the lower edge, a twentieth of the frame high. The line width
    // goes back to 1 afterwards because the message badge draws its border later without setting
    // one.
    Line(x0 + 0.5f * fw, y0, x0 + 0.5f * fw, y0 + 0.05f * fh);
    glLineWidth(1.0f);
}

// ---------------------------------------------------------------------------------------------
// Level-of-detail gauge

float CTreeWindow::LodPositionAtY(float y) const
{
    // Reverses the marker placement in DrawLodSlider: the top of the gauge is 0 and the bottom is
    // 1. With the bottom at 30 and the top at 430, y = 330 gives 1 - 300 / 400 = 0.25. The negated
    // comparison also catches a range that is not a number, and the clamp lets a drag run past
    // either end.
    const float fRange = m_fLodGaugeTop - m_fLodGaugeBottom;
    if (!(fRange > 0.0f))
        return 0.0f;
    return std::clamp(1.0f - (y - m_fLodGaugeBottom) / fRange, 0.0f, 1.0f);
}

// Lays the gauge out from the splitter's position, draws it and stores its area, ends, marker,
// thumb and menu button. OverlayMouseDown, OverlayMouseMove and WindowMouseDown work from these
// stored values, so a change to the drawing here must change the rectangles with it.
void CTreeWindow::DrawLodSlider(float)
{
    const float s = DisplayScale();
    CTreeModel& rModel = m_cTreeModel;
    const bool bEnabled = rModel.m_bLodEnabled;
    const int n = rModel.m_nLodCount;
    const float v = rModel.m_fLodPreviewPosition;

    glLineWidth(s);
    const float yb = 29.5f * s;
    const float Y = m_p3dDisplaySystem->GetSplitterY() - 25.0f;
    // At a scale of 1 the added part is zero and the gauge ends at Y. At 1.5 with Y = 400 it adds
    // 0.75 * 400 * 0.5 * 0.5 = 75, so the top moves up to 475.
    const float yt = Y + 0.75f * Y * (s - 1.0f) * 0.5f;
    m_rLodSliderArea.SetEmpty();
    m_fLodGaugeBottom = yb;
    m_fLodGaugeTop = yt;
    // A gauge of 40 pixels or less is not drawn while level of detail is enabled. Its area has
    // been emptied before this return.
    if (yt - yb <= 40.0f && bEnabled)
        return;
    const float ym = yb + (yt - yb) * (1.0f - v);
    m_fLodMarkerY = ym;
    if (bEnabled)
    {
        // Two opposite corners span the area. It starts at the window's corner and so takes in the
        // menu button below the gauge as well as the thumb at its right.
        m_rLodSliderArea.Include(0.0f, 0.0f);
        m_rLodSliderArea.Include(32.0f * s, yt + 5.0f * s);
        if (IsOverlayShown())
        {
            glColor4fv(c_afDark);
            glEnable(GL_TEXTURE_2D);
            EyeTextureText::BeginText(true);
            m_cLabelText.SetSize(12.0f * s);
            DrawUpright(m_cLabelText, 20.0f * s, yb, 0, "Low");
            DrawUpright(m_cLabelText, 20.0f * s, yt, 2, "High");
        }
        glDisable(GL_TEXTURE_2D);
        if (n != 1)
        {
            // Height of level line i, spread evenly: with three levels they lie at the bottom, the
            // middle and the top. Dividing by n - 1 is why a single level is kept out of this
            // block.
            auto Yi = [&](int i) { return yb + float(i) / float(n - 1) * (yt - yb); };
            glColor4f(0.4392157f, 0.5411765f, 0.6470588f, 0.75f);
            glBegin(GL_TRIANGLES);
            // Each step between two levels is a wedge, 11.25 * s wide at its upper line and
            // narrowing to a point at its lower one.
            for (int i = 0; i + 1 < n; ++i)
            {
                glVertex2f(16.25f * s, Yi(i + 1));
                glVertex2f(5.0f * s, Yi(i + 1));
                glVertex2f(5.0f * s, Yi(i));
            }
            glEnd();
            glColor4fv(c_afDark);
            for (int i = 0; i + 1 < n; ++i)
                Line(16.25f * s, Yi(i + 1), 5.0f * s, Yi(i));
            glPointSize(3.0f);
            glColor4f(0.0f, 0.0f, 0.0f, 0.2f);
            glBegin(GL_POINTS);
            for (int i = 0; i + 1 < n; ++i)
                glVertex2f(16.25f * s, Yi(i + 1));
            glEnd();
            glColor4fv(c_afDark);
            for (int i = 0; i < n; ++i)
                Line(5.0f * s, Yi(i), 20.0f * s, Yi(i));
        }
        glColor4fv(c_afDark);
        Line(5.0f * s, 34.5f * s, 5.0f * s, yt);
        Line(5.0f * s, ym, 20.0f * s + 2.0f, ym);
    }

    // The menu button: a dark disc with three dots.
    glDisable(GL_TEXTURE_2D);
    // Centre and radius make the disc reach from 5 to 24.5 times s in both directions, which are
    // the corners stored in m_rLodMenuButton below. Change them together.
    const float r = 9.75f * s, cx = 14.75f * s, cy = 14.75f * s;
    glColor4f(0.0f, 0.0f, 0.0f, m_bLodMenuButtonHovered ? 0.8f : 0.6f);
    Disc(cx, cy, r);
    if (m_bLodMenuButtonHovered)
        glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
    else
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // Neighbouring dots stand 0.55 r apart and have a radius of 0.15 r, so the outer ones end at
    // 0.7 r, inside the disc.
    const float fStep = 0.4f * r + 0.15f * r;
    for (int i = -1; i <= 1; ++i)
        Disc(cx + float(i) * fStep, cy, 0.15f * r);
    m_rLodMenuButton.SetEmpty();
    m_rLodMenuButton.Include(5.0f * s, 5.0f * s);
    m_rLodMenuButton.Include(24.5f * s, 24.5f * s);

    // Emptied first, so while level of detail is disabled there is no thumb left to hover over or
    // grab, although the menu button is still drawn.
    m_rLodThumb.SetEmpty();
    if (!bEnabled)
        return;
    m_rLodThumb.Include(20.0f * s, ym - 6.0f * s);
    m_rLodThumb.Include(32.0f * s, ym + 6.0f * s);
    glEnable(GL_TEXTURE_2D);
    const int32_t nMode = rModel.m_nLodPreviewMode;
    // The same quad is drawn twice, first with image 0 and then with image 1 on top, each in its
    // own colour. The horizontal texture coordinate runs from right to left, which mirrors the
    // image.
    auto Thumb = [&]()
    {
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, 1.0f);
        glVertex2f(32.0f * s, ym + 6.0f * s);
        glTexCoord2f(0.0f, 0.0f);
        glVertex2f(32.0f * s, ym - 6.0f * s);
        glTexCoord2f(1.0f, 0.0f);
        glVertex2f(20.0f * s, ym - 6.0f * s);
        glTexCoord2f(1.0f, 1.0f);
        glVertex2f(20.0f * s, ym + 6.0f * s);
        glEnd();
    };
    if (nMode == 3)
        glColor4f(m_bLodThumbHovered ? 1.0f : 0.2f, m_bLodThumbHovered ? 1.0f : 0.8f, m_bLodThumbHovered ? 0.0f : 0.6f,
                  m_bLodThumbHovered ? 1.0f : 0.5f);
    else
        glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
    BindWindowImage(0);
    Thumb();
    // Mode 0 is the one in which OverlayMouseDown lets the thumb be dragged, so only there does
    // the outline react to the pointer. The other modes keep a white outline.
    if (nMode != 0)
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    else if (m_bLodThumbHovered)
        glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
    else
        glColor4fv(c_afDark);
    BindWindowImage(1);
    Thumb();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

// ---------------------------------------------------------------------------------------------
// Wind gauge

void CTreeWindow::DrawWindWidget()
{
    // Works like the level-of-detail gauge: it computes the layout from the wind state, draws it
    // and stores heights and rectangles for the mouse handlers. Heights map linearly, with 0 at
    // m_fWindBottom and 1 at m_fWindTop, and OverlayMouseMove turns them back into values.
    CTreeModel& rModel = m_cTreeModel;
    const SWindState& rWind = rModel.m_sWindState;
    CFan* pFan = rModel.m_pFan;
    if (rWind.m_nMode == c_nWindModeLumberyard || pFan == nullptr || m_nHeight < 100)
        return;
    const int nVisibility = g_pSysApp != nullptr ? g_pSysApp->GetFanVisibility() : 0;
    // Visibility 2 hides the gauge outright, and 1 hides it unless the fan's wind is active.
    if (nVisibility == 2 || (nVisibility == 1 && !rModel.IsFanWindActive()))
        return;

    const float s = DisplayScale();
    const float W = float(m_nWidth);
    const float F = 15.0f * s, Hw = 12.0f * s, L = 6.0f * s, G = 5.0f * s, M = 14.0f * s;
    // R is the gauge's vertical axis. In a window 1000 wide at a scale of 1 it lies at 981, with
    // the band from 966 to 981, the strength and gust handles from 954 to 966 and the frequency
    // handle from 981 to 993.
    const float R = W - G - M;
    const float ts = std::clamp(rWind.m_fTargetStrength, 0.0f, 1.0f);
    const float cs = std::clamp(rWind.m_fEffectiveStrength, 0.0f, 1.0f);
    float gs = 0.0f, gv = 0.0f, gf = 0.0f;
    EyeProperty* pGustProperty = pFan->FindProperty("Gusting:Strength");
    // The static_cast checks nothing at run time, so the property's kind is asked first. If the
    // property is missing or of another kind, gust and variance stay 0.
    if (pGustProperty != nullptr && pGustProperty->IsSplineProperty())
    {
        const CSplineProperty* pGust = static_cast<const CSplineProperty*>(pGustProperty);
        gs = pGust->m_fValue;
        gv = pGust->m_fVariance;
    }
    if (EyeProperty* pFrequency = pFan->FindProperty("Gusting:Frequency"))
        gf = float(pFrequency->GetReal());
    const bool bGusting = pFan->IsGustingEnabled();

    // The gauge hangs from the top of the upper views down to just above the split line.
    const float E = float(int(65.0f * s));
    // The upper views reach the window's top in every layout (the view drawn last is a lower one in the
    // four-view and over-under layouts, and would leave the gauge no room).
    const float Y = float(m_nHeight);
    // Leaves the square of the corner light button free, whose side is the same 65 scaled pixels,
    // and some room below it. With Y = 900 and a scale of 1 the top is 900 - 65 - 58.5 - 5 =
    // 771.5.
    const float top = Y - E - 0.9f * E - 5.0f;
    const float B0 = m_p3dDisplaySystem->GetSplitterY() + G;
    const float B1 = s * (2.0f * G + 24.0f);
    // Blends between two positions by the scale: B0 at 1, halfway to B1 at 2.
    const float bottom = B0 + (B1 - B0) * (s - 1.0f) / 2.0f;
    const float H = top - bottom;
    m_fWindTop = top;
    m_fWindBottom = bottom;
    m_fWindStrengthY = bottom + H * ts;
    // The gust is stacked on the strength and stops at the top. With the bottom at 100, H = 400,
    // strength 0.5 and gust 0.25, the strength handle stands at 300 and the gust handle at 400.
    m_fWindGustY = std::min(bottom + H * (ts + gs), top);
    m_rWindWidget = SOverlayRect{W - G - F - M - F, bottom, W, top};
    if (H < 40.0f)
        return;
    const float yS = m_fWindStrengthY, yG = m_fWindGustY;
    // The band reaches the variance to either side of the gust handle, but not below the strength
    // handle or above the top. With the numbers above, a variance of 0.1 gives 360 to 440, and 0.3
    // would give 280 to 520 but is cut to 300 to 500.
    m_fWindBandLow = std::min(std::max(yG - gv * H, yS), top);
    m_fWindBandHigh = std::max(std::min(yG + gv * H, top), yS);

    glEnable(GL_TEXTURE_2D);
    EyeTextureText::BeginText(true);
    glColor4fv(c_afDark);
    m_cLabelText.SetSize(12.0f * s);
    DrawUpright(m_cLabelText, R - 15.0f, bottom, 9, "Min");
    DrawUpright(m_cLabelText, R - 15.0f, top, 11, "Max");
    const char* szHover = nullptr;
    if (m_bWindStrengthHovered)
        szHover = "Wind strength";
    else if (bGusting && m_bWindGustHovered)
        szHover = "Gust strength";
    else if (bGusting && m_bWindFrequencyHovered)
        szHover = "Gust frequency";
    else if (bGusting && m_bWindBandHovered)
        szHover = "Gust variance (double click = gust)";
    if (szHover != nullptr)
        DrawUpright(m_cLabelText, R + 1.0f, bottom, 0, szHover);

    glDisable(GL_TEXTURE_2D);
    if (bGusting)
    {
        if (m_bWindBandHovered)
            glColor4f(1.0f, 1.0f, 0.0f, 0.1125f);
        else
            glColor4f(0.2f, 0.8f, 0.6f, 0.1125f);
        Quad(R - F, m_fWindBandLow, R, m_fWindBandHigh);
        glColor4fv(c_afDark);
        Line(R - F, m_fWindBandLow, R, m_fWindBandLow);
        Line(R - F, m_fWindBandHigh, R, m_fWindBandHigh);
        Line(R - F, m_fWindBandLow, R - F, m_fWindBandHigh);
        // Stored only while gusts blow, like the gust and frequency handles. Otherwise these
        // rectangles keep their earlier values, so code that tests them must ask for gusting
        // first, as OverlayMouseDown and OverlayMouseMove do.
        m_rWindVarianceBand = SOverlayRect{R - F, m_fWindBandLow, R, m_fWindBandHigh};
    }
    glColor4f(61.0f / 255.0f, 103.0f / 255.0f, 147.0f / 255.0f, 0.75f);
    // The bar shows the effective strength, while the line and the handle at yS show the target
    // strength, so the two can stand at different heights.
    Quad(R - 7.5f * s, bottom, R, bottom + H * cs);
    glColor4fv(c_afDark);
    for (int i = 0; i <= 4; ++i)
        Line(R, bottom + 0.25f * float(i) * H, R - 0.75f * F, bottom + 0.25f * float(i) * H);
    Line(R, bottom, R, top);
    Line(R, yS, R - F - 2.0f, yS);

    // Handles: the fill image in the handle's colour, then the outline.
    glEnable(GL_TEXTURE_2D);
    // Draws one handle centred on y and returns its rectangle, which the caller stores for hit
    // tests. Mirroring swaps the horizontal texture coordinates, so one pair of images serves both
    // sides of the axis.
    auto Handle = [&](float x0, float x1, float y, bool bMirrored, const float* pafFill, bool bHovered)
    {
        const float u0 = bMirrored ? 1.0f : 0.0f, u1 = bMirrored ? 0.0f : 1.0f;
        for (int nImage = 0; nImage < 2; ++nImage)
        {
            if (nImage == 0)
                glColor4fv(pafFill);
            else if (bHovered)
                glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
            else
                glColor4fv(c_afDark);
            BindWindowImage(nImage);
            glBegin(GL_QUADS);
            glTexCoord2f(u0, 0.0f);
            glVertex2f(x0, y - L);
            glTexCoord2f(u1, 0.0f);
            glVertex2f(x1, y - L);
            glTexCoord2f(u1, 1.0f);
            glVertex2f(x1, y + L);
            glTexCoord2f(u0, 1.0f);
            glVertex2f(x0, y + L);
            glEnd();
        }
        return SOverlayRect{x0, y - L, x1, y + L};
    };
    const float afHovered[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    if (bGusting)
    {
        const float afTop[4] = {0.25f, 1.0f, 0.75f, 1.0f};
        const float afGust[4] = {0.2f, 0.8f, 0.6f, 0.75f};
        // A gust handle that has reached the top gets a brighter fill, because its height was cut
        // there and no longer shows the full sum of strength and gust.
        const float* pafFill = m_bWindGustHovered ? afHovered : (yG >= top ? afTop : afGust);
        m_rWindGustHandle = Handle(R - F - Hw, R - F, yG, false, pafFill, m_bWindGustHovered);
    }
    const float afStrength[4] = {61.0f / 255.0f, 103.0f / 255.0f, 147.0f / 255.0f, 0.75f};
    // Drawn after the gust handle, so it lies on top where the two meet. OverlayMouseDown tests
    // the strength handle first as well, so a press takes the handle that is seen.
    m_rWindStrengthHandle =
        Handle(R - F - Hw, R - F, yS, false, m_bWindStrengthHovered ? afHovered : afStrength, m_bWindStrengthHovered);
    if (bGusting)
    {
        m_fWindFrequencyY = bottom + H * gf;
        const float afFrequency[4] = {0.2f, 0.8f, 0.6f, 0.75f};
        m_rWindFrequencyHandle = Handle(R, R + Hw, m_fWindFrequencyY, true,
                                        m_bWindFrequencyHovered ? afHovered : afFrequency, m_bWindFrequencyHovered);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

// Called in each overlay pass and works in steps: no text resets the wait, a new text starts the
// timer, and once SlotHoverTimer has set the flag the tip is drawn. m_strDrawnHoverTip is cleared
// first and filled only at the end, so it tells whether this frame showed a tip.
void CTreeWindow::DrawHoverTip(float T)
{
    m_strDrawnHoverTip.clear();
    const std::string strText = m_fnHoverTipText ? m_fnHoverTipText() : std::string();
    if (strText.empty())
    {
        m_bHoverTipReady = false;
        return;
    }
    if (!m_bHoverTipReady)
    {
        // Every frame drawn while waiting starts the 500 ms again.
        if (m_pHoverTimer == nullptr)
        {
            // Made once, on the first tip. The window is its parent, so Qt deletes it with the
            // window.
            m_pHoverTimer = new QTimer(this);
            m_pHoverTimer->setSingleShot(true);
            m_pHoverTimer->setInterval(500);
            connect(m_pHoverTimer, &QTimer::timeout, this, &CTreeWindow::SlotHoverTimer);
        }
        m_pHoverTimer->start();
        return;
    }
    const float fSize = 1.25f * T;
    m_cLabelText.SetSize(fSize);
    m_cLabelText.SetAlignment(0);
    EyeBounds cBounds = m_cLabelText.GetBounds(strText);
    // A text without valid bounds shrinks to a point, so the box below is drawn with its padding
    // alone instead of from unusable numbers.
    if (!cBounds.IsValid())
        cBounds = EyeBounds(EyeVec3(0, 0, 0), EyeVec3(0, 0, 0));
    const EyeMouseState& rMouse = m_p3dDisplaySystem->GetMouseState();
    // The text's anchor is 10 pixels to the right of the pointer and 10 below it, since y grows
    // upwards.
    const float x = float(rMouse.GetX()) + 10.0f, y = float(rMouse.GetY()) - 10.0f;
    const float l = x + cBounds.vMin.x, r = x + cBounds.vMax.x, b = y + cBounds.vMin.y, t = y + cBounds.vMax.y;
    glDisable(GL_TEXTURE_2D);
    glColor4f(0.0f, 0.0f, 0.0f, 0.65f);
    // The padded box, and at each end a trapezoid that narrows to the text's height.
    Quad(l - 4.0f, b - 4.0f, r + 4.0f, t + 4.0f);
    glBegin(GL_QUADS);
    glVertex2f(l - 8.0f, b);
    glVertex2f(l - 4.0f, b - 4.0f);
    glVertex2f(l - 4.0f, t + 4.0f);
    glVertex2f(l - 8.0f, t);
    glVertex2f(r + 4.0f, b - 4.0f);
    glVertex2f(r + 8.0f, b);
    glVertex2f(r + 8.0f, t);
    glVertex2f(r + 4.0f, t + 4.0f);
    glEnd();
    glEnable(GL_TEXTURE_2D);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    for (int i = 0; i < 2; ++i)
    {
        glPushMatrix();
        glTranslatef(x, y, 0.0f);
        m_cLabelText.Draw(strText);
        glPopMatrix();
    }
    m_strDrawnHoverTip = strText;
    glColor4fv(c_afNormalText);
    // The tip used a larger size. It is set back because DrawMessageBadge later draws with
    // whatever size m_cLabelText holds.
    m_cLabelText.SetSize(T);
}

void CTreeWindow::SlotHoverTimer()
{
    // Only sets the flag and asks for a frame; DrawHoverTip does the drawing. The flag holds until
    // a frame finds no text, so going straight from one tip to another shows the second without a
    // new wait.
    m_bHoverTipReady = true;
    RequestRedraw();
}

// ---------------------------------------------------------------------------------------------
// Dragging the gauges

void CTreeWindow::StopWindGaugeDrags()
{
    // Runs before a new press is assigned and again on release, so at most one of the four flags
    // is set when OverlayMouseMove goes through them.
    m_bWindStrengthDragging = false;
    m_bWindGustDragging = false;
    m_bWindFrequencyDragging = false;
    m_bWindBandDragging = false;
}

// Called on every move of a drag but records only once: the object is remembered, and further
// calls for it return at the top, whatever name they pass. Callers record before they change the
// value. Without an application object nothing is remembered.
void CTreeWindow::RecordDragUndo(EyeBase* pObject, const std::string& strName)
{
    if (pObject == nullptr || pObject == m_pDragUndoObject || g_pSysApp == nullptr)
        return;
    g_pSysApp->AddUndo(pObject, strName, false);
    m_pDragUndoObject = pObject;
}

// Returns true when a gauge takes the press, even if no control lies under the pointer;
// OverlayMouseUp then claims the release through m_bOverlayPressed. The rectangles are those of
// the last drawn frame.
bool CTreeWindow::OverlayMouseDown(float x, float y)
{
    CTreeModel& rModel = m_cTreeModel;
    m_bOverlayPressed = false;
    if (rModel.m_bLodEnabled && rModel.m_nLodCount > 1 && !rModel.m_bLightmapRenderMode &&
        m_rLodSliderArea.Contains(x, y))
    {
        m_bOverlayPressed = true;
        // In manual mode the thumb is grabbed where the pointer holds it; the automatic modes follow
        // the screen size and take no drag.
        m_bLodThumbDragging = rModel.m_nLodPreviewMode == 0 && m_rLodThumb.Contains(x, y);
        // Distance from the marker to the pointer, subtracted again on each move so the marker
        // does not jump. Grabbed at 204 with the marker at 200, the offset is 4, and moving to 254
        // puts the marker at 250.
        m_fLodGrabOffset = y - m_fLodMarkerY;
        RequestRedraw();
        return true;
    }
    if (rModel.IsFanWindActive() && !m_rWindWidget.IsEmpty() && m_rWindWidget.Contains(x, y))
    {
        // The first control under the pointer takes the drag: the strength handle, then, while gusts
        // blow, the gust handle, the frequency handle and the variance band. A press elsewhere on the
        // gauge is still the gauge's.
        StopWindGaugeDrags();
        m_bOverlayPressed = true;
        const bool bGusting = rModel.m_pFan != nullptr && rModel.m_pFan->IsGustingEnabled();
        if (!m_rWindStrengthHandle.IsEmpty() && m_rWindStrengthHandle.Contains(x, y))
        {
            m_bWindStrengthDragging = true;
            m_fWindGrabOffset = y - m_fWindStrengthY;
        }
        else if (bGusting && !m_rWindGustHandle.IsEmpty() && m_rWindGustHandle.Contains(x, y))
        {
            m_bWindGustDragging = true;
            m_fWindGrabOffset = y - m_fWindGustY;
        }
        else if (bGusting && !m_rWindFrequencyHandle.IsEmpty() && m_rWindFrequencyHandle.Contains(x, y))
        {
            m_bWindFrequencyDragging = true;
            m_fWindGrabOffset = y - m_fWindFrequencyY;
        }
        else if (bGusting && !m_rWindVarianceBand.IsEmpty() && m_rWindVarianceBand.Contains(x, y))
        {
            m_bWindBandDragging = true;
            // The band has no single height to grab, so its drag adds up movements and needs the
            // last position instead of an offset.
            m_fWindBandLastY = y;
        }
        return true;
    }
    return false;
}

// A running drag is handled first and takes the move; otherwise only the hover state is updated.
// The result tells whether the move is kept from the views beneath, while rbRedraw tells whether
// something on the gauges may have changed. The two are independent: a hover can change while the
// views still get the move.
bool CTreeWindow::OverlayMouseMove(float x, float y, bool bButtonsUp, bool& rbRedraw)
{
    rbRedraw = true;
    CTreeModel& rModel = m_cTreeModel;
    if (m_bLodThumbDragging)
    {
        rModel.m_fLodManualPosition = LodPositionAtY(y - m_fLodGrabOffset);
        RequestRedraw();
        return true;
    }
    if (IsWindGaugeDragging())
    {
        CFan* pFan = rModel.m_pFan;
        const float fRange = m_fWindTop - m_fWindBottom;
        // Without a fan or a usable range there is nothing to set, but the move still belongs to
        // the drag and must not reach the views.
        if (pFan == nullptr || !(fRange > 0.0f))
            return true;
        const float t = std::clamp((y - m_fWindGrabOffset - m_fWindBottom) / fRange, 0.0f, 1.0f);
        if (m_bWindStrengthDragging)
        {
            if (EyeProperty* pStrength = pFan->FindProperty("Settings:Strength"))
            {
                RecordDragUndo(pFan, "Wind strength");
                pStrength->SetReal(t);
            }
        }
        else if (m_bWindGustDragging)
        {
            // The gust handle rides above the strength handle: its value is the height above it, never
            // below a small positive gust.
            RecordDragUndo(pFan, "Gust strength");
            // Undoes the stacking done in DrawWindWidget: a pointer at 0.75 with the strength at
            // 0.5 gives a gust of 0.25. At or below the strength handle the result is 0.026.
            pFan->SetGustStrengthValue(std::max(t - (m_fWindStrengthY - m_fWindBottom) / fRange, 0.026f));
        }
        else if (m_bWindFrequencyDragging)
        {
            RecordDragUndo(pFan, "Gust frequency");
            pFan->SetGustFrequencyValue(t);
        }
        else if (m_bWindBandDragging)
        {
            const float dy = y - m_fWindBandLastY;
            m_fWindBandLastY = y;
            // A purely sideways move changes nothing and so must not record an undo step.
            // Otherwise the movement counts relative to the gauge: 40 pixels on a range of 400 add
            // 0.1 to the variance.
            if (dy != 0.0f)
            {
                RecordDragUndo(pFan, "Gust variance");
                pFan->SetGustStrengthVariance(pFan->GetGustStrengthVariance() + dy / fRange);
            }
        }
        // Shared by all four drags, after the value has been set; the property bar is then asked
        // to show the new number.
        pFan->EyePropertyContainer::Update();
        if (g_pSysApp != nullptr)
            g_pSysApp->RequestPropertyBarUpdate(false, false);
        RequestRedraw();
        return true;
    }
    // Hover flags change the gauges' colours; the gust controls only answer while gusts blow.
    const bool bGusting = rModel.IsFanWindActive() && rModel.m_pFan != nullptr && rModel.m_pFan->IsGustingEnabled();
    const bool bLodThumb = m_rLodThumb.Contains(x, y);
    const bool bLodButton = m_rLodMenuButton.Contains(x, y);
    const bool bStrength = m_rWindStrengthHandle.Contains(x, y);
    // Each test excludes the ones before it, so at most one wind control is hovered. The order is
    // the one OverlayMouseDown uses, so the highlighted control is the one a press would take.
    const bool bGust = bGusting && !bStrength && m_rWindGustHandle.Contains(x, y);
    const bool bFrequency = bGusting && !bStrength && !bGust && m_rWindFrequencyHandle.Contains(x, y);
    const bool bBand = bGusting && !bStrength && !bGust && !bFrequency && m_rWindVarianceBand.Contains(x, y);
    rbRedraw = false;
    // Cursor, flags and redraw are touched only when a flag changes, so moving about within one
    // control costs no new frame.
    if (bLodThumb != m_bLodThumbHovered || bLodButton != m_bLodMenuButtonHovered ||
        bStrength != m_bWindStrengthHovered || bGust != m_bWindGustHovered ||
        bFrequency != m_bWindFrequencyHovered || bBand != m_bWindBandHovered)
    {
        rbRedraw = true;
        // The gauges' controls show the pointing hand while the pointer is on one.
        const bool bOnControl = bLodThumb || bLodButton || bStrength || bGust || bFrequency || bBand;
        const bool bWasOnControl = m_bLodThumbHovered || m_bLodMenuButtonHovered || m_bWindStrengthHovered ||
                                   m_bWindGustHovered || m_bWindFrequencyHovered || m_bWindBandHovered;
        // Static because its address is handed to SetViewCursor; a local cursor would be gone once
        // this method returns.
        static const QCursor s_cHand(Qt::PointingHandCursor);
        if (bOnControl)
            SetViewCursor(&s_cHand);
        else if (bWasOnControl)
            SetViewCursor(nullptr);
        m_bLodThumbHovered = bLodThumb;
        m_bLodMenuButtonHovered = bLodButton;
        m_bWindStrengthHovered = bStrength;
        m_bWindGustHovered = bGust;
        m_bWindFrequencyHovered = bFrequency;
        m_bWindBandHovered = bBand;
        RequestRedraw();
    }
    // With no button held the gauges keep the moves over them: the views beneath do not hover.
    const bool bOverLod = rModel.m_bLodEnabled && rModel.m_nLodCount > 1 && !rModel.m_bLightmapRenderMode &&
                          !m_rLodSliderArea.IsEmpty() && m_rLodSliderArea.Contains(x, y);
    const bool bOverWind = rModel.IsFanWindActive() && !m_rWindWidget.IsEmpty() && m_rWindWidget.Contains(x, y);
    // While a button is held the result is false, so a drag begun in a view carries on when the
    // pointer crosses a gauge.
    return bButtonsUp && (bOverLod || bOverWind);
}

bool CTreeWindow::OverlayMouseUp()
{
    // The release of a press the gauges took is theirs too, drag or not: it is no click on the views.
    const bool bTheirs = m_bOverlayPressed || m_bLodThumbDragging || IsWindGaugeDragging();
    // The flags are cleared only after the result above has been read from them; the other way
    // round no release would count as the gauges' own.
    m_bOverlayPressed = false;
    m_bLodThumbDragging = false;
    StopWindGaugeDrags();
    return bTheirs;
}

// DrawLightmapPreview and SelectFromLightmapPreview both take the square from here, so a click is
// tested against the triangles as drawn. In a window of 1600 by 1000 the lower edge is 30, and the
// upper edge runs from 97 at v = 0 through 533.5 at 0.5 to 970 at 1.
void CTreeWindow::GetLightmapPreviewSquare(float W, float H, float v, float& rfLow, float& rfHigh)
{
    const float D = std::min(W, H);
    rfLow = 0.03f * D;
    rfHigh = (0.9f * std::clamp(v, 0.0f, 1.0f) + 0.1f) * 0.97f * D;
}

void CTreeWindow::DrawLightmapPreview()
{
    float B = 0.0f, C = 0.0f;
    GetLightmapPreviewSquare(float(m_nWidth), float(m_nHeight), float(m_vProperties[ePropLightmapView]->GetReal()),
                             B, C);
    CTreeModel& rModel = m_cTreeModel;
    m_vDrawnLightmapTexts.clear();
    // Draws a text at once and records it in m_vDrawnLightmapTexts. Texturing is turned on in each
    // call because the fills between texts need it off.
    auto Text = [&](float x, float y, int32_t nAlignment, const float* pafColor, const std::string& strText)
    {
        glEnable(GL_TEXTURE_2D);
        glColor4fv(pafColor);
        m_cLabelText.SetAlignment(nAlignment);
        glPushMatrix();
        glTranslatef(x, y, 0.0f);
        m_cLabelText.Draw(strText);
        glPopMatrix();
        SOverlayText sText;
        sText.m_fX = x;
        sText.m_fY = y;
        sText.m_nAlignment = nAlignment;
        std::copy(pafColor, pafColor + 4, sText.m_afColor);
        sText.m_strText = strText;
        m_vDrawnLightmapTexts.push_back(sText);
    };
    const int32_t nLayout = rModel.m_nUnwrapLayoutSize, nRequested = rModel.m_nUnwrapRequestedSize;
    const std::string strLayout = Format("Layout: %d ", nLayout);
    Text(B, B - 5.0f, 0, c_afNormalText, strLayout);
    if (nRequested != nLayout && nRequested > 0)
    {
        const float afOrange[4] = {1.0f, 0.6f, 0.2f, 1.0f};
        const EyeBounds cBounds = m_cLabelText.GetBounds(strLayout);
        // The second text starts where the first one ends, so the width is measured on the same
        // string. The factor is a whole-number division: a layout of 2048 for a requested 1024
        // reads x2. The condition above keeps a requested size of 0 from being divided by.
        const float fWidth = cBounds.IsValid() ? cBounds.vMax.x - cBounds.vMin.x : 0.0f;
        Text(B + fWidth, B - 5.0f, 0, afOrange, Format("(x%d requested)", nLayout / nRequested));
    }
    if (rModel.m_nUnwrapDisplaySize != nLayout)
        Text(C, B - 5.0f, 2, c_afNormalText, Format("Display: %d", rModel.m_nUnwrapDisplaySize));
    glDisable(GL_TEXTURE_2D);
    glColor4f(0.0f, 0.0f, 0.0f, 0.35f);
    Quad(B, B, C, C);

    // The layout's triangles as lines; those of a selected object, or of a node whose generator is
    // selected, in cyan.
    const std::vector<float>& vUv = rModel.m_vLightmapTriangles;
    const std::vector<EyeSandboxIcon*>& vOwners = rModel.m_vLightmapTriangleOwners;
    // Six floats make a triangle, three pairs of coordinates; an incomplete rest is dropped. A
    // coordinate u lands at B + P * u, so with B = 30 and C = 970 the value 0.5 is drawn at 500.
    const size_t nTriangles = vUv.size() / 6;
    if (nTriangles > 0)
    {
        // Saved by itself so that line mode ends with the triangles; the parts drawn after the
        // preview need filled polygons.
        glPushAttrib(GL_POLYGON_BIT);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        const float P = C - B;
        glBegin(GL_TRIANGLES);
        for (size_t t = 0; t < nTriangles; ++t)
        {
            // The owner list may be shorter than the triangle list and may hold null entries, so
            // both are checked before an owner is used.
            const bool bOwned = t < vOwners.size();
            bool bSelected = false;
            if (bOwned && vOwners[t] != nullptr)
            {
                bSelected = vOwners[t]->IsSelected();
                if (!bSelected)
                    if (CNode* pNode = dynamic_cast<CNode*>(vOwners[t]))
                        bSelected = pNode->GetGenerator() != nullptr && pNode->GetGenerator()->IsSelected();
            }
            for (size_t k = 0; k < 3; ++k)
            {
                if (bOwned)
                {
                    if (bSelected)
                        glColor4f(0.0f, 1.0f, 1.0f, 1.0f);
                    else
                        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
                }
                glVertex2f(B + P * vUv[6 * t + 2 * k], B + P * vUv[6 * t + 2 * k + 1]);
            }
        }
        glEnd();
        glPopAttrib();
    }
    glColor4fv(c_afNormalText);
    m_cLabelText.SetAlignment(2);
}

// When false, the badge keeps its box and icon but shows no text.
bool CTreeWindow::s_bShowMessageText = true;

void CTreeWindow::DrawMessageBadge(float y)
{
    m_strDrawnBadgeText.clear();
    // The id starts at -2, which stands for no message. It keeps that value when no callback is
    // set, and then no badge is drawn.
    int32_t nId = -2, nIndex = 0, nCount = 0;
    if (m_fnCurrentMessage)
        m_fnCurrentMessage(nId, nIndex, nCount);
    if (nId == -2)
        return;
    m_rMessageBadge.SetEmpty();
    const SMessageInfo* pInfo = GetGenerationMessage(nId);
    // An id without an entry or title gives an empty text, to which the position is still added
    // when there are several messages, as in " [2/5]".
    std::string strText = pInfo != nullptr && pInfo->m_strTitle != nullptr ? pInfo->m_strTitle : "";
    if (nCount > 1)
        strText += Format(" [%d/%d]", nIndex, nCount);
    if (!s_bShowMessageText)
        strText.clear();
    const float s = DisplayScale();
    const float W = float(m_nWidth);
    m_cLabelText.SetAlignment(11);
    EyeBounds cBounds = m_cLabelText.GetBounds(strText);
    if (!cBounds.IsValid())
        cBounds = EyeBounds(EyeVec3(0, 0, 0), EyeVec3(0, 0, 0));
    SOverlayRect rBadge;
    // The text ends 5 pixels from the window's right edge and the box grows to the left with its
    // length; the extra 25 * s make room for the icon in front of it.
    rBadge.m_fLeft = W - 5.0f + cBounds.vMin.x - 25.0f * s;
    rBadge.m_fRight = W - 5.0f + cBounds.vMax.x;
    rBadge.m_fBottom = y + cBounds.vMin.y - 5.0f;
    rBadge.m_fTop = y + cBounds.vMax.y + 5.0f;

    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    if (m_bMessageBadgeHovered)
        glColor4f(0.2f, 0.2f, 0.2f, 1.0f);
    else
        glColor4f(69.0f / 255.0f, 71.0f / 255.0f, 73.0f / 255.0f, 1.0f);
    Quad(rBadge.m_fLeft, rBadge.m_fBottom, W, rBadge.m_fTop);
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    // An open strip of three sides: the fourth lies on the window's edge.
    glBegin(GL_LINE_STRIP);
    glVertex2f(W, rBadge.m_fTop);
    glVertex2f(rBadge.m_fLeft, rBadge.m_fTop);
    glVertex2f(rBadge.m_fLeft, rBadge.m_fBottom);
    glVertex2f(W, rBadge.m_fBottom);
    glEnd();
    glEnable(GL_TEXTURE_2D);
    if (m_bMessageBadgeHovered)
        glColor4f(1.0f, 1.0f, 0.4f, 1.0f);
    else
        glColor4f(238.0f / 255.0f, 238.0f / 255.0f, 238.0f / 255.0f, 1.0f);
    for (int i = 0; i < 2; ++i)
    {
        glPushMatrix();
        glTranslatef(W - 5.0f, y, 0.0f);
        m_cLabelText.Draw(strText);
        glPopMatrix();
    }
    // The message's kind as an icon square at the badge's lower-left corner.
    m_nDrawnBadgeIcon = -1;
    const int nSeverity = pInfo != nullptr ? pInfo->m_nSeverity : -1;
    // Severities 0 and 1 share the first icon, 2 and 3 have their own, and anything else, such as
    // a message without an entry, gives -1. The test below checks the index before it binds, so -1
    // never reaches the array.
    const int nIcon = nSeverity == 0 || nSeverity == 1 ? 0 : nSeverity == 2 ? 1 : nSeverity == 3 ? 2 : -1;
    if (nIcon >= 0 && m_acMessageIcons[nIcon].Bind())
    {
        // A fifth taller than the box, so the icon rises above its upper edge: 24 pixels for a
        // badge of 20.
        const float fSide = 1.2f * (rBadge.m_fTop - rBadge.m_fBottom);
        const float x0 = rBadge.m_fLeft, y0 = rBadge.m_fBottom;
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, 0.0f);
        glVertex2f(x0, y0);
        glTexCoord2f(1.0f, 0.0f);
        glVertex2f(x0 + fSide, y0);
        glTexCoord2f(1.0f, 1.0f);
        glVertex2f(x0 + fSide, y0 + fSide);
        glTexCoord2f(0.0f, 1.0f);
        glVertex2f(x0, y0 + fSide);
        glEnd();
        m_nDrawnBadgeIcon = nIcon;
    }
    // Stored last, after the box has been measured and drawn; IsOverMessageBadge tests the pointer
    // against it for hover and clicks.
    m_rMessageBadge = rBadge;
    m_strDrawnBadgeText = strText;
    glColor4fv(c_afNormalText);
}
