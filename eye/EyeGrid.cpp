/*
 * Keeps a two-dimensional view box, pans and zooms it, converts window pixels to world
 * coordinates, and draws the grid, its axes and the drag rectangle with fixed-function OpenGL.
 * Pan, Zoom, PopZoom and the framing methods pass through SetViewBox, which refuses unusable boxes
 * and enforces a smallest size. BeginDrag, UpdateDrag and EndDrag run in that order on one pixel
 * rectangle, which DrawOverlay shows meanwhile. PixelToGrid stores the mouse position that
 * GetSnappedMouse later reads. Draw sets up the projection itself, while DrawAxes uses the
 * matrices already in force.
 */
#include "eye/EyeGrid.h"
#include "eye/EyeXMLInterface.h"
#include "platform/OpenGL.h"
#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr float c_fMaxFloat = 3.4028235e38f;
// Upper bound of grid lines per axis, so that a tiny step in a huge view cannot stall drawing.
constexpr int64_t c_nMaxGridLines = 65536;

// Valid and finite: a box fitted through a zero window size must not become infinite.
bool IsUsable(const SGridBox& cBox)
{
    return cBox.IsValid() && std::isfinite(cBox.fMinX) && std::isfinite(cBox.fMinY) &&
           std::isfinite(cBox.fMaxX) && std::isfinite(cBox.fMaxY);
}

// Changes the box's height to its width x r around its vertical centre; when that makes it lower,
// keeps the height and changes the width to height / r instead. False, box unchanged, when the
// result is unusable.
bool FitToAspect(SGridBox& cBox, float r)
{
    const SGridBox cBefore = cBox;
    const float fHeight = cBox.GetHeight();
    // The box only ever grows. A 100 x 100 box with r = 0.5 would get height 50, so it becomes 200
    // x 100 instead; with r = 2 it becomes 100 x 200.
    const float fNewHeight = cBox.GetWidth() * r;
    if (fNewHeight < fHeight)
    {
        const float fCentre = (cBox.fMinX + cBox.fMaxX) * 0.5f;
        const float fNewWidth = fHeight / r;
        cBox.fMinX = fCentre - fNewWidth * 0.5f;
        cBox.fMaxX = fCentre + fNewWidth * 0.5f;
    }
    else
    {
        const float fCentre = (cBox.fMinY + cBox.fMaxY) * 0.5f;
        cBox.fMinY = fCentre - fNewHeight * 0.5f;
        cBox.fMaxY = fCentre + fNewHeight * 0.5f;
    }
    // A ratio of zero, infinity or NaN, as a window without size gives, ends here and the old box
    // is put back.
    if (!IsUsable(cBox))
    {
        cBox = cBefore;
        return false;
    }
    return true;
}

// The margin framing adds around a box: ten pixels' worth of its width. A window without width has no
// pixels, so the box is framed without a margin instead of with an infinite one.
float FramingMargin(const SGridBox& cBox, int32_t nWindowWidth)
{
    // A box 200 units wide in an 800-pixel window gets 200 / 800 * 10 = 2.5 units on each side.
    return nWindowWidth > 0 ? cBox.GetWidth() / float(nWindowWidth) * 10.0f : 0.0f;
}

// Keeps the height and sets the width to height / r around the horizontal centre. Unlike
// FitToAspect it can also narrow the box: 100 x 100 with r = 2 becomes 50 x 100. False, box
// unchanged, when the result is unusable.
bool MatchWidth(SGridBox& cBox, float r)
{
    const SGridBox cBefore = cBox;
    const float fCentre = (cBox.fMinX + cBox.fMaxX) * 0.5f;
    const float fNewWidth = cBox.GetHeight() / r;
    cBox.fMinX = fCentre - fNewWidth * 0.5f;
    cBox.fMaxX = fCentre + fNewWidth * 0.5f;
    if (!IsUsable(cBox))
    {
        cBox = cBefore;
        return false;
    }
    return true;
}

// Grid positions along one axis: from the first multiple of the step at or above a negative
// minimum (strictly above otherwise) while not beyond the maximum.
std::vector<float> GridPositions(float fMin, float fMax, float fStep)
{
    std::vector<float> afPositions;
    // Written as a negated comparison so that a NaN step is turned away along with zero and
    // negative ones.
    if (!(fStep > 0.0f) || !std::isfinite(fStep) || !std::isfinite(fMin) || !std::isfinite(fMax))
        return afPositions;
    // With step 1, a minimum of -2.5 starts at -2, a minimum of 0 starts at 1 and a minimum of 2
    // starts at 3.
    const double dFirst =
        fMin < 0.0f ? std::ceil(double(fMin) / fStep) : std::floor(double(fMin) / fStep) + 1.0;
    for (int64_t i = 0; i < c_nMaxGridLines; ++i)
    {
        // Each position is multiplied out from its index instead of adding the step repeatedly, so
        // rounding errors do not build up across the view.
        const float fValue = float((dFirst + double(i)) * fStep);
        if (fValue > fMax)
            break;
        afPositions.push_back(fValue);
    }
    return afPositions;
}

// Writes the box as one child element. The closing Parent call returns to the enclosing element,
// so that the next values are not written inside the box.
void WriteBox(EyeMasterXMLInterface* pXml, const char* szName, const SGridBox& cBox)
{
    pXml->AppendChild(szName);
    pXml->WriteFloat("min_x", cBox.fMinX);
    pXml->WriteFloat("min_y", cBox.fMinY);
    pXml->WriteFloat("max_x", cBox.fMaxX);
    pXml->WriteFloat("max_y", cBox.fMaxY);
    pXml->Parent();
}

SGridBox ReadBox(EyeMasterXMLInterface* pXml, const char* szName)
{
    // A missing element gives an all-zero box, which IsValid rejects. Parent is not called here
    // because no child was entered.
    if (!pXml->EnterChild(szName))
        return SGridBox(0.0f, 0.0f, 0.0f, 0.0f);
    SGridBox cBox(pXml->ReadFloat("min_x", 0.0f), pXml->ReadFloat("min_y", 0.0f),
                  pXml->ReadFloat("max_x", 0.0f), pXml->ReadFloat("max_y", 0.0f));
    pXml->Parent();
    return cBox;
}

void WriteVector(EyeMasterXMLInterface* pXml, const char* szName, const EyeVec2& v)
{
    pXml->AppendChild(szName);
    pXml->WriteFloat("x", v.x);
    pXml->WriteFloat("y", v.y);
    pXml->Parent();
}

EyeVec2 ReadVector(EyeMasterXMLInterface* pXml, const char* szName)
{
    if (!pXml->EnterChild(szName))
        return {0.0f, 0.0f};
    const EyeVec2 v(pXml->ReadFloat("x", 0.0f), pXml->ReadFloat("y", 0.0f));
    pXml->Parent();
    return v;
}
} // namespace

bool SGridBox::IsValid() const
{
    if (std::isnan(fMinX) || std::isnan(fMinY) || std::isnan(fMaxX) || std::isnan(fMaxY))
        return false;
    // Strict comparisons: a box without width or height is invalid, which is why a fresh drag
    // rectangle is not a valid box. Infinite bounds pass here and are caught by IsUsable.
    return fMinX < fMaxX && fMinY < fMaxY;
}

// State of one EyeGrid and the helpers that need nothing else. World boxes, the pixel rectangle of
// a drag and the grid settings are kept side by side, so mind the units of each box.
class EyeGridDef
{
  public:
    explicit EyeGridDef(EyeGrid* pOwner) : m_pOwner(pOwner) {}

    // Must follow each change to one of the three factors, since drawing reads the product.
    // Density 0.5, units 1 and spacing 4 give a step of 2.
    void UpdateGridStep() { m_fGridDensity = m_fDensity * m_fUnits * float(m_nSpacing); }
    // Window height over width.
    float Aspect() const { return float(m_nMapHeight) / float(m_nMapWidth); }
    // Maps linearly and without flipping y: pixel 0 is the minimum of the view on both axes. In a
    // view from -50 to 50 shown on 200 pixels, pixel 150 becomes 25.
    SGridBox PixelsToWorld(float x0, float y0, float x1, float y1) const
    {
        // With either window dimension at zero both fractions are 0, so the pixel maps to the
        // minimum corner and no division by zero occurs.
        const auto fx = [&](float x)
        { return m_nMapWidth > 0 && m_nMapHeight > 0 ? x / float(m_nMapWidth) : 0.0f; };
        const auto fy = [&](float y)
        { return m_nMapWidth > 0 && m_nMapHeight > 0 ? y / float(m_nMapHeight) : 0.0f; };
        return SGridBox(
            m_cView.fMinX + fx(x0) * m_cView.GetWidth(), m_cView.fMinY + fy(y0) * m_cView.GetHeight(),
            m_cView.fMinX + fx(x1) * m_cView.GetWidth(), m_cView.fMinY + fy(y1) * m_cView.GetHeight());
    }
    // The rubber band went leftward or upward.
    bool IsReversedDrag() const { return m_cZoom.fMaxX < m_cZoom.fMinX || m_cZoom.fMaxY > m_cZoom.fMinY; }

    // Each line spans the current view. The caller chooses colour and width and decides which
    // lines to ask for.
    void DrawAxisLines(bool bXAxis, bool bYAxis) const
    {
        glBegin(GL_LINES);
        if (bXAxis)
        {
            glVertex2f(m_cView.fMinX, 0.0f);
            glVertex2f(m_cView.fMaxX, 0.0f);
        }
        if (bYAxis)
        {
            glVertex2f(0.0f, m_cView.fMinY);
            glVertex2f(0.0f, m_cView.fMaxY);
        }
        glEnd();
    }

    void DrawGridLines() const
    {
        // The full step including spacing, whereas snapping uses density times units alone.
        const float fStep = m_fGridDensity;
        const std::vector<float> afX = GridPositions(m_cView.fMinX, m_cView.fMaxX, fStep);
        const std::vector<float> afY = GridPositions(m_cView.fMinY, m_cView.fMaxY, fStep);
        switch (m_eGridType)
        {
        case 1:
            glPointSize(3.0f);
            glBegin(GL_POINTS);
            // One point for each crossing, so the work grows with the product of both position
            // counts, not their sum.
            for (float x : afX)
                for (float y : afY)
                    glVertex2f(x, y);
            glEnd();
            break;
        case 2:
        {
            glPointSize(2.0f);
            // The arms reach a tenth of the step to each side: a step of 10 gives crosses 2 units
            // across.
            const float fHalf = 0.1f * fStep;
            glBegin(GL_LINES);
            for (float x : afX)
                for (float y : afY)
                {
                    glVertex2f(x - fHalf, y);
                    glVertex2f(x + fHalf, y);
                    glVertex2f(x, y - fHalf);
                    glVertex2f(x, y + fHalf);
                }
            glEnd();
            break;
        }
        // Type 0 and unlisted values draw full lines across the view.
        default:
            glBegin(GL_LINES);
            for (float x : afX)
            {
                glVertex2f(x, m_cView.fMaxY);
                glVertex2f(x, m_cView.fMinY);
            }
            for (float y : afY)
            {
                glVertex2f(m_cView.fMaxX, y);
                glVertex2f(m_cView.fMinX, y);
            }
            glEnd();
            break;
        }
    }

    static void PushDrawState()
    {
        // Each call needs a matching glPopAttrib. The groups cover colour, blending, enable flags,
        // line and point settings, but not the matrices.
        glPushAttrib(GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_LINE_BIT | GL_POINT_BIT);
    }
    static void EnableBlending()
    {
        glEnable(GL_BLEND);
        // Colour is blended by source alpha, while the alpha values are added up separately.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
    }
    void SetGridColor() const
    {
        glColor4f(m_afGridColor[0], m_afGridColor[1], m_afGridColor[2], m_afGridColor[3]);
    }

    EyeGrid* m_pOwner;
    SGridBox m_cView{-50.0f, -50.0f, 50.0f, 50.0f};
    // The view last aimed for by a zoom, framing or drag; after a mode 2 drag it holds the
    // selected area instead.
    SGridBox m_cTarget;
    // The view as it was before the last zoom or framing operation.
    SGridBox m_cOriginal;
    SGridBox m_cZoom; // start x, start y, current x, current y in window pixels
    float m_fDensity = 1.0f;
    float m_fUnits = 1.0f;
    // Derived by UpdateGridStep and cached, yet saved and loaded as a value of its own.
    float m_fGridDensity = 1.0f;
    // World position from the last PixelToGrid call, before snapping.
    EyeVec2 m_vecMouse;
    EyeVec2 m_vecAnchor;
    int32_t m_nSpacing = 1;
    int32_t m_nMapWidth = 0;
    int32_t m_nMapHeight = 0;
    // 0 no drag, 1 zoom to the dragged rectangle, 2 hand the rectangle back to the caller of
    // EndDrag.
    int32_t m_nDragMode = 0;
    // 1 points, 2 crosses, other values lines.
    int32_t m_eGridType = 0;
    std::array<float, 4> m_afGridColor{0.4f, 0.4f, 0.4f, 1.0f};
    bool m_bTransSnap = false;
    bool m_bRotSnap = false;
    bool m_bScaleSnap = false;
    float m_fRotUnits = 15.0f;
    float m_fScaleUnits = 0.5f;
    float m_fNearClip = -100.0f;
    float m_fFarClip = 100.0f;
    float m_fUnitsScale = 1.0f;
    // Smallest view width and height, in world units, that SetViewBox lets through without
    // widening.
    float m_fZoomThreshhold = 1.0f;
    std::vector<SGridBox> m_acZoomHistory; // newest last
    bool m_bEnableRendering = true;
    bool m_bDashReversedDrag = true;
};

EyeGrid::EyeGrid() : m_pDef(new EyeGridDef(this)) {}

EyeGrid::~EyeGrid()
{
    delete m_pDef;
}

// Persistence ------------------------------------------------------------------------------------

void EyeGrid::Save(EyeMasterXMLInterface* pXml)
{
    if (pXml == nullptr)
        return;
    const EyeGridDef& d = *m_pDef;
    // The element names are the file format: Load looks them up by the same strings, so a rename
    // has to be made on both sides.
    WriteBox(pXml, "m_cView", d.m_cView);
    WriteBox(pXml, "m_cTarget", d.m_cTarget);
    WriteBox(pXml, "m_cOriginal", d.m_cOriginal);
    WriteBox(pXml, "m_cZoom", d.m_cZoom);
    pXml->WriteFloat("m_fDensity", d.m_fDensity);
    pXml->WriteFloat("m_fUnits", d.m_fUnits);
    pXml->WriteFloat("m_fGridDensity", d.m_fGridDensity);
    WriteVector(pXml, "m_vecMouse", d.m_vecMouse);
    WriteVector(pXml, "m_vecAnchor", d.m_vecAnchor);
    pXml->WriteInt("m_nSpacing", d.m_nSpacing);
    pXml->WriteInt("m_nMapWidth", d.m_nMapWidth);
    pXml->WriteInt("m_nMapHeight", d.m_nMapHeight);
    pXml->WriteInt("m_eGridType", d.m_eGridType);
    // Three components are stored; alpha is not among them, and Load leaves the current alpha
    // alone.
    pXml->AppendChild("m_vecGridColor");
    pXml->WriteFloat("x", d.m_afGridColor[0]);
    pXml->WriteFloat("y", d.m_afGridColor[1]);
    pXml->WriteFloat("z", d.m_afGridColor[2]);
    pXml->Parent();
    pXml->WriteBool("m_bTransSnap", d.m_bTransSnap);
    pXml->WriteBool("m_bRotSnap", d.m_bRotSnap);
    pXml->WriteBool("m_bScaleSnap", d.m_bScaleSnap);
    pXml->WriteFloat("m_fRotUnits", d.m_fRotUnits);
    pXml->WriteFloat("m_fScaleUnits", d.m_fScaleUnits);
    pXml->WriteFloat("m_fNearClip", d.m_fNearClip);
    pXml->WriteFloat("m_fFarClip", d.m_fFarClip);
    pXml->WriteFloat("m_fUnitsScale", d.m_fUnitsScale);
    pXml->WriteFloat("m_fZoomThreshhold", d.m_fZoomThreshhold);
    // Drag mode, zoom history and the dash setting are not written, so loading keeps whatever the
    // object has.
    pXml->WriteBool("m_bEnableRendering", d.m_bEnableRendering);
}

// Replaces the settings one by one. A missing number or flag gets its default and a missing box or
// vector becomes zero, so values held before the call do not survive a gap in the file.
void EyeGrid::Load(EyeMasterXMLInterface* pXml)
{
    if (pXml == nullptr)
        return;
    EyeGridDef& d = *m_pDef;
    d.m_cView = ReadBox(pXml, "m_cView");
    d.m_cTarget = ReadBox(pXml, "m_cTarget");
    d.m_cOriginal = ReadBox(pXml, "m_cOriginal");
    d.m_cZoom = ReadBox(pXml, "m_cZoom");
    d.m_fDensity = pXml->ReadFloat("m_fDensity", 1.0f);
    d.m_fUnits = pXml->ReadFloat("m_fUnits", 1.0f);
    // Taken from the file instead of being recomputed from density, units and spacing.
    d.m_fGridDensity = pXml->ReadFloat("m_fGridDensity", 1.0f);
    d.m_vecMouse = ReadVector(pXml, "m_vecMouse");
    d.m_vecAnchor = ReadVector(pXml, "m_vecAnchor");
    d.m_nSpacing = pXml->ReadInt("m_nSpacing", 1);
    d.m_nMapWidth = pXml->ReadInt("m_nMapWidth", 0);
    d.m_nMapHeight = pXml->ReadInt("m_nMapHeight", 0);
    d.m_eGridType = pXml->ReadInt("m_eGridType", 0);
    if (pXml->EnterChild("m_vecGridColor"))
    {
        d.m_afGridColor[0] = pXml->ReadFloat("x", 0.0f);
        d.m_afGridColor[1] = pXml->ReadFloat("y", 0.0f);
        d.m_afGridColor[2] = pXml->ReadFloat("z", 0.0f);
        pXml->Parent();
    }
    else
    {
        // Without a stored colour the grid turns black instead of keeping its present colour.
        d.m_afGridColor[0] = d.m_afGridColor[1] = d.m_afGridColor[2] = 0.0f;
    }
    d.m_bTransSnap = pXml->ReadBool("m_bTransSnap", false);
    d.m_bRotSnap = pXml->ReadBool("m_bRotSnap", false);
    d.m_bScaleSnap = pXml->ReadBool("m_bScaleSnap", false);
    d.m_fRotUnits = pXml->ReadFloat("m_fRotUnits", 15.0f);
    d.m_fScaleUnits = pXml->ReadFloat("m_fScaleUnits", 0.5f);
    d.m_fNearClip = pXml->ReadFloat("m_fNearClip", -100.0f);
    d.m_fFarClip = pXml->ReadFloat("m_fFarClip", 100.0f);
    d.m_fUnitsScale = pXml->ReadFloat("m_fUnitsScale", 1.0f);
    d.m_fZoomThreshhold = pXml->ReadFloat("m_fZoomThreshhold", 1.0f);
    d.m_bEnableRendering = pXml->ReadBool("m_bEnableRendering", true);
}

// Settings ---------------------------------------------------------------------------------------

void EyeGrid::SetMapSize(int32_t nWidth, int32_t nHeight)
{
    // Only stores the size. The view keeps its old proportions until ApplyAspect or
    // MatchAspectWidth is called.
    m_pDef->m_nMapWidth = nWidth;
    m_pDef->m_nMapHeight = nHeight;
}

void EyeGrid::SetView(const SGridBox& cBox)
{
    // Stored without checks, size limit or aspect correction; SetViewBox is the checked way in.
    m_pDef->m_cView = cBox;
}

const SGridBox& EyeGrid::GetView() const
{
    return m_pDef->m_cView;
}

void EyeGrid::SetClipPlanes(float fNear, float fFar)
{
    m_pDef->m_fNearClip = fNear;
    m_pDef->m_fFarClip = fFar;
}

void EyeGrid::SetDensity(float fDensity)
{
    m_pDef->m_fDensity = fDensity;
    m_pDef->UpdateGridStep();
}

void EyeGrid::SetSpacing(int32_t nSpacing)
{
    m_pDef->m_nSpacing = nSpacing;
    m_pDef->UpdateGridStep();
}

int32_t EyeGrid::GetSpacing() const
{
    return m_pDef->m_nSpacing;
}

void EyeGrid::SetTransSnap(bool bOn, float fDensity)
{
    m_pDef->m_bTransSnap = bOn;
    // Taken over even when snapping is switched off, so this call can change the drawn grid as
    // well.
    m_pDef->m_fDensity = fDensity;
    m_pDef->UpdateGridStep();
}

void EyeGrid::GetTransSnap(bool& bOn, float& fDensity) const
{
    bOn = m_pDef->m_bTransSnap;
    fDensity = m_pDef->m_fDensity;
}

void EyeGrid::SetRotSnap(bool bOn, float fStep)
{
    m_pDef->m_bRotSnap = bOn;
    m_pDef->m_fRotUnits = fStep;
}

void EyeGrid::GetRotSnap(bool& bOn, float& fStep) const
{
    bOn = m_pDef->m_bRotSnap;
    fStep = m_pDef->m_fRotUnits;
}

void EyeGrid::SetScaleSnap(bool bOn, float fStep)
{
    m_pDef->m_bScaleSnap = bOn;
    m_pDef->m_fScaleUnits = fStep;
}

void EyeGrid::GetScaleSnap(bool& bOn, float& fStep) const
{
    bOn = m_pDef->m_bScaleSnap;
    fStep = m_pDef->m_fScaleUnits;
}

void EyeGrid::SetUnitsScale(float fScale)
{
    m_pDef->m_fUnitsScale = fScale;
    // Scales the density in place, so calls add up: from density 1, two calls with 2 give 4. The
    // stored scale is just the last one passed.
    m_pDef->m_fDensity *= fScale;
    m_pDef->UpdateGridStep();
}

void EyeGrid::SetZoomThreshold(float fThreshold)
{
    m_pDef->m_fZoomThreshhold = fThreshold;
}

void EyeGrid::SetGridType(int32_t nType)
{
    m_pDef->m_eGridType = nType;
}

void EyeGrid::SetGridColor(const std::array<float, 4>& afColor)
{
    m_pDef->m_afGridColor = afColor;
}

std::array<float, 4> EyeGrid::GetGridColor() const
{
    return m_pDef->m_afGridColor;
}

void EyeGrid::SetEnableRendering(bool bOn)
{
    m_pDef->m_bEnableRendering = bOn;
}

bool EyeGrid::IsRenderingEnabled() const
{
    return m_pDef->m_bEnableRendering;
}

void EyeGrid::SetDashReversedDrag(bool bOn)
{
    m_pDef->m_bDashReversedDrag = bOn;
}

void EyeGrid::SetDragMode(int32_t nMode)
{
    m_pDef->m_nDragMode = nMode;
}

int32_t EyeGrid::GetDragMode() const
{
    return m_pDef->m_nDragMode;
}

EyeVec2 EyeGrid::GetMouse() const
{
    return m_pDef->m_vecMouse;
}

float EyeGrid::GetUnitsPerPixel() const
{
    // A view 100 units wide on 800 pixels gives 0.125. With width 0 the quotient is not a finite
    // number, and the line spacing test in Draw then fails.
    return m_pDef->m_cView.GetWidth() / float(m_pDef->m_nMapWidth);
}

float EyeGrid::GetGridStep() const
{
    return m_pDef->m_fGridDensity;
}

float EyeGrid::GetDensity() const
{
    return m_pDef->m_fDensity;
}

const SGridBox& EyeGrid::GetTarget() const
{
    return m_pDef->m_cTarget;
}

const SGridBox& EyeGrid::GetOriginal() const
{
    return m_pDef->m_cOriginal;
}

int32_t EyeGrid::GetZoomHistoryCount() const
{
    return int32_t(m_pDef->m_acZoomHistory.size());
}

// View operations --------------------------------------------------------------------------------

EyeVec2 EyeGrid::PixelToGrid(float x, float y)
{
    // Passing the same point for both corners yields one world position. Storing it is part of the
    // job, as GetMouse and GetSnappedMouse read it from there.
    const SGridBox cPoint = m_pDef->PixelsToWorld(x, y, x, y);
    m_pDef->m_vecMouse = {cPoint.fMinX, cPoint.fMinY};
    return m_pDef->m_vecMouse;
}

void EyeGrid::GetSnappedMouse(EyeVec2& vMouse, bool bNoSnap) const
{
    vMouse = m_pDef->m_vecMouse;
    // Spacing is left out, so with density 1 and spacing 5 the lines are 5 apart but the mouse
    // snaps to each whole unit.
    const float fStep = m_pDef->m_fDensity * m_pDef->m_fUnits;
    // A zero step would snap everything to NaN.
    if (!m_pDef->m_bTransSnap || bNoSnap || fStep == 0.0f || !std::isfinite(fStep))
        return;
    const auto snap = [fStep](float c)
    {
        const float q = c / fStep;
        const float fWhole = std::trunc(std::fabs(q));
        // Rounds to the nearest step, with halves going away from zero: at step 1, 2.5 becomes 3
        // and -2.5 becomes -3. Working on the absolute value keeps both sides of the origin
        // symmetric.
        const float fSteps = std::fabs(q) - fWhole < 0.5f ? fWhole : fWhole + 1.0f;
        return std::copysign(fSteps, q) * fStep;
    };
    vMouse.x = snap(vMouse.x);
    vMouse.y = snap(vMouse.y);
}

bool EyeGrid::SetViewBox(const SGridBox& cBox)
{
    // An infinite box (from a pan or zoom through a zero window size) is refused like an invalid one.
    if (!IsUsable(cBox))
        return false;
    SGridBox cNew = cBox;
    const float t = m_pDef->m_fZoomThreshhold;
    bool bWidened = false;
    if (cNew.GetWidth() < t)
    {
        // Half of the shortfall goes to each side plus a thousandth of the limit, so rounding
        // cannot leave the result just below it. Limit 1 and width 0.4 give 0.301 per side and a
        // width of 1.002.
        const float fGrow = (t - cNew.GetWidth()) / 2.0f + t * 0.001f;
        cNew.fMinX -= fGrow;
        cNew.fMaxX += fGrow;
        bWidened = true;
    }
    if (cNew.GetHeight() < t)
    {
        const float fGrow = (t - cNew.GetHeight()) / 2.0f + t * 0.001f;
        cNew.fMinY -= fGrow;
        cNew.fMaxY += fGrow;
        bWidened = true;
    }
    // Checked again because growing changes the bounds; on failure the old view is still in place.
    if (!IsUsable(cNew))
        return false;
    m_pDef->m_cView = cNew;
    // Widening one side alone distorts the proportions, so they are restored. In that case the
    // result is that of ApplyAspect, and the view has been stored already.
    return bWidened ? ApplyAspect() : true;
}

bool EyeGrid::Pan(float dx, float dy)
{
    const EyeGridDef& d = *m_pDef;
    // Negated so that the content follows the cursor: dragging 80 of 800 pixels to the right in a
    // view 100 units wide moves the view 10 units left.
    const float fShiftX = -dx / float(d.m_nMapWidth) * d.m_cView.GetWidth();
    const float fShiftY = -dy / float(d.m_nMapHeight) * d.m_cView.GetHeight();
    return SetViewBox(SGridBox(d.m_cView.fMinX + fShiftX, d.m_cView.fMinY + fShiftY,
                               d.m_cView.fMaxX + fShiftX, d.m_cView.fMaxY + fShiftY));
}

bool EyeGrid::Zoom(float dx, float dy)
{
    const EyeGridDef& d = *m_pDef;
    // Positive dy zooms out, positive dx zooms in. With dx 0, dy 60 of 600 pixels and a view 100
    // high, g is 10 and the height becomes 120.
    const float g = (dy / float(d.m_nMapHeight) - dx / float(d.m_nMapWidth)) * d.m_cView.GetHeight();
    // The horizontal change is scaled by width over height, so a view matching the window keeps
    // its proportions. Zooming in past the centre turns the box inside out, and SetViewBox refuses
    // it.
    const float h = g * float(d.m_nMapWidth) / float(d.m_nMapHeight);
    return SetViewBox(
        SGridBox(d.m_cView.fMinX - h, d.m_cView.fMinY - g, d.m_cView.fMaxX + h, d.m_cView.fMaxY + g));
}

bool EyeGrid::ApplyAspect()
{
    const float r = m_pDef->Aspect();
    // The history is refitted as well, so that a view brought back by PopZoom matches the present
    // window. The return value speaks for the current view alone.
    for (SGridBox& cBox : m_pDef->m_acZoomHistory)
        FitToAspect(cBox, r);
    return FitToAspect(m_pDef->m_cView, r);
}

bool EyeGrid::MatchAspectWidth()
{
    // A window without width is treated as square here, so the boxes still get a finite width.
    const float r = m_pDef->m_nMapWidth == 0 ? 1.0f : m_pDef->Aspect();
    for (SGridBox& cBox : m_pDef->m_acZoomHistory)
        MatchWidth(cBox, r);
    return MatchWidth(m_pDef->m_cView, r);
}

void EyeGrid::ResetView()
{
    // A fixed square around the origin. The zoom history is kept and the window's proportions are
    // not applied.
    m_pDef->m_cView = SGridBox(-10.0f, -10.0f, 10.0f, 10.0f);
}

void EyeGrid::PushZoom()
{
    m_pDef->m_acZoomHistory.push_back(m_pDef->m_cView);
}

void EyeGrid::PopZoom()
{
    EyeGridDef& d = *m_pDef;
    if (d.m_acZoomHistory.empty())
        return;
    // Copied before pop_back, which destroys the entry. The entry is used up even if SetViewBox
    // then refuses the box.
    d.m_cTarget = d.m_acZoomHistory.back();
    d.m_cOriginal = d.m_cView;
    d.m_acZoomHistory.pop_back();
    SetViewBox(d.m_cTarget);
}

void EyeGrid::ZoomToBox(const SGridBox& cBox, float a, float b)
{
    EyeGridDef& d = *m_pDef;
    // Must come before the view changes, so that PopZoom leads back to the present view.
    PushZoom();
    float e = 0.0f;
    // When a and b are both set, the framed height is at least map height * a / b. With 600 * 1 /
    // 4 = 150 and a box 100 high, e is 25 above and below; a box already 200 high gets 0.
    if (a != 0.0f && b != 0.0f)
        e = std::max(0.0f, (float(d.m_nMapHeight) * a / b - cBox.GetHeight()) / 2.0f);
    const float m = FramingMargin(cBox, d.m_nMapWidth);
    const SGridBox cBefore = d.m_cView;
    SetViewBox(SGridBox(cBox.fMinX - m, cBox.fMinY - (m + e), cBox.fMaxX + m, cBox.fMaxY + (m + e)));
    ApplyAspect();
    const SGridBox cTarget = d.m_cView;
    // Recorded last, from the view saved at the start, since the current view has been replaced by
    // now.
    d.m_cOriginal = cBefore;
    d.m_cTarget = cTarget;
    SetViewBox(cTarget);
}

void EyeGrid::ZoomToBoxWithMargin(const SGridBox& cBox)
{
    EyeGridDef& d = *m_pDef;
    const float m = FramingMargin(cBox, d.m_nMapWidth);
    const SGridBox cBefore = d.m_cView;
    SetViewBox(SGridBox(cBox.fMinX - m, cBox.fMinY - m, cBox.fMaxX + m, cBox.fMaxY + m));
    ApplyAspect();
    const SGridBox cTarget = d.m_cView;
    d.m_cOriginal = cBefore;
    d.m_cTarget = cTarget;
    // Framing this way starts afresh: unlike ZoomToBox it pushes nothing and drops the earlier
    // views, so PopZoom has nothing to go back to.
    d.m_acZoomHistory.clear();
    SetViewBox(cTarget);
}

void EyeGrid::BeginDrag(float x, float y, int32_t nMode)
{
    m_pDef->m_nDragMode = nMode;
    // Start and current point coincide, so the rectangle begins without any size.
    m_pDef->m_cZoom = SGridBox(x, y, x, y);
    // A zoom drag saves the view in advance. EndDrag leaves that entry as the way back, or removes
    // it through PopZoom when the drag was too narrow.
    if (nMode == 1)
        PushZoom();
}

void EyeGrid::UpdateDrag(float x, float y)
{
    // The maximum fields hold the current point, not the larger one; they fall below the minimum
    // fields when dragging left or down.
    m_pDef->m_cZoom.fMaxX = x;
    m_pDef->m_cZoom.fMaxY = y;
}

// Finishes the drag by mode: a zoom drag changes the view, a mode 2 drag fills *pOut and leaves
// the view alone. The return value tells the drag's direction, not whether it succeeded.
bool EyeGrid::EndDrag(SGridBox* pOut)
{
    EyeGridDef& d = *m_pDef;
    const SGridBox& cBand = d.m_cZoom;
    const int nX0 = int(cBand.fMinX), nY0 = int(cBand.fMinY), nX1 = int(cBand.fMaxX), nY1 = int(cBand.fMaxY);
    // Sorted here because the drag may have gone in any direction, while the conversion below
    // needs the smaller corner first.
    const int nLeft = std::min(nX0, nX1), nRight = std::max(nX0, nX1);
    const int nBottom = std::min(nY0, nY1), nTop = std::max(nY0, nY1);

    // Only the width counts: dragging from x = 100 to 106 is too narrow for a zoom however tall
    // the rectangle is, and the view saved by BeginDrag is restored.
    if (nRight - nLeft < 10 && d.m_nDragMode == 1)
    {
        d.m_nDragMode = 0;
        PopZoom();
    }
    else
    {
        d.m_cTarget = d.PixelsToWorld(float(nLeft), float(nBottom), float(nRight), float(nTop));
        if (d.m_nDragMode == 1)
        {
            // Enlarges the dragged area to the window's proportions before it becomes the view, so
            // all of it stays visible.
            FitToAspect(d.m_cTarget, d.Aspect());
            d.m_cOriginal = d.m_cView;
            d.m_nDragMode = 0;
            SetViewBox(d.m_cTarget);
        }
        else if (d.m_nDragMode == 2)
        {
            d.m_nDragMode = 0;
            // The area exactly as dragged, in world units and without aspect correction.
            if (pOut != nullptr)
                *pOut = d.m_cTarget;
        }
    }
    // True when the drag went up or did not go right. From (100, 200) to (180, 150) gives false,
    // the opposite way true. The pixel rectangle is still intact, as nothing above alters it.
    return cBand.fMaxY > cBand.fMinY || !(cBand.fMaxX > cBand.fMinX);
}

// Drawing ----------------------------------------------------------------------------------------

void EyeGrid::ApplyProjection()
{
    const EyeGridDef& d = *m_pDef;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // World units map straight to the view box, so whatever is drawn next shares the grid's
    // coordinates. The modelview matrix is reset and stays the current one.
    glOrtho(d.m_cView.fMinX, d.m_cView.fMaxX, d.m_cView.fMinY, d.m_cView.fMaxY, d.m_fNearClip, d.m_fFarClip);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void EyeGrid::Draw()
{
    const EyeGridDef& d = *m_pDef;
    EyeGridDef::PushDrawState();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_ALPHA_TEST);
    EyeGridDef::EnableBlending();
    // The token belongs to multisampling, so it is used only when the extension is present.
    if (GLEW_ARB_multisample)
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    ApplyProjection();
    if (d.m_bEnableRendering)
    {
        d.SetGridColor();
        glLineWidth(3.0f);
        d.DrawAxisLines(d.m_cView.fMinX <= 0.0f && 0.0f <= d.m_cView.fMaxX,
                        d.m_cView.fMinY <= 0.0f && 0.0f <= d.m_cView.fMaxY);
        glLineWidth(1.0f);
        // Lines are drawn only when more than four pixels apart. At 0.125 units per pixel a step
        // of 1 passes with 0.25, while a step of 0.4 gives 0.1 and is left out.
        if (d.m_fGridDensity * 0.25f > GetUnitsPerPixel())
            d.DrawGridLines();
    }
    // Puts back the saved state, but the projection set above remains in force for what is drawn
    // afterwards.
    glPopAttrib();
}

// Sets no matrices, so the caller's transformation decides where the grid appears. There is no
// test for lines lying too close together here, unlike in Draw.
void EyeGrid::DrawAxes()
{
    const EyeGridDef& d = *m_pDef;
    EyeGridDef::PushDrawState();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    EyeGridDef::EnableBlending();
    glDisable(GL_FOG);
    if (d.m_bEnableRendering)
    {
        d.SetGridColor();
        const bool bOrigin = d.m_cView.fMinX <= 0.0f && 0.0f <= d.m_cView.fMaxX && d.m_cView.fMinY <= 0.0f &&
                             0.0f <= d.m_cView.fMaxY;
        // Both axes are drawn or neither, depending on whether the origin lies inside the view.
        if (bOrigin)
        {
            glLineWidth(3.0f);
            d.DrawAxisLines(true, true);
        }
        glLineWidth(1.0f);
        d.DrawGridLines();
    }
    glPopAttrib();
}

void EyeGrid::DrawOverlay(bool bPickPass)
{
    const EyeGridDef& d = *m_pDef;
    // Without a drag the matrices stay untouched; otherwise they are replaced and not restored.
    if (d.m_nDragMode == 0)
        return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit per pixel with the origin at the lower left, matching the pixel coordinates kept
    // for the drag rectangle.
    glOrtho(0.0, d.m_nMapWidth, 0.0, d.m_nMapHeight, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (bPickPass)
    {
        // Sets the drag mode as the current colour index and draws nothing. Returning before
        // glPushAttrib means no pop is owed.
        glIndexi(d.m_nDragMode);
        return;
    }
    glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT | GL_LINE_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    const SGridBox& cBand = d.m_cZoom;
    const auto drawBand = [&]
    {
        glBegin(GL_LINE_LOOP);
        glVertex2f(cBand.fMinX, cBand.fMinY);
        glVertex2f(cBand.fMaxX, cBand.fMinY);
        glVertex2f(cBand.fMaxX, cBand.fMaxY);
        glVertex2f(cBand.fMinX, cBand.fMaxY);
        glEnd();
    };
    // A wider black outline goes underneath first, so the thin yellow one drawn later stays
    // visible on light backgrounds.
    if (d.m_nDragMode == 2)
    {
        glColor4f(0.0f, 0.0f, 0.0f, 0.5f);
        glLineWidth(2.0f);
        drawBand();
        glLineWidth(1.0f);
    }
    if (d.m_nDragMode == 1)
        glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
    else if (d.m_nDragMode == 2)
    {
        glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
        if (d.IsReversedDrag() && d.m_bDashReversedDrag)
        {
            glEnable(GL_LINE_STIPPLE);
            // The pattern is read from its lowest bit, giving eight pixels off and then eight on.
            glLineStipple(1, 0xFF00);
        }
    }
    else
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    drawBand();
    // Also switches the line pattern off again, since enable flags and line settings were saved
    // above.
    glPopAttrib();
}
