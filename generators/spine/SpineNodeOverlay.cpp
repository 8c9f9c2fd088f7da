// What a spine node draws over its geometry in the viewport and hands over besides it: the normals and
// bone glyphs of a selected node, its skins' vertices as points, the highlight of a child generator's
// placement range along the spine, the bone records of a level, and the copy of material rows and
// texture-coordinate settings between two objects. Drawing is immediate-mode OpenGL on the GUI thread,
// in the current context.

#include "generators/spine/SpineNode.h"

#include "eye/EyeMultiProperty.h"
#include "generators/common/BoneGlyph.h"
#include "generators/common/LegacyRows.h"
#include "eye/EyeProperty.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorPropertyAccess.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"

#include <algorithm>
#include <cmath>

namespace
{
// Draws selection and edit aids over a spine node and passes its bones and material rows to other
// code. DrawNode decides from visibility and selection whether DrawOverlays and DrawSelectedPoints
// run for the requested level. DrawEditOverlay draws either markers or paths, which
// GetPlacementRangeMarkers and GetPlacementRangePaths compute without touching OpenGL. These three
// share IsPlacementRangeShown as their guard and work on the first level, whatever level is being
// drawn. CollectBones and DescribeMaterialGroups only copy data.
constexpr uint32_t c_uiSpineDrawBones = 0x20u;
// Both constants are tested as separate bits of the model's draw flags, so bones and normals can
// be shown together.
constexpr uint32_t c_uiSpineDrawNormals = 0x100u;

void SpineOverlayVertex(const EyeVec3& v)
{
    glVertex3f(v.x, v.y, v.z);
}

// The eight faces of a bone's octahedron: apexes at start and end, the waist a square at a fifth of the
// bone, turned by the spine's first axis.
void SpineBoneFaces(const SBone& rBone, const EyeVec3& vFirstAxis)
{
    // A bone of zero length keeps a zero direction, which makes both side axes zero too; the waist
    // then collapses onto the start point without any division by zero.
    EyeVec3 d = rBone.m_vEnd - rBone.m_vStart;
    const float L = d.Length();
    if (L > 0.0f)
        d = d * (1.0f / L);
    // The side axis is perpendicular to both the bone and the given axis. If these two are
    // parallel, the cross product is zero and the waist shrinks to a single point.
    EyeVec3 u = vFirstAxis.Cross(d);
    if (u.Length() > 0.0f)
        u.Normalize();
    EyeVec3 v = d.Cross(u);
    if (v.Length() > 0.0f)
        v.Normalize();
    // With radius 1 and length 10, the waist lies 2 from the start and each corner is 0.707 away
    // from the bone's axis.
    const float w = 0.707f * rBone.m_fRadius;
    const EyeVec3 C = rBone.m_vStart + d * (0.2f * L);
    // The corners go round the bone in order, so neighbours in the array are neighbours on the
    // waist.
    const EyeVec3 Q[4] = {C + u * w, C + v * w, C - u * w, C - v * w};
    DrawBoneGlyphFaces(rBone.m_vStart, rBone.m_vEnd, Q);
}

// A skin that exists but has no triangles counts as absent, which lets DrawOverlays fall back to
// the other frond skin.
bool SpineSkinHasIndices(const std::unique_ptr<CSkin>& rpSkin)
{
    return rpSkin != nullptr && rpSkin->GetTriangleCount() > 0;
}

} // namespace

// An invalid level, or a node that is hidden or not selected, skips the overlays only; the call
// for the children is still made.
void CSpineNode::DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext)
{
    CTreeModel* pModel = GetTreeModel();
    const bool bShown = !IsHidden() && !(m_pGenerator != nullptr && m_pGenerator->IsHidden());
    const bool bSelected = IsSelected() || (m_pGenerator != nullptr && m_pGenerator->IsSelected());
    if (pModel != nullptr && bShown && bSelected && nLod >= 0 && static_cast<size_t>(nLod) < m_vLods.size() &&
        m_vLods[static_cast<size_t>(nLod)] != nullptr)
    {
        DrawOverlays(pModel->m_uiDrawFlags, *m_vLods[static_cast<size_t>(nLod)]);
        // A node picked on its own (not through its generator) also shows its vertices as points.
        if (IsSelected())
        {
            // DrawSelectedPoints changes the point size and doesn't restore it, so the attribute
            // is saved around the call.
            glPushAttrib(GL_POINT_BIT);
            DrawSelectedPoints(nLod);
            glPopAttrib();
        }
    }
    if (bChildren)
        CNode::DrawNode(bChildren, nPass, nLod, pDrawContext);
}

void CSpineNode::DrawOverlays(uint32_t uiDrawFlags, const SSpineLod& rLevel)
{
    if ((uiDrawFlags & c_uiSpineDrawNormals) != 0)
    {
        const EyeBounds cBox = GetBoundingBox();
        // The longest side of the bounding box sets the size for the frond lines: a box of 2 by 3
        // by 10 passes 0.2 x 10 = 2. An invalid box leaves it at 0.
        float fExtent = 0.0f;
        if (cBox.IsValid())
            for (int i = 0; i < 3; ++i)
                fExtent = std::max(fExtent, cBox.vMax[i] - cBox.vMin[i]);
        for (int p = 0; p < DrawnParts(); ++p)
        {
            const SSpinePart* pPart = rLevel.m_apParts[static_cast<size_t>(p)].get();
            if (pPart == nullptr)
                continue;
            if (pPart->m_pBranchSkin != nullptr)
                pPart->m_pBranchSkin->DrawDebugLines(false, nullptr, false, m_fBaseRadius);
            if (pPart->m_pCap != nullptr)
                pPart->m_pCap->m_cSkin.DrawDebugLines(false, nullptr, false, m_fBaseRadius);
            // The frond mesh skin is preferred once it has triangles. The fallback may itself be
            // null, hence the test below.
            CSkin* pFronds = SpineSkinHasIndices(pPart->m_pFrondMeshSkin) ? pPart->m_pFrondMeshSkin.get()
                                                                          : pPart->m_pFrondSkin.get();
            if (pFronds != nullptr)
                pFronds->DrawDebugLines(false, nullptr, false, 0.2f * fExtent);
        }
    }
    if ((uiDrawFlags & c_uiSpineDrawBones) != 0)
    {
        // The first point of the main part provides the axis for the bones of all parts; without
        // points the x axis stands in.
        const SSpinePart* pMain = rLevel.m_apParts[0].get();
        const EyeVec3 vFirstAxis = pMain != nullptr && !pMain->m_vPoints.empty()
                                       ? pMain->m_vPoints.front().m_mOrientation.GetRow(0)
                                       : EyeVec3(1.0f, 0.0f, 0.0f);
        // Saves each group of state the passes change, including blending, depth test, colour and
        // polygon mode, so the pop below leaves the viewport's settings as they were.
        glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_POLYGON_BIT | GL_DEPTH_BUFFER_BIT);
        // First through everything, faint; then in place, opaque; each outlined in black.
        for (int nPass = 0; nPass < 2; ++nPass)
        {
            const float fAlpha = nPass == 0 ? 0.8f : 1.0f;
            if (nPass == 0)
                glDisable(GL_DEPTH_TEST);
            else
                glEnable(GL_DEPTH_TEST);
            // With the depth test off in the first pass, culling is what keeps a bone's far faces
            // from being painted over its near ones.
            glEnable(GL_CULL_FACE);
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
            glDisable(GL_ALPHA_TEST);
            for (int p = 0; p < DrawnParts(); ++p)
            {
                const SSpinePart* pPart = rLevel.m_apParts[static_cast<size_t>(p)].get();
                if (pPart == nullptr)
                    continue;
                for (const SBone& rBone : pPart->m_vBones)
                {
                    glColor4f(0.5f, 0.55f, 0.6f, fAlpha);
                    SpineBoneFaces(rBone, vFirstAxis);
                    glColor4f(0.0f, 0.0f, 0.0f, fAlpha);
                    // The same faces are drawn again as lines for the outline. Fill mode has to
                    // come back before the next bone, or its faces would be drawn as lines too.
                    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
                    SpineBoneFaces(rBone, vFirstAxis);
                    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
                }
            }
        }
        glPopAttrib();
    }
}

// Leaves the point size at 12, so the caller has to save and restore GL_POINT_BIT.
void CSpineNode::DrawSelectedPoints(int32_t nLod)
{
    if (nLod < 0 || static_cast<size_t>(nLod) >= m_vLods.size() ||
        m_vLods[static_cast<size_t>(nLod)] == nullptr)
        return;
    glPointSize(12.0f);
    const SSpineLod& rLevel = *m_vLods[static_cast<size_t>(nLod)];
    for (int p = 0; p < DrawnParts(); ++p)
    {
        const SSpinePart* pPart = rLevel.m_apParts[static_cast<size_t>(p)].get();
        if (pPart == nullptr)
            continue;
        if (pPart->m_pBranchSkin != nullptr)
            pPart->m_pBranchSkin->DrawDebugPoints();
        if (pPart->m_pFrondSkin != nullptr)
            pPart->m_pFrondSkin->DrawDebugPoints();
        if (pPart->m_pCap != nullptr)
            pPart->m_pCap->m_cSkin.DrawDebugPoints();
    }
}

// Interpolates linearly between the two spine points around the fraction: heights 4 and 8 with
// m_fT = 0.25 give 5. When no segment is found, it returns false and rvPosition stays unchanged.
bool CSpineNode::FindPlacementPoint(int32_t nPart, float fFraction, EyeVec3& rvPosition) const
{
    SSpineSegment sSegment;
    if (!FindSpineSegment(fFraction, nPart, false, sSegment))
        return false;
    rvPosition = sSegment.m_pBefore->m_vPosition +
                 (sSegment.m_pAfter->m_vPosition - sSegment.m_pBefore->m_vPosition) * sSegment.m_fT;
    return true;
}

void CSpineNode::GetPlacementRangePaths(float fStart, float fEnd, float fPosition, CNode* pChild,
                                        std::vector<std::vector<EyeVec3>>& vPaths)
{
    // Cleared before the guard, so a range that isn't shown gives an empty result and not the
    // paths of an earlier call.
    vPaths.clear();
    if (!IsPlacementRangeShown(fStart, fEnd))
        return;
    // Turns a position within the range into a fraction of the spine: position 0.25 in the range
    // 0.2 to 1.0 gives 0.2 + 0.8 x 0.25 = 0.4.
    const float o = fStart + (fEnd - fStart) * fPosition;
    // The lowest bit of the child's seed id picks the arm: even goes to part 1, odd to part 2.
    // Without a child the value is 0, which picks part 1.
    const uint32_t uiSide = pChild != nullptr ? pChild->m_uiSeedId : 0u;
    const SSpineLod& rLevel = *m_vLods.front();
    for (int k = 0; k < 3; ++k)
    {
        const SSpinePart* pPart = rLevel.m_apParts[static_cast<size_t>(k)].get();
        if (pPart == nullptr || (k > 0 && !m_bBifurcated))
            continue;
        // Each arm shows the path to the child only for the children of its side.
        if ((k == 1 && (uiSide & 1u) != 0) || (k == 2 && (uiSide & 1u) == 0))
            continue;
        std::vector<EyeVec3> vPath;
        if (k == 0)
            vPath.push_back(m_vecStart);
        size_t nDrawn = 0;
        for (const SSpinePoint& rPoint : pPart->m_vPoints)
            if (rPoint.m_fPercent < o)
            {
                vPath.push_back(rPoint.m_vPosition);
                ++nDrawn;
            }
        // The path is joined to the child only if the part reaches the child's fraction. A part
        // whose points all lie before it ends at its own last point. An arm lying wholly at or
        // past it holds just the child's start, and a line strip of one vertex draws nothing.
        if (nDrawn < pPart->m_vPoints.size() && pChild != nullptr)
            vPath.push_back(pChild->GetStartPosition());
        vPaths.push_back(std::move(vPath));
    }
}

void CSpineNode::GetPlacementRangeMarkers(float fStart, float fEnd, float fPosition, float fFalloff,
                                          float fHardness, std::vector<std::pair<EyeVec3, float>>& vMarkers)
{
    vMarkers.clear();
    if (!IsPlacementRangeShown(fStart, fEnd))
        return;
    const float o = fStart + (fEnd - fStart) * fPosition;
    const float R = m_fBaseRadius;
    const float L = m_fGeometryLength;
    // The step is 1.05 x R / L as a fraction of the spine: radius 0.1 and length 10 give 0.0105.
    // Zero length uses 0.21 and avoids the division.
    const float fStep = (L > 0.0f ? 0.5f * R / L : 0.1f) * 2.1f;
    // Hardness 1 gives exponent 0, so markers keep full size up to the falloff. Hardness 0.5 gives
    // about 1, a linear fade, and hardness 0 gives 50, a very steep one. Negative values count as
    // 0, since a power of a negative base would not be a number.
    const float fExponent = 50.0f - 50.0f * std::pow(std::max(0.0f, fHardness), 0.0291473f);
    for (int k = 0; k < 3; ++k)
    {
        if (m_vLods.front()->m_apParts[static_cast<size_t>(k)] == nullptr || (k > 0 && !m_bBifurcated))
            continue;
        // Walks from the chosen place towards the tip, then towards the base. Both walks begin at
        // that place, so it gets two markers. They are bounded by the spine's ends, not by fStart
        // and fEnd, so the falloff may carry them beyond the range.
        for (const float fDirection : {1.0f, -1.0f})
            for (float p = o; p >= 0.0f && p <= 1.0f; p += fDirection * fStep)
            {
                // Distance is measured in units of the range. For the range 0.2 to 0.8 and
                // position 0.5, a marker at 0.65 is 0.25 away; with falloff 0.5 and a linear fade
                // its strength is 0.5. The guard has already ruled out equal ends, so the divisor
                // isn't zero.
                const float w = std::fabs(fPosition - (p - fStart) / (fEnd - fStart));
                float C = 0.0f;
                if (w < fFalloff)
                {
                    const float fBase = fFalloff != 0.0f ? 1.0f - w / fFalloff : 1.0f;
                    C = std::pow(fBase, fExponent);
                }
                EyeVec3 vPoint;
                if (FindPlacementPoint(k, p, vPoint))
                    vMarkers.emplace_back(vPoint, 0.5f * R * C);
                // Strength only falls with distance, so the walk stops at the first zero, after
                // that marker has been added with size 0.
                if (C == 0.0f)
                    break;
                // A base radius of zero makes the step zero, and without this exit p would never
                // move and the loop would never end.
                if (fStep <= 0.0f)
                    break;
            }
    }
}

// Callers rely on two things after a true result: the first level can be dereferenced, and fEnd -
// fStart can be used as a divisor.
bool CSpineNode::IsPlacementRangeShown(float fStart, float fEnd)
{
    return !m_bDeleted && !m_bRejected && !IsHidden() && !(m_pGenerator != nullptr && m_pGenerator->IsHidden()) &&
           !m_vLods.empty() && m_vLods.front() != nullptr && fStart != fEnd;
}

void CSpineNode::DrawEditOverlay(int32_t /*nLod*/, bool bSweep, float fStart, float fEnd, float fPosition,
                                 float fFalloff, float fHardness, CNode* pChild, uint32_t uiDisplayList,
                                 bool bAlternateColour)
{
    // Tested before any drawing state changes, so a range that isn't shown leaves the colour and
    // line width alone. Otherwise both stay set after the call.
    if (!IsPlacementRangeShown(fStart, fEnd))
        return;
    if (bAlternateColour)
        glColor4f(0.49f, 0.588f, 0.647f, 1.0f);
    else
        glColor4f(0.616f, 0.753f, 0.447f, 1.0f);
    glLineWidth(4.0f);
    if (bSweep)
    {
        std::vector<std::pair<EyeVec3, float>> vMarkers;
        GetPlacementRangeMarkers(fStart, fEnd, fPosition, fFalloff, fHardness, vMarkers);
        for (const std::pair<EyeVec3, float>& rMarker : vMarkers)
        {
            // Each marker moves and scales the shared display list under its own matrix, so its
            // transform doesn't carry over to the next marker.
            glPushMatrix();
            glTranslatef(rMarker.first.x, rMarker.first.y, rMarker.first.z);
            glScalef(rMarker.second, rMarker.second, rMarker.second);
            glCallList(uiDisplayList);
            glPopMatrix();
        }
        return;
    }
    std::vector<std::vector<EyeVec3>> vPaths;
    GetPlacementRangePaths(fStart, fEnd, fPosition, pChild, vPaths);
    for (const std::vector<EyeVec3>& rPath : vPaths)
    {
        glBegin(GL_LINE_STRIP);
        for (const EyeVec3& v : rPath)
            SpineOverlayVertex(v);
        glEnd();
    }
}

// Appends without clearing, so one vector can gather the bones of several nodes. A hidden node or
// an invalid level adds nothing.
void CSpineNode::CollectBones(int32_t nLod, std::vector<SBone>& vBones)
{
    if (nLod < 0 || static_cast<size_t>(nLod) >= m_vLods.size() || m_vLods[static_cast<size_t>(nLod)] == nullptr ||
        IsHidden())
        return;
    const SSpineLod& rLevel = *m_vLods[static_cast<size_t>(nLod)];
    for (int p = 0; p < DrawnParts(); ++p)
        if (const SSpinePart* pPart = rLevel.m_apParts[static_cast<size_t>(p)].get())
            vBones.insert(vBones.end(), pPart->m_vBones.begin(), pPart->m_vBones.end());
}

// Both objects are needed, otherwise nothing is copied. Rows are copied per group for branch, cap
// and frond; texture-coordinate settings follow only on request.
void CSpineNode::DescribeMaterialGroups(EyePropertyContainer* pSource, EyePropertyContainer* pTarget,
                                        bool bWithTexCoords) const
{
    if (pSource == nullptr || pTarget == nullptr)
        return;
    CopyLegacyMaterialRows(pSource, pTarget, "Geometry Types:Branch", "Materials:Branch", false);
    CopyLegacyMaterialRows(pSource, pTarget, "Geometry Types:Cap", "Materials:Cap", false);
    CopyLegacyMaterialRows(pSource, pTarget, "Geometry Types:Frond", "Materials:Frond", false);
    if (bWithTexCoords)
        CopyLegacyTexCoordRows(pSource, pTarget);
}
