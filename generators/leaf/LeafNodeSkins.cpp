// The skins of a leaf: a card (four vertices around the leaf position with its lighting frame) or a copy
// of a mesh asset placed in the leaf frame the mesh orientation chose, with jitter, wind codes, ambient
// occlusion and the smoothing and puffiness of its normals.

#include "generators/leaf/LeafNode.h"

#include "eye/EyeSysApp.h"
#include "eye/RandomTable.h"
#include "generators/common/LeafFrame.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeServices.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// This is 180 / pi. AngleBetween works in degrees, while std::cos and std::sin in OrientMeshLeaf
// take radians, so angles cross this factor in both directions.
constexpr float c_fDegreesPerRadian = 57.29578f;
const EyeVec3 c_vWorldUp(0.0f, 0.0f, 1.0f);
// Force type of the season light, which does not bend leaves.
constexpr int32_t c_nSkinSeasonLightForce = 8;

// The angle between two vectors in degrees; 0 when either has zero length.
float AngleBetween(const EyeVec3& a, const EyeVec3& b)
{
    // One product tests both vectors at once: it is zero as soon as either length is zero, which
    // keeps the division below defined.
    const float fLengths = a.Length() * b.Length();
    if (fLengths == 0.0f)
        return 0.0f;
    const float c = a.Dot(b) / fLengths;
    // Rounding can push the ratio of two parallel vectors just past 1 or -1, where std::acos
    // returns NaN. Both ends are answered directly instead.
    if (c >= 1.0f)
        return 0.0f;
    if (c <= -1.0f)
        return 180.0f;
    return std::acos(c) * c_fDegreesPerRadian;
}

// Turns every row of the frame about normalize(a x b) by the fraction f of the angle from a to b.
void TurnTowardVector(EyeMatrix3& rmatFrame, const EyeVec3& a, const EyeVec3& b, float f)
{
    // The angle is unsigned and in degrees; the direction of the turn comes from the cross product
    // alone. For perpendicular a and b, f = 0.25 passes on 22.5 degrees.
    const float fAngle = AngleBetween(a, b);
    TurnFrameAboutAxis(rmatFrame, a.Cross(b).Normalized(), f * fAngle);
}

// A seed from a card-offset value: trunc(value x 2^31), as the leaf's random streams use it.
uint32_t OffsetSeed(float fValue)
{
    // The detour through int64_t matters because 1.0 gives 2147483648, which does not fit int32_t,
    // and because a negative double cannot be converted directly to an unsigned type with a
    // defined result. Here -0.5 becomes -1073741824 and wraps to 3221225472.
    return static_cast<uint32_t>(
        static_cast<int64_t>(std::trunc(static_cast<double>(fValue) * 2147483648.0)));
}

void CopyBranchWind(const SBranchWindBlock& rBlock, SBranchWind& rWind)
{
    // The byte count comes from the destination, so the block's value array has to be at least as
    // large as m_afWords.
    std::memcpy(rWind.m_afWords, rBlock.m_afValues, sizeof(rWind.m_afWords));
}
} // namespace

// ---- Cards ------------------------------------------------------------------------------------------------

void CLeafNode::PrepareCard(EyeVec3& rvNormal, EyeVec3& rvUp, EyeVec3& rvSide)
{
    // Everything stored in members here (flags, width, height, pivot) is read back by
    // BuildCardSkin, so a card has to be prepared before its skin is built.
    m_uFlags |= eFlagFacing;
    const float fSize = GetValueFloat(eSize) * GetSizeScalar();
    m_fHeight = fSize;
    // The size property is the height and the width follows from it: size 2 with aspect ratio 0.5
    // gives a card 2 high and 1 wide.
    m_fWidth = GetValueFloat(eAspectRatio) * fSize;
    m_fPivotX = GetValueFloat(ePivotX);
    m_fPivotY = GetValueFloat(ePivotY);

    // A leaf placed exactly on m_vecStart has no radial direction. The vector then stays zero and
    // the blend below only shortens the out direction before normalizing it.
    EyeVec3 vRadial = m_vLeafPosition - m_vecStart;
    if (vRadial.Length() > 0.0f)
        vRadial.Normalize();
    const float l = GetValueFloat(eLocalSmoothing);
    // Local smoothing moves from the out direction at 0 to the direction away from the attachment
    // at 1.
    const EyeVec3 vLocal = (m_vOutDirection + (vRadial - m_vOutDirection) * l).Normalized();
    EyeVec3 N = vLocal;
    EyeVec3 vCenter;
    if (FindGlobalLightingCenter(vCenter))
    {
        // The global blend starts from the local result and is not normalized again. Two opposite
        // directions at a smoothing of 0.5 cancel to zero, which the length test below catches.
        const EyeVec3 g = (m_vLeafPosition - vCenter).Normalized();
        N = vLocal + (g - vLocal) * GetValueFloat(eGlobalSmoothing);
    }
    // The threshold is on the squared length, so it applies below a length of about 0.32.
    if (N.LengthSquared() < 0.1f)
        N = c_vWorldUp;
    // The cross product with world up makes the side vector horizontal. It shrinks toward zero as
    // the normal becomes vertical, so the y axis replaces world up for such normals.
    EyeVec3 S = N.Cross(c_vWorldUp);
    if (S.LengthSquared() < 0.1f)
        S = N.Cross(EyeVec3(0.0f, 1.0f, 0.0f));
    S.Normalize();
    // The normal leaves with whatever length the blend gave it, while side and up are unit
    // vectors.
    rvNormal = N;
    rvSide = S;
    rvUp = S.Cross(N).Normalized();

    if (IsFlipped())
    {
        // The pivot was read afresh from its property above, so negating it here cannot accumulate
        // over repeated calls.
        m_uFlags |= eFlagFlipped;
        m_fPivotX = -m_fPivotX;
    }
    else
        m_uFlags = static_cast<uint8_t>(m_uFlags & ~eFlagFlipped);
}

// The normal is taken by value because the lighting range may replace it locally. x is used only
// to decide whether the leaf is removed at this level of detail.
void CLeafNode::BuildCardSkin(SLeafSkinSlot& rSlot, float x, EyeVec3 vNormal, const EyeVec3& vUp,
                              const EyeVec3& vSide)
{
    // A removed leaf keeps its slot but loses its skin: the flag records the reason, and the early
    // return leaves m_bHasSkin as it was.
    if (IsRemovedAtLod(x))
    {
        rSlot.m_uFlags |= SLeafSkinSlot::c_uRemoved;
        if (rSlot.m_pSkin != nullptr)
            rSlot.m_pSkin->Release();
        rSlot.m_pSkin.reset();
        return;
    }
    // The slot may have been marked as removed by an earlier build, so the bit has to be cleared
    // explicitly.
    rSlot.m_uFlags = static_cast<uint8_t>(rSlot.m_uFlags & ~SLeafSkinSlot::c_uRemoved);
    // Dimming is inverted into a brightness: 0.3 gives 0.7, and values outside 0 to 1 are limited.
    const float a = std::clamp(1.0f - GetValueFloat(eDimming), 0.0f, 1.0f);
    const float w = m_fWidth;
    const float h = m_fHeight;
    const float J = GetValueFloat(eCardJitter) * w;

    SBranchWind sWind;
    // The defaults come first so that a leaf with no parent still has wind data; with a parent
    // they are overwritten by the parent's values at the leaf's position.
    DefaultBranchWind(sWind, CTreeModel::GetWindMode(GetTreeModel()));
    if (CNode* pParent = GetParentNode())
    {
        SBranchWindBlock sBlock;
        int32_t nLevel = 0;
        pParent->GetBranchWind(sBlock, m_fAbsoluteStartPercent, m_nAnchorIndex, nLevel);
        CopyBranchWind(sBlock, sWind);
    }
    // A skin from an earlier build is reused, so the code below must set or clear everything that
    // could differ between builds.
    if (rSlot.m_pSkin == nullptr)
        rSlot.m_pSkin = std::make_unique<CSkin>();
    CSkin& rSkin = *rSlot.m_pSkin;

    // A smoothing of 1 stands for a corner tilt of 90 degrees. Without a tilt the lighting range
    // is applied once to the shared normal here; with one, each corner applies it after its turn,
    // so the curve never runs twice on a card normal.
    const float s = GetValueFloat(eCardSmoothing) * 90.0f;
    if (s == 0.0f)
        vNormal = ApplyLightingRange(vNormal);
    const float fWind = std::clamp(GetValueFloat(eWindScalar), -10.0f, 10.0f);
    const float fOutCode = QuantizeDirectionKey(m_matStartFrame.GetRow(2));
    // The code is taken before the corners are tilted, so all four vertices carry the same one
    // even on a smoothed card.
    const float fNormalCode = QuantizeDirectionKey(vNormal);

    rSkin.SetAnchor(m_vLeafPosition, false);
    rSkin.m_bKeepVertexAnchors = false;
    rSkin.ResizeVertices(4);
    rSkin.ResizeTriangleIndices(6);
    // The two triangles share the diagonal from corner 0 to corner 2. Corners run upper right,
    // upper left, lower left, lower right, in the order of the offset arrays below.
    const uint32_t aTriangles[6] = {0, 1, 2, 0, 2, 3};
    std::copy(std::begin(aTriangles), std::end(aTriangles), rSkin.m_pIndices);
    CTreeModel* pModel = GetTreeModel();
    if (pModel != nullptr && pModel->UseQuadsForMeshes())
    {
        rSkin.ResizeQuadIndices(4);
        for (uint32_t i = 0; i < 4; ++i)
            rSkin.m_pQuadIndices[i] = i;
    }
    else
        rSkin.ClearQuadIndices(false);

    // One number is drawn per leaf from card offset B and given to all four vertices.
    // BuildMeshSkin seeds its leaf number the same way.
    SRandomStream uiStream = 0;
    ReduceSeed(uiStream, OffsetSeed(GetValueFloat(eCardOffsetB)));
    const float fRandom = NextRandom(uiStream);

    const bool bFlipped = (m_uFlags & eFlagFlipped) != 0;
    // The pivot is a fraction of the card's size. A width of 2 with pivot 0.5 gives px = -1, which
    // puts the right edge at x = 0 and the left edge at x = -2.
    const float px = -m_fPivotX * w;
    const float py = -m_fPivotY * h;
    const float afX[4] = {px + 0.5f * w, px - 0.5f * w, px - 0.5f * w, px + 0.5f * w};
    const float afY[4] = {py + 0.5f * h, py + 0.5f * h, py - 0.5f * h, py - 0.5f * h};
    // Each corner has its own offset property, scaled by the jitter, which itself grows with the
    // card's width. A jitter of 0 keeps the card flat.
    const float afZ[4] = {GetValueFloat(eCardOffsetA) * J, GetValueFloat(eCardOffsetB) * J,
                          GetValueFloat(eCardOffsetC) * J, GetValueFloat(eCardOffsetD) * J};
    const float afU[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    const float afV[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    // Every word of a vertex and its side record starts from the defaults, so that the skin written to
    // a file or uploaded never carries what the memory held before.
    const SSkinVertex sBlank;
    for (uint32_t i = 0; i < 4; ++i)
    {
        SSkinVertex& v = rSkin.m_pVertices[i];
        v = sBlank;
        rSkin.m_pVertexExtras[i].Reset();
        // The corner offsets are added along the coordinate axes and are not turned by vSide and
        // vUp; those only supply the lighting frame.
        v.m_vPosition = EyeVec3(afX[i], afY[i], afZ[i]) + m_vLeafPosition;
        v.m_vNormal = vNormal;
        v.m_vBinormal = vUp;
        v.m_fBinormalW = fRandom;
        // A flipped card reverses its tangent together with its u coordinate, so corner 0 reads u
        // = 0 instead of 1. The two must change together to stay consistent.
        v.m_vTangent = bFlipped ? -vSide : vSide;
        v.m_vTexCoords = EyeVec2(bFlipped ? 1.0f - afU[i] : afU[i], afV[i]);
        v.m_vWindExtraXY = EyeVec2(fWind, fOutCode);
        v.m_fLodDataW = 1.0f;
        v.m_sBranchWind = sWind;
        v.m_fWindExtraZ = fNormalCode;
        v.m_uiColor = 0;
        SSkinVertexExtra& e = rSkin.m_pVertexExtras[i];
        e.m_vAmbientOcclusion[3] = a;
        e.m_vTexCoords2 = v.m_vTexCoords;
        e.m_vSpineRange = EyeVec2(0.0f, 0.0f);
    }

    if (s != 0.0f)
    {
        // Each corner's frame tilts outward by the card smoothing angle.
        const EyeVec3 avAxes[4] = {(vSide - vUp).Normalized(), (vSide + vUp).Normalized(),
                                   (vUp - vSide).Normalized(), (vSide + vUp).Normalized()};
        // Corners 0 and 2 have opposite axes with equal angles, and corners 1 and 3 have the same
        // axis with opposite angles. Either way diagonal corners tilt in opposite directions.
        const float afAngles[4] = {s, s, s, -s};
        for (uint32_t i = 0; i < 4; ++i)
        {
            // The frame is rebuilt from the untilted vectors for each corner, so one corner's turn
            // does not carry over to the next.
            EyeMatrix3 R(vSide, vUp, vNormal);
            TurnFrameAboutAxis(R, avAxes[i], afAngles[i]);
            SSkinVertex& v = rSkin.m_pVertices[i];
            // These three assignments replace the normal, tangent and binormal that the vertex
            // loop stored.
            v.m_vNormal = ApplyLightingRange(R.GetRow(2));
            v.m_vTangent = ApplyLightingRange(-R.GetRow(1));
            v.m_vBinormal = ApplyLightingRange(-R.GetRow(0));
        }
    }
    rSkin.ApplyAmbientOcclusion(false, false);
    m_bHasSkin = true;
}

// ---- Mesh orientation -------------------------------------------------------------------------------------

void CLeafNode::OrientMeshLeaf(int32_t nType, EyeMatrix3& rmatFrame, EyeVec3& rvNormal, EyeVec3& rvBinormal,
                               EyeVec3& rvTangent)
{
    // Mode 0 aligns and hangs the start frame, mode 1 hands it to ApplySkySensitivity, and any
    // other mode starts from the identity. Only mode 2 also marks the leaf as facing.
    const int32_t nMode = GetValueChoice(eOrientation);
    if (nMode == 2)
        m_uFlags |= eFlagFacing;
    else
        m_uFlags = static_cast<uint8_t>(m_uFlags & ~eFlagFacing);

    // With actual size on, the original scale of the mesh's first level replaces the size
    // property, but the size scalar still applies. Type -3, an unknown mesh or one without levels
    // keeps the property's value.
    float fSize = GetValueFloat(eSize) * GetSizeScalar();
    if (nType != -3 && GetValueBool(eUseActualSize))
        if (const SMeshInfo* pMesh = FindMesh(nType); pMesh != nullptr && !pMesh->m_vLods.empty())
            fSize = pMesh->m_vLods[0].m_fOrigScale * GetSizeScalar();
    // BuildMeshSkin uses this width as the uniform scale of the mesh, so the orientation has to
    // run before it.
    m_fWidth = fSize;
    m_fHeight = fSize;
    if (IsFlipped())
        m_uFlags |= eFlagFlipped;
    else
        m_uFlags = static_cast<uint8_t>(m_uFlags & ~eFlagFlipped);

    EyeMatrix3 F = m_matStartFrame;
    bool bMirror = false;
    if (GetValueBool(eUnifyOrientation))
    {
        if (m_nFlip == 1)
            bMirror = true;
        else if (m_nFlip != 0)
        {
            // The start percent and the edit rotation are fractions of a full turn. With
            // orthonormal rows the dot product below equals sin(fPhi): a sum of 0.25 gives -90
            // degrees and -1, so the leaf is mirrored, while 0.75 gives +1 and it is not.
            const float fPhi =
                -360.0f * (m_fAngleStartPercent + GetCommonEditFloat(eEditRotation)) / c_fDegreesPerRadian;
            const EyeVec3 vTurned = F.GetRow(0) * std::cos(fPhi) + F.GetRow(1) * std::sin(fPhi);
            bMirror = vTurned.Dot(F.GetRow(1)) < 0.0f;
        }
    }

    if (nMode == 1)
        ApplySkySensitivity(F, m_vecStart);
    else if (nMode == 0)
    {
        const float fAlign = GetValueFloat(eAlignment);
        // A y axis that already points up needs no alignment, so the work is skipped below 0.001
        // degrees.
        if (fAlign != 0.0f && AngleBetween(F.GetRow(1), c_vWorldUp) > 0.001f)
        {
            const EyeVec3 z = F.GetRow(2);
            const EyeVec3 c1 = z.Cross(c_vWorldUp).Normalized();
            // This is world up projected into the plane perpendicular to z, the closest to upright
            // that y can come by rolling about z alone.
            const EyeVec3 c2 = c1.Cross(z).Normalized();
            const float fPhi = AngleBetween(F.GetRow(1), c2);
            // The angle is unsigned and does not say which way to roll, so both rolls are tried
            // and the one whose y ends nearer to world up wins. On a tie the positive roll is
            // kept.
            EyeMatrix3 cPlus = F;
            cPlus.RotateZ(fAlign * fPhi);
            EyeMatrix3 cMinus = F;
            cMinus.RotateZ(-fAlign * fPhi);
            F = AngleBetween(cMinus.GetRow(1), c_vWorldUp) < AngleBetween(cPlus.GetRow(1), c_vWorldUp)
                    ? cMinus
                    : cPlus;
        }
        // A positive hang turns z toward world up by that fraction of the angle between them, and
        // a negative one turns it away.
        const float fHang = GetValueFloat(eHang);
        if (fHang != 0.0f && AngleBetween(F.GetRow(2), c_vWorldUp) > 0.001f)
            TurnTowardVector(F, F.GetRow(2), c_vWorldUp, fHang);
    }
    else
        F.SetIdentity();

    // A mirrored leaf reverses the turns about z and y but not the one about x: an out rotation of
    // 0.25 is 45 degrees, or -45 when mirrored. The order of the three calls matters because
    // rotations do not commute.
    const float fSign = bMirror ? -1.0f : 1.0f;
    F.RotateX(180.0f * GetValueFloat(eUpRotation));
    F.RotateZ(fSign * 180.0f * GetValueFloat(eOutRotation));
    F.RotateY(fSign * 180.0f * GetValueFloat(eRightRotation));

    // Mode 1 has already applied the forces inside ApplySkySensitivity; running them again here
    // would bend the leaf twice.
    if (nMode != 1 && !m_vForces.empty())
    {
        // Deflections are summed onto the z direction and the frame is turned once after the loop,
        // toward the combined result.
        EyeVec3 D = F.GetRow(2);
        for (size_t i = 0; i < m_vForces.size(); ++i)
        {
            const SNodeForce& rBinding = m_vForces[i];
            if (!rBinding.IsActive(this, false) || rBinding.m_pForce == nullptr ||
                rBinding.GetForceType() == c_nSkinSeasonLightForce)
                continue;
            const float fStrength = rBinding.GetStrength(1.0f, this, -1.0f);
            EyeVec3 vDeflection;
            const EyeVec3 z = F.GetRow(2);
            rBinding.m_pForce->ApplyForce(0, 0, fStrength, m_vecStart, F, m_vecStart, m_matStartFrame, z, z,
                                          vDeflection, GetForceBehavior(i));
            D += vDeflection;
        }
        D.Normalize();
        // When the forces leave z practically where it was, the cross product gives no usable
        // axis, so the turn is skipped.
        if (AngleBetween(F.GetRow(2), D) > 1e-7f)
        {
            TurnTowardVector(F, F.GetRow(2), D, 1.0f);
            // This removes the rounding error of the turn, so that the rows handed out below are
            // perpendicular unit vectors.
            F.Orthonormalize();
        }
    }
    rmatFrame = F;
    rvNormal = F.GetRow(2);
    rvBinormal = F.GetRow(0);
    rvTangent = F.GetRow(1);
}

// The steps run on the frame in place, and each starts from what the one before left: the
// sensitivity angle, levelling, the turn away from the parent, the pull to the sky, then the
// forces. Changing their order changes the result.
void CLeafNode::ApplySkySensitivity(EyeMatrix3& rmatFrame, const EyeVec3& vStart)
{
    EyeMatrix3& F = rmatFrame;
    const float fAngle = GetValueFloat(eSensitivityAngle);
    if (fAngle != 0.0f)
        TurnTowardVector(F, -F.GetRow(1), m_matStartFrame.GetRow(2), fAngle);

    // Level the frame: x horizontal. A frame whose y is vertical has no horizontal x and stays.
    const EyeVec3 y = F.GetRow(1);
    const EyeVec3 x = y.Cross(c_vWorldUp);
    if (x.LengthSquared() > 0.0f)
    {
        // Row 1 is kept, row 0 becomes horizontal, and row 2 is rebuilt as x cross y, so the frame
        // stays right-handed.
        const EyeVec3 xu = x.Normalized();
        F.SetRow(0, xu);
        F.SetRow(2, xu.Cross(y).Normalized());
    }

    // The parent property is inverted before the lookup, so 0 asks for the point at 1 and 1 for
    // the point at 0. The turn below then moves z toward the direction leading from that point to
    // the start.
    const EyeVec3 P = FindAnatomicalPoint(1.0f - GetValueFloat(eSensitivityParent));
    const EyeVec3 q = (vStart - P).Normalized();
    const float p = GetValueFloat(eSensitivityParentAmount);
    if (p != 0.0f)
        TurnTowardVector(F, F.GetRow(2), q, p);

    const float fSky = GetValueFloat(eSensitivitySky);
    if (fSky != 0.0f && AngleBetween(F.GetRow(2), c_vWorldUp) > 0.001f)
        TurnTowardVector(F, F.GetRow(2), c_vWorldUp, fSky);

    if (!m_vForces.empty())
    {
        // In this mode the forces act on the negative y axis, whereas OrientMeshLeaf lets them act
        // on z. The sum is negated again below to give the target for y.
        EyeVec3 A = -F.GetRow(1);
        for (size_t i = 0; i < m_vForces.size(); ++i)
        {
            const SNodeForce& rBinding = m_vForces[i];
            if (!rBinding.IsActive(this, false) || rBinding.m_pForce == nullptr ||
                rBinding.GetForceType() == c_nSkinSeasonLightForce)
                continue;
            const float fStrength = rBinding.GetStrength(1.0f, this, -1.0f);
            EyeVec3 vDeflection;
            const EyeVec3 z = F.GetRow(2);
            rBinding.m_pForce->ApplyForce(0, 0, fStrength, vStart, F, vStart, m_matStartFrame, z, z,
                                          vDeflection, GetForceBehavior(i));
            A += vDeflection;
        }
        A.Normalize();
        const EyeVec3 vDown = -A;
        // The dot product and the angle both have to show a real difference before the frame is
        // turned; otherwise there would be no usable axis.
        if (F.GetRow(1).Dot(vDown) < 1.0f && AngleBetween(F.GetRow(1), vDown) > 1e-4f)
        {
            TurnTowardVector(F, F.GetRow(1), vDown, 1.0f);
            F.Orthonormalize();
        }
    }
}

// ---- Mesh skin --------------------------------------------------------------------------------------------

void CLeafNode::BuildMeshSkin(int32_t nType, SLeafSkinSlot& rSlot, float x, const EyeMatrix3& matFrame)
{
    // As for a card, removal drops the skin, marks the slot and returns before m_bHasSkin is
    // touched.
    if (IsRemovedAtLod(x))
    {
        rSlot.m_uFlags |= SLeafSkinSlot::c_uRemoved;
        if (rSlot.m_pSkin != nullptr)
            rSlot.m_pSkin->Release();
        rSlot.m_pSkin.reset();
        return;
    }
    rSlot.m_uFlags = static_cast<uint8_t>(rSlot.m_uFlags & ~SLeafSkinSlot::c_uRemoved);
    if (rSlot.m_pSkin == nullptr)
        rSlot.m_pSkin = std::make_unique<CSkin>();
    const SMeshInfo* pMesh = FindMesh(nType);
    // With no mesh to copy, the slot keeps its skin, newly created or left from before, and
    // m_bHasSkin is not set.
    if (pMesh == nullptr || pMesh->m_vLods.empty())
        return;
    CSkin& rSkin = *rSlot.m_pSkin;

    const int32_t nLevels = static_cast<int32_t>(pMesh->m_vLods.size());
    const float fIndex = GetValueFloat(eMeshIndex) * GetCurveValue(eMeshIndex, x);
    // The index counts down from 1: 1 gives level 0, 0.5 gives trunc(1.5) = 1, and 0 gives
    // trunc(2.5) = 2. The clamp then limits this to the levels the mesh has, and to the first
    // three at most.
    int32_t L = std::clamp(static_cast<int32_t>(std::trunc((1.0f - fIndex) * 2.0f + 0.5f)), 0,
                           std::min(2, nLevels - 1));
    // A level without vertices falls back to the next lower number. Level 0 is accepted even when
    // it is empty.
    while (L > 0 && pMesh->m_vLods[static_cast<size_t>(L)].m_vVertices.empty())
        --L;
    const SMeshData& rLevel = pMesh->m_vLods[static_cast<size_t>(L)];

    const float s = m_fWidth;
    const EyeVec3 X = matFrame.GetRow(0);
    const EyeVec3 Y = matFrame.GetRow(1);
    const EyeVec3 Z = matFrame.GetRow(2);
    // Place only turns a vector into the leaf frame, with no scale or translation, so it serves
    // both directions and positions.
    auto Place = [&X, &Y, &Z](const EyeVec3& v) { return X * v.x + Y * v.y + Z * v.z; };
    const float a = std::clamp(1.0f - GetValueFloat(eDimming), 0.0f, 1.0f);
    SBranchWind sWind;
    DefaultBranchWind(sWind, CTreeModel::GetWindMode(GetTreeModel()));
    if (CNode* pParent = GetParentNode())
    {
        SBranchWindBlock sBlock;
        int32_t nLevel = 0;
        pParent->GetBranchWind(sBlock, m_fAbsoluteStartPercent, m_nAnchorIndex, nLevel);
        CopyBranchWind(sBlock, sWind);
    }
    const float W = GetValueFloat(eWindScalar);
    // The mesh's wind and ripple directions are the same for the whole leaf, so they are turned
    // and coded once before the vertex loop.
    const float fWindCode = QuantizeDirectionKey(Place(pMesh->m_vWind).Normalized());
    const float fSecondCode = QuantizeDirectionKey(Place(pMesh->m_vRippleDir).Normalized());
    const float fOffsetA = GetValueFloat(eCardOffsetA);
    const float j = GetValueFloat(eMeshJitter) * s;
    SRandomStream uiJitter = 0;
    ReduceSeed(uiJitter, OffsetSeed(fOffsetA));
    SRandomStream uiLeaf = 0;
    ReduceSeed(uiLeaf, OffsetSeed(GetValueFloat(eCardOffsetB)));
    const float fRandom = NextRandom(uiLeaf);

    const uint32_t uiCount = static_cast<uint32_t>(rLevel.m_vVertices.size());
    rSkin.ResizeVertices(uiCount);
    rSkin.ResizeTriangleIndices(static_cast<uint32_t>(rLevel.m_vIndices.size()));
    std::copy(rLevel.m_vIndices.begin(), rLevel.m_vIndices.end(), rSkin.m_pIndices);
    CTreeModel* pModel = GetTreeModel();
    // Quads need both the model's setting and quad indices in this level. Otherwise old ones are
    // cleared, since the skin may be reused.
    if (pModel != nullptr && pModel->UseQuadsForMeshes() && !rLevel.m_vQuadIndices.empty())
    {
        rSkin.ResizeQuadIndices(static_cast<uint32_t>(rLevel.m_vQuadIndices.size()));
        std::copy(rLevel.m_vQuadIndices.begin(), rLevel.m_vQuadIndices.end(), rSkin.m_pQuadIndices);
    }
    else
        rSkin.ClearQuadIndices(false);
    const bool bFlipped = (m_uFlags & eFlagFlipped) != 0;
    // Negating x below mirrors the mesh and would turn its faces inside out, so the winding is
    // reversed too. This has to follow the index copies above.
    if (bFlipped)
        rSkin.FlipWinding();
    rSkin.SetAnchor(m_vLeafPosition, false);
    rSkin.m_bKeepVertexAnchors = true;

    // Radii are used only when there is exactly one per vertex. Otherwise p is 0 and the wind,
    // jitter and dimming curves are read at their start.
    const bool bRadii = rLevel.m_vVertexRadii.size() == uiCount;
    EyeVec3 vSum;
    const SSkinVertex sBlank;
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        rSkin.m_pVertices[i] = sBlank;
        rSkin.m_pVertexExtras[i].Reset();
        const SMeshVertex& rSource = rLevel.m_vVertices[i];
        const float p = bRadii ? rLevel.m_vVertexRadii[i] : 0.0f;
        EyeVec3 q = rSource.m_vPosition;
        if (bFlipped)
            q.x = -q.x;
        // Each vertex seeds its own jitter from its unscaled position, so vertices that share a
        // position draw the same number. For q = (0.5, 0.25, 0.25) and an offset of 0.5 the seed
        // is trunc(1 x 1000 x 0.5) = 500.
        if (j != 0.0f)
            uiJitter = static_cast<SRandomStream>(
                static_cast<int64_t>(std::trunc(std::fabs(q.x + q.y + q.z) * 1000.0f * fOffsetA)) % 9999);
        EyeVec3 o = Place(q * s);
        // A vertex at the leaf's origin is lifted slightly along world z, by 0.002 for a size of
        // 2, so that it does not coincide with the leaf position.
        if (o.Length() < 0.001f * s)
            o.z += 0.001f * s;
        // The vector is passed by value, so the shared mesh asset is not changed.
        auto Mirror = [bFlipped](EyeVec3 v)
        {
            if (bFlipped)
                v.x = -v.x;
            return v;
        };
        SSkinVertex& v = rSkin.m_pVertices[i];
        v.m_vNormal = Place(Mirror(rSource.m_vNormal));
        v.m_vBinormal = Place(Mirror(rSource.m_vBinormal));
        v.m_vTangent = Place(Mirror(rSource.m_vTangent));
        if (j != 0.0f)
        {
            // The draw is spread to both sides of the surface: 0.75 moves the vertex out by half
            // of j and 0.25 moves it in by the same amount, before the curve scales it.
            const float r = NextRandom(uiJitter);
            o += v.m_vNormal * ((2.0f * r - 1.0f) * j * GetCurveValue(eMeshJitter, p));
        }
        v.m_vPosition = o + m_vLeafPosition;
        v.m_fBinormalW = fRandom;
        v.m_vTexCoords = rSource.m_vTexCoords;
        v.m_vWindExtraXY = EyeVec2(std::clamp(GetCurveValue(eWindScalar, p) * W, -10.0f, 10.0f), fWindCode);
        v.m_fLodDataW = 1.0f;
        v.m_sBranchWind = sWind;
        v.m_vAnchor = m_vLeafPosition;
        // When the ripple follows the normal, the code is taken from the placed normal before any
        // smoothing, since the smoothing passes run after this loop.
        v.m_fWindExtraZ = pMesh->m_bRippleDirectionIsNormal ? QuantizeDirectionKey(v.m_vNormal) : fSecondCode;
        v.m_uiColor = 0;
        SSkinVertexExtra& e = rSkin.m_pVertexExtras[i];
        // The curve fades the dimming in along p: with a = 0.6 and a curve value of 0.5 the result
        // is 1 - 0.4 x 0.5 = 0.8.
        e.m_vAmbientOcclusion = {0.0f, 0.0f, 0.0f, 1.0f + (a - 1.0f) * GetCurveValue(eDimming, p)};
        e.m_vTexCoords2 = rSource.m_vTexCoords2;
        vSum += v.m_vPosition;
    }

    // Turns one vertex frame toward d by the fraction f; the new normal goes through the range curve.
    auto TurnVertex = [this](SSkinVertex& v, const EyeVec3& d, float f)
    {
        // Here the normal is row 0, unlike the card frame, where it is row 2. Only the normal goes
        // through the lighting range; the other two rows keep the plain turn.
        EyeMatrix3 R(v.m_vNormal, v.m_vBinormal, v.m_vTangent);
        TurnFrameAboutAxis(R, v.m_vNormal.Cross(d).Normalized(), f * AngleBetween(v.m_vNormal, d));
        v.m_vNormal = ApplyLightingRange(R.GetRow(0));
        v.m_vBinormal = R.GetRow(1);
        v.m_vTangent = R.GetRow(2);
    };
    const bool bPerVertex = GetValueBool(ePerVertexSmoothing);
    const float l = GetValueFloat(eLocalSmoothing);
    if (l > 0.0f)
    {
        const EyeVec3 vOffset = m_vLeafPosition - m_vecStart;
        // A leaf sitting on its attachment has no direction to light from.
        if (bPerVertex || vOffset.LengthSquared() >= 0.001f * s)
            for (uint32_t i = 0; i < uiCount; ++i)
            {
                SSkinVertex& v = rSkin.m_pVertices[i];
                const EyeVec3 d = bPerVertex ? (v.m_vPosition + m_vLeafPosition - m_vecStart).Normalized()
                                             : vOffset.Normalized();
                if (d.LengthSquared() < 0.001f * s)
                    continue;
                TurnVertex(v, d, l);
            }
    }
    // Global smoothing continues from the normals that local smoothing left, and it is skipped
    // when no lighting center is found.
    const float g = GetValueFloat(eGlobalSmoothing);
    EyeVec3 vCenter;
    if (g > 0.0f && FindGlobalLightingCenter(vCenter))
        for (uint32_t i = 0; i < uiCount; ++i)
        {
            SSkinVertex& v = rSkin.m_pVertices[i];
            const EyeVec3 d = bPerVertex ? (v.m_vPosition + m_vLeafPosition - vCenter).Normalized()
                                         : (m_vLeafPosition - vCenter).Normalized();
            if (d.LengthSquared() < 0.001f * s)
                continue;
            TurnVertex(v, d, g);
        }
    // Puffiness comes last and turns the normals away from the average of the placed vertices,
    // jitter included. The count check keeps that average from dividing by zero.
    const float fPuff = GetValueFloat(ePuffiness);
    if (fPuff > 0.0f && uiCount > 0)
    {
        const EyeVec3 c = vSum / static_cast<float>(uiCount);
        for (uint32_t i = 0; i < uiCount; ++i)
        {
            SSkinVertex& v = rSkin.m_pVertices[i];
            // A vertex exactly at the center has no outward direction, so its frame is left alone.
            if (v.m_vPosition == c)
                continue;
            TurnVertex(v, (v.m_vPosition - c).Normalized(), fPuff);
        }
    }
    rSkin.ApplyAmbientOcclusion(false, false);
    m_bHasSkin = true;
}
