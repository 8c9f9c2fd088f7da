// How a stitch's join geometry reaches the level-of-detail pass, the GPU batches and the exporters, and the
// overlays that show in the viewport where a stitch sits and whether it fits its parent (immediate-mode
// OpenGL on the GUI thread, in the current context).

#include "generators/stitch/StitchNode.h"

#include "export/context/ExportBatch.h"
#include "export/context/ExportContext.h"
#include "eye/ConstantBuffer.h"
#include "eye/EyeDisplayObject.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeTexture.h"
#include "eye/ViewState.h"
#include "generators/common/UnwrappedPicture.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorBatches.h"
#include "model/graph/NodeKindSupport.h"
#include "model/graph/VertexEdits.h"
#include "model/tree/ModelShaders.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr float c_fPi = 3.14159265358979f;

// Whether the style keeps a child piece and a band beside the parent piece.
bool HasBandPieces(int32_t nStyle)
{
    return nStyle == CStitchNode::eStyleBand || nStyle == CStitchNode::eStyleDisabled ||
           nStyle == CStitchNode::eStyleSnapToLoop;
}

// Compute resets the ids to -1, which would turn into a huge unsigned index if cast directly.
// Anything not above 0 becomes 0, so -1 gives 0 and 7 stays 7.
uint32_t MaterialOf(int32_t nId)
{
    return static_cast<uint32_t>(nId > 0 ? nId : 0);
}
} // namespace

// Hands out pointers into the node's own level record, so they hold only as long as that record
// does. Empty skins are passed on as well, which CollectGeometryBatches does not do.
// bIncludeHidden lifts the hidden test alone: a deleted or culled stitch still gives nothing.
void CStitchNode::CollectSkins(int32_t nLod, std::vector<CSkin*>& vSkins, bool bIncludeHidden)
{
    if (m_bDeleted || m_bCulled)
        return;
    if (!bIncludeHidden && (IsHiddenOrIsolated() || (m_pGenerator != nullptr && m_pGenerator->IsHidden())))
        return;
    SStitchLodData* pData = GetLodData(nLod);
    if (pData == nullptr)
        return;
    // The parent piece goes in first for every style; the child and band follow for the styles
    // that keep them.
    vSkins.push_back(&pData->m_cParentSkin);
    if (HasBandPieces(m_nStyle))
    {
        vSkins.push_back(&pData->m_cChildSkin);
        vSkins.push_back(&pData->m_cBandSkin);
    }
}

// Picks the pieces by whether they hold vertices, not by style, and needs a fitted position.
// Hidden stitches are not filtered out here, unlike in CollectSkins and UploadGeometry.
void CStitchNode::CollectGeometryBatches(int32_t nRow, std::vector<CSkin*>& vSkins)
{
    if (m_bDeleted || m_bCulled || m_bRejected || !m_bValidPosition)
        return;
    SStitchLodData* pData = GetLodData(nRow);
    if (pData == nullptr)
        return;
    for (CSkin* pSkin : {&pData->m_cParentSkin, &pData->m_cChildSkin, &pData->m_cBandSkin})
        if (pSkin->m_uiNumVertices > 0)
            vSkins.push_back(pSkin);
}

// Adds the pieces of one level to the generator's batches, once until the uploaded flag is cleared
// or bForce is set. Each early return leaves the flag alone, so a stitch that was hidden or not
// yet computed is tried again on the next call.
void CStitchNode::UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                                 bool bForce)
{
    if (m_bGeometryUploaded && !bForce)
        return;
    if (m_bDeleted || m_bRejected || m_bNeedsCompute || m_bNeedsGeometry || !m_bShown)
        return;
    // Nodes are spread over the buckets by index: with 4 buckets, node 10 is taken when nBucket is
    // 2, since 10 % 4 = 2. A count of 0 turns the split off and also keeps the modulo from
    // dividing by zero.
    if (nBucketCount > 0 && nNodeIndex % nBucketCount != nBucket)
        return;
    if (IsHiddenOrIsolated() || m_pGenerator == nullptr || m_pGenerator->IsHidden())
        return;
    SStitchLodData* pData = GetLodData(nRow);
    if (pData == nullptr || !m_bValidPosition)
        return;
    const uint32_t uiNode = static_cast<uint32_t>(nNodeIndex);
    const EyeBounds& cBox = GetBoundingBox();
    auto Add = [&](int32_t nKind, int32_t nRecord, int32_t nMaterial, CSkin& rSkin)
    {
        if (rSkin.m_uiNumIndices == 0)
            return;
        // Every piece gets the box of the whole node, not its own extent, so the pieces of one
        // join share the same bounds.
        rSkin.SetBounds(cBox);
        m_pGenerator->AddToGeometryBatch(nKind, uiNode, nRecord, nRow, nBucket, MaterialOf(nMaterial), &rSkin,
                                         0, 0, 0);
    };
    const int32_t nPatch = m_anMaterialIds[ePatchMaterialId];
    if (HasBandPieces(m_nStyle))
    {
        Add(0, -1, nPatch, pData->m_cParentSkin);
        Add(0, -1, m_anMaterialIds[eChildMaterialId], pData->m_cChildSkin);
        Add(0, eBandMaterial, m_anMaterialIds[eBandMaterialId], pData->m_cBandSkin);
    }
    else
        Add(m_nStyle == eStyleWrap ? 1 : 0, -1, nPatch, pData->m_cParentSkin);
    // Set even when every piece was empty, so an empty join is not gone through again while the
    // flag stands.
    m_bGeometryUploaded = true;
}

// Sends one of three things: the band's picture as a child layer with the parent blended over it,
// a bake stitch's patch with the projected child over it, or the plain pieces. The first two
// return on their own, so a stitch never sends its picture and its plain pieces in the same call.
void CStitchNode::CollectExportBatches(CExportContext* pContext)
{
    if (pContext == nullptr || !m_bValidPosition)
        return;
    const bool bSelected = IsSelected() || (m_pGenerator != nullptr && m_pGenerator->IsSelected());
    if ((pContext->m_sOptions.m_bSelectedOnly && !bSelected) || !IsVisibleInTree(false))
        return;
    const int32_t nLod = pContext->m_sOptions.m_nCurrentLod;
    SStitchLodData* pData = GetLodData(nLod);
    if (pData == nullptr)
        return;
    SExportBatch sBatch;
    sBatch.m_nLod = nLod;
    sBatch.m_pNode = this;
    sBatch.m_pGenerator = m_pGenerator;
    sBatch.m_eGeometryType = eExportBranches;
    sBatch.m_fLightmapScalar = GetValueFloat(eLightmapWeight);
    sBatch.m_pLightmapScalarValue = &m_aValues[eLightmapWeight];
    // The join geometry sways with its parent at the stitch.
    CNode* pParent = GetParentNode();
    // One bone serves the whole join: the parent's spine point at the stitch's start percent.
    // Without a parent it falls back to bone 0.
    const uint32_t uiBone =
        pParent != nullptr
            ? static_cast<uint32_t>(pParent->FindSpinePointAt(GetEffectiveStartPercent(), m_uiSeedId))
            : 0u;
    int32_t nPart = 0;
    // Part numbers advance only for pieces that are really sent, so they run without gaps. If the
    // band is empty, the parent piece becomes part 0 and the child part 1.
    auto Add = [&](CSkin& rSkin, int32_t nMaterial)
    {
        // Fewer than three indices make no triangle.
        if (rSkin.m_uiNumVertices == 0 || rSkin.m_uiNumIndices < 3)
            return;
        SExportBatch s = sBatch;
        s.m_nPart = nPart++;
        s.m_nMaterial = nMaterial;
        s.m_pSkin = &rSkin;
        rSkin.SetBoneIds(uiBone);
        pContext->AddBatch(s);
    };
    const int32_t nPatch = m_anMaterialIds[ePatchMaterialId];
    if (m_nStyle == eStyleBand && m_bBaking)
    {
        // The band's picture: the child's surface round the stitch in the child's material, the parent's
        // surface laid over it through the band mask in the parent's.
        if (pData->m_cBandSkin.m_uiNumVertices == 0)
            return;
        // Working skins 0 and 3 are the same pair DrawBandTexturePreview draws, so a change to
        // what they hold affects both the preview and the baked picture.
        CSkin& rChildBake = m_aBandSkins[0];
        CSkin& rParentBlend = m_aBandSkins[3];
        if (rChildBake.m_uiNumVertices == 0 || rChildBake.m_uiNumIndices < 3)
            return;
        SExportBatch s = sBatch;
        s.m_nMaterial = m_anMaterialIds[eChildMaterialId];
        s.m_pSkin = &rChildBake;
        rChildBake.SetBoneIds(uiBone);
        // The parent layer is optional: when it is empty the blend skin stays unset and the
        // child's surface is still sent.
        if (rParentBlend.m_uiNumVertices > 0)
        {
            s.m_pBlendSkin = &rParentBlend;
            s.m_nBlendMaterial = m_anMaterialIds[eParentMaterialId];
            rParentBlend.SetBoneIds(uiBone);
        }
        // Both mask slots get the same mask, as the two mask arguments do in the band preview.
        s.m_nStitchBlendA = s.m_nStitchBlendB = GetValueChoice(eBandBlendMask);
        s.m_bStitchBlend = 1;
        pContext->AddBatch(s);
        return;
    }
    // (Without a tangent skin, nothing was projected: the patch goes alone rather than leave a hole.)
    if (m_nStyle == eStyleBake && m_bExportBakeSkin && m_aBakeSkins[1].m_uiNumVertices > 0 &&
        m_aBakeSkins[1].m_uiNumIndices >= 3)
    {
        // While the parent's bake gathers its stitches: the patch of the first level with the child's
        // surface projected onto it in tangent space, laid over it through the bake mask in the child's
        // material. The patch keeps the bones it has.
        CSkin& rTangent = m_aBakeSkins[1];
        // Taken from m_LodData and not from pData, so the patch stays the same whichever level the
        // export asks for.
        CSkin& rPatch = m_LodData.m_cParentSkin;
        if (rPatch.m_uiNumIndices < 3)
            return;
        SExportBatch s = sBatch;
        s.m_nMaterial = nPatch;
        s.m_pSkin = &rPatch;
        s.m_pBlendSkin = &rTangent;
        s.m_nBlendMaterial = m_anMaterialIds[eChildMaterialId];
        rTangent.SetBoneIds(uiBone);
        s.m_nStitchBlendA = s.m_nStitchBlendB = GetValueChoice(eBakeBlendMask);
        s.m_bStitchBlend = 1;
        pContext->AddBatch(s);
        return;
    }
    if (HasBandPieces(m_nStyle))
    {
        Add(pData->m_cBandSkin, m_anMaterialIds[eBandMaterialId]);
        Add(pData->m_cParentSkin, nPatch);
        Add(pData->m_cChildSkin, m_anMaterialIds[eChildMaterialId]);
    }
    else
        Add(pData->m_cParentSkin, nPatch);
}

// Any mode but 0 makes CollectExportBatches send a bake stitch as its patch with the tangent skin
// blended over it. The flag has no effect on other styles there, nor on a bake stitch whose
// tangent skin is empty.
void CStitchNode::SetStitchMode(int32_t nMode)
{
    m_bExportBakeSkin = nMode != 0;
}

// ---- Vertex edits --------------------------------------------------------------------------------------

std::string CStitchNode::GetVertexEditSkinName(int32_t nSkin)
{
    switch (nSkin)
    {
    case 0:
        return "Parent";
    case 1:
        return "Band";
    case 2:
        return "Child";
    default:
        return "Error";
    }
}

// The piece numbers are 0 parent, 1 band, 2 child, the same as in GetVertexEditSkinName; the two
// switches must change together. CollectSkins uses another order (parent, child, band), so a
// position in its list is not a piece number.
CSkin* CStitchNode::GetPieceSkin(int32_t nLod, int32_t nSkin)
{
    SStitchLodData* pData = GetLodData(nLod);
    if (pData == nullptr)
        return nullptr;
    switch (nSkin)
    {
    case 0:
        return &pData->m_cParentSkin;
    case 1:
        return &pData->m_cBandSkin;
    case 2:
        return &pData->m_cChildSkin;
    default:
        return nullptr;
    }
}

// Replays the stored edits on one piece of one level. The piece must already be built, because an
// empty skin returns before the record is bound to it.
void CStitchNode::ApplyVertexEdits(int32_t nSkin, int32_t nLod)
{
    CSkin* pSkin = GetPieceSkin(nLod, nSkin);
    if (pSkin == nullptr || pSkin->m_uiNumVertices == 0)
        return;
    if (SVertexEdits* pEdits = GetMeshEdits(nSkin, nLod, true))
    {
        // A record that holds no edits yet loses nothing when it is first bound; moves and rotations
        // are both edits.
        const bool bHadEdits = !pEdits->m_aMoves.empty() || !pEdits->m_aRotations.empty();
        // The bind stands on the left of the && so that it runs for an empty record too. Swapping
        // the operands would leave a record without edits unbound.
        if (pEdits->BindToMesh(this, pSkin, static_cast<uint32_t>(nSkin), static_cast<uint32_t>(nLod)) &&
            bHadEdits)
            AddMessage(102);
        pEdits->ApplyMoves();
        pEdits->ApplyRotations();
    }
}

// ---- Viewport overlays ---------------------------------------------------------------------------------

namespace
{
// The model's draw flag that shows the edges of the join geometry.
constexpr uint32_t c_uiEdgeFlag = 0x100;

void Vertex(const EyeVec3& p)
{
    glVertex3f(p.x, p.y, p.z);
}
} // namespace

// Edit mode 0 takes the plain icon and any other mode the node variant; the ring fit's result
// chooses between good and bad.
const char* CStitchNode::GetStatusIconFile(int32_t nEditMode) const
{
    if (nEditMode == 0)
        return m_bValidPosition ? "/../app_data/generator_stitch_node_good.tga"
                                : "/../app_data/generator_stitch_node_bad.tga";
    return m_bValidPosition ? "/../app_data/generator_stitch_node_good_node.tga"
                            : "/../app_data/generator_stitch_node_bad_node.tga";
}

// Turns the ring left by FitStitchRing into line pieces that start a little off the centre. Hits
// run to the point found on the parent; misses are drawn to a short length of their own, because
// their stored end lies a whole parent length away.
std::vector<CStitchNode::SOverlaySegment> CStitchNode::GetRingRaySegments()
{
    std::vector<SOverlaySegment> v;
    CNode* pParent = GetParentNode();
    const int32_t N = static_cast<int32_t>(m_vecRing.size());
    if (N == 0)
        return v;
    // Default sizes come from the parent's length: a length of 200 gives a start offset of 1 and a
    // miss ray that ends at 1.1 * 5 = 5.5.
    float a = 0.005f * (pParent != nullptr ? pParent->GetLength() : 0.0f);
    const int32_t m = m_nRingMisses;
    const EyeVec3 C = m_vCenter;
    float c = 5.0f * a;
    // When some rays hit and some miss, the sizes follow the farthest hit instead. With that hit
    // at 10, rays start at 1 and misses end at 11, just beyond the longest hit, so both kinds can
    // be compared at one scale.
    if (m > 0 && m < N)
    {
        float fReach = 0.0f;
        for (const SStitchRingPoint& r : m_vecRing)
            if (r.m_bHit)
                fReach = std::max(fReach, (r.m_vPosition - C).Length());
        if (fReach > 0.0f)
        {
            c = fReach;
            a = 0.1f * fReach;
        }
    }
    // If every ray missed, the ring is thinned to a few rays. For a ring of 32 points the step is
    // 10, giving rays 0, 10, 20 and 30; ray 0 is dropped below, which leaves three. The lower
    // bound of 1 keeps the loop moving for a ring of one or two points.
    const int32_t k = m == N ? std::max(N / 3, 1) : 1;
    for (int32_t i = 0; i < N; i += k)
    {
        const SStitchRingPoint& r = m_vecRing[static_cast<size_t>(i)];
        EyeVec3 u = r.m_vPosition - C;
        // A point on the centre has no direction to normalise. A miss on a parent of zero length
        // ends up here.
        if (u.LengthSquared() == 0.0f)
            continue;
        u.Normalize();
        SOverlaySegment sSegment;
        sSegment.m_bHit = r.m_bHit;
        sSegment.m_vFrom = C + u * a;
        if (r.m_bHit)
            sSegment.m_vTo = r.m_vPosition;
        else
        {
            // The first ray is left out of a thinned ring.
            if (i == 0 && k != 1)
                continue;
            sSegment.m_vTo = C + u * (1.1f * c);
        }
        v.push_back(sSegment);
    }
    return v;
}

void CStitchNode::DrawRingRays()
{
    const std::vector<SOverlaySegment> v = GetRingRaySegments();
    if (v.empty())
        return;
    glPushAttrib(GL_LINE_BIT | GL_CURRENT_BIT);
    glLineWidth(2.0f);
    glBegin(GL_LINES);
    for (const SOverlaySegment& r : v)
    {
        if (r.m_bHit)
            glColor4f(0.0f, 1.0f, 0.0f, 1.0f);
        else
            glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
        Vertex(r.m_vFrom);
        Vertex(r.m_vTo);
    }
    glEnd();
    glPopAttrib();
}

// Draws the zone round the stitch as see-through walls about the frame's axis: a white wall up to
// the style's height, a thin dark rim, then a white wall that fades out. It needs the ring, but
// takes only directions from it.
void CStitchNode::DrawBlendRegion()
{
    if (m_vecRing.empty())
        return;
    const float R = m_fStitchRadius;
    const EyeVec3 C = m_vCenter;
    const EyeVec3 Z = m_mFrame.GetRow(2);
    // Clearance and spread are scaled as in GetJoinFrame, so the walls follow the values the join
    // is built with. A spread of 5 leans the wall outward by 0.5 for each unit along the axis.
    const float q = GetValueFloat(eClearance) * R;
    const float w = GetValueFloat(eClearanceSpread) / 10.0f;
    const int32_t nStyle = m_nStyle;
    const float d = nStyle == eStyleBake  ? GetValueFloat(eBakeFalloff) * R
                    : nStyle == eStyleCut ? 2.0f * R
                                          : GetValueFloat(eHeight) * R;
    // The rim is 2 percent of the radius high, and a cut has none because e equals d. With R = 2
    // and a height of 0.5, d is 1, e is 1.04 and f is 10: white from 0 to 1, dark to 1.04, fading
    // out at 10.
    const float e = nStyle == eStyleCut ? d : d + 0.02f * R;
    const float f = std::max(5.0f * d, 5.0f * R);
    // Gives the wall point at height x in the direction of a ring point, whose own distance is
    // ignored, so the walls are round even if the opening is not. With q = 1, w = 0.5 and x = 2
    // the point lies 2 out and 2 up. A ring point on the centre gives a point on the axis.
    auto At = [&](const SStitchRingPoint& r, float x)
    {
        EyeVec3 u = r.m_vPosition - C;
        if (u.LengthSquared() != 0.0f)
            u.Normalize();
        return C + u * q + u * (x * w) + Z * x;
    };
    // The strip closes without a wrap-around step because the ring's last ray repeats its first.
    auto Strip = [&](float fFrom, float fTo, const float afFrom[4], const float afTo[4])
    {
        glBegin(GL_TRIANGLE_STRIP);
        for (const SStitchRingPoint& r : m_vecRing)
        {
            glColor4fv(afFrom);
            Vertex(At(r, fFrom));
            glColor4fv(afTo);
            Vertex(At(r, fTo));
        }
        glEnd();
    };
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT);
    glEnable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const float afHalf[4] = {1.0f, 1.0f, 1.0f, 0.5f};
    const float afClear[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    const float afDark[4] = {0.0f, 0.0f, 0.0f, 0.5f};
    Strip(0.0f, d, afHalf, afHalf);
    Strip(e, f, afHalf, afClear);
    if (nStyle != eStyleCut)
        Strip(d, e, afDark, afDark);
    glPopAttrib();
}

// Draws the snapped loop, the second cut's points and two lines that give the loop's start and
// direction. An empty loop skips all three, even if there are cut points.
void CStitchNode::DrawLoops(const SStitchLodData& rData)
{
    if (rData.m_vStitchLoop.empty())
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT | GL_POINT_BIT);
    auto Loop = [&](float fPointSize, float fLineWidth, float fAlpha)
    {
        glColor4f(1.0f, 0.0f, 1.0f, fAlpha);
        glPointSize(fPointSize);
        glBegin(GL_POINTS);
        for (const SSkinVertex& v : rData.m_vStitchLoop)
            Vertex(v.m_vPosition);
        glEnd();
        glLineWidth(fLineWidth);
        glBegin(GL_LINE_STRIP);
        for (const SSkinVertex& v : rData.m_vStitchLoop)
            Vertex(v.m_vPosition);
        glEnd();
    };
    // The loop is drawn twice: first without the depth test, so it shows through the mesh in front
    // of it, then thicker with the test on, which marks the stretches that are in plain view.
    glDisable(GL_DEPTH_TEST);
    Loop(5.0f, 2.0f, 0.5f);
    glEnable(GL_DEPTH_TEST);
    Loop(5.0f, 3.0f, 1.0f);
    glPointSize(12.0f);
    glColor4f(0.0f, 1.0f, 1.0f, 1.0f);
    glBegin(GL_POINTS);
    for (const EyeVec3& p : rData.m_vSecondCutPoints)
        Vertex(p);
    glEnd();
    // Where the loop starts and which way it runs: the side axis of the stitch's top frame turned about
    // the frame's axis by the first two loop angles (radians, counter-clockwise about the axis).
    if (!m_vecStitchSpine.empty() && rData.m_vLoopAngles.size() >= 2)
    {
        const EyeMatrix3& mTop = m_vecStitchSpine.back().m_mOrientation;
        const EyeVec3 X = mTop.GetRow(0);
        const EyeVec3 Y = mTop.GetRow(1);
        // The stitch radius is the farthest ring hit, so a quarter more carries the lines past the
        // opening.
        const float fReach = 1.25f * m_fStitchRadius;
        glLineWidth(1.0f);
        glBegin(GL_LINES);
        for (size_t i = 0; i < 2; ++i)
        {
            const float a = rData.m_vLoopAngles[i];
            Vertex(m_vCenter);
            Vertex(m_vCenter + (X * std::cos(a) + Y * std::sin(a)) * fReach);
        }
        glEnd();
    }
    glPopAttrib();
}

// Draws a square that faces the viewer and keeps its size on screen at any zoom, built from the
// view's right and up axes at the stitch's centre.
void CStitchNode::DrawStatusIcon(const SViewState* pView)
{
    if (pView == nullptr)
        return;
    const bool bSelected = IsSelected() || (m_pGenerator != nullptr && m_pGenerator->IsSelected());
    const CTreeModel* pModel = GetTreeModel();
    if (!bSelected && pModel != nullptr && pModel->m_bHideUnselectedStitchIcons)
        return;
    const EyeVec3 vRight(pView->m_afRight[0], pView->m_afRight[1], pView->m_afRight[2]);
    const EyeVec3 vUp(pView->m_afUp[0], pView->m_afUp[1], pView->m_afUp[2]);
    // The world size of a pixel at the centre.
    float s = pView->m_fPixelSize;
    // The centre and a point one unit to its right are projected to the screen. If they land 50
    // pixels apart, a pixel is 1 / 50 = 0.02 units there. When either projection fails or the two
    // coincide, the view's general pixel size stays in use.
    GLdouble adA[3] = {}, adB[3] = {};
    const EyeVec3 C = m_vCenter;
    const EyeVec3 D = C + vRight;
    if (gluProject(C.x, C.y, C.z, pView->m_adModelview, pView->m_adProjection, pView->m_anViewport, &adA[0],
                   &adA[1], &adA[2]) == GL_TRUE &&
        gluProject(D.x, D.y, D.z, pView->m_adModelview, pView->m_adProjection, pView->m_anViewport, &adB[0],
                   &adB[1], &adB[2]) == GL_TRUE)
    {
        const double fPixels = std::hypot(adB[0] - adA[0], adB[1] - adA[1]);
        if (fPixels > 0.0)
            s = static_cast<float>(1.0 / fPixels);
    }
    const int32_t nMode = g_pSysApp != nullptr ? g_pSysApp->GetEditMode() : 0;
    EyeTexture* pIcon = BindKindIcon(GetStatusIconFile(nMode));
    // 20 pixels each way from the centre make an icon 40 pixels square; at 0.02 units a pixel that
    // is 0.4 units to each side.
    const EyeVec3 r = vRight * (20.0f * s);
    const EyeVec3 u = vUp * (20.0f * s);
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_TEXTURE_BIT);
    // Squeezes the icon's depth into the nearest thousandth of the range, so scene geometry drawn
    // over the full range hardly ever hides it.
    glDepthRange(0.0, 0.001);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_SMOOTH);
    glActiveTexture(GL_TEXTURE0);
    if (pIcon != nullptr && pIcon->Bind())
        glEnable(GL_TEXTURE_2D);
    if (bSelected)
        glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
    else
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    glTexCoord2f(1.0f, 1.0f);
    Vertex(C + r + u);
    glTexCoord2f(0.0f, 1.0f);
    Vertex(C - r + u);
    glTexCoord2f(0.0f, 0.0f);
    Vertex(C - r - u);
    glTexCoord2f(1.0f, 0.0f);
    Vertex(C + r - u);
    glEnd();
    // The depth range belongs to GL_VIEWPORT_BIT, which is not pushed above, so the pop would not
    // restore it. Without this line whatever is drawn next would stay in the front slice.
    glDepthRange(0.0, 1.0);
    glPopAttrib();
}

// Shows the projected child surface on the parent until the parent's stitches are baked, under the
// same parent test that raises message 83 in ComputeGeometry. Bake skin 0 is drawn here; the
// export uses skin 1, the tangent-space one.
void CStitchNode::DrawBakePreview()
{
    CSkin& rProjected = m_aBakeSkins[0];
    CNode* pParent = GetParentNode();
    if (m_nStyle != eStyleBake || rProjected.m_uiNumVertices == 0 || rProjected.m_uiNumIndices < 3 ||
        pParent == nullptr || !pParent->HasNoAnchors())
        return;
    CTreeModel* pModel = GetTreeModel();
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_POLYGON_BIT);
    if (g_sBatchDrawServices.m_pfnSetDrawMaterial != nullptr && pModel != nullptr)
        g_sBatchDrawServices.m_pfnSetDrawMaterial(pModel, MaterialOf(m_anMaterialIds[eChildMaterialId]), 0);
    BindBlendMaskTexture(GetValueChoice(eBakeBlendMask), 1);
    const bool bProgram = BindModelShader(pModel, 21, false, false, false);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
    // Colour blends by alpha as usual, while the alpha channel is added up, so the overlay cannot
    // lower the alpha already in the frame buffer.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
    rProjected.DrawImmediate(true);
    if (bProgram)
        UnbindModelShader();
    glPopAttrib();
}

// Lays the band out flat across the view as a picture of the blend, in the proportions the band
// has round the stitch. It works in window pixels with its own projection and puts back both
// matrices and the pushed state at the end.
void CStitchNode::DrawBandTexturePreview()
{
    // The two ranges serve as a test only and nothing below reads them: if either is zero or not
    // finite, there is no usable child texture area to show.
    const float fURange = m_afChildTexRange[1] - m_afChildTexRange[0];
    const float fVRange = m_afChildTexRange[4] - m_afChildTexRange[3];
    if (!m_bValidPosition || !std::isfinite(fURange) || !std::isfinite(fVRange) || fURange == 0.0f ||
        fVRange == 0.0f)
        return;
    // Pi times the sum of the largest and smallest radius is the circumference at the mean radius:
    // radii 3 and 1 give 4 pi, the same as a circle of radius 2.
    const float fCircumference = c_fPi * (m_fStitchRadius + m_fMinRadius);
    // Written as a negated comparison so that a NaN is turned away along with zero and negative
    // values.
    if (!(fCircumference > 0.0f))
        return;
    CTreeModel* pModel = GetTreeModel();
    GLint anViewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, anViewport);
    const float W = static_cast<float>(anViewport[2]), H = static_cast<float>(anViewport[3]);
    // The band's height over its mean circumference; the picture spans the view less 50 pixels a side.
    const float e = (m_vP0 - m_vP1).Length() / fCircumference;
    // In a view 900 pixels wide the picture is 800 wide, and a band half as high as its
    // circumference (e = 0.5) is 400 high. A view of 100 pixels or less leaves no room and draws
    // nothing.
    const float g = W - 100.0f;
    if (!(g > 0.0f) || !std::isfinite(e) || H <= 0.0f)
        return;

    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_SCISSOR_BIT |
                 GL_POLYGON_BIT | GL_TEXTURE_BIT | GL_VIEWPORT_BIT);
    UnbindShaderProgram();
    glMatrixMode(GL_PROJECTION);
    // The attribute stack does not hold matrices, so projection and modelview are each pushed here
    // and popped by hand at the end. A return added in between would leave the viewport with this
    // flat projection.
    glPushMatrix();
    glLoadIdentity();
    // One unit is one pixel with the origin at the lower left, so the coordinates below are pixels
    // within the viewport.
    glOrtho(0.0, static_cast<double>(W), 0.0, static_cast<double>(H), -1.0, 1.0);
    float afProjection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, afProjection);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDepthRange(0.0, 0.001);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    EyeDisplayObject::DisableClipPlanes();

    // The black backdrop, 5 pixels wider than the picture all round.
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    glBegin(GL_QUADS);
    glVertex2f(45.0f, 45.0f);
    glVertex2f(W - 45.0f, 45.0f);
    glVertex2f(W - 45.0f, g * e + 55.0f);
    glVertex2f(45.0f, g * e + 55.0f);
    glEnd();
    glEnable(GL_SCISSOR_TEST);
    // The scissor box is in window coordinates, so the viewport's origin has to be added, which
    // the drawing coordinates do not need.
    glScissor(anViewport[0] + 50, anViewport[1] + 50, static_cast<GLsizei>(g), static_cast<GLsizei>(g * e));

    // The layers are drawn in the picture's projection, the background in the child's material, the
    // parent's surface over it through the band mask (on both mask units) in the parent's.
    {
        const CUnwrappedPictureBlock cBlock(afProjection);
        const SUnwrappedRect sRect{50.0f, 50.0f, g, g * e};
        // 0 shows both layers, 1 the parent's alone and 2 the child's alone. The child's comes
        // first because the parent's is blended over it.
        const int32_t nShow = GetValueChoice(eBandBlendShow);
        if (nShow == 0 || nShow == 2)
            DrawUnwrappedLayer(pModel, m_anMaterialIds[eChildMaterialId], m_aBandSkins[0], sRect,
                               EUnwrappedVertices::ePlaceOnly, false);
        if (nShow == 0 || nShow == 1)
        {
            const int32_t nMask = GetValueChoice(eBandBlendMask);
            DrawUnwrappedLayer(pModel, m_anMaterialIds[eParentMaterialId], m_aBandSkins[3], sRect,
                               EUnwrappedVertices::ePlaceOnly, true, nMask, nMask);
        }
    }

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    // Restoring modelview last also leaves it as the current matrix mode, which the pushed
    // attributes do not cover.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glDepthRange(0.0, 1.0);
    glPopAttrib();
}

// Chooses the overlays by edit mode and selection. In node editing, or when selected, the stitch
// shows its loops, debug lines and either its region or its rays; otherwise it shows just the
// status icon. pDrawContext must be an SViewState or null, and null leaves the icon out.
void CStitchNode::DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext)
{
    // This return comes before the call to the base class, so the children are not drawn through
    // this node either.
    if (m_pGenerator == nullptr || m_pGenerator->IsHidden() || m_bDeleted || m_bRejected || m_bCulled)
        return;
    DrawBakePreview();
    const auto* pView = static_cast<const SViewState*>(pDrawContext);
    const bool bSelected = IsSelected() || m_pGenerator->IsSelected();
    const bool bNodeEditing = g_pSysApp != nullptr && g_pSysApp->GetEditMode() == 1;
    const bool bShown = !IsHiddenOrIsolated() && !m_pGenerator->IsHiddenOrIsolated();
    // Being selected is enough by itself, even for an isolated stitch or outside node editing.
    if ((bNodeEditing && bShown) || bSelected)
    {
        glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_LIGHTING);
        DrawLoops(m_LodData);
        m_DebugGeometry.DrawLines(3.0f, true);
        m_DebugGeometry.DrawPoints(true, 1.0f);
        CTreeModel* pModel = GetTreeModel();
        if (pModel != nullptr && (pModel->m_uiDrawFlags & c_uiEdgeFlag) != 0)
        {
            // A bake stitch's join is the child's surface projected onto the patch; the others' the band.
            SStitchLodData* pData = GetLodData(nLod);
            // The edges follow the level being drawn, while the loops above come from the first
            // level. A bake stitch takes its projected skin, which is not kept per level.
            CSkin* pEdges = m_nStyle == eStyleBake ? &m_aBakeSkins[0]
                                                   : (pData != nullptr ? &pData->m_cBandSkin : nullptr);
            if (pEdges != nullptr && pEdges->m_uiNumIndices > 0)
                pEdges->DrawDebugLines(false, nullptr, false, 1.0f);
        }
        // A selected stitch that fits shows its region. One that does not fit, or is merely
        // visible in node editing, shows its rays instead, so the red ones tell where the parent
        // was missed.
        if (m_bValidPosition && bSelected)
        {
            // The region of the parent a bake stitch captures, while the parent still awaits its bake.
            CNode* pParent = GetParentNode();
            if (m_nStyle == eStyleBake && pParent != nullptr && pParent->HasNoAnchors())
            {
                const float afSlices[3] = {1.0f, 0.6f, 0.8f};
                DrawRegionCapture(m_vecRegionSlices, afSlices, false, GetValueFloat(eClearance), bSelected,
                                  true, true, true);
            }
            DrawBlendRegion();
            DrawStatusIcon(pView);
            glPointSize(10.0f);
            glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
            glBegin(GL_POINTS);
            for (size_t i = 1; i < m_vecHintPoints.size(); i += 2)
                Vertex(m_vecHintPoints[i]);
            glEnd();
            glBegin(GL_LINES);
            for (size_t i = 0; i + 1 < m_vecHintPoints.size(); i += 2)
            {
                Vertex(m_vecHintPoints[i]);
                Vertex(m_vecHintPoints[i + 1]);
            }
            glEnd();
        }
        else
        {
            DrawRingRays();
            DrawStatusIcon(pView);
        }
        // Popped before the picture below, which pushes and restores its own state.
        glPopAttrib();
        // Until the band has a material of its own, its blend shows as a picture while the stitch is
        // selected; otherwise the view says how to see it.
        if (m_anMaterialIds[eBandMaterialId] < 1 && m_nStyle == eStyleBand &&
            GetValueChoice(eBandBlendShow) < 3)
        {
            if (bSelected)
                DrawBandTexturePreview();
            else if (pModel != nullptr)
                pModel->m_bStitchPreviewHint = true;
        }
    }
    else
    {
        // Nodes are drawn through their generator's batches, never as display objects of their own: the
        // icon that tells whether the stitch sits on its parent is drawn here in generator editing too.
        glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
        glDisable(GL_LIGHTING);
        DrawStatusIcon(pView);
        glPopAttrib();
    }
    if (bChildren)
        CNode::DrawNode(bChildren, nPass, nLod, pDrawContext);
}
