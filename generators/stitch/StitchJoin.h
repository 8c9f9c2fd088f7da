#pragma once
// The join operations of a stitch, one level of detail at a time, on the skins they are given: the cuts
// of the parent and the child, the loops along the cut lines, the rings of the stitch spine, the child's
// surface with cylindrical coordinates and the band surface between the two loops.
//
// The placement a stitch's join operations read: the stitch centre and frame, its radius, the bottom and
// top of the stitch along its axis and the three cut planes, with the values of the node that shape the
// cuts. Taken from the node after its ring fit (CStitchNode::GetJoinFrame).

#include "eye/EyeMath.h"
#include "model/geometry/MeshClip.h"
#include "model/graph/SpinePoint.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CSkin;
struct SDebugGeometry;

struct SStitchJoinFrame
{
    // Centre C and frame (rows X, Y, Z; Z points out of the parent along the child).
    EyeVec3 m_vCenter;
    EyeMatrix3 m_mFrame;
    // Stitch radius R.
    float m_fRadius = 1.0f;
    // Bottom and top of the stitch along Z.
    EyeVec3 m_vP0;
    EyeVec3 m_vP1;
    // Plane 0: normal Z through P0; plane 1: normal Z through P1; plane 2: normal -Z through P1.
    SPlane m_aPlanes[3];
    // "Settings:Height" x R, the clearance radius H = "Settings:Clearance" x R and the cone widening S =
    // "Settings:Clearance spread" / 10.
    float m_fHeight = 0.0f;
    float m_fClearance = 1.2f;
    float m_fSpread = 0.0f;
    // "Settings:Weld Scale:Position" and "Settings:Weld Scale:UV".
    float m_fWeldPositionScale = 1.0f;
    float m_fWeldUvScale = 1.0f;
    // The model's wind mode (vertex interpolation and default wind blocks).
    int m_nWindMode = 0;
    // Where the child's spine crosses plane 1 and its unit direction there (P1 and Z when not set): the
    // child side's clearance is measured from the child's axis, so that a child leaving at a slant is cut
    // all round.
    std::optional<EyeVec3> m_vChildCentre;
    std::optional<EyeVec3> m_vChildAxis;
    // A child that stands in place of the parent replaces it only as far as the child reaches: the
    // parent's triangles with a corner above this plane (through the child's end, normal Z) stay.
    std::optional<SPlane> m_sKeepAbove;

    EyeVec3 AxisX() const { return m_mFrame.GetRow(0); }
    EyeVec3 AxisZ() const { return m_mFrame.GetRow(2); }
    EyeVec3 ChildCentre() const { return m_vChildCentre.value_or(m_vP1); }
    // The distance of p from the child's axis.
    float ChildAxisDistance(const EyeVec3& p) const
    {
        const EyeVec3 a = m_vChildAxis.value_or(AxisZ());
        const EyeVec3 d = p - ChildCentre();
        return (d - a * d.Dot(a)).Length();
    }
};

// ---- Cutting ---------------------------------------------------------------------------------------------

// The parent side cut. Triangles of rParent reaching above plane 0 that lie wholly inside the clearance
// cylinder (or the cone widening by H S per unit of height) are made degenerate in rParent; those inside
// the cylinder and not wholly above plane 1 are gathered into rRegion (uncut), cut at plane 0 (the part
// above discarded, cut vertices marked), welded and written to rPiece. vCutPoints gets the cut line (two
// points per cut triangle, in cut order, after the weld); pvCutVertices, when given, the rPiece vertex of
// each cut point. Answers the number of triangles taken from rParent.
int CutParentSide(const SStitchJoinFrame& rFrame, CSkin& rParent, CSkin& rRegion, CSkin& rPiece,
                  std::vector<EyeVec3>& vCutPoints, std::vector<uint32_t>* pvCutVertices = nullptr);

// The parent patch of a wrap or a cut: the parent triangles are removed as by the parent side cut, and
// those wholly inside the clearance cylinder and not wholly above plane 1 are taken into rPatch. A cut's
// patch is trimmed at plane 0 (what lies above is the opening); a wrap's keeps both sides of plane 0, ends at
// plane 1 and is cut again at each fraction of the way from P0 to P1. Vertices get default wind blocks,
// LOD weight 1 and their own position as LOD target. Answers the number of triangles removed from rParent.
int CutParentPatch(const SStitchJoinFrame& rFrame, CSkin& rParent, bool bWrap,
                   const std::vector<float>& vSegmentFractions, CSkin& rPatch);

// The child side cut: triangles of rChild not wholly above plane 1 whose vertices all lie within the
// clearance of the child centre are made degenerate in rChild, gathered into rRegion (with default wind
// blocks), cut at plane 2 (the part below P1 discarded, cut vertices marked), welded and written to rPiece.
// vCutPoints gets the unwelded cut points. Answers the number of triangles taken from rChild.
int CutChildSide(const SStitchJoinFrame& rFrame, CSkin& rChild, CSkin& rRegion, CSkin& rPiece,
                 std::vector<EyeVec3>& vCutPoints);

// Where a spine first passes from below to above the plane (between two of its points) and its unit
// direction there; false, outputs unchanged, when it never does.
bool FindSpineCrossing(const std::vector<SSpinePoint>& vSpine, const SPlane& rPlane, EyeVec3& rvPoint,
                       EyeVec3& rvDirection);

// ---- Loops and the stitch spine --------------------------------------------------------------------------

// The loop search's settings: the point and first axis the start edge is measured from (the parent
// spine's first point), the frame's Z, and the edge drawn into the overlay (pDebug, may be null).
struct SLoopSearch
{
    EyeVec3 m_vCentre;
    EyeVec3 m_vReference;
    EyeVec3 m_vAxis;
    int32_t m_nDrawnEdge = 0;
    SDebugGeometry* m_pDebug = nullptr;
};

// Turns the cut points of one side and the cut skin of that side into one closed loop of cut vertices,
// ordered counter-clockwise about the axis, its last vertex repeating its first. Tries six tolerances from
// the longest cut edge; answers whether a loop closed, with its tolerance in rfTolerance.
bool FindStitchLoop(const SLoopSearch& rSearch, const std::vector<EyeVec3>& vCutPoints, const CSkin& rSkin,
                    std::vector<SSkinVertex>& vLoop, float& rfTolerance);

// Inserts one spine point per further band ring between the first and the last point at the fractions
// (each from 0 to 1, the first 0 left out), sized between the parent and the child loop; the first and the
// last point get the loop sizes.
void InsertBandRings(std::vector<SSpinePoint>& vSpine, int32_t nParentCount, int32_t nChildCount,
                     const std::vector<float>& vFractions);

// The child's surface around the stitch (its triangles not wholly above plane 1 within the clearance of
// P1), split at planes 0 and 1, with the cylindrical coordinates (s around Z from X, t along P0-P1) of each
// vertex in the first two floats of its side record; triangles across the seam are copied to both sides.
// afTexRange gets the smallest, largest and range of U, then of V.
void BuildChildBakeSkin(const SStitchJoinFrame& rFrame, const CSkin& rChild, CSkin& rBake,
                        float afTexRange[6]);

// ---- The band ---------------------------------------------------------------------------------------------

// What a band build reads besides the frame: the two loops, the skins its rays are cast against, the
// overlap curve over the ring fraction, the texture-coordinate settings.
struct SBandInput
{
    const std::vector<SSkinVertex>* m_pParentLoop = nullptr;
    const std::vector<SSkinVertex>* m_pChildLoop = nullptr;
    const CSkin* m_pChildBake = nullptr;
    const CSkin* m_pParentRegion = nullptr;
    // The parent's skin as the cut left it (may be null): where a ray leaves the region, it meets the
    // parent's surface there.
    const CSkin* m_pParentOutside = nullptr;
    std::function<float(float)> m_fnOverlap;
    float m_fPinchLow = 0.0f;
    float m_fPinchHigh = 0.0f;
    float m_fUShift = 0.0f;
    float m_fVScale = 1.0f;
    // Cylindrical texture coordinates (in place, or the band uses existing maps), with the band
    // material's width over height (1 when unknown).
    bool m_bCylindrical = false;
    float m_fMaterialAspect = 1.0f;
};

enum class EBandResult
{
    eBuilt,
    // The spine has fewer than two points.
    eBadSpine,
    // Ten rays from one ring position missed the child (message 78).
    eChildMissed,
    // The ray that hit the child missed the parent (message 77).
    eParentMissed,
};

// The band's ring vertices, one ring per spine point (each point's ring start set), from rays cast outward
// against the child and the parent. A failure empties rBand and appends a hint line to vHints. rfMaxV gets
// the largest V of cylindrical coordinates.
EBandResult BuildBandRings(const SStitchJoinFrame& rFrame, std::vector<SSpinePoint>& vSpine,
                           const SBandInput& rIn, CSkin& rBand, std::vector<EyeVec3>& vHints, float& rfMaxV);

// The triangles between consecutive rings, zipped in the order of their U values.
void ZipBandRings(std::vector<SSpinePoint>& vSpine, CSkin& rBand);

// Replaces each band triangle across the texture seam (U above 0.667 and below 0.33 at once) by a copy
// with the low U raised by whole units.
void SplitBandSeam(CSkin& rBand);

// Removes the triangles whose three indices are one vertex (the seam split's placeholders) from the index
// list; the vertices stay as they are.
void DropDegenerateTriangles(CSkin& rSkin);

// ---- The parent blend skin ------------------------------------------------------------------------------

// The parent's surface around the stitch from its uncut index list vIndices: the triangles with a vertex
// above plane 0, all three vertices within the clearance of the centre across the axis, not all above
// plane 1; split (not trimmed) at planes 0 and 1. LOD weight 1, default wind blocks.
void GatherParentBlendSkin(const SStitchJoinFrame& rFrame, const CSkin& rParent,
                           const std::vector<uint32_t>& vIndices, CSkin& rBlend);

// What the blend shaping reads besides the frame.
struct SBlendShape
{
    // "Settings:Height"'s curve over the turn fraction round the stitch (1 without one).
    std::function<float(float)> m_fnHeight;
    float m_fSeal = 0.0f;
    bool m_bOpacity = true;
    float m_fStretch = 0.0f;
    float m_fShift = 0.0f;
    int32_t m_nRepeat = 1;
};

// Lays the blend skin onto the cylinder of radius 1.17 R round the stitch axis: each vertex takes the
// band's texture coordinates where a ray out from the axis meets the band (else its turn fraction and
// height over the stitch height) into its side record, an opacity fading from 1 at plane 0 to 0 at the
// stitch height (by the height curve) when opacity is on, and triangles across the texture seam are copied
// to both sides. The texture-blend coordinates go into the first two wind words. False when some vertex's
// rays missed the band eleven times (a hint line each).
bool ShapeParentBlendSkin(const SStitchJoinFrame& rFrame, const SBlendShape& rShape, const CSkin& rBand,
                          CSkin& rBlend, std::vector<EyeVec3>& vHints);

// ---- The snap loop ----------------------------------------------------------------------------------------

// The loop of parent vertices a snapping stitch's child is joined to: the open edges above plane 0 of the
// parent triangles reaching above plane 0, within the clearance of the centre across the axis and not
// wholly above plane 1 (vertices within 0.01 of each other counting as one), chained into a closed loop;
// vLoop gets its vertices without the closing repeat, or stays empty for an open loop or one of fewer than
// three vertices. The parent is not changed.
void FindSnapLoop(const SStitchJoinFrame& rFrame, const CSkin& rParent, std::vector<SSkinVertex>& vLoop);

// ---- The bake patch ---------------------------------------------------------------------------------------

struct SRegionSlice;

// The patch of the parent a bake stitch projects its child onto: every triangle with a vertex near the
// region slices (within fClearanceScale times a slice's radius), and every one inside the clearance cone
// above plane 1 (radius fClearanceScale x R, widening with height) that crosses plane 1, is taken; those
// of the cone wholly above plane 1 are only removed. The patch is trimmed at plane 1; vCutPoints gets the
// positions of its cut-line vertices in cut order. Side records carry each vertex's texture coordinates.
// Answers the number of triangles removed from rParent.
int CutParentPatchForBake(const SStitchJoinFrame& rFrame, CSkin& rParent,
                          const std::vector<SRegionSlice>& vSlices, float fClearanceScale, CSkin& rPatch,
                          std::vector<EyeVec3>& vCutPoints);

// ---- The bake projection
// ------------------------------------------------------------------------------------

class CRayCast;

// The child a bake stitch projects its patch onto: its first two spine points, its skin (for the first
// ring), its ray-cast scene, and the node values that shape the blend channels.
struct SBakeChild
{
    const SSpinePoint* m_pFirst = nullptr;
    const SSpinePoint* m_pSecond = nullptr;
    const CSkin* m_pSkin = nullptr;
    const CRayCast* m_pScene = nullptr;
    // Radius scale of the projection onto the region slices ("Settings:Clearance" x 1000).
    float m_fRadiusScale = 1000.0f;
    // "Bake:Blend:Stretch", "Bake:Blend:Repeat" and "Bake:Blend:Shift".
    float m_fStretch = 0.0f;
    float m_fRepeat = 1.0f;
    float m_fShift = 0.0f;
    // Receives an orange point where a patch vertex found no angle round the region (may be null).
    SDebugGeometry* m_pDebug = nullptr;
};

// Maps every vertex of the bake patch onto the child: U round the child from the region frame's first
// axis, V along the child by the vertex's fraction of the region; its normal, binormal and tangent become
// the child's surface frame met by a ray in that direction from just above the child's base, carried into
// the region frame (vertices at the child's first ring take that ring's frame exactly). The blend U and
// the blend factor go into the first two wind words. Triangles across the U seam are replaced by copies
// with their low corners moved past 1. rProjected gets the mapped patch (its side records keep the
// patch's own texture coordinates), rReference the unchanged patch with the same triangles.
void ProjectPatchForBake(const SBakeChild& rChild, const CSkin& rPatch,
                         const std::vector<SRegionSlice>& vSlices, CSkin& rProjected, CSkin& rReference);

// The tangent skin: rProjected's vertices with each frame (tangent, binormal, normal) taken relative to the
// frame of the same vertex of rReference.
void BuildBakeTangentSkin(const CSkin& rProjected, const CSkin& rReference, CSkin& rTangent);
