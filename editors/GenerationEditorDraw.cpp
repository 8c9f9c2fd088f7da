// What the generation editor draws for a model: links, the icon of every generator with its badges
// and statistics, names, force markers, the Forces and Collision icons and the overlays (start hint,
// hover feedback, totals and drag feedback).
#include "editors/GenerationEditor.h"

#include "eye/EyeSysApp.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/Node.h"
#include "model/tree/MessageTable.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"
#include "widgets/MiniColorDialog.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr float c_fPi = 3.14159265358979f;

// The count with comma thousands separators ("1,234,567").
std::string GroupThousands(int64_t nCount)
{
    const bool bNegative = nCount < 0;
    const std::string strDigits = std::to_string(bNegative ? -nCount : nCount);
    std::string strText;
    for (size_t i = 0; i < strDigits.size(); ++i)
    {
        // A comma goes in front of a digit when the digits still to come, that one included, are a
        // multiple of three; the test on i stops a leading comma. For 1234567 this hits i = 1 (six
        // left) and i = 4 (three left).
        if (i != 0 && (strDigits.size() - i) % 3 == 0)
            strText += ',';
        strText += strDigits[i];
    }
    return bNegative ? "-" + strText : strText;
}

// The format must consume exactly one double. Text longer than 63 characters is cut off by the
// buffer.
std::string Format(const char* szFormat, double dValue)
{
    char szText[64];
    std::snprintf(szText, sizeof(szText), szFormat, dValue);
    return szText;
}

// A packed colour (red in the lowest byte) as four floats.
void SetPackedColor(uint32_t uColor)
{
    glColor4f(static_cast<float>(uColor & 0xFFu) / 255.0f, static_cast<float>((uColor >> 8) & 0xFFu) / 255.0f,
              static_cast<float>((uColor >> 16) & 0xFFu) / 255.0f,
              static_cast<float>((uColor >> 24) & 0xFFu) / 255.0f);
}

// A force without the colour property falls back to opaque white.
uint32_t ForceColor(CForceObject* pForce)
{
    EyeProperty* pColor = pForce->FindProperty("Force:Color");
    return pColor != nullptr ? pColor->GetColor() : 0xFFFFFFFFu;
}
} // namespace

// Samples a link in layout coordinates, with a point count that follows its length on screen. At
// distance 10, 0.02 units per pixel and density 0.1 the link is 500 pixels long, which gives 2 +
// 50 = 52 points. nMinimum raises short links, and the result never has fewer than two points.
std::vector<EyeVec2> CGenerationEditor::LinkCurvePoints(const EyeVec2& p, const EyeVec2& q,
                                                        float fUnitsPerPixel, float fDensity, int nMinimum)
{
    const float fDistance = std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y));
    int n = 2;
    // Without a positive scale the division is skipped, and the count stays at 2 until the minimum
    // is applied.
    if (fUnitsPerPixel > 0.0f)
        n = 2 + static_cast<int>(fDensity * fDistance / fUnitsPerPixel);
    n = std::max(n, nMinimum);
    // A view zoomed beyond any use would ask for millions of points.
    n = std::min(n, 4096);
    std::vector<EyeVec2> vPoints;
    vPoints.reserve(static_cast<size_t>(n));
    const float fFrom = p.x + 0.5f, fTo = q.x - 0.5f;
    for (int i = 0; i < n; ++i)
    {
        const float t = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
        // A logistic curve: as t goes from 0 to 1, s rises from about 0.0025 through 0.5 to about
        // 0.9975. Since y moves evenly while x follows s, the link runs nearly along y at both
        // ends and crosses over in the middle.
        const float s = 1.0f / (1.0f + std::pow(2.7182817f, -(12.0f * t - 6.0f)));
        vPoints.emplace_back(fFrom + (fTo - fFrom) * s, p.y + (q.y - p.y) * t);
    }
    return vPoints;
}

// Picks the one statistic that the mode asks for; mode 3 with 1234567 polygons gives "1,234,567
// polys". Mode 0 and unknown modes give an empty text.
std::string CGenerationEditor::StatisticsText(int nMode, float fComputeMs, float fPerNodeMs,
                                              int64_t nPolygons)
{
    switch (nMode)
    {
    case 1:
        return Format("%.1f ms", fComputeMs);
    case 2:
        return Format("%.1f ms", fPerNodeMs);
    case 3:
        return GroupThousands(nPolygons) + " polys";
    default:
        return std::string();
    }
}

std::string CGenerationEditor::TotalText(int64_t nNodes)
{
    return "Total: " + GroupThousands(nNodes);
}

// While the colour dialog is visible a selected generator loses its black and yellow look, so that
// its own icon colours can be seen. DrawName and the drag drawing ask IsSelected directly and stay
// yellow.
bool CGenerationEditor::IsSelectedLook(CGenerator* pGenerator) const
{
    const bool bDialogOpen = m_pColorDialog != nullptr && m_pColorDialog->isVisible();
    return pGenerator->IsSelected() && !bDialogOpen;
}

// Each pointer must lead to two consecutive floats, x then y, in layout coordinates. The curve is
// computed in layout space and only then converted point by point, so its shape turns with the
// orientation. Colour, line width and disabled texturing are up to the caller.
void CGenerationEditor::DrawLinkCurve(const float* pFrom, const float* pTo)
{
    const std::vector<EyeVec2> vPoints = LinkCurvePoints(EyeVec2(pFrom[0], pFrom[1]), EyeVec2(pTo[0], pTo[1]),
                                                         m_cGrid.GetUnitsPerPixel(), 0.1f, 20);
    glBegin(GL_LINE_STRIP);
    for (const EyeVec2& v : vPoints)
    {
        const EyeVec2 w = LayoutToView(v);
        glVertex2f(w.x, w.y);
    }
    glEnd();
}

// Each link is built from back to front: marks, shadow, line, then the picture and node count at
// its middle. On return texturing is off and the font size is 0.75, which later drawing such as
// DrawName relies on because it sets no size itself.
void CGenerationEditor::DrawLinks()
{
    glDisable(GL_TEXTURE_2D);
    glLineWidth(1.5f * m_fLineWidth);
    m_cFont.SetSize(0.45f);
    for (CLink* pLink : m_pTreeModel->m_vLinks)
    {
        CGenerator* pParent = pLink != nullptr ? pLink->GetParent() : nullptr;
        CGenerator* pChild = pLink != nullptr ? pLink->GetChild() : nullptr;
        // Links with a dragged end are left out here; DrawDragLinks draws those whose child is
        // dragged. Fade policy 2, which also keeps DrawGenerator from drawing a generator, is
        // tested on the child alone.
        if (pParent == nullptr || pChild == nullptr || pParent->m_bDragged || pChild->m_bDragged ||
            pChild->m_eFadePolicy == 2)
            continue;
        const EyeVec2 a = pParent->GetGraphPosition(m_fAnimFraction);
        const EyeVec2 b = pChild->GetGraphPosition(m_fAnimFraction);
        // When both ends carry the mark flag, a row of tinted shadow pictures is laid along the
        // link. It is drawn before the line so that the line stays on top, and its density of 0.3
        // is three times that of the line.
        if (pParent->GetGraphMarkFlag() && pChild->GetGraphMarkFlag())
        {
            BindEditorTexture(eGenTexShadow);
            glColor4f(0.3f, 0.5f, 0.65f, 1.0f);
            for (const EyeVec2& v : LinkCurvePoints(a, b, m_cGrid.GetUnitsPerPixel(), 0.3f, 20))
                DrawIconQuad(&v.x, 1.25f, 1.0f, 0.0f);
            glDisable(GL_TEXTURE_2D);
        }
        const EyeVec2 aShadow = a + EyeVec2(0.05f, 0.0f), bShadow = b + EyeVec2(0.05f, 0.0f);
        glColor4f(0.0f, 0.0f, 0.0f, 0.1f);
        DrawLinkCurve(&aShadow.x, &bShadow.x);
        if (pLink->IsSelected())
            glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
        else
            glColor4f(0.9f, 0.93f, 0.9f, 1.0f);
        DrawLinkCurve(&a.x, &b.x);

        // No colour is set for the picture and the count, so they take the colour of the line
        // above and turn yellow with a selected link.
        const EyeVec2 m = (a + b) * 0.5f;
        BindEditorTexture(eGenTexLink);
        DrawIconQuad(&m.x, 0.4f, 1.0f, 0.0f);
        m_cFont.SetAlignment(3);
        // Text is placed in view coordinates, while icon quads take layout points. In landscape a
        // layout point (x, y) appears at (y, -x), so a middle at (3, 2) puts the count at (2,
        // -3.3); in portrait it goes to (3.24, 2).
        if (s_bLandscape)
            DrawTextAt(m.y, -m.x - 0.3f, pChild->GetNodeCountText());
        else
            DrawTextAt(m.x + 0.24f, m.y, pChild->GetNodeCountText());
        glDisable(GL_TEXTURE_2D);
    }
    m_cFont.SetSize(0.75f);
}

// The order of the quads is the layering: shadow, highlight, background, icon and border, then the
// badges, each over what came before. The fade factor goes into the alpha of every colour set
// here, so the generator fades as a whole.
void CGenerationEditor::DrawGenerator(CGenerator* g)
{
    // Dragged generators are drawn by DrawDragFeedback at the mouse instead.
    if (g->m_bDragged || g->m_eFadePolicy == 2)
        return;
    const EyeVec2 p = g->GetGraphPosition(m_fAnimFraction);
    const float f = g->GetFadeFactor(m_fAnimFraction);
    const bool bSelected = IsSelectedLook(g);

    BindEditorTexture(eGenTexShadow);
    glColor4f(0.0f, 0.0f, 0.0f, 0.5f * f);
    const EyeVec2 vShadow(p.x, p.y - 0.15f);
    DrawIconQuad(&vShadow.x, 2.2f, 1.0f, 0.0f);

    // The highlight is drawn first and is larger than the icon, 2.3 against 2.0, so it reaches
    // past the icon's edge.
    if (g->UsesSelectedForce() || g->m_bForceMarked)
    {
        BindEditorTexture(eGenTexHighlight);
        glColor4f(1.0f, 1.0f, 0.0f, f);
        DrawIconQuad(&p.x, 2.3f, 1.0f, 0.0f);
    }

    float afBack[4], afFore[4];
    g->GetBackgroundIconColor(afBack);
    g->GetForegroundIconColor(afFore);
    BindEditorTexture(eGenTexBlank);
    if (bSelected)
        glColor4f(0.0f, 0.0f, 0.0f, f);
    else
        glColor4f(afBack[0], afBack[1], afBack[2], f);
    DrawIconQuad(&p.x, 2.0f, 1.0f, 0.0f);

    const int32_t nWindLevel = g->GetEditorNodeValue();
    const bool bWindLevel = nWindLevel >= 1 && nWindLevel <= 4;
    // The factor scales the colour and leaves alpha alone: a selected icon goes from (1, 1, 0) to
    // (0.2, 0.2, 0) while its fade is unchanged.
    const float e = (m_pTreeModel->IsFanWindActive() && bWindLevel) ? 0.2f : 1.0f;

    if (g->m_bActive)
        BindGeneratorIcon(g);
    else
        BindEditorTexture(eGenTexInactive);
    if (bSelected)
        glColor4f(e, e, 0.0f, f);
    else
        glColor4f(afFore[0] * e, afFore[1] * e, afFore[2] * e, f);
    DrawIconQuad(&p.x, 2.0f, 1.0f, 0.0f);

    BindEditorTexture(eGenTexBorder);
    if (bSelected)
        glColor4f(e, e, 0.0f, f);
    else
        glColor4f(0.0f, 0.0f, 0.0f, f);
    DrawIconQuad(&p.x, 2.0f, 1.0f, 0.0f);

    if (bWindLevel)
    {
        // The current colour is saved here and in the hover block below because the hidden picture
        // further down sets none and must find the border colour still active.
        glPushAttrib(GL_CURRENT_BIT);
        BindEditorTexture(eGenTexBlank);
        glColor4f(0.0f, 0.0f, 0.0f, f);
        DrawIconQuad(&p.x, 2.0f, 1.0f, 0.0f);
        const float fOldSize = m_cFont.GetSize();
        const int32_t nOldAlignment = m_cFont.GetAlignment();
        m_cFont.SetSize(1.5f);
        m_cFont.SetAlignment(4);
        if (bSelected)
            glColor4f(1.0f, 1.0f, 0.0f, f);
        else
            glColor4f(1.0f, 1.0f, 1.0f, f);
        const std::string strDigit =
            CTreeModel::GetWindMode(m_pTreeModel) == 8 ? std::string("W") : std::to_string(nWindLevel);
        const EyeVec2 v = LayoutToView(p);
        // Drawing the text twice in the same place makes its blended edges stronger.
        for (int i = 0; i < 2; ++i)
            DrawTextAt(v.x, v.y, strDigit);
        m_cFont.SetSize(fOldSize);
        m_cFont.SetAlignment(nOldAlignment);
        glPopAttrib();
    }

    if (g == m_pHoverGenerator)
    {
        glPushAttrib(GL_CURRENT_BIT);
        BindEditorTexture(eGenTexRing);
        glColor4f(1.0f, 1.0f, 1.0f, f);
        DrawIconQuad(&p.x, 2.0f, 1.0f, 0.0f);
        glPopAttrib();
    }

    if (g->IsHiddenOrIsolated())
    {
        // Drawn in the border colour: black, or yellow for a selected generator.
        BindEditorTexture(eGenTexHidden);
        DrawIconQuad(&p.x, 2.0f, 1.0f, 0.0f);
    }

    if (g->m_bCollapsed)
    {
        // Descendants are not visible under a collapsed generator, so a selection among them is
        // shown by switching both group pictures to their selected form.
        bool bDescendantSelected = false;
        std::vector<CGenerator*> vDescendants;
        m_pTreeModel->GetDescendants(g, vDescendants);
        for (CGenerator* pDescendant : vDescendants)
            bDescendantSelected = bDescendantSelected || pDescendant->IsSelected();
        // Both offsets mean one unit below the generator on screen, because layout +x points down
        // in landscape.
        const EyeVec2 q = s_bLandscape ? EyeVec2(p.x + 1.0f, p.y) : EyeVec2(p.x, p.y - 1.0f);
        glColor4f(1.0f, 1.0f, 1.0f, f);
        BindEditorTexture(bDescendantSelected ? eGenTexGroupTopSelected : eGenTexGroupTop);
        DrawIconQuad(&q.x, 2.0f, 0.5f, 0.0f);
        BindEditorTexture(bDescendantSelected ? eGenTexGroupBottomSelected : eGenTexGroupBottom);
        DrawIconQuad(&q.x, 2.0f, 0.5f, 0.0f);
    }

    const std::vector<SMessageSet>& vMessages = g->m_cMessages.m_vMessages;
    if (!vMessages.empty())
    {
        // The message with the lowest number decides the badge, whatever the severity of the
        // others. A number without a table entry counts as severity 3 and shows as a note.
        int32_t nLowest = vMessages.front().m_nMessage;
        for (const SMessageSet& rSet : vMessages)
            nLowest = std::min(nLowest, rSet.m_nMessage);
        const SMessageInfo* pInfo = GetGenerationMessage(nLowest);
        const int32_t nSeverity = pInfo != nullptr ? pInfo->m_nSeverity : 3;
        // Severities 0 and 1 are errors, 2 warnings; 3 and anything else a note.
        int32_t nBadge = eGenTexNote;
        if (nSeverity == 0 || nSeverity == 1)
            nBadge = eGenTexError;
        else if (nSeverity == 2)
            nBadge = eGenTexWarning;
        BindEditorTexture(nBadge);
        // The two angles give the same place on screen, up and to the left. In portrait, 160
        // degrees gives an offset of about (-1.03, 0.38). In landscape, 250 degrees gives (-0.38,
        // -1.03) in the layout, which the view shows as (-1.03, 0.38).
        const float fAngle = (s_bLandscape ? 250.0f : 160.0f) * c_fPi / 180.0f;
        const EyeVec2 vBadge = p + EyeVec2(1.1f * std::cos(fAngle), 1.1f * std::sin(fAngle));
        if (g == m_pHoverMessageGenerator)
            glColor4f(1.0f, 1.0f, 0.5f, f);
        else
            glColor4f(1.0f, 1.0f, 1.0f, f);
        DrawIconQuad(&vBadge.x, 1.0f, 1.0f, 0.0f);
    }

    if (g->m_bHandDrawn)
    {
        // Again one screen offset for both orientations: (0.5, 0.5) in landscape layout is seen as
        // (0.5, -0.5). The picture of the next block works the same way and ends up at (-0.75,
        // -0.5).
        const EyeVec2 q = s_bLandscape ? EyeVec2(p.x + 0.5f, p.y + 0.5f) : EyeVec2(p.x + 0.5f, p.y - 0.5f);
        glColor4f(1.0f, 1.0f, 1.0f, f);
        BindEditorTexture(eGenTexHandDrawn);
        DrawIconQuad(&q.x, 2.0f, 1.0f, 0.0f);
        if (g->m_bHandDrawnTarget)
        {
            BindEditorTexture(eGenTexTarget);
            DrawIconQuad(&q.x, 2.0f, 1.0f, 0.0f);
        }
    }
    if (!g->m_bHandDrawnSource)
    {
        const EyeVec2 q = s_bLandscape ? EyeVec2(p.x + 0.5f, p.y - 0.75f) : EyeVec2(p.x - 0.75f, p.y - 0.5f);
        glColor4f(1.0f, 1.0f, 1.0f, f);
        BindEditorTexture(eGenTexNotHandDrawnSource);
        DrawIconQuad(&q.x, 1.0f, 1.0f, 0.0f);
    }

    if (CNode* pTemplate = g->GetTemplateNode())
    {
        glColor4f(1.0f, 1.0f, 1.0f, f);
        // The two overlays are independent; when both apply, beta is drawn over lock in the same
        // quad.
        if (pTemplate->ShowsLockOverlay())
        {
            BindEditorTexture(eGenTexLock);
            DrawIconQuad(&p.x, 2.0f, 1.0f, 0.0f);
        }
        if (pTemplate->ShowsBetaOverlay())
        {
            BindEditorTexture(eGenTexBeta);
            DrawIconQuad(&p.x, 2.0f, 1.0f, 0.0f);
        }
    }

    // The pass number is stored from zero and shown from one, so a stored 1 reads "pass 2".
    // Generators in pass zero get no label.
    if (g->m_nComputePass != 0)
    {
        glColor4f(0.0f, 0.0f, 0.0f, f);
        m_cFont.SetSize(0.4f);
        m_cFont.SetAlignment(2);
        char szPass[32];
        std::snprintf(szPass, sizeof(szPass), "pass %d", static_cast<int>(g->m_nComputePass + 1));
        if (s_bLandscape)
            DrawTextAt(p.y - 0.8f, -p.x - 0.8f, szPass);
        else
            DrawTextAt(p.x - 0.8f, p.y - 0.8f, szPass);
        m_cFont.SetSize(0.75f);
    }

    if (m_eTimesMode != 0)
    {
        glColor4f(0.0f, 0.0f, 0.0f, f);
        m_cFont.SetSize(0.4f);
        m_cFont.SetAlignment(2);
        // A mode that StatisticsText does not know leaves this line empty, but the extra text
        // lines below are still drawn.
        const std::string strStatistics = StatisticsText(m_eTimesMode, g->m_fUpdateMilliseconds,
                                                         g->GetComputeTimePerNode(), g->m_nPrimitiveTotal);
        if (s_bLandscape)
            DrawTextAt(p.y - 0.4f, -p.x - 0.8f, strStatistics);
        else
            DrawTextAt(p.x - 0.8f, p.y - 0.4f, strStatistics);
        glColor4f(0.2f, 0.2f, 0.2f, f);
        for (size_t k = 0; k < g->m_vTextLines.size(); ++k)
        {
            // Lines are 0.4 apart and start two steps down: the first is 0.8 below the centre, the
            // second 1.2.
            const float fDown = 0.4f * float(k + 2);
            if (s_bLandscape)
                DrawTextAt(p.y - fDown, -p.x - 1.0f, g->m_vTextLines[k]);
            else
                DrawTextAt(p.x - 1.0f, p.y - fDown, g->m_vTextLines[k]);
        }
        m_cFont.SetSize(0.75f);
    }
    glDisable(GL_TEXTURE_2D);
}

// Sets neither font size nor alignment, so the caller must have both in place. A name is drawn for
// a selected or hovered generator even when showing all names is off.
void CGenerationEditor::DrawName(CGenerator* g)
{
    const bool bSelected = g->IsSelected();
    const bool bHover = g == m_pHoverGenerator;
    if (g->m_bDragged || g->m_eFadePolicy == 2 || !(s_bShowAllNames || bSelected || bHover))
        return;
    const EyeVec2 p = g->GetGraphPosition(m_fAnimFraction);
    const float f = g->GetFadeFactor(m_fAnimFraction);
    m_cFont.SetShadow(false);
    if (bSelected)
        glColor4f(1.0f, 1.0f, 0.0f, f);
    else
        glColor4f(0.1f, 0.1f, 0.1f, f);
    // Zero asks for the whole name, as for bWhole in DrawDraggedName; other names are held to a
    // width of 4.
    const float fMaxWidth = (bSelected || bHover) ? 0.0f : 4.0f;
    const EyeVec2 v = s_bLandscape ? EyeVec2(p.y, -p.x + 0.9f) : EyeVec2(p.x, p.y + 0.9f);
    DrawTextAt(v.x, v.y, g->GetName(), fMaxWidth);
    if (bSelected)
        DrawTextAt(v.x, v.y, g->GetName(), fMaxWidth);
}

// The counterpart of DrawName for a generator under drag: the position is passed in, since it
// follows the mouse and not the graph. The caller sets font size and alignment.
void CGenerationEditor::DrawDraggedName(CGenerator* g, const float* pPoint, float fAlpha)
{
    const bool bWhole = g->IsSelected() || g == m_pHoverGenerator;
    if (g->IsSelected())
        glColor4f(1.0f, 1.0f, 0.0f, fAlpha);
    else
        glColor4f(0.1f, 0.1f, 0.1f, fAlpha);
    const EyeVec2 v =
        s_bLandscape ? EyeVec2(pPoint[1], -pPoint[0] + 0.9f) : EyeVec2(pPoint[0], pPoint[1] + 0.9f);
    DrawTextAt(v.x, v.y, g->GetName(), bWhole ? 0.0f : 4.0f);
}

// The first pass draws the markers of all forces, the second draws those of selected forces again
// in yellow, so that they lie on top. Each marker drawn is also recorded in m_vForceMarkers with
// its quad and force. During a drag nothing is drawn or recorded.
void CGenerationEditor::DrawForceMarkers()
{
    if (!m_mapDragged.empty())
        return;
    std::vector<CGenerator*> vGenerators;
    for (int nPass = 0; nPass < 2; ++nPass)
    {
        // The angles restart before each pass so that a marker lands in the same place both times.
        for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
            pGenerator->m_fForceMarkerAngle = 0.0f;
        for (CForceObject* pForce : m_pTreeModel->m_vForces)
        {
            if (pForce == nullptr)
                continue;
            vGenerators.clear();
            pForce->GetGenerators(vGenerators);
            const bool bSelected = pForce->IsSelected();
            const bool bHovered = m_pHoverForceMarker != nullptr && m_pHoverForceMarker->m_pForce == pForce;
            for (CGenerator* pGenerator : vGenerators)
            {
                if (pGenerator == nullptr)
                    continue;
                // The angle must be taken before the skip below. If unselected forces did not use
                // up their angle in the second pass, the markers of selected forces would move
                // away from where the first pass drew them.
                const float fAngle = (pGenerator->NextForceMarkerAngle() + 200.0f) * c_fPi / 180.0f;
                if (nPass == 1 && !bSelected)
                    continue;
                const EyeVec2 p = pGenerator->GetGraphPosition(m_fAnimFraction);
                const EyeVec2 q = s_bLandscape
                                      ? p + EyeVec2(-0.75f * std::cos(fAngle), 0.75f * std::sin(fAngle))
                                      : p + EyeVec2(0.75f * std::cos(fAngle), 0.75f * std::sin(fAngle));
                BindEditorTexture(eGenTexDot);
                if (nPass == 1 || bHovered)
                    glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
                else
                    SetPackedColor(ForceColor(pForce));
                DrawIconQuad(&q.x, 0.65f, 1.0f, 0.0f);
                // Recorded directly after the draw so that the entry belongs to this quad. A
                // selected force gets one entry per pass for each of its generators.
                m_vForceMarkers.push_back(SForceMarker{m_cLastQuad, pForce});
            }
        }
    }
    glDisable(GL_TEXTURE_2D);
}

void CGenerationEditor::DrawForcesIcon()
{
    DrawSceneObjectIcon(m_vForcesIconPos, m_pTreeModel->m_nSelectedForces > 0, m_pTreeModel->m_vForces.size(),
                        eGenTexForce, "Forces");
}

void CGenerationEditor::DrawCollisionIcon()
{
    DrawSceneObjectIcon(m_vCollisionIconPos, m_pTreeModel->m_nSelectedCollisionObjects > 0,
                        m_pTreeModel->m_vCollisionObjects.size(), eGenTexCollision, "Collision");
}

static_assert(eGenTexForceHover == eGenTexForce + 1 && eGenTexCollisionHover == eGenTexCollision + 1,
              "each scene-object picture is followed by its hover picture");

// The position is a layout point. The texture passed must have its hover picture right after it,
// because a selected icon uses that one.
void CGenerationEditor::DrawSceneObjectIcon(const EyeVec2& x, bool bSelected, size_t nCount, int nTexture,
                                            const char* szLabel)
{
    if (bSelected)
    {
        BindEditorTexture(eGenTexObjectSelected);
        glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
        DrawIconQuad(&x.x, 1.32f, 1.0f, 0.0f);
    }
    // The hover picture follows its plain one in the texture list.
    BindEditorTexture(bSelected ? nTexture + 1 : nTexture);
    // An empty list leaves the icon visible but faded to 35 percent.
    glColor4f(1.0f, 1.0f, 1.0f, nCount > 0 ? 1.0f : 0.35f);
    DrawIconQuad(&x.x, 1.32f, 1.0f, 0.0f);

    // Label and count are offset in view coordinates, so they keep their place in both
    // orientations: the label 0.66 up, half the icon's size of 1.32, and the count towards the
    // upper right corner.
    const EyeVec2 v = LayoutToView(x);
    m_cFont.SetSize(0.375f);
    m_cFont.SetAlignment(10);
    glColor4f(0.1f, 0.1f, 0.1f, 1.0f);
    DrawTextAt(v.x, v.y + 0.66f, szLabel);
    m_cFont.SetSize(0.28125f);
    m_cFont.SetAlignment(3);
    glColor4f(1.0f, 1.0f, 1.0f, 0.8f);
    DrawTextAt(v.x + 0.462f, v.y + 0.462f, GroupThousands(static_cast<int64_t>(nCount)));
    m_cFont.SetSize(0.75f);
    glDisable(GL_TEXTURE_2D);
}

// Drawn over the finished graph, with the dragged generators last so that they cover the other
// overlays. The start hint appears only while the model has exactly one generator.
void CGenerationEditor::DrawOverlays()
{
    if (m_pTreeModel->m_vGenerators.size() == 1)
    {
        m_cFont.SetSize(0.5625f);
        glColor4f(0.9f, 0.9f, 0.9f, 1.0f);
        if (s_bLandscape)
        {
            m_cFont.SetAlignment(9);
            DrawTextAt(3.0f, 0.0f, "Add to this generator");
            DrawTextAt(3.0f, -0.5625f, "to begin modeling");
        }
        else
        {
            m_cFont.SetAlignment(10);
            DrawTextAt(0.0f, 4.0f, "Add to this generator");
            DrawTextAt(0.0f, 4.0f - 0.5625f, "to begin modeling");
        }
        m_cFont.SetSize(0.75f);
        // The text before this leaves texturing on, and the hint line needs it off.
        glDisable(GL_TEXTURE_2D);
        glColor4f(208.0f / 255.0f, 212.0f / 255.0f, 217.0f / 255.0f, 1.0f);
        glBegin(GL_LINES);
        if (s_bLandscape)
        {
            glVertex2f(3.0f, 0.0f);
            glVertex2f(1.5f, 0.0f);
        }
        else
        {
            glVertex2f(0.0f, 3.4375f);
            glVertex2f(0.0f, 2.5f);
        }
        glEnd();
        BindEditorTexture(eGenTexArrow);
        // The arrow takes a layout point while the line above uses view coordinates. In landscape
        // (0, 1.5) is seen at (1.5, 0), which is where that line ends; in portrait both are (0,
        // 2.5).
        const EyeVec2 vArrow(0.0f, s_bLandscape ? 1.5f : 2.5f);
        DrawIconQuad(&vArrow.x, 0.5f, 1.0f, s_bLandscape ? -90.0f : 0.0f);
    }

    // Marks the generator under the mouse during a drag, as long as the hand cursor is active.
    if (!m_mapDragged.empty() && m_pHoverGenerator != nullptr && m_bHandCursor)
    {
        BindEditorTexture(eGenTexCrosshair);
        glColor4f(0.75f, 1.0f, 1.0f, 1.0f);
        const EyeVec2 p = m_pHoverGenerator->GetGraphPosition(m_fAnimFraction);
        DrawIconQuad(&p.x, 2.0f, 1.0f, 0.0f);
    }

    const EyeVec2 m = ViewToLayout(m_cGrid.GetMouse());
    // Compares squared distances, which saves the root. The radius of 0.66 is half the icon size:
    // a mouse 0.3 and 0.5 away gives 0.34, below 0.4356, and counts as a hit.
    auto Near = [&m](const EyeVec2& c, float r)
    { return (m.x - c.x) * (m.x - c.x) + (m.y - c.y) * (m.y - c.y) < r * r; };
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // The hover picture is drawn at full opacity, even for a list that is empty.
    if (Near(m_vForcesIconPos, 0.66f))
    {
        BindEditorTexture(eGenTexForceHover);
        DrawIconQuad(&m_vForcesIconPos.x, 1.32f, 1.0f, 0.0f);
    }
    if (Near(m_vCollisionIconPos, 0.66f))
    {
        BindEditorTexture(eGenTexCollisionHover);
        DrawIconQuad(&m_vCollisionIconPos.x, 1.32f, 1.0f, 0.0f);
    }

    if (!m_mapDragged.empty() && HasDragMoved())
        DrawDragLinks();

    int64_t nNodes = 0;
    double dSelectedMs = 0.0;
    for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
    {
        // The node total covers all generators, the time only the selected ones.
        nNodes += pGenerator->GetNodeCount();
        if (pGenerator->IsSelected())
            dSelectedMs += pGenerator->m_fUpdateMilliseconds;
    }
    m_cFont.SetSize(0.28125f);
    glColor4f(1.0f, 1.0f, 1.0f, 0.8f);
    if (s_bLandscape)
    {
        m_cFont.SetAlignment(0);
        DrawTextAt(0.0f, -1.0f, TotalText(nNodes));
    }
    else
    {
        m_cFont.SetAlignment(2);
        DrawTextAt(-1.0f, 0.0f, TotalText(nNodes));
    }
    if (m_eTimesMode == 1 && dSelectedMs > 0.0)
    {
        const std::string strSelected = Format("Selected: %.1f ms", dSelectedMs);
        if (s_bLandscape)
        {
            m_cFont.SetAlignment(2);
            DrawTextAt(0.0f, 1.0f, strSelected);
        }
        else
        {
            m_cFont.SetAlignment(0);
            DrawTextAt(1.0f, 0.0f, strSelected);
        }
    }
    m_cFont.SetSize(0.75f);
    glDisable(GL_TEXTURE_2D);
    DrawDragFeedback();
}

// Draws faint links for the generators being dragged. The child decides: its link is drawn whether
// the parent is dragged along or stays in place.
void CGenerationEditor::DrawDragLinks()
{
    glDisable(GL_TEXTURE_2D);
    glLineWidth(1.5f * m_fLineWidth);
    glColor4f(1.0f, 1.0f, 1.0f, 0.2f);
    const EyeVec2 m = ViewToLayout(m_cGrid.GetMouse());
    for (CLink* pLink : m_pTreeModel->m_vLinks)
    {
        CGenerator* pParent = pLink != nullptr ? pLink->GetParent() : nullptr;
        CGenerator* pChild = pLink != nullptr ? pLink->GetChild() : nullptr;
        if (pParent == nullptr || pChild == nullptr || m_mapDragged.count(pChild) == 0)
            continue;
        auto EndOf = [&](CGenerator* g)
        {
            const auto it = m_mapDragged.find(g);
            // A dragged end sits at the mouse plus its stored offset; any other end is at its
            // current animated graph position.
            return it != m_mapDragged.end() ? m + it->second : g->GetGraphPosition(m_fAnimFraction);
        };
        const EyeVec2 a = EndOf(pParent), b = EndOf(pChild);
        glBegin(GL_LINE_STRIP);
        // A density of 2.1 puts about two points on each pixel of distance, so the cut below falls
        // close to its radius. At 0.02 units per pixel that is 105 points per unit, up to the
        // limit of 4096.
        for (const EyeVec2& v : LinkCurvePoints(a, b, m_cGrid.GetUnitsPerPixel(), 2.1f, 0))
        {
            const float da = std::hypot(v.x - a.x, v.y - a.y), db = std::hypot(v.x - b.x, v.y - b.y);
            // Points within 0.85 of either end are dropped, because the dragged icons are mostly
            // transparent and the line would show through. Ends that are very close together may
            // leave no line at all.
            if (da <= 0.85f || db <= 0.85f)
                continue;
            const EyeVec2 w = LayoutToView(v);
            glVertex2f(w.x, w.y);
        }
        glEnd();
    }
    m_cFont.SetSize(0.75f);
}

// Draws the drop slot under the mouse, then every dragged generator with its shadow, then the
// names. It does nothing unless a drag is under way.
void CGenerationEditor::DrawDragFeedback()
{
    if (m_mapDragged.empty())
        return;
    const EyeVec2 m = ViewToLayout(m_cGrid.GetMouse());
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    for (const SDropSlot& rSlot : m_vDropSlots)
    {
        const SGridBox& r = rSlot.m_cRect;
        // The borders do not count as inside, so a mouse exactly on the edge between two slots
        // selects neither.
        if (!(m.x > r.fMinX && m.x < r.fMaxX && m.y > r.fMinY && m.y < r.fMaxY))
            continue;
        const float fMidY = (r.fMinY + r.fMaxY) / 2.0f;
        // Side 0 puts the picture 1.5 from the left edge, side 1 in the middle and any other value
        // 1.5 from the right edge. For a box from 2 to 8 that is 3.5, 5 or 6.5.
        const float fX = rSlot.m_nSide == 0   ? r.fMinX + 1.5f
                         : rSlot.m_nSide == 1 ? (r.fMinX + r.fMaxX) / 2.0f
                                              : r.fMaxX - 1.5f;
        const EyeVec2 v(fX, fMidY);
        BindEditorTexture(eGenTexDrop);
        DrawIconQuad(&v.x, 2.0f, 1.0f, 0.0f);
    }
    for (const auto& rEntry : m_mapDragged)
    {
        const EyeVec2 q = m + rEntry.second;
        const EyeVec2 vShadow(q.x, q.y - 0.15f);
        BindEditorTexture(eGenTexShadow);
        glColor4f(0.0f, 0.0f, 0.0f, 0.1f);
        DrawIconQuad(&vShadow.x, 2.2f, 1.0f, 0.0f);
        BindGeneratorIcon(rEntry.first);
        if (rEntry.first->IsSelected())
            glColor4f(1.0f, 1.0f, 0.0f, 0.2f);
        else
            glColor4f(1.0f, 1.0f, 1.0f, 0.2f);
        DrawIconQuad(&q.x, 2.0f, 1.0f, 0.0f);
    }
    // DrawDraggedName relies on these two settings.
    m_cFont.SetAlignment(10);
    m_cFont.SetSize(0.75f);
    // The names have their own loop so that no icon drawn later can cover one.
    for (const auto& rEntry : m_mapDragged)
    {
        const EyeVec2 q = m + rEntry.second;
        DrawDraggedName(rEntry.first, &q.x, 0.4f);
    }
    glDisable(GL_TEXTURE_2D);
}
