// What a subdivision branch hands the viewport: its two skins for the generator's GPU batches, its
// overlays (the cage of a detached node, the bone glyphs, the skins' wireframes, the ring samples and
// cage vertices of a selected node), the placement range of a child generator along it, and the
// control-point objects of a hand-drawn node. Drawing is immediate-mode OpenGL on the GUI thread, in
// the current context.

#include "generators/subdiv/SubDivNode.h"

#include "eye/EyeSysApp.h"
#include "generators/common/BoneGlyph.h"
#include "model/graph/ControlPoint.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorBatches.h"
#include "model/graph/NodeHandData.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"

#include <algorithm>
#include <cmath>

namespace
{
// Gives a branch to the renderer in two ways: its skins go to the generator's batches once and are
// then flagged as uploaded, while its overlays are drawn in immediate mode on each call. Placement
// range drawing first turns the range into markers or a path and then draws that result, so the
// geometry can also be had without drawing. Control points are kept in step with the hand-drawn
// path: they are moved in place while their count holds and are rebuilt, chained and registered
// with the model when it changes. The spine, ring samples, cage and bones used here must already
// have been computed.
void Vertex(const EyeVec3& v)
{
    glVertex3f(v.x, v.y, v.z);
}

// The waist of a bone's glyph: four corners at a fifth of the bone, turned by the first ring's first
// axis.
void BoneRing(const SBone& rBone, const EyeVec3& vFirstAxis, EyeVec3 (&aRing)[4])
{
    // A zero-length bone keeps d at zero, so both cross products vanish and the four corners fall
    // together on the bone's start. The length checks keep that case from dividing by zero.
    EyeVec3 d = rBone.m_vEnd - rBone.m_vStart;
    const float L = d.Length();
    if (L > 0.0f)
        d = d * (1.0f / L);
    // If the bone runs parallel to vFirstAxis, a and then b stay zero and the ring shrinks to the
    // single point C.
    EyeVec3 a = d.Cross(vFirstAxis);
    if (a.Length() > 0.0f)
        a.Normalize();
    EyeVec3 b = a.Cross(d);
    if (b.Length() > 0.0f)
        b.Normalize();
    // a and b are perpendicular unit vectors, so a + b has length 1.414; times 0.707 that puts
    // each corner about one bone radius from the axis. A radius of 2 gives w = 1.414 and corners 2
    // away.
    const float w = 0.707f * rBone.m_fRadius;
    const EyeVec3 C = rBone.m_vStart + d * (0.2f * L);
    // The corners go round the axis in order, so neighbours in the array are neighbours on the
    // ring. Swapping two of them would make the glyph's faces cross.
    aRing[0] = C + (a + b) * w;
    aRing[1] = C + (b - a) * w;
    aRing[2] = C - (a + b) * w;
    aRing[3] = C + (a - b) * w;
}
} // namespace

// ---- Upload ---------------------------------------------------------------------------------------------

void CSubDivNode::UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                                 bool bForce)
{
    // bForce lifts this check alone; a node that is hidden, culled or still waiting for a compute
    // is turned away below even when forced.
    if (m_bGeometryUploaded && !bForce)
        return;
    // These early returns leave m_bGeometryUploaded unset, so a node that is not ready now can
    // still be uploaded by a later call.
    if (m_bDeleted || m_bRejected || m_bCulled || m_bNeedsCompute || m_bNeedsGeometry || !m_bShown)
        return;
    // Spreads the nodes over buckets by index: with 4 buckets, node 7 goes up in bucket 3. A
    // bucket count of 0 turns the filter off and also keeps the modulo from dividing by zero.
    if (nBucketCount > 0 && nNodeIndex % nBucketCount != nBucket)
        return;
    if (IsHidden() || m_pGenerator == nullptr || m_pGenerator->IsHidden())
        return;
    const uint32_t uiIndex = static_cast<uint32_t>(nNodeIndex);
    // Both skins get the bounds of the whole node, not their own, and get them before they are
    // handed to the batch.
    m_cBranchSkin.SetBounds(GetBoundingBox());
    // The batch receives the skin's address, not a new object, and the branch skin also passes its
    // bone count, where the cap below passes 0.
    m_pGenerator->AddToGeometryBatch(eGeometrySubdivisionBranch, uiIndex, eMaterialsBranch, nRow, nBucket,
                                     static_cast<uint32_t>(m_nBranchMaterial), &m_cBranchSkin, 0,
                                     static_cast<int32_t>(m_vBones.size()), 0);
    m_cCapSkin.SetBounds(GetBoundingBox());
    m_pGenerator->AddToGeometryBatch(eGeometrySubdivisionCap, uiIndex, eMaterialsCap, nRow, nBucket,
                                     static_cast<uint32_t>(m_nCapMaterial), &m_cCapSkin, 0, 0, 0);
    m_bGeometryUploaded = true;
}

// Appends without clearing, so one list can gather the skins of many nodes. The pointers address
// members of this node and are good for as long as it lives.
void CSubDivNode::CollectGeometryBatches(int32_t /*nRow*/, std::vector<CSkin*>& vSkins)
{
    vSkins.push_back(&m_cBranchSkin);
    vSkins.push_back(&m_cCapSkin);
}

// ---- Overlays -------------------------------------------------------------------------------------------

bool CSubDivNode::ShowsDetachedCage(uint32_t uiDrawFlags)
{
    // Two conditions are required, the refused attachment and the draw flag; after them one of
    // several is enough: selection of the node or its generator, an edit mode above 0, or the
    // space key held down.
    if (!m_bAttachmentRefused || (uiDrawFlags & c_uiDrawFlagDetachedCages) == 0)
        return false;
    const bool bSelected = IsSelected() || (m_pGenerator != nullptr && m_pGenerator->IsSelected());
    return bSelected || (g_pSysApp != nullptr && (g_pSysApp->GetEditMode() > 0 || g_pSysApp->IsKeyDown(' ')));
}

// Lists the cage corners face by face, repeating a corner that faces share, which is the layout
// GL_QUADS reads. Neither the draw flags nor the selection is asked, so corners can be returned
// while DrawNode shows no cage. The list comes back empty for a hidden, deleted or attached node.
void CSubDivNode::GetPickQuadCorners(std::vector<EyeVec3>& vCorners)
{
    vCorners.clear();
    if (IsHidden() || m_bDeleted || !m_bAttachmentRefused)
        return;
    for (const SCageQuad& rFace : m_sCage.m_vFaces)
        for (const SCageCorner& rCorner : rFace.m_aCorners)
            vCorners.push_back(rCorner.m_vPosition);
}

// Fills the detached cage's faces in whatever colour is current, since it sets none itself.
void CSubDivNode::DrawQuadOverlay(int32_t /*nPass*/)
{
    std::vector<EyeVec3> vCorners;
    GetPickQuadCorners(vCorners);
    if (vCorners.empty())
        return;
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glBegin(GL_QUADS);
    for (const EyeVec3& v : vCorners)
        Vertex(v);
    glEnd();
}

void CSubDivNode::DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext)
{
    // This return must stay ahead of glPushAttrib. Leaving between the push and the pop would
    // unbalance the attribute stack.
    if (IsHidden() || m_bDeleted)
        return;
    CTreeModel* pModel = GetTreeModel();
    // Without a model all flags read as 0, which switches off every overlay below, while the
    // children are still drawn at the end.
    const uint32_t uiFlags = pModel != nullptr ? pModel->m_uiDrawFlags : 0u;
    const bool bSelected = IsSelected() || (m_pGenerator != nullptr && m_pGenerator->IsSelected());
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POLYGON_BIT | GL_LINE_BIT | GL_POINT_BIT |
                 GL_DEPTH_BUFFER_BIT | GL_LIGHTING_BIT);
    if (ShowsDetachedCage(uiFlags))
    {
        // The cage a parent refused: red while the cage has read it, else orange.
        glDisable(GL_LIGHTING);
        glLineWidth(1.0f);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        if (m_bMarkedByCage)
            glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
        else
            glColor4f(1.0f, 0.5f, 0.0f, 1.0f);
        glBegin(GL_QUADS);
        for (const SCageQuad& rFace : m_sCage.m_vFaces)
            for (const SCageCorner& rCorner : rFace.m_aCorners)
                Vertex(rCorner.m_vPosition);
        glEnd();
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
    // Isolation counts from here on; the detached cage above is held back by hiding alone.
    const bool bShown =
        !IsHiddenOrIsolated() && !(m_pGenerator != nullptr && m_pGenerator->IsHiddenOrIsolated());
    if (bShown && (uiFlags & c_uiDrawFlagBones) != 0 && !m_vBones.empty())
    {
        // The first ring's first axis turns the glyphs with the branch. The X axis stands in when
        // there are no ring samples yet.
        const EyeVec3 vFirstAxis = !m_sRings.m_vSamples.empty()
                                       ? m_sRings.m_vSamples.front().m_mOrientation.GetRow(0)
                                       : EyeVec3(1.0f, 0.0f, 0.0f);
        // Without bChildren the faces are drawn with the lighting and colour current at this
        // point; the material and the depth offset are set up for the other case.
        if (bChildren)
        {
            const float afAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
            const float afDiffuse[4] = {bSelected ? 1.0f : 0.5f, bSelected ? 1.0f : 0.5f,
                                        bSelected ? 0.0f : 0.5f, 1.0f};
            const float afSpecular[4] = {0.5f, 0.5f, 0.5f, 1.0f};
            const float afEmission[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            glEnable(GL_LIGHTING);
            // Pushes the filled faces slightly back in depth, so the black edges drawn next over
            // the same geometry win the depth test instead of flickering through it.
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(1.0f, 2.0f);
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, afAmbient);
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, afDiffuse);
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, afSpecular);
            glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, afEmission);
            glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 35.0f);
        }
        for (const SBone& rBone : m_vBones)
        {
            EyeVec3 aRing[4];
            BoneRing(rBone, vFirstAxis, aRing);
            DrawBoneGlyphFaces(rBone.m_vStart, rBone.m_vEnd, aRing);
        }
        // The glyphs' edges in black.
        glDisable(GL_LIGHTING);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
        // Draws the same faces a second time as outlines, with lighting and the fill offset
        // switched off just above.
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        for (const SBone& rBone : m_vBones)
        {
            EyeVec3 aRing[4];
            BoneRing(rBone, vFirstAxis, aRing);
            DrawBoneGlyphFaces(rBone.m_vStart, rBone.m_vEnd, aRing);
        }
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
    if (bShown && bSelected)
    {
        glDisable(GL_LIGHTING);
        if ((uiFlags & c_uiDrawFlagSkinLines) != 0)
        {
            // Takes the longest side of the box, so the size passed to the debug lines follows the
            // node: a box of 10 by 4 by 2 gives 0.5. An invalid box leaves it at 0.
            const EyeBounds cBox = GetBoundingBox();
            float fExtent = 0.0f;
            if (cBox.IsValid())
                for (int i = 0; i < 3; ++i)
                    fExtent = std::max(fExtent, cBox.vMax[i] - cBox.vMin[i]);
            m_cBranchSkin.DrawDebugLines(false, nullptr, false, 0.05f * fExtent);
            m_cCapSkin.DrawDebugLines(false, nullptr, false, 0.05f * fExtent);
        }
        if ((uiFlags & c_uiDrawFlagCagePoints) != 0)
        {
            // With the depth test off, the sample line and the cage points show through the skin.
            // glPopAttrib turns the test back on if it was on before.
            glDisable(GL_DEPTH_TEST);
            glColor4f(1.0f, 0.5f, 0.0f, 1.0f);
            glBegin(GL_LINE_STRIP);
            for (const SSpinePoint& rSample : m_sRings.m_vSamples)
                Vertex(rSample.m_vPosition);
            glEnd();
            glPointSize(4.0f);
            glBegin(GL_POINTS);
            for (const SCageVertex& rVertex : m_sCage.m_vVertices)
                Vertex(rVertex.m_vPosition);
            glEnd();
        }
    }
    // Restores the state before the children are drawn, so they do not inherit this node's
    // colours, line widths or polygon mode.
    glPopAttrib();
    if (bChildren)
        CNode::DrawNode(bChildren, nPass, nLod, pDrawContext);
}

// ---- Placement range ------------------------------------------------------------------------------------

bool CSubDivNode::IsPlacementRangeShown(float fStart, float fEnd)
{
    return !m_bDeleted && !IsHidden() && !(m_pGenerator != nullptr && m_pGenerator->IsHidden()) &&
           fStart != fEnd && !m_sRings.m_vSamples.empty();
}

void CSubDivNode::GetPlacementRangeMarkers(float fStart, float fEnd, float fPosition, float fFalloff,
                                           float fHardness, std::vector<std::pair<EyeVec3, float>>& vMarkers)
{
    vMarkers.clear();
    if (!IsPlacementRangeShown(fStart, fEnd))
        return;
    // p is the position along the whole branch: a range from 0.2 to 0.6 with fPosition 0.5 gives
    // 0.4.
    const float p = fStart + (fEnd - fStart) * fPosition;
    const float r = m_sSpine.m_fStartRadius * 0.5f;
    const float L = m_sRings.m_fLength;
    // A step is 2.1 marker radii as a fraction of the branch length, so full-size markers nearly
    // touch. A start radius of 2 on a length of 21 gives r = 1 and a step of 0.1.
    const float fStep = (L > 0.0f ? r / L : 0.1f) * 2.1f;
    // Maps hardness to the exponent of the falloff: 1 gives 0, a constant scale; 0.5 gives about
    // 1, a straight fade; 0 gives 50, a fade that drops almost at once. Negative hardness counts
    // as 0.
    const float fExponent = 50.0f - 50.0f * std::pow(std::max(0.0f, fHardness), 0.0291473f);
    for (const float fDirection : {1.0f, -1.0f})
        for (float f = p; f >= 0.0f && f <= 1.0f; f += fDirection * fStep)
        {
            // The distance from fPosition is measured in units of the range, not of the branch.
            // With a falloff of 0.5 and hardness of 0.5, a distance of 0.25 halves the marker.
            const float w = std::fabs(fPosition - (f - fStart) / (fEnd - fStart));
            float fScale = 0.0f;
            if (fFalloff > w)
                fScale = std::pow(fFalloff != 0.0f ? 1.0f - w / fFalloff : 1.0f, fExponent);
            SRingSampleSpan sSpan;
            if (fScale > 0.0f && FindRingSamplesAt(f, sSpan))
                vMarkers.emplace_back(sSpan.m_pBefore->m_vPosition +
                                          (sSpan.m_pAfter->m_vPosition - sSpan.m_pBefore->m_vPosition) *
                                              sSpan.m_fWeight,
                                      fScale * r);
            // The distance grows with each step, so once the scale is 0 this direction has nothing
            // more to give. The step check ends the loop for a start radius of 0, where f would
            // stand still for ever.
            if (fScale == 0.0f || fStep <= 0.0f)
                break;
        }
}

// Builds the path from the node's start through the ring samples before the position, then on to
// the child's start, or to the last sample if there is no child. With samples at 0, 0.25, 0.5,
// 0.75 and 1 and p = 0.6, three samples come before the closing point. If all samples lie before
// p, no closing point is added.
void CSubDivNode::GetPlacementRangePath(float fStart, float fEnd, float fPosition, CNode* pChild,
                                        std::vector<EyeVec3>& vPath)
{
    vPath.clear();
    if (!IsPlacementRangeShown(fStart, fEnd))
        return;
    const float p = fStart + (fEnd - fStart) * fPosition;
    vPath.push_back(m_vecStart);
    size_t nBefore = 0;
    for (const SSpinePoint& rSample : m_sRings.m_vSamples)
        if (rSample.m_fPercent < p)
        {
            vPath.push_back(rSample.m_vPosition);
            ++nBefore;
        }
    if (nBefore < m_sRings.m_vSamples.size() && pChild != nullptr)
        vPath.push_back(pChild->GetStartPosition());
    else if (nBefore < m_sRings.m_vSamples.size())
        vPath.push_back(m_sRings.m_vSamples.back().m_vPosition);
}

void CSubDivNode::DrawEditOverlay(int32_t /*nLod*/, bool bSweep, float fStart, float fEnd, float fPosition,
                                  float fFalloff, float fHardness, CNode* pChild, uint32_t uiDisplayList,
                                  bool bAlternateColour)
{
    if (!IsPlacementRangeShown(fStart, fEnd))
        return;
    if (bAlternateColour)
        glColor4f(0.49f, 0.588f, 0.647f, 1.0f);
    else
        glColor4f(0.616f, 0.753f, 0.447f, 1.0f);
    // Colour and line width are set without saving the old ones, so they remain in force after the
    // call.
    glLineWidth(4.0f);
    if (bSweep)
    {
        std::vector<std::pair<EyeVec3, float>> vMarkers;
        GetPlacementRangeMarkers(fStart, fEnd, fPosition, fFalloff, fHardness, vMarkers);
        for (const std::pair<EyeVec3, float>& rMarker : vMarkers)
        {
            // Each marker has its own matrix push and pop, so its move and scale do not add up
            // with those of the next one. The scale comes from the marker's radius.
            glPushMatrix();
            glTranslatef(rMarker.first.x, rMarker.first.y, rMarker.first.z);
            glScalef(rMarker.second, rMarker.second, rMarker.second);
            glCallList(uiDisplayList);
            glPopMatrix();
        }
        return;
    }
    std::vector<EyeVec3> vPath;
    GetPlacementRangePath(fStart, fEnd, fPosition, pChild, vPath);
    glBegin(GL_LINE_STRIP);
    for (const EyeVec3& v : vPath)
        Vertex(v);
    glEnd();
}

// ---- Control points -------------------------------------------------------------------------------------

void CSubDivNode::RebuildControlPoints()
{
    if (m_pControlPoints == nullptr)
        return;
    // Emptying the set is enough to bring about a rebuild: the next RefreshControlPoints finds a
    // count that differs from the path's and creates the points again.
    m_pControlPoints->m_vPoints.clear();
}

void CSubDivNode::RefreshControlPoints()
{
    if (m_pHandDrawn == nullptr || m_bDeleted)
        return;
    SHandDrawnData& rData = *m_pHandDrawn;
    const std::vector<EyeVec3>& vPath = m_sDrawnPath.m_vControlPath;
    // The shorter list sets the count, so the loop below can index both the path and the
    // transformed points without running past either.
    const size_t n = std::min(vPath.size(), rData.m_vTransformedControlPoints.size());
    if (m_pControlPoints == nullptr)
        m_pControlPoints = std::make_unique<SSubDivControlPoints>();
    SSubDivControlPoints& rSet = *m_pControlPoints;
    // An unchanged count keeps the existing objects and just updates them, so pointers held to
    // them stay good while a point is being moved.
    const bool bCreate = rSet.m_vPoints.size() != n;
    if (bCreate)
    {
        ReleaseControlPoints();
        m_pControlPoints = std::make_unique<SSubDivControlPoints>();
        m_pControlPoints->m_vPoints.resize(n);
        if (rData.m_vControlPointOffsets.size() != n)
            rData.m_vControlPointOffsets.resize(n);
        // Styles of points that remain keep their values; added ones start at 0.
        rData.m_vControlPointStyles.resize(n, 0);
    }
    // Taken anew because the block above may have replaced the set, after which rSet refers to a
    // destroyed object.
    SSubDivControlPoints& rPoints = *m_pControlPoints;
    // The skin sinks along the second ring sample's growth axis; the points are shown that far back.
    const EyeVec3 vSink = m_sRings.m_vSamples.size() >= 2
                              ? m_sRings.m_vSamples[1].m_mOrientation.GetRow(2) * GetSink()
                              : EyeVec3();
    // The drawing grows with the node from the size it had when drawn (as the spine places it).
    const float fScale =
        rData.m_fStartSizeScalar != 0.0f ? GetSizeScalar() / rData.m_fStartSizeScalar : GetSizeScalar();
    const EyeMatrix3& S = m_sDrawnPath.m_matStart;
    for (size_t i = 0; i < n; ++i)
    {
        std::unique_ptr<CControlPoint>& rObject = rPoints.m_vPoints[i];
        if (rObject == nullptr)
            rObject = std::make_unique<CControlPoint>();
        CControlPoint& rPoint = *rObject;
        rPoint.m_pOwnerNode = this;
        rPoint.m_nIndex = static_cast<int32_t>(i);
        rPoint.m_strName = "cp." + std::to_string(i);
        rPoint.SetStyle(i < rData.m_vControlPointStyles.size() ? rData.m_vControlPointStyles[i] : 0);
        // Offsets are measured in the drawing's frame from the unedited place; the node scales them
        // back to the size the drawing was made at.
        rPoint.SetBasis(rData.m_matStart, S);
        rPoint.m_vDrawOffset = vSink * -1.0f;
        // q lies in the drawing's own frame. The rows of S turn it into tree space and fScale
        // sizes it: drawn at size 2 and now at 3, it sits 1.5 times as far from the start. An
        // edited point can differ from this place, which is why vPath[i] is passed as well.
        const EyeVec3& q = rData.m_vTransformedControlPoints[i];
        const EyeVec3 vUnedited =
            m_vecStart + (S.GetRow(0) * q.x + S.GetRow(1) * q.y + S.GetRow(2) * q.z) * fScale;
        rPoint.Place(q, vPath[i], vUnedited);
    }
    // Linking and registering belong to new objects. Going on after a plain update would add the
    // same points to the model again on each refresh.
    if (!bCreate)
        return;
    // The chain holds plain pointers in path order; the set keeps ownership.
    std::vector<CControlPoint*> vChain;
    vChain.reserve(n);
    for (std::unique_ptr<CControlPoint>& rObject : rPoints.m_vPoints)
        vChain.push_back(rObject.get());
    CControlPoint::LinkChain(vChain);
    if (CTreeModel* pModel = GetTreeModel())
        for (CControlPoint* p : vChain)
            pModel->AddControlPoint(p);
}
