/*
 * Places child generators on the attachment points of a mesh level and works out where each child
 * sits. Anchor records and frame records are first read into one common form, which a shared loop
 * filters and turns into placements. A placement keeps the point's index in its list, which leads
 * back to the record. The functions that take a skin fetch the triangle's corners through one
 * helper and blend them by the record's weights; they return false, with their outputs untouched,
 * when the helper finds no such triangle.
 */
#include "generators/common/MeshAnchors.h"

#include "eye/RandomTable.h"
#include "model/geometry/Skin.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeServices.h"
#include "model/graph/Placement.h"
#include "model/graph/SplineProperty.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

SMeshAnchor ReadMeshAnchor(const TMeshAnchorRecord& rRecord)
{
    SMeshAnchor a;
    // The fields are copied out byte by byte because the record is a plain byte array with no
    // promised alignment. The offsets are part of the stored format: 0 triangle, 4 place value, 8
    // to 19 point weights, 20 to 31 direction weights, 32 group id, 36 side.
    std::memcpy(&a.m_nTriangle, rRecord.data() + 0, 4);
    std::memcpy(&a.m_fParameter, rRecord.data() + 4, 4);
    std::memcpy(a.m_afPoint, rRecord.data() + 8, 12);
    std::memcpy(a.m_afDirection, rRecord.data() + 20, 12);
    std::memcpy(&a.m_nAnchorId, rRecord.data() + 32, 4);
    a.m_uSide = rRecord[36];
    return a;
}

SMeshAnchor ReadMeshFrameRecord(const SMeshLeafReference& rRecord)
{
    // m_afDirection stays zero, so the result serves for placements only; the frame of such a
    // point comes from ComputeMeshFrameRecordFrame, which reads the record itself.
    SMeshAnchor a;
    a.m_nTriangle = rRecord.m_nTriangle;
    a.m_fParameter = rRecord.m_fDistance;
    a.m_afPoint[0] = rRecord.m_vPosition.x;
    a.m_afPoint[1] = rRecord.m_vPosition.y;
    a.m_afPoint[2] = rRecord.m_vPosition.z;
    a.m_nAnchorId = rRecord.m_nMaterialGroup;
    return a;
}

namespace
{
// One placement per point inside the window; frame records carry flip mode 2.
void AppendPointPlacements(CNode* pNode, const std::vector<SMeshAnchor>& vPoints, bool bFrameRecords,
                           CGenerator* pChildGenerator, uint32_t nSeedAddend, float fFirst, float fLast,
                           int32_t nAnchors, std::vector<SPlacement>& vPlacements)
{
    if (pChildGenerator == nullptr)
        return;
    const uint32_t R = pChildGenerator->m_pGenerationSeedProperty != nullptr
                           ? static_cast<uint32_t>(pChildGenerator->m_pGenerationSeedProperty->GetInt())
                           : 0u;
    // Size, sink and pruning each have a stream of their own, so draws for one do not shift the
    // others. The seeds are unsigned and wrap: a seed of 5 less an addend of 7 gives 4294967294.
    SRandomStream sA = 0, sB = 0, sC = 0;
    ReduceSeed(sA, R + nSeedAddend);
    ReduceSeed(sB, R - nSeedAddend);
    ReduceSeed(sC, R + 2u * nSeedAddend);
    for (size_t k = 0; k < vPoints.size(); ++k)
    {
        const SMeshAnchor& a = vPoints[k];
        // A point skipped here takes no pruning draw, so changing the window or the group also
        // changes which random number later points get.
        if ((nAnchors != 0 && a.m_nAnchorId != nAnchors) || a.m_fParameter < fFirst || a.m_fParameter > fLast)
            continue;
        // Rescales the place value to the window: 0.3 in a window from 0.2 to 0.6 becomes 0.25. A
        // window of zero width keeps the value as it is, which avoids dividing by zero.
        const float v = fLast == fFirst
                            ? a.m_fParameter
                            : std::clamp((a.m_fParameter - fFirst) / (fLast - fFirst), 0.0f, 1.0f);
        SPlacement p;
        p.m_fAbsolutePercent = a.m_fParameter;
        p.m_fRelativePercent = v;
        p.m_fAnglePercent = 0.0f;
        p.m_fSizeScalar = pChildGenerator->EvaluatePropertyForNode(
            pNode, pChildGenerator->m_pSizeScalarProperty, &sA, v, 0.0f, 22.0f);
        p.m_pGenerator = pChildGenerator;
        p.m_fSinkAmount = pChildGenerator->EvaluatePropertyForNode(pNode, pChildGenerator->m_pSinkProperty,
                                                                   &sB, v, 0.0f, 25.0f);
        p.m_nFlip = bFrameRecords ? 2 : a.m_uSide != 0 ? 1 : 0;
        p.m_fBatchValue = 0.5f;
        // The index counts skipped points too, so it stays valid for the full record list.
        p.m_nAnchor = static_cast<int32_t>(k);
        // With a curve value of 0.7, a draw of 0.9 rejects the placement and 0.4 keeps it. A
        // rejected placement is still appended, only marked.
        const float t = NextRandom(sC);
        if (t > pChildGenerator->GetParentCurveScale(pNode, pChildGenerator->m_pPruningProperty, v))
            p.m_bRejected = 1;
        vPlacements.push_back(p);
    }
}
} // namespace

void AppendMeshAnchorPlacements(CNode* pNode, const std::vector<TMeshAnchorRecord>& vAnchors,
                                CGenerator* pChildGenerator, uint32_t nSeedAddend, float fFirst, float fLast,
                                int32_t nAnchors, std::vector<SPlacement>& vPlacements)
{
    std::vector<SMeshAnchor> vPoints;
    vPoints.reserve(vAnchors.size());
    for (const TMeshAnchorRecord& rRecord : vAnchors)
        vPoints.push_back(ReadMeshAnchor(rRecord));
    AppendPointPlacements(pNode, vPoints, false, pChildGenerator, nSeedAddend, fFirst, fLast, nAnchors,
                          vPlacements);
}

void AppendMeshPointPlacements(CNode* pNode, const SMeshData& rLevel, CGenerator* pChildGenerator,
                               uint32_t nSeedAddend, float fFirst, float fLast, int32_t nAnchors,
                               std::vector<SPlacement>& vPlacements)
{
    // Frame records take precedence: a level that has both kinds places nothing on its anchors.
    if (rLevel.m_vLeafReferences.empty())
    {
        AppendMeshAnchorPlacements(pNode, rLevel.m_vAnchors, pChildGenerator, nSeedAddend, fFirst, fLast,
                                   nAnchors, vPlacements);
        return;
    }
    std::vector<SMeshAnchor> vPoints;
    vPoints.reserve(rLevel.m_vLeafReferences.size());
    for (const SMeshLeafReference& rRecord : rLevel.m_vLeafReferences)
        vPoints.push_back(ReadMeshFrameRecord(rRecord));
    AppendPointPlacements(pNode, vPoints, true, pChildGenerator, nSeedAddend, fFirst, fLast, nAnchors,
                          vPlacements);
}

EyeMatrix3 MeshAnchorFrameFromCorners(const EyeVec3& A, const EyeVec3& B, const EyeVec3& C,
                                      const SMeshAnchor& rAnchor, bool bFlipped, float fAngle)
{
    // Taking the edges from B instead of A reverses the normal: for A (0,0,0), B (1,0,0), C
    // (0,1,0) it is (0,0,-1) when flipped and (0,0,1) otherwise.
    EyeVec3 n = bFlipped ? (A - B).Normalized().Cross((C - B).Normalized())
                         : (B - A).Normalized().Cross((C - A).Normalized());
    n.Normalize();
    const float* w = rAnchor.m_afPoint;
    const float* u = rAnchor.m_afDirection;
    const EyeVec3 P = A * w[0] + B * w[1] + C * w[2];
    const EyeVec3 Q = A * u[0] + B * u[1] + C * u[2];
    const EyeVec3 D = (Q - P).Normalized();
    // X is perpendicular to both the direction and the normal; Z is then the normal without its
    // part along D, so the three axes are at right angles even if D leaves the face.
    const EyeVec3 X = D.Cross(n).Normalized();
    const EyeVec3 Z = X.Cross(D).Normalized();
    EyeMatrix3 matFrame(X, D, Z);
    matFrame.Orthonormalize();
    matFrame.RotateY(-90.0f);
    // An fAngle of 0.5 turns by 45 degrees. This turn has to follow the one about Y, as rotations
    // do not commute.
    matFrame.RotateZ(fAngle * 90.0f);
    return matFrame;
}

namespace
{
// The vertex indices of the corners of the skin's triangle whose first index is nTriangle (a negative one
// meaning the first), the second and third swapped when asked; false when the skin holds no such triangle.
bool TriangleCornerIndices(const CSkin& rSkin, int32_t nTriangle, bool bSwap,
                           std::array<uint32_t, 3>& rCorners)
{
    // nTriangle is a position in the index list, not a triangle number: the third triangle starts
    // at 6.
    const uint32_t t = static_cast<uint32_t>(std::max(nTriangle, 0));
    // All three entries must exist: with 12 indices, 9 is accepted and 10 is not.
    if (t + 2 >= rSkin.m_uiNumIndices)
        return false;
    rCorners = {rSkin.m_pIndices[t], rSkin.m_pIndices[t + 1], rSkin.m_pIndices[t + 2]};
    // The weights follow the order before the swap of winding, so the corners have to be put back
    // in that order to meet their own weights.
    if (bSwap)
        std::swap(rCorners[1], rCorners[2]);
    return true;
}
} // namespace

bool ComputeMeshAnchorFrame(const CSkin& rSkin, const SMeshAnchor& rAnchor, bool bSwapCorners, bool bFlipped,
                            float fAngle, EyeVec3& rvPoint, EyeMatrix3& rmatFrame)
{
    std::array<uint32_t, 3> auiCorners;
    // The two flags act separately: bSwapCorners changes which corner a weight applies to and also
    // reverses the normal, while bFlipped reverses only the normal. With both set, the normal is
    // that of the triangle as the skin stores it.
    if (!TriangleCornerIndices(rSkin, rAnchor.m_nTriangle, bSwapCorners, auiCorners))
        return false;
    const EyeVec3 A = rSkin.m_pVertices[auiCorners[0]].m_vPosition;
    const EyeVec3 B = rSkin.m_pVertices[auiCorners[1]].m_vPosition;
    const EyeVec3 C = rSkin.m_pVertices[auiCorners[2]].m_vPosition;
    const float* w = rAnchor.m_afPoint;
    rvPoint = A * w[0] + B * w[1] + C * w[2];
    rmatFrame = MeshAnchorFrameFromCorners(A, B, C, rAnchor, bFlipped, fAngle);
    return true;
}

namespace
{
// The rows of the record's rotation become the three vectors of the matrix, in order.
EyeMatrix3 FrameRecordLocalFrame(const SMeshLeafReference& rRecord)
{
    const float(*m)[3] = rRecord.m_mRotation;
    return EyeMatrix3(EyeVec3(m[0][0], m[0][1], m[0][2]), EyeVec3(m[1][0], m[1][1], m[1][2]),
                      EyeVec3(m[2][0], m[2][1], m[2][2]));
}
} // namespace

bool ComputeMeshFrameRecordFrame(const CSkin& rSkin, const SMeshLeafReference& rRecord, bool bFlipped,
                                 const EyeMatrix3& matNodeFrame, EyeVec3& rvPoint, EyeMatrix3& rmatFrame)
{
    std::array<uint32_t, 3> auiCorners;
    if (!TriangleCornerIndices(rSkin, rRecord.m_nTriangle, bFlipped, auiCorners))
        return false;
    const EyeVec3 A = rSkin.m_pVertices[auiCorners[0]].m_vPosition;
    const EyeVec3 B = rSkin.m_pVertices[auiCorners[1]].m_vPosition;
    const EyeVec3 C = rSkin.m_pVertices[auiCorners[2]].m_vPosition;
    // bFlipped has already swapped B and C above, and the other edge choice reverses the normal
    // once more, so n follows the skin's stored winding in both cases.
    EyeVec3 n = bFlipped ? (A - B).Normalized().Cross((C - B).Normalized())
                         : (B - A).Normalized().Cross((C - A).Normalized());
    n.Normalize();
    // These are corner weights rather than coordinates: (0.5, 0.5, 0) puts the point at the middle
    // of the edge from A to B.
    const EyeVec3 w = rRecord.m_vPosition;
    const EyeMatrix3& F = matNodeFrame;
    // The record's local direction, carried into the node frame, is turned onto the face normal.
    const EyeVec3 W = F.TransformVector(rRecord.m_vNormal) * -1.0f;
    const EyeVec3 e = (B - A).Normalized();
    // T lies in the face at right angles to the edge from A to B, and is the target of the roll
    // below.
    const EyeVec3 T = n.Cross(e).Normalized();
    EyeMatrix3 R;
    RotateByVectorToVector(n, W, R);
    // Then rolled about the normal so that its second direction comes closest to the edge's normal.
    EyeVec3 V = R.TransformVector(F.TransformVector(rRecord.m_vSide));
    if (!bFlipped)
        V = V * -1.0f;
    // V has already been turned by R, so the roll can only come after the first rotation.
    RollFrameTowardVector(T, V, n, R);
    // L x (F x R) in row-vector products.
    EyeMatrix3 matFrame = R.Multiply(F).Multiply(FrameRecordLocalFrame(rRecord));
    matFrame.RotateY(-90.0f);
    matFrame.Orthonormalize();
    rvPoint = A * w.x + B * w.y + C * w.z;
    rmatFrame = matFrame;
    return true;
}

// Uses no triangle, so it cannot fail, and the child does not follow the face's slope as it does
// in ComputeMeshFrameRecordFrame.
EyeMatrix3 MeshFrameRecordChildFrame(const SMeshLeafReference& rRecord, const EyeMatrix3& matNodeFrame)
{
    EyeMatrix3 matFrame = matNodeFrame.Multiply(FrameRecordLocalFrame(rRecord));
    matFrame.RotateY(-90.0f);
    matFrame.Orthonormalize();
    return matFrame;
}

bool ComputeMeshAnchorColor(const CSkin& rSkin, const SMeshAnchor& rAnchor, bool bSwapCorners,
                            EyeVec3& rvColor)
{
    std::array<uint32_t, 3> auiCorners;
    if (!TriangleCornerIndices(rSkin, rAnchor.m_nTriangle, bSwapCorners, auiCorners))
        return false;
    float afColor[3] = {0.0f, 0.0f, 0.0f};
    for (int nChannel = 0; nChannel < 3; ++nChannel)
    {
        float f = 0.0f;
        for (int k = 0; k < 3; ++k)
        {
            // Channel 0 is the lowest byte of the packed colour; the highest byte is not read.
            const uint32_t uiByte = (rSkin.m_pVertices[auiCorners[k]].m_uiColor >> (8 * nChannel)) & 0xFFu;
            // Weights 0.5, 0.25 and 0.25 on bytes 255, 0 and 255 give 0.75. The clamp below
            // catches sums that leave the range, as weights not adding up to 1 can produce.
            f += rAnchor.m_afPoint[k] * static_cast<float>(uiByte) / 255.0f;
        }
        afColor[nChannel] = std::clamp(f, 0.0f, 1.0f);
    }
    rvColor = EyeVec3(afColor[0], afColor[1], afColor[2]);
    return true;
}
