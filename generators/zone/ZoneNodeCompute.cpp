// The zone's compute: its frame, centre, radius and area on the parent, the triangle list of its mesh with
// the force and area weights, and the placement of children on the disc or on the mesh surface under the
// masks, surface adhesion and sink.

#include "generators/zone/ZoneNode.h"

#include "assets/Assets.h"
#include "eye/EyeBezierSpline.h"
#include "eye/EyeSysApp.h"
#include "eye/RandomTable.h"
#include "model/graph/AssetMask.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeForce.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
constexpr float c_fDegreesPerRadian = 57.295776f;
const EyeVec3 c_vUp(0.0f, 0.0f, 1.0f);

// Works on a copy, so the caller's vector stays as it was. Callers that need a usable axis still
// test the result's length, as the hang step in ComputeZoneFrame does.
EyeVec3 NormalizedIfNotZero(EyeVec3 v)
{
    v.Normalize();
    return v;
}

// The angle in degrees between two vectors: 0 when either has no length.
float AngleBetween(const EyeVec3& a, const EyeVec3& b)
{
    const float fLengths = a.Length() * b.Length();
    // Tested before the division below, which would otherwise divide by zero for a vector without
    // length.
    if (fLengths == 0.0f)
        return 0.0f;
    const float c = a.Dot(b) / fLengths;
    // Rounding can push the cosine of two parallel vectors slightly past 1 or -1, where acos gives
    // NaN, so both ends are answered directly.
    if (c >= 1.0f)
        return 0.0f;
    if (c <= -1.0f)
        return 180.0f;
    return std::acos(c) * c_fDegreesPerRadian;
}

// v turned right-handedly about the unit axis by the angle in degrees.
EyeVec3 RotateAbout(const EyeVec3& v, const EyeVec3& vAxis, float fDegrees)
{
    const float r = fDegrees / c_fDegreesPerRadian;
    const float c = std::cos(r), s = std::sin(r);
    // Rodrigues' formula, which holds only for a unit axis. With v = (1,0,0), axis (0,0,1) and 90
    // degrees, the cosine terms vanish and the cross product leaves (0,1,0).
    return v * c + vAxis.Cross(v) * s + vAxis * (vAxis.Dot(v) * (1.0f - c));
}

// Turns each row as a vector of its own, so vAxis must be given in the same space as the rows and
// not in the frame's own coordinates.
EyeMatrix3 RotateRows(const EyeMatrix3& m, const EyeVec3& vAxis, float fDegrees)
{
    return EyeMatrix3(RotateAbout(m.GetRow(0), vAxis, fDegrees), RotateAbout(m.GetRow(1), vAxis, fDegrees),
                      RotateAbout(m.GetRow(2), vAxis, fDegrees));
}

float Table(uint32_t uiIndex)
{
    return g_afRandomTable[uiIndex % static_cast<uint32_t>(c_nRandomTableSize)];
}

// Advances a random-table position by one (wrapping past the table's end) and reads the table there.
float DrawFromStream(uint32_t& ruiStream)
{
    // The position moves before the read, and the caller's variable moves with it, so several
    // masks tested on one stream each get the next entry.
    ruiStream = ruiStream + 1u > 9999u ? 0u : ruiStream + 1u;
    return g_afRandomTable[ruiStream];
}

// Maps a fraction to an integer in steps of 2^-31, from which PlaceOnMesh derives table positions:
// 0.5 becomes 1073741824. The result fits for f from 0 up to, but not including, 2.
uint32_t Fraction31(float f)
{
    return static_cast<uint32_t>(static_cast<double>(f) * 2147483648.0);
}

// Clears the culled flag of every node below rNode, depth first.
void ClearCulledBelow(CNode& rNode)
{
    // Null children and children that are not nodes are skipped. The flag of rNode itself is not
    // touched.
    for (EyeDisplayObject* pChild : rNode.GetChildren())
        if (pChild != nullptr && pChild->IsNode())
        {
            CNode& rChild = *static_cast<CNode*>(pChild);
            rChild.SetCulled(false);
            ClearCulledBelow(rChild);
        }
}

CAssets* AssetsOf(const CZoneNode& rNode)
{
    CTreeModel* pModel = rNode.GetTreeModel();
    return pModel != nullptr ? pModel->GetAssets() : nullptr;
}
} // namespace

// ---- Node compute
// ----------------------------------------------------------------------------------------------

void CZoneNode::ComputeNode()
{
    m_bValidPosition = false;
    m_bHasSkin = false;
    if (!ComputeStartFrame(nullptr))
    {
        m_bValidPosition = false;
        // Without a place the old meshes must go too, since PlaceOnMesh and BuildTriangleList take
        // a non-empty list as a usable mesh.
        m_vMeshSkins.clear();
    }
    else
    {
        m_bValidPosition = true;
        // Runs before the mesh is built because the frame and centre set here define the plane in
        // BuildTriangleList. The disc area set here is likewise replaced there by the sum of the
        // triangle areas.
        ComputeZoneFrame();
        // Reset first, so that mesh mode from an earlier compute cannot carry over into an outline
        // zone.
        m_bMeshMode = false;
        if (GetValueBool(eMeshEnable))
            BuildMeshSkin();
        else
            BuildOutlineSkins();
        // Everything below a placed zone is shown again until the next cull decides; a zone that
        // found no place leaves the culls below it as they are.
        ClearCulledBelow(*this);
    }

    // Starts as an inverted box, minimum above maximum, the usual form of an empty box: the first
    // point merged in replaces both corners. A zone without a valid position keeps it this way.
    EyeBounds cBox(EyeVec3(FLT_MAX, FLT_MAX, FLT_MAX), EyeVec3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
    if (m_bValidPosition)
    {
        if (m_bMeshMode)
        {
            if (!m_vMeshSkins.empty())
                m_vMeshSkins.front().ComputeBounds(cBox);
        }
        else
        {
            // A cube of half-width m_fRadius around the centre holds the disc whichever way the
            // frame is turned.
            const EyeVec3 r(m_fRadius, m_fRadius, m_fRadius);
            cBox = EyeBounds(m_vCentre - r, m_vCentre + r);
        }
    }
    SetBoundingBox(cBox);
}

void CZoneNode::ComputeGeometry()
{
    // Depends on the mode that ComputeNode settles, and ComputeNode also clears this flag, so this
    // has to run after it.
    m_bHasSkin = m_bMeshMode && GetValueBool(eIncludeInModel);
}

// ---- Zone frame
// -----------------------------------------------------------------------------------------------------

void CZoneNode::ComputeZoneFrame()
{
    // A zone placed this way takes its centre straight from the edit values and an identity frame.
    // The return skips distance, alignment, hang, the three rotations and the sink.
    if (GetValueBool(ePlaceAtOrigin))
    {
        m_vCentre =
            EyeVec3(GetCommonEditFloat(eEditX), GetCommonEditFloat(eEditY), GetCommonEditFloat(eEditZ));
        m_matStartFrame.SetIdentity();
        return;
    }
    EyeMatrix3& F = m_matStartFrame;
    // The property counts in half turns, so 0.5 is 90 degrees. It must come before the distance
    // step, which moves the centre along the third row this turn produces.
    F.RotateX(GetValueFloat(eAngle) * 180.0f);

    // The distance from the attachment along the frame's third axis.
    const float t = std::clamp(m_fRelativeStartPercent, 0.0f, 1.0f);
    // Gives the factor a property's curve has at the zone's relative position on the parent.
    // Without a generator or a curve the factor is 1, which leaves the property's value unchanged.
    auto Curve = [&](int32_t nRecord)
    {
        const EyeBezierSpline* pCurve = m_pGenerator != nullptr
                                            ? m_pGenerator->GetPropertyCurve(static_cast<uint32_t>(nRecord))
                                            : nullptr;
        if (pCurve == nullptr)
            return 1.0f;
        return m_aNodeValues[nRecord].EvaluateCurve(t, pCurve, m_vEdits);
    };
    // GetEditOffset hands back the edit as a raw 32-bit word whose bits are a float, hence the
    // memcpy below. The word starts at 0, which reads as 0.0f.
    uint32_t uiWord = 0;
    const SEditableValue& rMax = m_aNodeValues[eMaxDistance];
    rMax.GetEditOffset(uiWord, m_vEdits);
    float fMaxOffset = 0.0f;
    std::memcpy(&fMaxOffset, &uiWord, sizeof(float));
    // The edit offset is added after the curve is applied, so the curve does not scale it.
    const float fMax = rMax.GetRawFloat() * Curve(eMaxDistance) + fMaxOffset;
    const float fMin = GetValueFloat(eMinDistance) * Curve(eMinDistance);
    // Runs from the minimum to the maximum as eDistance goes from 0 to 1, bent by the exponent.
    // With minimum 2, maximum 10, distance 0.5 and exponent 2 this is 2 + 0.25 * 8 = 4. A maximum
    // below the minimum gives a span of 0, so the result is the minimum.
    float fDistance =
        fMin + std::pow(GetValueFloat(eDistance), GetValueFloat(eExponent)) * (std::max(fMax, fMin) - fMin);
    fDistance *= GetSizeScalar();
    // Added after the size scaling, so the parent's radius is not multiplied by it. A negative
    // radius adds nothing.
    if (m_fParentRadius >= 0.0f)
        fDistance += m_fParentRadius / 0.85f;
    m_vCentre = m_vecStart + F.GetRow(2) * fDistance;

    const float fAlignment = GetValueFloat(eAlignment);
    if (fAlignment != 0.0f && AngleBetween(F.GetRow(1), c_vUp) > 0.001f)
    {
        const EyeVec3 W = F.GetRow(2);
        const EyeVec3 C = NormalizedIfNotZero(W.Cross(c_vUp));
        // D is the up direction with its part along W removed: the nearest to up that the second
        // row can get while the third row stays fixed.
        const EyeVec3 D = NormalizedIfNotZero(C.Cross(W));
        // AngleBetween gives no sign, so the turn is tried both ways below and the one that ends
        // nearer to up is kept. If the second row is 40 degrees from D, an alignment of 0.5 turns
        // it by 20.
        const float fTheta = AngleBetween(D, F.GetRow(1)) * fAlignment;
        EyeMatrix3 A = F, B = F;
        A.RotateZ(fTheta);
        B.RotateZ(-fTheta);
        F = AngleBetween(A.GetRow(1), c_vUp) > AngleBetween(B.GetRow(1), c_vUp) ? B : A;
    }
    const float fHang = GetValueFloat(eHang);
    if (fHang != 0.0f)
    {
        // Turning about the cross product of the third row and up carries that row towards up.
        // With H = 80 degrees, a hang of 0.5 turns it by 40, and a hang of 1 makes it point
        // straight up.
        const float H = AngleBetween(F.GetRow(2), c_vUp);
        const EyeVec3 K = NormalizedIfNotZero(F.GetRow(2).Cross(c_vUp));
        // Straight down has no axis to turn about: the frame stays.
        if (H > 0.001f && K.LengthSquared() > 0.0f)
            F = RotateRows(F, K, H * fHang);
    }
    // These turns come after alignment and hang, so they are offsets from the adjusted frame.
    // Rotations do not commute, so changing the order X, Z, Y changes the result. Each value
    // counts in half turns.
    F.RotateX(GetValueFloat(eOutRotation) * 180.0f);
    F.RotateZ(GetValueFloat(eUpRotation) * 180.0f);
    F.RotateY(GetValueFloat(eRightRotation) * 180.0f);

    const float fScale = GetSizeScalar();
    // The floor keeps a radius of zero or less from collapsing the disc. It applies before the
    // size scaling.
    const float r = std::max(GetValueFloat(eRadius), 0.0001f);
    m_fArea = 6.2831855f * r * r * fScale;
    m_fRadius = r * fScale;
    // Done last, so the sink follows the final third row, while the distance was measured along
    // that row before alignment, hang and the later rotations.
    m_vCentre = m_vCentre - F.GetRow(2) * GetEffectiveSink();
}

// ---- Triangle list
// -------------------------------------------------------------------------------------------------

void CZoneNode::BuildTriangleList()
{
    // Without a mesh nothing is rebuilt. PlaceOnMesh makes the same test before it reads the list.
    if (m_vMeshSkins.empty())
        return;
    // The cached lists hold copies of triangles with indices into the previous mesh, so they must
    // be dropped whenever the base list is rebuilt.
    m_mapMaskedTriangles.clear();
    const EyeMatrix3& F = m_matStartFrame;
    // Builds the plane through the centre as a unit normal and a constant, so that normal · p +
    // constant is a signed distance, which TestHeightSlopeMask uses. For normal (0,0,1) and a
    // centre at z = 5 the constant is -5, and a point at z = 7 lies 2 above.
    const EyeVec3 vNormal = NormalizedIfNotZero(F.GetRow(0).Cross(F.GetRow(1)));
    m_afPlane[0] = vNormal.x;
    m_afPlane[1] = vNormal.y;
    m_afPlane[2] = vNormal.z;
    m_afPlane[3] = -vNormal.Dot(m_vCentre);
    m_vTriangles.clear();
    const CSkin& rSkin = m_vMeshSkins.front();
    const uint32_t n = rSkin.GetTriangleCount();
    if (n == 0)
        return;
    m_vTriangles.resize(n);
    m_fArea = 0.0f;
    float fLargest = 0.0f;
    bool bForced = false;
    const EyeVec3 vOffset = rSkin.m_bAnchorOffset ? rSkin.m_vAnchor : EyeVec3();
    for (uint32_t i = 0; i < n; ++i)
    {
        const EyeVec3 P0 = rSkin.m_pVertices[rSkin.m_pIndices[3 * i]].m_vPosition + vOffset;
        const EyeVec3 P1 = rSkin.m_pVertices[rSkin.m_pIndices[3 * i + 1]].m_vPosition + vOffset;
        const EyeVec3 P2 = rSkin.m_pVertices[rSkin.m_pIndices[3 * i + 2]].m_vPosition + vOffset;
        SZoneTriangle& rTriangle = m_vTriangles[i];
        rTriangle.m_uiFirstIndex = 3 * i;
        const EyeVec3 vCentroid = (P0 + P1 + P2) * 0.3333f;
        // Its length is twice the triangle's area, which is where the factor 0.5 further down
        // comes from.
        const EyeVec3 vCross = (P1 - P0).Cross(P2 - P0);
        const EyeVec3 N = NormalizedIfNotZero(vCross);
        const EyeVec3 E = NormalizedIfNotZero(P1 - P0);
        const EyeMatrix3 matTriangle(NormalizedIfNotZero(E.Cross(N)), E, N);
        EyeVec3 vForce;
        bool bTriangleForced = false;
        for (const SNodeForce& rBinding : m_vForces)
        {
            if (!rBinding.IsActive(this, false) || rBinding.m_pForce == nullptr)
                continue;
            bTriangleForced = true;
            // A force of type 6 still marks the triangle as forced, and so switches on the
            // trimming at the end, but it adds no direction of its own.
            if (rBinding.GetForceType() == 6)
                continue;
            EyeVec3 vOut;
            rBinding.m_pForce->ApplyForce(0, 2, rBinding.GetStrength(1.0f, this, -1.0f), vCentroid,
                                          matTriangle, vCentroid, matTriangle, c_vUp, c_vUp, vOut, 0);
            vForce = vForce + vOut;
        }
        bForced = bForced || bTriangleForced;
        // Only the direction of the summed force counts; strengths matter just for the mix between
        // forces. The weight is then a cosine: 1 for a face looking along the force, -1 for one
        // looking against it.
        vForce.Normalize();
        rTriangle.m_fWeight = bTriangleForced ? N.Dot(vForce) : 0.0f;
        rTriangle.m_fArea = 0.5f * vCross.Length();
        m_fArea += rTriangle.m_fArea;
        fLargest = std::max(fLargest, rTriangle.m_fArea);
    }
    // Adds at most 1, for the largest triangle. A cosine of 0.5 on a triangle of area 2, where the
    // largest has 4, gives 1.0. The zero test avoids a division by zero on a mesh of degenerate
    // triangles.
    if (GetValueBool(eAreaInfluence) && fLargest != 0.0f)
        for (SZoneTriangle& rTriangle : m_vTriangles)
            rTriangle.m_fWeight += rTriangle.m_fArea / fLargest;
    // Equal weights keep their mesh order, so that a pass gives the same list on every run.
    std::stable_sort(m_vTriangles.begin(), m_vTriangles.end(),
                     [](const SZoneTriangle& a, const SZoneTriangle& b)
                     { return a.m_fWeight > b.m_fWeight; });
    // Cuts the low-weight tail of the sorted list, which is why the sort must come first. With 101
    // triangles and an influence of 0.25, 100 * 0.75 = 75 are kept. At least one survives, and
    // m_fArea still covers the whole mesh.
    if (bForced && m_vTriangles.size() > 1)
    {
        const float c = std::clamp(1.0f - GetValueFloat(eForceInfluence), 0.0f, 1.0f);
        size_t nKeep = static_cast<size_t>(static_cast<float>(m_vTriangles.size() - 1) * c);
        if (nKeep == 0)
            nKeep = 1;
        m_vTriangles.erase(m_vTriangles.begin() + static_cast<std::ptrdiff_t>(nKeep), m_vTriangles.end());
    }
}

// ---- Child placement
// ------------------------------------------------------------------------------------------------

bool CZoneNode::AttachChild(float fPercent, float fAngle, int32_t /*nAnchorIndex*/, EyeVec3& rvPosition,
                            EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                            float& rfRadius, void* /*pContext*/, uint32_t uiSeedId, CGenerator* pGenerator,
                            bool bFlag)
{
    if (!m_bValidPosition)
        return false;
    // With bFlag false a child goes on the disc even in mesh mode. The mesh branch does not write
    // rfPathValue or rfRadius, so there they keep what the caller put in.
    if (m_bMeshMode && bFlag)
    {
        if (!PlaceOnMesh(fPercent, fAngle, rvPosition, rmatStartFrame, uiSeedId, pGenerator))
            return false;
    }
    else
    {
        EyeMatrix3 matTurn;
        matTurn.SetIdentity();
        matTurn.RotateZ(fAngle * 360.0f);
        // Polar coordinates on the disc: fAngle is a fraction of a full turn and fPercent a
        // fraction of the radius. An angle of 0.25 with percent 0.5 on a radius of 4 lies a
        // quarter turn round, 2 from the centre.
        const EyeVec3 vLocal = matTurn.GetRow(0) * (fPercent * m_fRadius);
        rvPosition = m_vCentre + m_matStartFrame.TransformVector(vLocal);
        rmatStartFrame = m_matStartFrame;
        // The child's frame turns with its place on the disc, and fan out adds a further quarter
        // turn.
        rmatStartFrame.RotateZ(fAngle * 360.0f + (GetValueBool(eFanOut) ? 90.0f : 0.0f));
        rfPathValue = m_fPathValue;
        rfRadius = -1.0f;
    }
    rmatAttachFrame = rmatStartFrame;
    return true;
}

// Uses angle 0, seed 0 and no generator, so no masks apply and the same fPercent gives the same
// place as long as the zone is unchanged. The motion is reported as zero.
bool CZoneNode::PlaceAlongPath(float fPercent, EyeVec3& rvPosition, EyeMatrix3& rmatFrame, EyeVec3& rvMotion)
{
    rvMotion = EyeVec3();
    EyeMatrix3 matScratch;
    matScratch.SetIdentity();
    float fPath = 0.0f, fRadius = 0.0f;
    return AttachChild(fPercent, 0.0f, -1, rvPosition, rmatFrame, matScratch, fPath, fRadius, nullptr, 0,
                       nullptr, true);
}

// Picks a triangle and a point in it from table positions derived from a, b and the seed, so equal
// input on an unchanged zone repeats the result. It stops at the first point that passes all
// masks. On failure after trying, rvPosition holds the last rejected point and rmatFrame is not
// written.
bool CZoneNode::PlaceOnMesh(float a, float b, EyeVec3& rvPosition, EyeMatrix3& rmatFrame, uint32_t uiSeed,
                            CGenerator* pChildGenerator)
{
    if (m_vMeshSkins.empty())
        return false;
    const CSkin& rSkin = m_vMeshSkins.front();
    std::vector<int32_t> vMaskIds;
    if (pChildGenerator != nullptr)
        pChildGenerator->GetMaskIndices(vMaskIds);
    const bool bAdapt = GetValueBool(eAdaptToMasks);
    const std::vector<SZoneTriangle>* pList = &m_vTriangles;
    const std::vector<const SAssetMask*>* pMasks = nullptr;
    std::vector<const SAssetMask*> vFound;
    CAssets* pAssets = AssetsOf(*this);
    if (bAdapt)
    {
        // The key keeps the order of the ids, so the same masks in another order get a record of
        // their own.
        std::vector<uint32_t> vKey(vMaskIds.begin(), vMaskIds.end());
#pragma omp critical(ZoneMaskedTriangles)
        {
            // Lookup and insertion share the named critical section because the map is shared by
            // threads placing children. The pointers taken here are used after the section ends:
            // inserting into a standard map does not move its elements, but BuildTriangleList
            // clears the map and so must not run during placement.
            auto it = m_mapMaskedTriangles.find(vKey);
            if (it == m_mapMaskedTriangles.end())
            {
                SZoneMaskedTriangles sRecord;
                BuildMaskedTriangleList(vMaskIds, sRecord);
                it = m_mapMaskedTriangles.emplace(vKey, std::move(sRecord)).first;
            }
            pList = &it->second.m_vTriangles;
            pMasks = &it->second.m_vMasks;
        }
    }
    else
    {
        // Ids that give no mask are dropped, so such a mask does not restrict the child.
        for (int32_t nId : vMaskIds)
            if (const SAssetMask* pMask = pAssets != nullptr ? pAssets->GetMask(nId) : nullptr)
                vFound.push_back(pMask);
        pMasks = &vFound;
    }
    const size_t L = pList->size();
    if (L == 0)
        return false;
    const float fAdhesion = GetValueFloat(eSurfaceAdhesion);
    // With adaptation the number of tries grows with the list: 40 triangles at a scale of 0.5 give
    // 20. The product is cut to an integer and can reach 0, which is handled next. Without
    // adaptation there is one try, and a failed mask means no child.
    const uint32_t uiAttempts =
        bAdapt ? static_cast<uint32_t>(GetValueFloat(eIterationScale) * static_cast<float>(L)) : 1u;
    SSkinVertex sPoint;
    if (uiAttempts == 0)
    {
        rvPosition = sPoint.m_vPosition;
        return false;
    }
    const EyeVec3 vAxis = m_matStartFrame.GetRow(2);
    std::vector<float> vRunning;
    const bool bAreas = GetValueBool(eAreaInfluence);
    if (bAreas)
    {
        vRunning.resize(L);
        float fSum = 0.0f;
        // Running sums make the choice proportional to area. Areas 1 and 3 give 1 and 4; with r =
        // 0.5 the target is 2, which selects the second triangle.
        for (size_t i = 0; i < L; ++i)
            vRunning[i] = fSum += (*pList)[i].m_fArea;
    }
    const uint32_t uiA = Fraction31(a), uiB = Fraction31(b);
    const EyeVec3 vOffset = rSkin.m_bAnchorOffset ? rSkin.m_vAnchor : EyeVec3();
    bool bAccepted = false;
    for (uint32_t n = 0; n < uiAttempts && !bAccepted; ++n)
    {
        // All three positions move on by one with each try and stay within 1 to 9999. The
        // fractional part of the three entries' sum makes the triangle depend on a, b and the seed
        // together.
        const uint32_t sA = ((uiA + n) % 9999u) + 1u;
        uint32_t sB = ((uiB + n) % 9999u) + 1u;
        const uint32_t sC = ((uiSeed + n) % 9999u) + 1u;
        const float r = std::fmod(Table(sA) + Table(sB) + Table(sC), 1.0f);
        size_t k = 0;
        if (bAreas)
        {
            // The last triangle is the fallback when no running sum exceeds the target, as when
            // all areas are zero.
            k = L - 1;
            const float fTarget = r * vRunning.back();
            for (size_t i = 0; i < L; ++i)
                if (vRunning[i] > fTarget)
                {
                    k = i;
                    break;
                }
        }
        else
            k = std::min(static_cast<size_t>(static_cast<float>(L - 1) * r + 0.5f), L - 1);
        // Built from uiB without n, so repeated tries keep the same relative spot and change only
        // the triangle.
        uint32_t s0 = (uiB % 9999u) + 1u;
        float l0 = Table(s0), l1 = Table(s0 + 1u);
        uint32_t uiBarycentric = s0 + 1u;
        // Two values adding up to more than 1 lie outside the triangle and are mirrored back in:
        // 0.7 and 0.6 become 0.3 and 0.4, leaving 0.3 for the third weight.
        if (l0 + l1 > 1.0f)
        {
            l0 = 1.0f - l0;
            l1 = 1.0f - l1;
        }
        const float l2 = 1.0f - l0 - l1;
        const uint32_t uiFirst = (*pList)[k].m_uiFirstIndex;
        const SSkinVertex& V0 = rSkin.m_pVertices[rSkin.m_pIndices[uiFirst]];
        const SSkinVertex& V1 = rSkin.m_pVertices[rSkin.m_pIndices[uiFirst + 1]];
        const SSkinVertex& V2 = rSkin.m_pVertices[rSkin.m_pIndices[uiFirst + 2]];
        sPoint.m_vPosition = (V0.m_vPosition + vOffset) * l0 + (V1.m_vPosition + vOffset) * l1 +
                             (V2.m_vPosition + vOffset) * l2;
        sPoint.m_vNormal = V0.m_vNormal * l0 + V1.m_vNormal * l1 + V2.m_vNormal * l2;
        sPoint.m_vTexCoords = V0.m_vTexCoords * l0 + V1.m_vTexCoords * l1 + V2.m_vTexCoords * l2;
        // The anchor offset would cancel out in these differences, so it is left out. Adhesion
        // uses this flat face normal, while masks and slope sink use the interpolated one.
        const EyeVec3 vFace =
            NormalizedIfNotZero((V1.m_vPosition - V0.m_vPosition).Cross(V2.m_vPosition - V0.m_vPosition));

        // The first, third and further odd tries draw mask fuzziness from sB, the even ones from
        // uiBarycentric. It is a reference, so each draw advances the chosen position for the next
        // mask.
        uint32_t& ruiStream = ((n + 1u) % 2u == 1u) ? sB : uiBarycentric;
        bool bPasses = true;
        for (const SAssetMask* pMask : *pMasks)
        {
            if (!TestMask(sPoint, vAxis, *pMask, nullptr, &ruiStream, rSkin.m_bAnchorOffset))
            {
                bPasses = false;
                break;
            }
        }
        if (!bPasses)
            continue;
        bAccepted = true;
        if (fAdhesion != 0.0f)
        {
            // Adhesion is the share of the angle between the zone's axis and the face normal: 0.5
            // at 60 degrees tilts the child by 30. Parallel or opposite directions give no axis to
            // turn about, so the zone's frame is used.
            const float fAngle = AngleBetween(vAxis, vFace);
            const EyeVec3 vTurn = NormalizedIfNotZero(vAxis.Cross(vFace));
            if (fAngle > 0.001f && vTurn.LengthSquared() > 0.0f)
                rmatFrame = RotateRows(m_matStartFrame, vTurn, fAdhesion * fAngle);
            else
                rmatFrame = m_matStartFrame;
            rmatFrame.Orthonormalize();
        }
        else
            rmatFrame = m_matStartFrame;
        float fSink = GetValueFloat(eConstantSink);
        const float fSlope = GetValueFloat(eSlopeSink);
        // Maps the cosine to 0 for a surface facing along the axis, 0.5 at right angles and 1
        // facing away. A slope sink of 2 on a surface at right angles adds 1.
        if (fSlope > 0.0f)
            fSink += (sPoint.m_vNormal.Dot(vAxis) - 1.0f) * -0.5f * fSlope;
        // Moves against the zone's axis, not the surface normal, and only after the masks have
        // judged the point on the surface.
        if (fSink != 0.0f)
            sPoint.m_vPosition = sPoint.m_vPosition - vAxis * fSink;
    }
    rvPosition = sPoint.m_vPosition;
    return bAccepted;
}

// ---- Masks
// ---------------------------------------------------------------------------------------------------------

void CZoneNode::BuildMaskedTriangleList(const std::vector<int32_t>& vMaskIds, SZoneMaskedTriangles& rRecord)
{
    // PlaceOnMesh calls this inside its critical section, so nothing here may enter the section of
    // that name again.
    CAssets* pAssets = AssetsOf(*this);
    rRecord.m_vMasks.clear();
    for (int32_t nId : vMaskIds)
        if (const SAssetMask* pMask = pAssets != nullptr ? pAssets->GetMask(nId) : nullptr)
            rRecord.m_vMasks.push_back(pMask);
    const EyeVec3 vAxis = m_matStartFrame.GetRow(2);
    rRecord.m_vTriangles.clear();
    rRecord.m_vTriangles.reserve(m_vTriangles.size());
    // Walks the base list in order, so the kept triangles stay sorted by weight and carry their
    // areas along.
    for (const SZoneTriangle& rTriangle : m_vTriangles)
    {
        bool bKeep = true;
        for (const SAssetMask* pMask : rRecord.m_vMasks)
        {
            // TestMask writes no class for this type, so the corners would all stay 0 and the
            // triangle would be dropped. The test of the actual point decides instead.
            if (pMask->m_eType == 2)
                continue;
            if (m_vMeshSkins.empty())
            {
                bKeep = false;
                break;
            }
            const CSkin& rSkin = m_vMeshSkins.front();
            int32_t anClass[3] = {0, 0, 0};
            bool bInside = false;
            for (int c = 0; c < 3; ++c)
            {
                TestMask(
                    rSkin.m_pVertices[rSkin.m_pIndices[rTriangle.m_uiFirstIndex + static_cast<uint32_t>(c)]],
                    vAxis, *pMask, &anClass[c], nullptr, rSkin.m_bAnchorOffset);
                bInside = bInside || anClass[c] == 2;
            }
            // Corners on different sides mean the allowed range may cross the triangle between
            // them, so classes 1, 1, 0 keep it and 1, 1, 1 drop it. An exclusive mask never drops
            // a triangle here; its points are tested later.
            const bool bMixed = anClass[0] != anClass[1] || anClass[1] != anClass[2];
            if (!(pMask->m_bExclusive || bInside || bMixed))
            {
                bKeep = false;
                break;
            }
        }
        if (bKeep)
            rRecord.m_vTriangles.push_back(rTriangle);
    }
}

// Works in two ways. With pnClass it sorts a corner into 1 (below the range), 0 (above) or 2
// (inside), using limits widened by the fuzziness. With puiStream it tests a point against a
// randomly shifted limit. Exclusivity inverts the returned result but not the class.
bool CZoneNode::TestMask(const SSkinVertex& rVertex, const EyeVec3& vAxis, const SAssetMask& rMask,
                         int32_t* pnClass, uint32_t* puiStream, bool bAnchor) const
{
    bool bPass = false;
    const float u = rVertex.m_vTexCoords.x, v = rVertex.m_vTexCoords.y;
    switch (rMask.m_eType)
    {
    case 0:
        return TestHeightSlopeMask(rVertex, vAxis, rMask, pnClass, puiStream, bAnchor);
    case 1:
    {
        const float d = pnClass != nullptr     ? rMask.m_fFuzziness
                        : puiStream != nullptr ? rMask.m_fFuzziness * DrawFromStream(*puiStream)
                                               : 0.0f;
        int32_t nClass = 2;
        // The lower limits are checked first, so a point below in one coordinate and above in the
        // other gets class 1.
        if (u < rMask.m_fMinU - d || v < rMask.m_fMinV - d)
            nClass = 1;
        else if (u > rMask.m_fMaxU + d || v > rMask.m_fMaxV + d)
            nClass = 0;
        if (pnClass != nullptr)
            *pnClass = nClass;
        bPass = nClass == 2;
        break;
    }
    case 2:
    {
        if (pnClass != nullptr)
            return true;
        // Shifts the threshold of 0.5 either way by up to the fuzziness. With fuzziness 0.2 and a
        // draw of 0.75 the shift is 0.1, so the sample must exceed 0.6.
        const float d = puiStream != nullptr
                            ? 2.0f * rMask.m_fFuzziness * DrawFromStream(*puiStream) - rMask.m_fFuzziness
                            : 0.0f;
        bPass = CAssets::SampleMask(rMask, u, v) > d + 0.5f;
        break;
    }
    default:
        bPass = false;
        break;
    }
    // Inverts the result for an exclusive mask, so an unknown type fails a normal mask and passes
    // an exclusive one.
    return bPass != rMask.m_bExclusive;
}

bool CZoneNode::TestHeightSlopeMask(const SSkinVertex& rVertex, const EyeVec3& vAxis, const SAssetMask& rMask,
                                    int32_t* pnClass, uint32_t* puiStream, bool bAnchor) const
{
    // One draw serves both tests below: it shifts the height, and its size widens the slope
    // limits.
    const float f = puiStream != nullptr
                        ? 2.0f * rMask.m_fFuzziness * DrawFromStream(*puiStream) - rMask.m_fFuzziness
                        : 0.0f;
    const float zmin = m_fMeshMinZ, zmax = m_fMeshMaxZ;
    float fBottom = 0.0f, fTop = 0.0f;
    if (rMask.m_bUseRelative)
    {
        // Sorting the limits lets them be entered in either order. They are fractions of the
        // mesh's height range: from 2 to 12, the limits 0.25 and 0.5 become 4.5 and 7.
        float lo = std::min(rMask.m_fMinElevation, rMask.m_fMaxElevation);
        float hi = std::max(rMask.m_fMinElevation, rMask.m_fMaxElevation);
        if (pnClass != nullptr)
        {
            hi += rMask.m_fFuzziness;
            lo -= rMask.m_fFuzziness;
        }
        fBottom = lo * (zmax - zmin) + zmin;
        fTop = hi * (zmax - zmin) + zmin;
    }
    else
    {
        fBottom = std::min(rMask.m_fAbsMinElevation, rMask.m_fAbsMaxElevation);
        fTop = std::max(rMask.m_fAbsMinElevation, rMask.m_fAbsMaxElevation);
    }
    EyeVec3 vPoint = rVertex.m_vPosition;
    // Corners come straight from the skin when triangles are classified, while PlaceOnMesh has
    // already added its offset to the points it tests. Only the first case is therefore shifted
    // here.
    if (pnClass != nullptr && !m_bMeshIsCollection && bAnchor)
        vPoint = vPoint + m_vCentre;
    const EyeVec3 vNormal(m_afPlane[0], m_afPlane[1], m_afPlane[2]);
    const float fPlane = vNormal.Dot(vPoint) + m_afPlane[3];
    const EyeVec3 vProjection = vPoint - vNormal * fPlane;
    const EyeVec3 vAway = vPoint - vProjection;
    float h = vAway.Length();
    // The sign comes from the zone's axis, so heights on the far side of the plane are negative
    // whichever way the plane's normal points.
    if (vAxis.Dot(vAway) < 0.0f)
        h = -h;
    // The height moves, not the limits. A shift of 0.1 on a relative mask over a mesh range of 10
    // moves it by 1; an absolute mask scales the shift by its own band instead.
    h += f * (rMask.m_bUseRelative ? zmax - zmin : fTop - fBottom);
    int32_t nClass = 0;
    bool bPass = false;
    if (fBottom <= h && h <= fTop)
    {
        // Slope is 0 for a surface facing along the axis, 0.5 at right angles and 1 facing away.
        // It is checked only for heights inside the band, and it reuses the same class codes.
        const float s = (rVertex.m_vNormal.Dot(vAxis) - 1.0f) * -0.5f;
        const float I = pnClass != nullptr ? rMask.m_fFuzziness : std::fabs(f);
        const float fLower = std::max(rMask.m_fMinSlope - I, 0.0f);
        const float fUpper = std::min(rMask.m_fMaxSlope + I, 1.0f);
        if (s < fLower)
            nClass = 1;
        else if (s > fUpper)
            nClass = 0;
        else
        {
            nClass = 2;
            bPass = true;
        }
    }
    else
        nClass = h < fBottom ? 1 : 0;
    if (pnClass != nullptr)
        *pnClass = nClass;
    return bPass != rMask.m_bExclusive;
}

// ---- Size range for levels of detail
// --------------------------------------------------------------------------------

void CZoneNode::PrepareGeneratorPass(CGenerator* pGenerator, const TGeneratorProperties& vGeneratorProperties)
{
    // Without a spline property for the size, any range stored earlier for this generator stays. A
    // non-empty list is taken to reach as far as eMeshSize.
    if (pGenerator == nullptr || vGeneratorProperties.empty() || vGeneratorProperties[eMeshSize] == nullptr ||
        !vGeneratorProperties[eMeshSize]->IsSplineProperty())
        return;
    CSplineProperty* pSize = static_cast<CSplineProperty*>(vGeneratorProperties[eMeshSize]);
    // Has to come before front(), which needs at least one curve in the list.
    pSize->EnsureParentCurve();
    const EyeBezierSpline& rCurve = pSize->m_vParentCurves.front();
    rCurve.BuildSamples(false);
    std::pair<float, float>& rRange = m_mapLodBasis[pGenerator];
    // The first value is the upper end and the second the lower. A size of 10 with curve extremes
    // 1 and 0.4 and a variance of 2 gives 12 and 2. The absolute value keeps a negative variance
    // from narrowing the range.
    rRange.first = pSize->m_fValue * rCurve.GetMaximum() + std::fabs(pSize->m_fVariance);
    rRange.second = pSize->m_fValue * rCurve.GetMinimum() - std::fabs(pSize->m_fVariance);
}

// Finds a range only if PrepareGeneratorPass has stored one for this generator. Otherwise it logs
// an error and returns null, which the caller must check. The pointer refers to the map's own
// entry, so a later pass for the same generator changes the values behind it.
const std::pair<float, float>* CZoneNode::GetLodBasis(const CGenerator* pGenerator)
{
    auto it = m_mapLodBasis.find(pGenerator);
    if (it != m_mapLodBasis.end())
        return &it->second;
    EyePrintf(g_pSysApp, "<error>[INTERNAL ERROR - %s]Failed to find LOD basis data for generator '%s'.\n",
              GetName().c_str(), pGenerator != nullptr ? pGenerator->GetName().c_str() : "");
    return nullptr;
}
