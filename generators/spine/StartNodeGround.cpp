// The root's ground disk: its outline and filled disk, their upload into the root generator's batches,
// the placement-range highlight, the ground-plane ray queries, the projection of a point onto a
// placement and the three viewport dials that edit radius, roll and sink.

#include "generators/spine/StartNode.h"

#include "eye/EyeSysApp.h"
#include "generators/common/Manipulator.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/GenerationModeSupport.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorBatches.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include "platform/OpenGL.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace
{
// Keeps a root's ground as a flat disk at height -sink, spun by the roll value. BuildGroundDisk
// turns radius, sink and roll into two skins, a line outline and a filled fan, and UploadGeometry
// later hands pointers to those same skins to the generator's batches. The overlay does not read
// the skins: it redraws rings from the same values with the same segment count and angle formula,
// so both must change together. The ray queries treat the ground as an endless plane, while the
// placement lookup works within the radius. The dials write back to the three records that drive
// it.
constexpr double c_dTwoPi = 2.0 * std::numbers::pi;

// The ground plane z = -sink hit by the ray from vOrigin along vDirection, in front of the origin.
bool HitGroundPlane(const EyeVec3& vOrigin, const EyeVec3& vDirection, float fSink, EyeVec3& rvHit,
                    float& rfDistance)
{
    // Solves vOrigin.z + t * vDirection.z = -fSink. With origin z 10, direction (0, 0, -2) and
    // sink 1, t is -11 / -2 = 5.5 and the distance 5.5 * 2 = 11, so the direction need not have
    // unit length. On failure both outputs keep their old values.
    const float fDenominator = vDirection.z;
    // A ray almost parallel to the ground would divide by nearly zero, so it counts as a miss.
    if (std::fabs(fDenominator) < 1e-12f)
        return false;
    const float t = (-fSink - vOrigin.z) / fDenominator;
    // The negated comparison also rejects a NaN t, which a plain t < 0 test would let through.
    if (!(t >= 0.0f) || !std::isfinite(t))
        return false;
    rvHit = vOrigin + vDirection * t;
    rfDistance = t * vDirection.Length();
    return true;
}

// The surface vertex of a ground hit: the plane's own frame, nothing else set.
void FillGroundVertex(const EyeVec3& vHit, SSkinVertex& rVertex, SSkinVertexExtra& rExtra)
{
    // Both records are reset first, so nothing from the caller's earlier hit survives beside the
    // new position and frame.
    rVertex = SSkinVertex();
    rExtra = SSkinVertexExtra();
    rVertex.m_vPosition = vHit;
    rVertex.m_vNormal = EyeVec3(0.0f, 0.0f, 1.0f);
    rVertex.m_vBinormal = EyeVec3(0.0f, 1.0f, 0.0f);
    rVertex.m_vTangent = EyeVec3(1.0f, 0.0f, 0.0f);
}

// Weight of a placement-range band edge at s: 0 outside the width, else a falloff towards the peak
// whose sharpness turns it from flat (0) to a spike (1).
float BandWeight(float s, float fPeak, float fWidth, float fSharpness)
{
    // Both sides of the peak are treated alike. At peak 0.5 and width 1, s = 0.25 lies 0.25 away
    // and gives a base of 0.75.
    const float d = std::fabs(fPeak - s);
    // Written as a negation so that a NaN width or distance also yields 0. Past this test the
    // width is above d, so the base below stays above 0 and at most 1.
    if (!(fWidth > d))
        return 0.0f;
    const float fBase = fWidth == 0.0f ? 1.0f : 1.0f - d / fWidth;
    // Sharpness 1 gives exponent 50 - 50 = 0 and so weight 1 across the whole width; sharpness 0
    // gives exponent 50, which leaves weight only close to the peak. Negative sharpness is clamped
    // to 0, as a fractional power of a negative number is NaN.
    const float fExponent = 50.0f - std::pow(std::max(fSharpness, 0.0f), 0.0291473f) * 50.0f;
    return std::pow(fBase, fExponent);
}
} // namespace

// Ring, disk and overlay take their count from here, which keeps their corners on the same spokes.
// A zero, negative or NaN radius gets the minimum count.
int32_t CStartNode::GroundSegmentCount(float fRadius)
{
    // Ten segments per unit of radius above a floor of 1024, capped so that a huge radius keeps the
    // disk to a few megabytes (and the count within range of the index type).
    if (!(fRadius > 0.0f))
        return c_nMinGroundSegments;
    // Radius 200 gives 32 + 2000 = 2032 segments; radius 50 gives 532 and is raised to the
    // minimum. The sum stays in double until the cap is checked, because converting a huge value
    // to int32_t would be undefined.
    const double dCount = 32.0 + std::trunc(static_cast<double>(fRadius) * 10.0);
    if (dCount >= static_cast<double>(c_nMaxGroundSegments))
        return c_nMaxGroundSegments;
    return std::max(c_nMinGroundSegments, static_cast<int32_t>(dCount));
}

// Packs the colour with red in the lowest byte, then green, then blue, and a full alpha byte on
// top. Blue alone, (0, 0, 1), becomes 0xFFFF0000.
uint32_t CStartNode::GetGroundColor()
{
    // The root returns a colour here, not a place: its GetReferencePoint ignores the arguments and
    // gives red, green and blue as x, y and z.
    const EyeVec3 vColor = GetReferencePoint(0.0f, -1, false);
    uint32_t uColor = 0xFF000000u;
    for (int i = 0; i < 3; ++i)
    {
        // NaN counts as 0.
        const float fByte = (vColor[i] > 0.0f ? std::min(vColor[i], 1.0f) : 0.0f) * 255.0f + 0.5f;
        // The added 0.5 makes the cast round to nearest: 0.5 becomes 127.5 + 0.5 = 128, and 1.0
        // becomes 255.5, cut to 255, so a channel cannot spill into the next byte.
        uColor |= static_cast<uint32_t>(fByte) << (8 * i);
    }
    return uColor;
}

EyeVec3 CStartNode::GetReferencePoint(float /*fPosition*/, int32_t /*nAnchor*/, bool /*bFromExtension*/,
                                      const EyeVec3* /*pPoint*/)
{
    // With vertex colours on, the user's three colour values are returned unclamped;
    // GetGroundColor does the clamping. Otherwise the result is black, or pure blue in wind mode
    // 8.
    const CTreeModel* pModel = GetTreeModel();
    if (pModel != nullptr && pModel->m_bComputeVertexColors)
        return EyeVec3(GetValueFloat(eVertexColorRed), GetValueFloat(eVertexColorGreen),
                       GetValueFloat(eVertexColorBlue));
    const bool bBlue = CTreeModel::GetWindMode(GetTreeModel()) == 8;
    return EyeVec3(0.0f, 0.0f, bBlue ? 1.0f : 0.0f);
}

void CStartNode::BuildGroundDisk()
{
    const float R = m_fRadius;
    const float fSink = GetValueFloat(eShapeSink);
    const float fRoll = GetValueFloat(eShapeRoll);
    // The count is at least the segment minimum, so the n - 1 below does not wrap around in
    // unsigned arithmetic.
    const uint32_t n = static_cast<uint32_t>(GroundSegmentCount(R));
    const EyeVec3 vX = m_matStartFrame.GetRow(0);
    const EyeVec3 vY = m_matStartFrame.GetRow(1);
    const EyeVec3 vZ = m_matStartFrame.GetRow(2);

    // The ring holds n + 1 rim vertices, the last repeating the first, plus the centre. Its
    // indices form n rim lines and one spoke. The disk has the rim vertices alone and n - 1
    // triangles. The loops below write exactly these amounts, so sizes and loops must change
    // together.
    m_cRingSkin.ResizeVertices(n + 2);
    m_cRingSkin.ResizeTriangleIndices(2 * n + 2);
    m_cDiskSkin.ResizeVertices(n + 1);
    m_cDiskSkin.ResizeTriangleIndices(3 * (n - 1));

    // Every vertex of the disk shares its attributes but the position.
    SSkinVertex sVertex;
    sVertex.m_fAmbientOcclusion = 1.0f;
    sVertex.m_vNormal = EyeVec3(0.0f, 0.0f, 1.0f);
    sVertex.m_vBinormal = EyeVec3(0.0f, 1.0f, 0.0f);
    sVertex.m_fBinormalW = 0.0f;
    sVertex.m_vTangent = EyeVec3(1.0f, 0.0f, 0.0f);
    sVertex.m_vTexCoords = EyeVec2(0.0f, 0.0f);
    sVertex.m_vWindExtraXY = EyeVec2(0.0f, 0.0f);
    sVertex.m_vLodPosition = EyeVec3(0.0f, 0.0f, 0.0f);
    sVertex.m_fLodDataW = 1.0f;
    for (float& rfWord : sVertex.m_sBranchWind.m_afWords)
        rfWord = 0.0f;
    sVertex.m_vAnchor = EyeVec3(0.0f, 0.0f, 0.0f);
    sVertex.m_fWindExtraZ = 0.0f;
    // The colour is sampled once per build, so a changed colour setting shows on the disk after
    // the next build.
    sVertex.m_uiColor = GetGroundColor();

    for (uint32_t k = 0; k <= n; ++k)
    {
        // Roll counts in half turns: roll 0.5 adds a quarter turn, which puts vertex 0 on the
        // frame's Y axis. The same formula appears in DrawEditOverlay, and the 180 degrees per
        // unit of roll used with RotateZ elsewhere matches it.
        const double dAngle = (static_cast<double>(k) / n + static_cast<double>(fRoll) * 0.5) * c_dTwoPi;
        const float fCos = static_cast<float>(std::cos(dAngle)) * R;
        const float fSin = static_cast<float>(std::sin(dAngle)) * R;
        sVertex.m_vPosition = vX * fCos + vY * fSin - vZ * fSink;
        m_cRingSkin.m_pVertices[k] = sVertex;
        m_cDiskSkin.m_pVertices[k] = sVertex;
    }
    sVertex.m_vPosition = EyeVec3(0.0f, 0.0f, -fSink);
    // The centre takes the slot after the rim and serves the one spoke from centre to vertex 0,
    // which makes the roll visible on an otherwise round outline.
    m_cRingSkin.m_pVertices[n + 1] = sVertex;

    uint32_t* pRing = m_cRingSkin.m_pIndices;
    for (uint32_t k = 0; k < n; ++k)
    {
        *pRing++ = k;
        *pRing++ = k + 1;
    }
    *pRing++ = n + 1;
    *pRing = 0;

    // The fan starts from rim vertex n, which lies on vertex 0, so the disk needs no centre
    // vertex. Its first triangle (n, 0, 1) therefore has no area, and the other n - 2 fill the
    // polygon.
    uint32_t* pDisk = m_cDiskSkin.m_pIndices;
    for (uint32_t k = 0; k + 1 < n; ++k)
    {
        *pDisk++ = n;
        *pDisk++ = k;
        *pDisk++ = k + 1;
    }
}

void CStartNode::UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                                bool bForce)
{
    // The flag stops a second upload of the same skins unless the caller forces one. The early
    // returns below leave it as it was, so a node that was not ready can still upload on a later
    // call.
    if (m_bGeometryUploaded && !bForce)
        return;
    if (m_bDeleted || m_bExcluded || IsHiddenOrIsolated() || m_pGenerator == nullptr ||
        m_pGenerator->IsHiddenOrIsolated())
        return;
    // A root without radius has nothing to show, and one awaiting a compute or geometry pass would
    // hand over outdated skins.
    if (m_fRadius == 0.0f || m_bNeedsCompute || m_bNeedsGeometry)
        return;
    // Spreads nodes over buckets: with 4 buckets, node 7 belongs to bucket 3 and the other three
    // calls skip it. A bucket count of 0 turns the split off.
    if (nBucketCount > 0 && nNodeIndex % nBucketCount != nBucket)
        return;
    const uint32_t uiIndex = static_cast<uint32_t>(nNodeIndex);
    m_pGenerator->AddToGeometryBatch(eGeometryOverlayLines, uiIndex, -1, nRow, nBucket, 0, &m_cRingSkin, 0, 0,
                                     0);
    m_pGenerator->AddToGeometryBatch(eGeometryDarkOverlay, uiIndex, -1, nRow, nBucket, 0, &m_cDiskSkin, 0, 0,
                                     0);
    m_bGeometryUploaded = true;
}

void CStartNode::DrawEditOverlay(int32_t /*nLod*/, bool bDraw, float fStart, float fEnd, float fPeak,
                                 float fWidth, float fSharpness, CNode* /*pChild*/,
                                 uint32_t /*uiDisplayList*/, bool bSuppress)
{
    // Draws nothing for a hidden root or generator. The start and end are fractions of the radius,
    // so 0.25 to 0.5 on radius 8 begins at 2 and is scaled to reach 4 at s = 1.
    if (!bDraw || bSuppress || IsHidden() || (m_pGenerator != nullptr && m_pGenerator->IsHidden()))
        return;
    const float R = m_fRadius;
    const float fSink = GetValueFloat(eShapeSink);
    const float fRoll = GetValueFloat(eShapeRoll);
    const int32_t n = GroundSegmentCount(R);
    const EyeVec3 vX = m_matStartFrame.GetRow(0);
    const EyeVec3 vY = m_matStartFrame.GetRow(1);
    const EyeVec3 vZ = m_matStartFrame.GetRow(2);

    glPushAttrib(GL_ENABLE_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glDepthRange(0.0, 1.0);
    // The overlay lies in the plane of the filled disk; the negative offset pulls it towards the
    // viewer so that the two do not flicker through each other.
    glPolygonOffset(-2.0f, -4.0f);
    for (int i = 0; i < 20; ++i)
    {
        const float sInner = static_cast<float>(i) / 19.0f;
        const float sOuter = static_cast<float>(i + 1) / 19.0f;
        const float fInner = (fStart + (fEnd - fStart) * sInner) * R;
        const float fOuter = (fStart + (fEnd - fStart) * sOuter) * R;
        // Weights are taken at both edges of a ring and blended between them by the vertex
        // colours. Neighbouring rings share an edge value, so no step shows. Only alpha carries
        // the weight, so it needs blending already switched on by the caller.
        const float fInnerAlpha = BandWeight(sInner, fPeak, fWidth, fSharpness);
        const float fOuterAlpha = BandWeight(sOuter, fPeak, fWidth, fSharpness);
        glBegin(GL_TRIANGLE_STRIP);
        for (int j = 0; j <= n; ++j)
        {
            const double dAngle = (static_cast<double>(j) / n + static_cast<double>(fRoll) * 0.5) * c_dTwoPi;
            const float fCos = static_cast<float>(std::cos(dAngle));
            const float fSin = static_cast<float>(std::sin(dAngle));
            const EyeVec3 vInner = vX * (fCos * fInner) + vY * (fSin * fInner) - vZ * fSink;
            const EyeVec3 vOuter = vX * (fCos * fOuter) + vY * (fSin * fOuter) - vZ * fSink;
            glColor4f(0.616f, 0.753f, 0.447f, fInnerAlpha);
            glVertex3f(vInner.x, vInner.y, vInner.z);
            glColor4f(0.616f, 0.753f, 0.447f, fOuterAlpha);
            glVertex3f(vOuter.x, vOuter.y, vOuter.z);
        }
        glEnd();
    }
    glPopAttrib();
}

bool CStartNode::FindSpinePositionNear(const EyeVec3& vPoint, float& rfPercent, float& rfDistance,
                                       int32_t& rnIndex, const EyeVec3&, const EyeVec3&, const EyeVec3&)
{
    // Turns a point into a radius fraction and a turn fraction around the disk. A point that does
    // not qualify returns false with percent -1 and distance 0; the index is 0 either way.
    rnIndex = 0;
    const float fSink = GetValueFloat(eShapeSink);
    // Adding the sink measures the length from the disk centre at (0, 0, -sink) instead of from
    // the origin.
    const EyeVec3 vLowered(vPoint.x, vPoint.y, vPoint.z + fSink);
    const float e = vLowered.Length();
    const CTreeModel* pModel = GetTreeModel();
    const bool bPlacing = pModel != nullptr && (pModel->m_uiDrawFlags & 0x200u) != 0;
    // The radius test comes before the division below. A point exactly on the rim is rejected, so
    // a returned percent is below 1.
    if (bPlacing && m_fRadius > 0.0f && e < m_fRadius)
    {
        rfPercent = e / m_fRadius;
        // The frame gets the same roll as the disk, so angle 0 falls on the drawn spoke. For an
        // orthonormal frame the columns of its inverse are the axes themselves, and the dot
        // products give the point's coordinates along them.
        EyeMatrix3 matFrame = m_matStartFrame;
        matFrame.RotateZ(GetValueFloat(eShapeRoll) * 180.0f);
        matFrame.Invert();
        const EyeVec3 c0(matFrame(0, 0), matFrame(1, 0), matFrame(2, 0));
        const EyeVec3 c1(matFrame(0, 1), matFrame(1, 1), matFrame(2, 1));
        // The result is a signed part of a turn from -0.5 to 0.5: a point on the rolled Y axis
        // gives 0.25, one on the negative Y axis -0.25.
        rfDistance = static_cast<float>(std::atan2(vPoint.Dot(c1), vPoint.Dot(c0)) / c_dTwoPi);
        return true;
    }
    rfPercent = -1.0f;
    rfDistance = 0.0f;
    return false;
}

bool CStartNode::IntersectRay(const EyeVec3& vOrigin, const EyeVec3& vDirection, SSkinVertex& rVertex,
                              SSkinVertexExtra& rExtra, float /*fAccept*/, int32_t /*nHintIndex*/,
                              float /*fHintDistance*/)
{
    EyeVec3 vHit;
    float fDistance = 0.0f;
    // The plane has no edge here: a hit beyond the disk's radius still counts, and the accept and
    // hint arguments have no effect.
    if (!HitGroundPlane(vOrigin, vDirection, GetValueFloat(eShapeSink), vHit, fDistance))
        return false;
    FillGroundVertex(vHit, rVertex, rExtra);
    return true;
}

bool CStartNode::IntersectSkin(const EyeVec3& vOrigin, const EyeVec3& vDirection, SSkinVertex& rsVertex,
                               SSkinVertexExtra& rsExtra, uint32_t /*uiSeedId*/, float /*fSize*/,
                               void* /*pWeldCache*/)
{
    // Behind the origin first, so that a point above the ground finds the ground below it.
    const float fSink = GetValueFloat(eShapeSink);
    EyeVec3 vHit;
    float fDistance = 0.0f;
    // The forward ray is tried only when the reversed one misses. From z = 5 with an upward
    // direction and no sink, the reversed ray reaches the ground at t = 5.
    if (!HitGroundPlane(vOrigin, vDirection * -1.0f, fSink, vHit, fDistance) &&
        !HitGroundPlane(vOrigin, vDirection, fSink, vHit, fDistance))
        return false;
    FillGroundVertex(vHit, rsVertex, rsExtra);
    return true;
}

void CStartNode::AddManipulators(std::vector<void*>& vManipulators)
{
    CNode::AddManipulators(vManipulators);
    // The new slots are null. They must hold records before PlaceManipulators runs, since it fills
    // existing records and creates none.
    vManipulators.resize(vManipulators.size() + c_nGroundDials, nullptr);
}

void CStartNode::PlaceManipulators(std::vector<void*>& vManipulators)
{
    // Per dial: the record it edits, the drag flag (which drag measure changes the value), the dial flag,
    // an extra quarter turn about Y, the ring, the arc and the drag scales. A first drag scale marked
    // unused stays as the record held it.
    struct SDial
    {
        const char* m_szName;
        int32_t m_nRecord;
        uint8_t m_uDragFlag;
        uint8_t m_uDialFlag;
        bool m_bTurnY;
        float m_fInner;
        float m_fOuter;
        float m_fStart;
        float m_fEnd;
        bool m_bFirstDrag;
        float m_afDrag[2];
    };
    static const SDial c_aDials[c_nGroundDials] = {
        {"Radius", eShapeRadius, 0, 1, true, 1.6f, 1.9f, -0.3141593f, 0.3141593f, false, {0.0f, 1.0f}},
        {"Roll", eShapeRoll, 1, 0, true, 1.0f, 1.5f, -1.0995574f, 1.0995574f, false, {0.0f, -500.0f}},
        {"Sink", eShapeSink, 0, 1, false, 0.5f, 0.8f, 1.0995574f, 1.5707964f, true, {-5.0f, 1.0f}},
    };
    const float fSink = GetValueFloat(eShapeSink);
    EyeMatrix3 matBase = m_matStartFrame;
    // Rolling the base frame makes the dials turn with the disk as the roll changes.
    matBase.RotateZ(GetValueFloat(eShapeRoll) * 180.0f);
    for (int i = 0; i < c_nGroundDials; ++i)
    {
        const int32_t nIndex = m_nFirstManipulator + i;
        // The first missing slot ends the whole placement with a warning; dials handled before it
        // keep their new values.
        if (m_nFirstManipulator < 0 || static_cast<size_t>(nIndex) >= vManipulators.size() ||
            vManipulators[static_cast<size_t>(nIndex)] == nullptr)
        {
            EyePrintf(g_pSysApp, "<warning>[INTERNAL WARNING]Node manipulator out of bounds [%s, %d].\n",
                      GetName().c_str(), static_cast<int>(nIndex));
            return;
        }
        const SDial& rDial = c_aDials[i];
        SManipulator& rRecord = *static_cast<SManipulator*>(vManipulators[static_cast<size_t>(nIndex)]);
        rRecord.m_strName = rDial.m_szName;
        rRecord.m_pOwner = this;
        rRecord.m_nKind = 4;
        // The dial is bound by its record position, not by a node-level property.
        rRecord.m_pProperty = nullptr;
        rRecord.m_vPosition = EyeVec3(m_vecStart.x, m_vecStart.y, m_vecStart.z - fSink);
        rRecord.m_matFrame = matBase;
        if (rDial.m_bTurnY)
            rRecord.m_matFrame.RotateY(90.0f);
        rRecord.m_fSize = 1.0f;
        // Only the sink dial sets this scale. The other two leave whatever value the record had.
        if (rDial.m_bFirstDrag)
            rRecord.m_afDragScale[0] = rDial.m_afDrag[0];
        rRecord.m_afDragScale[1] = rDial.m_afDrag[1];
        rRecord.m_uActive = rDial.m_uDragFlag;
        rRecord.m_nValueIndex = rDial.m_nRecord;
        rRecord.m_fInnerRadius = rDial.m_fInner;
        rRecord.m_fOuterRadius = rDial.m_fOuter;
        rRecord.m_nSegments = 24;
        rRecord.m_fStartAngle = rDial.m_fStart;
        rRecord.m_fEndAngle = rDial.m_fEnd;
        rRecord.m_uDialMode = rDial.m_uDialFlag;
        rRecord.m_uSecondFlag = 0;
        rRecord.m_fHandleWidth = 0.015f;
        rRecord.m_vLabelPoint = rRecord.m_vPosition;
    }
}

bool CStartNode::GetSelectedChildRange(float& rfStart, float& rfEnd)
{
    CTreeModel* pModel = GetTreeModel();
    if (pModel == nullptr || m_pGenerator == nullptr)
        return false;
    std::vector<CGenerator*> vChildren;
    pModel->GetChildren(m_pGenerator, vChildren);
    bool bFound = false;
    for (CGenerator* pChild : vChildren)
    {
        if (pChild == nullptr || !pChild->IsSelected() || pChild->IsHiddenOrIsolated())
            continue;
        // A child without a first or last property counts as covering the full 0 to 1 on that
        // side.
        const float fFirst = pChild->m_pFirstProperty != nullptr ? pChild->m_pFirstProperty->m_fValue : 0.0f;
        const float fLast = pChild->m_pLastProperty != nullptr ? pChild->m_pLastProperty->m_fValue : 1.0f;
        // The result is one span around the selected, visible children: 0.2 to 0.5 and 0.4 to 0.9
        // give 0.2 to 0.9, and a gap between two ranges is covered too. If no child qualifies, the
        // outputs keep the caller's values.
        rfStart = bFound ? std::min(rfStart, fFirst) : fFirst;
        rfEnd = bFound ? std::max(rfEnd, fLast) : fLast;
        bFound = true;
    }
    return bFound;
}

void CStartNode::DrawSelectedChildRange(int32_t /*nPass*/)
{
    float fStart = 0.0f;
    float fEnd = 1.0f;
    if (m_fRadius <= 0.0f || !GetSelectedChildRange(fStart, fEnd))
        return;
    // Peak in the middle, a width covering the whole range and full sharpness: every band is opaque.
    DrawEditOverlay(0, true, fStart, fEnd, 0.5f, 1.0f, 1.0f, nullptr, 0, false);
}
