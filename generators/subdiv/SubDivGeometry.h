#pragma once
// The geometry of a subdivision branch, kept apart from the node so that every stage can be run and
// checked on plain values: the generated spine, the ring samples resampled from it, the control-cage
// vertices of every ring, the cage's quad faces with the attachment band and the end cap, and the
// attachment of a child branch to a patch of its parent's cage. The node reads its property values
// into the input records, calls these functions and keeps the output records as its members.

#include "eye/EyeMath.h"
#include "generators/cage/CageNode.h"
#include "generators/spine/SpineNode.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/SpinePoint.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class EyeBezierSpline;

// A property's profile along the branch: the generator's curve at t, plus the node edit's own profile
// curve at t when the edit has one. Without any curve the profile is the constant m_fConstant.
struct SSubDivProfile
{
    const EyeBezierSpline* m_pCurve = nullptr;
    const EyeBezierSpline* m_pEditCurve = nullptr;
    float m_fConstant = 1.0f;

    float At(float t) const;
};

// ---- Spine ------------------------------------------------------------------------------------

// The scene forces bending a generated spine, as callbacks over the active forces 0 .. m_nCount - 1.
struct SSubDivForces
{
    int32_t m_nCount = 0;
    // The offset force j adds to the growth direction at spine fraction t, position p, running frame M;
    // vInitial is the initial growth direction, vStartZ the unrotated start frame's third row.
    std::function<EyeVec3(int32_t j, float t, const EyeVec3& p, const EyeMatrix3& M, const EyeVec3& vInitial,
                          const EyeVec3& vStartZ)>
        m_fnApply;
    // The collision test of force j: 0 nothing, 1 rvDirection was bent, 2 stop forces for the rest of
    // the spine, 3 nothing, 4 the branch ends without a spine; other codes are reported as invalid.
    std::function<int32_t(int32_t j, const EyeVec3& vPrevious, const EyeVec3& p, EyeVec3& rvDirection,
                          float fSegment, float fCollisionRadius, float fTipRadius, float fDistance)>
        m_fnCollide;
};

// The values a generated spine is built from.
struct SSubDivSpineInput
{
    EyeVec3 m_vStart;
    EyeMatrix3 m_matStart;
    // "Segments:Accuracy" with its edit offset; below 2 counts as 2.
    int32_t m_nAccuracy = 2;
    // The spine length in model units (size scalar applied); 0 or less gives no spine.
    float m_fLength = 0.0f;
    // "Spine:Start angle" in degrees, see SubDivStartAngle.
    float m_fStartAngle = 0.0f;
    float m_fStartRadius = 0.0f;
    // The radius profile ("Branch:Absolute radius" or "Branch:Relative radius" by the radius style).
    SSubDivProfile m_sRadius;
    // The parent is a subdivision branch: the start is pushed out of it by the radius.
    bool m_bOnSubdivisionParent = false;
    float m_fSink = 0.0f;
    float m_fRoll = 0.0f;
    SSubDivProfile m_sRoll;
    bool m_bPerturbance = true;
    float m_fDisturbance = 0.0f;
    SSubDivProfile m_sDisturbance;
    // "Spine:Perturbance:Seed" plus its edit offset.
    uint32_t m_uiSeed = 0;
    float m_fJinkFrequency = 0.0f;
    SSubDivProfile m_sJinkFrequency;
    float m_fJinkAmount = 0.0f;
    SSubDivProfile m_sJinkAmount;
    float m_fReturn = 0.0f;
    SSubDivProfile m_sReturn;
    float m_fCollisionRadiusScale = 1.0f;
    SSubDivProfile m_sCollisionRadiusScale;
    SSubDivForces m_sForces;
};

// A built spine: points with frame and position, its length and start radius. Empty when the branch
// has no spine.
struct SSubDivSpine
{
    std::vector<SSpinePoint> m_vPoints;
    float m_fLength = 0.0f;
    float m_fStartRadius = 0.0f;
    // Collision codes outside 0..4 met while building (the node reports them).
    int32_t m_nInvalidCollisionCodes = 0;

    void Clear();
};

// "Spine:Start angle" (0..1) as degrees, clamped to [0, 180].
float SubDivStartAngle(float fValue);
// The start radius: the absolute radius capped by the parent's radius, or the relative radius times
// the parent's radius (capped by it); a negative parent radius means none.
float SubDivStartRadius(bool bRelative, float fAbsolute, float fRelative, float fParentRadius);
// The spine length before the node's size scalar: |length|, or with the relative style the parent's
// length times |percent| divided by the parent's size scalar (0 when that is 0).
float SubDivSpineLength(bool bRelative, bool bHasParent, float fLength, float fPercent, float fParentLength,
                        float fParentSizeScalar);
// Fills rSpine (reusing its points) from the settings; false, and an empty spine, when the length is 0
// or a force ends the branch.
bool BuildSubDivSpine(const SSubDivSpineInput& rIn, SSubDivSpine& rSpine);

// A hand-drawn spine: the drawn control path (3k + 1 points of cubic Bezier segments, already placed
// in model space), sampled at "Segments:Accuracy" points, resampled by arc length and walked with the
// same perturbance and forces as a generated spine (no return pull, no gap between jinks, the jink
// chance not raised to a power, roll only as it changes along the spine).
struct SSubDivDrawnInput
{
    std::vector<EyeVec3> m_vControlPath;
    // The frame the parent places a child with (the transport starts from it).
    EyeMatrix3 m_matPlacement;
};

// The hand-drawn spine's by-products the node's control points show.
struct SSubDivDrawnPath
{
    // The control path placed in model space, and the start frame turned by the start angle.
    std::vector<EyeVec3> m_vControlPath;
    EyeMatrix3 m_matStart;
    std::vector<EyeVec3> m_vResampled;
    EyeMatrix3 m_matFirstFrame;
};

// Fills rSpine from the drawn path; rIn supplies start, radius, accuracy, perturbance, roll and
// forces (its length is not used: the spine's length is the drawn curve's). False, rSpine untouched,
// with fewer than 2 control points.
bool BuildSubDivDrawnSpine(const SSubDivSpineInput& rIn, const SSubDivDrawnInput& rDrawn,
                           SSubDivSpine& rSpine, SSubDivDrawnPath& rPath);

// ---- Ring samples -----------------------------------------------------------------------------

struct SSubDivRingInput
{
    // The sample fractions of the density curve (ascending from 0 to 1); see SubDivRingCount.
    std::vector<float> m_vFractions;
    // The parent is a subdivision branch: rings are moved off its surface.
    bool m_bOnSubdivisionParent = false;
    float m_fParentRadius = -1.0f;
    float m_fIntersectionSmooth = 0.0f;
    // Legacy wind (wind modes 0 to 5).
    bool m_bLegacyWind = false;
    bool m_bWindApply = false;
    float m_fWindRotation = 0.0f;
    float m_fWindWeight = 0.0f;
    SSubDivProfile m_sWindWeight;
    float m_afParentWind[12] = {};
    int32_t m_nParentWindLevel = 0;
};

// The number of ring samples: max(2, absolute count), or the integer part of
// max(2, relative density x spine length / size scalar x 0.04) (2 for a zero size scalar).
int32_t SubDivRingCount(bool bAbsolute, float fAbsoluteCount, float fRelativeDensity, float fSpineLength,
                        float fSizeScalar);

struct SSubDivRings
{
    std::vector<SSpinePoint> m_vSamples;
    float m_fLength = 0.0f;
    float m_afLegacyWind[4] = {};
    int32_t m_nWindLevel = 0;
};

// Resamples the spine at the fractions (after the intersection rings over a subdivision parent),
// smooths the frames and fills the legacy wind blocks.
void BuildSubDivRingSamples(const SSubDivSpine& rSpine, const SSubDivRingInput& rIn, SSubDivRings& rRings);

// ---- Cage vertices ----------------------------------------------------------------------------

// One control-cage vertex (22 words).
struct SCageVertex
{
    EyeVec3 m_vPosition;
    int32_t m_nTag = 0;
    EyeVec2 m_vBaseTexCoords;
    EyeVec2 m_vDetailTexCoords;
    float m_afReserved1[3] = {1.0f, 0.0f, 0.0f};
    EyeVec3 m_vDirection;
    float m_afReserved2[4] = {};
    EyeVec3 m_vDisplacement;
    float m_fRelax = 0.0f;
};
static_assert(sizeof(SCageVertex) == 22 * 4, "SCageVertex is 22 words");

// The base texture-coordinate settings of the branch.
struct SSubDivTexCoords
{
    float m_fUTiles = 1.0f;
    bool m_bUFixed = false;
    float m_fUOffset = 0.0f;
    float m_fVTiles = 1.0f;
    bool m_bVRelative = false;
    float m_fMinusVOffset = 0.0f;
    // Already negated for a flipped twist.
    float m_fTwist = 0.0f;
};

struct SSubDivFlareInput
{
    int32_t m_nNumber = 0;
    uint32_t m_uiSeed = 0;
    // Generator value, node edit offset and variance of each dimension; the node's own height and
    // length values add to the generator's.
    float m_fWidth = 0.0f;
    float m_fWidthOffset = 0.0f;
    float m_fWidthVariance = 0.0f;
    float m_fHeight = 0.0f;
    float m_fNodeHeight = 0.0f;
    float m_fHeightVariance = 0.0f;
    float m_fLength = 0.0f;
    float m_fNodeLength = 0.0f;
    float m_fLengthVariance = 0.0f;
    float m_fBalance = 0.0f;
    float m_fTwist = 0.0f;
    float m_fPinch = 0.0f;
    // Internal style: the surface is pulled in everywhere but on the flares.
    bool m_bInternal = false;
    SSubDivProfile m_sLength;
    SSubDivProfile m_sHeight;
    SSubDivProfile m_sContribution;
};

struct SSubDivCageInput
{
    // "Segments:Radial" (rounded up to an even count).
    int32_t m_nRadial = 4;
    float m_fSizeScalar = 1.0f;
    float m_fStartRadius = 0.0f;
    SSubDivProfile m_sRadius;
    bool m_bHandDrawn = false;
    // Row Y of the node's start frame (for the sign of the opening's start angle).
    EyeVec3 m_vStartY{0.0f, 1.0f, 0.0f};
    SSubDivTexCoords m_sTexCoords;
    SSubDivProfile m_sVTile;
    float m_fSqueeze = 0.0f;
    SSubDivProfile m_sSqueeze;
    float m_fSqueezeDampening = 0.0f;
    SSubDivProfile m_sSqueezeDampening;
    // Displacement of the branch: the map sampler (0.5 where there is no map).
    std::function<float(float u, float v)> m_fnDisplacementMap;
    bool m_bDisplacementOverride = false;
    int32_t m_nDisplacementUTile = 1;
    float m_fDisplacementUOffset = 0.0f;
    float m_fDisplacementVTile = 1.0f;
    float m_fDisplacementVOffset = 0.0f;
    float m_fDisplacementDirectionOffset = 0.0f;
    SSubDivProfile m_sDisplacementDirectionOffset;
    float m_fDisplacementAmount = 0.0f;
    SSubDivProfile m_sDisplacementAmount;
    float m_fDisplacementOffset = 0.0f;
    SSubDivFlareInput m_sFlares;
    float m_fRelaxScale = 1.0f;
    SSubDivProfile m_sRelaxScale;
    float m_fTextureDensity = 1.0f;
    // The loop of parent cage vertices around this branch's hole; empty without one.
    std::vector<SCageLoopVertex> m_vOpening;
};

struct SSubDivCage
{
    // Ring r's N distinct vertices start at r x N; the closing vertex of ring r is m_vSeamVertices[r].
    // Attachment faces append the opening's vertices after the rings.
    std::vector<SCageVertex> m_vVertices;
    std::vector<SCageVertex> m_vSeamVertices;
    std::vector<SSpineFlare> m_vFlares;
    std::vector<EyeVec3> m_vOpeningDisplacement;
    float m_fOpeningBaseV = 0.0f;
    float m_fBaseUTiles = 1.0f;
    EyeBounds m_cBounds;
    // The faces handed to the cage, in order: attachment faces, ring bands from base to tip, end cap.
    // m_nSkin is the part (0 ring, attachment and lip faces; 1 inner cap rings and centre), m_bUsed the
    // active flag; m_vBandFlags holds the second flag (1 for faces between two rings).
    std::vector<SCageQuad> m_vFaces;
    std::vector<uint8_t> m_vBandFlags;
    // Cage-vertex indices of every ring and attachment face, parallel to the first faces.
    std::vector<SSubdFace> m_vSubdFaces;
    int32_t m_nLastBandFace = -1;
    int32_t m_nCapCentreFace = -1;
    EyeVec3 m_vCapCentre;
    // Counts the face builds: a child's claims belong to the build it made them on.
    uint32_t m_uBuild = 0;

    void Clear();
};

// Places the cage vertices of every ring sample (writing the samples' ring ranges, radii and base V).
void BuildSubDivCageRings(const SSubDivCageInput& rIn, SSubDivRings& rRings, SSubDivCage& rCage);

// ---- Cage faces and end cap -------------------------------------------------------------------

struct SSubDivCapInput
{
    float m_fBorder = 0.1f;
    float m_fOffset = 0.0f;
    float m_fLip = 0.0f;
    float m_fLipSharpness = 0.0f;
    float m_fAngle = 0.0f;
    float m_fSlope = 0.0f;
    float m_fCoverage = 1.0f;
    float m_fTexAngle = 0.0f;
    int32_t m_nCapRings = 2;
    float m_fDisplacementAmount = 0.0f;
    SSubDivProfile m_sDisplacementAmount;
    float m_fDisplacementAngle = 0.0f;
    float m_fDisplacementTile = 1.0f;
    float m_fDisplacementUOffset = 0.0f;
    float m_fDisplacementVOffset = 0.0f;
    std::function<float(float u, float v)> m_fnDisplacementMap;
    float m_fRelaxScale = 1.0f;
    SSubDivProfile m_sRelaxScale;
};

struct SSubDivFaceInput
{
    // Wind words are packed weights (legacy wind modes).
    bool m_bLegacyWind = false;
    // A subdivision parent refused the attachment: no attachment faces.
    bool m_bDetached = false;
    SSubDivCapInput m_sCap;
};

// Builds the ring bands, the attachment band and the end cap into rCage (pSource becomes each face's
// owner).
void BuildSubDivCageFaces(const SSubDivFaceInput& rIn, const SSubDivCageInput& rCageIn,
                          const SSubDivRings& rRings, SSubDivCage& rCage, CNode* pSource);

// ---- Attachment on a parent -------------------------------------------------------------------

struct SSubDivAttachment
{
    float m_fOpeningAngle = 0.0f;
    float m_fParentBaseUTiles = 1.0f;
    std::vector<SCageLoopVertex> m_vOpening;
    std::vector<int32_t> m_vClaimedFaces;
    // The parent's face build the claims were made on.
    uint32_t m_uParentBuild = 0;
};

// The child's request on its parent's cage (rParent's faces are reserved in place). Results: 0
// attached, 1 not attached (no face hit, a face already taken, no loop), 4 the parent is under no cage
// or is itself detached.
int32_t AttachSubDivChild(SSubDivCage& rParent, bool bParentUnderCage, bool bParentDetached, EyeVec3& rvStart,
                          const EyeMatrix3& matStart, float fRadius, float fUpper, float fLower,
                          SSubDivAttachment& rOut);
// An extension on the parent's tip: reserves the parent's end cap (every face after its last ring band)
// so that the extension's first ring closes the parent's surface instead. Results: 0 attached, 1 the
// parent has no ring bands or its cap is already taken.
int32_t ExtendSubDivParent(SSubDivCage& rParent, const SSubDivRings& rParentRings, SSubDivAttachment& rOut);
// Makes the first ring of rCage the parent's last ring (same vertices, so the cage welds the two into one
// surface) and moves every base V by the step that puts the first ring's V on the parent's last. False,
// nothing changed, when the ring sizes differ or either side has no rings.
bool ContinueSubDivParentRing(const SSubDivCage& rParent, const SSubDivRings& rParentRings,
                              SSubDivRings& rRings, SSubDivCage& rCage);
// Hands the attachment's reserved faces back to the parent and empties the list. Claims made on an
// earlier build of the parent's faces are dropped without touching the faces (they may be a sibling's
// now).
void ReleaseSubDivFaces(SSubDivCage& rParent, SSubDivAttachment& rAttachment);
