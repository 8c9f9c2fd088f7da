// Computing one leaf: the deprecation message, placement by weld or distance, the choice between card and
// mesh, the flip rule, the bounds, and the lighting and level-of-detail helpers the skins share.

#include "generators/leaf/LeafNode.h"

#include "assets/Assets.h"
#include "eye/EyeBezierSpline.h"
#include "eye/EyeSysApp.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/Generator.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
// The generation message that tells the user the kind is deprecated.
constexpr int32_t c_nDeprecatedMessage = 103;

// A box with no coordinate at +-FLT_MAX and its minimum at or below its maximum on every axis.
bool IsFiniteBox(const EyeBounds& cBox)
{
    // NaN coordinates pass the magnitude test, since comparing them with FLT_MAX is false, but
    // they fail the ordering test at the end, so such a box is rejected too.
    const EyeVec3 a = cBox.vMin;
    const EyeVec3 b = cBox.vMax;
    for (float f : {a.x, a.y, a.z, b.x, b.y, b.z})
        if (std::fabs(f) >= FLT_MAX)
            return false;
    return a.x <= b.x && a.y <= b.y && a.z <= b.z;
}
} // namespace

// Sets the position and bounds; the skin is built separately in ComputeGeometry, which relies on
// m_bValidPosition from here. Both state flags are cleared first so that a failed start frame
// leaves no stale result behind.
void CLeafNode::ComputeNode()
{
    AddMessage(c_nDeprecatedMessage);
    m_bValidPosition = false;
    m_bHasSkin = false;
    if (GetValueBool(eWeld))
    {
        // At this stage the flag only records that a weld is wanted. PlaceLeaf clears it again
        // when the ray finds no surface.
        m_uFlags |= eFlagWelded;
        if (m_pAttachment == nullptr)
            m_pAttachment = std::make_unique<SSpineAttachment>();
    }
    else
        m_uFlags = static_cast<uint8_t>(m_uFlags & ~eFlagWelded);
    // The parent's attachment query may fill the record; the weld ray starts its search from it.
    m_bValidPosition = ComputeStartFrame(m_pAttachment.get());
    // Without a start frame there is nowhere to put the leaf, so skins from an earlier compute are
    // dropped rather than left at the old place.
    if (m_bValidPosition)
        PlaceLeaf();
    else
        ReleaseSkins();
    UpdateBounds();
}

// The weld ray in PlaceLeaf queries the parent's surface, so a welded leaf answers true whatever
// the base class says.
bool CLeafNode::ReadsParentSkinAtPlacement()
{
    return GetValueBool(eWeld) || CNode::ReadsParentSkinAtPlacement();
}

void CLeafNode::PlaceLeaf()
{
    // F is a reference, so the angle and the adhesion below change the stored start frame itself.
    // Calling this twice without a fresh start frame would add the angle twice.
    EyeMatrix3& F = m_matStartFrame;
    // The angle is a fraction of half a turn: 0.5 turns the frame by 90 degrees.
    F.RotateX(GetValueFloat(eAngle) * 180.0f);

    CNode* pParent = GetParentNode();
    if ((m_uFlags & eFlagWelded) != 0 && pParent != nullptr)
    {
        const float s = GetValueFloat(eSize);
        // The ray starts one leaf size out along the frame's third row and points back at the
        // start position, so it meets the parent's surface from outside.
        const EyeVec3 vOrigin = m_vecStart + F.GetRow(2) * s;
        const EyeVec3 vDirection = (m_vecStart - vOrigin).Normalized();
        // The parent's surface query, accepting a hit within the leaf size, searched from where the leaf
        // sits on the parent's spine.
        SSkinVertex sHit;
        SSkinVertexExtra sHitExtra;
        const int32_t nHintIndex = m_pAttachment != nullptr ? m_pAttachment->m_nIndex : -1;
        const float fHintDistance = m_pAttachment != nullptr ? m_pAttachment->m_fDistance : 0.0f;
        if (pParent->IntersectRay(vOrigin, vDirection, sHit, sHitExtra, s, nHintIndex, fHintDistance))
        {
            m_vLeafPosition = sHit.m_vPosition;
            const float g = GetValueFloat(eSurfaceAdhesion);
            // Adhesion 0 keeps the leaf's own frame and 1 takes the surface frame whole. Between
            // them each element moves by that share, for example a quarter of the way at 0.25; the
            // blend is no longer orthonormal and has to be restored.
            if (g != 0.0f)
            {
                EyeMatrix3 M(sHit.m_vTangent, sHit.m_vBinormal, sHit.m_vNormal);
                M.Orthonormalize();
                if (g == 1.0f)
                    F = M;
                else
                {
                    for (int i = 0; i < 9; ++i)
                        F[i] += (M[i] - F[i]) * g;
                    F.Orthonormalize();
                }
            }
            // The sink follows the third row after the adhesion, so a fully adhering leaf sinks
            // along the surface frame and not along its original direction.
            m_vLeafPosition -= F.GetRow(2) * GetEffectiveSink();
            m_vPlacedPosition = m_vLeafPosition;
            m_vCollisionOffset = EyeVec3();
            return;
        }
    }
    // Reached when no weld was wanted, there is no parent or the ray missed. F has not been
    // touched by the weld branch in these cases, so distance placement starts from the rotated
    // start frame.
    m_uFlags = static_cast<uint8_t>(m_uFlags & ~eFlagWelded);

    // Distance placement. The Max distance edit is added after its curve; the Min distance edit is
    // scaled by its curve.
    const EyeVec3 vOut = F.GetRow(2);
    m_vOutDirection = vOut;
    const float t = m_fRelativeStartPercent;
    const SNodeEdit* pMaxEdit = m_aNodeValues[eMaxDistance].GetEdit(m_vEdits);
    const float fMaxEdit = pMaxEdit != nullptr ? pMaxEdit->GetOffsetFloat() : 0.0f;
    const float fMax = m_aNodeValues[eMaxDistance].GetRawFloat() * GetCurveValue(eMaxDistance, t) + fMaxEdit;
    const float fMin = GetValueFloat(eMinDistance) * GetCurveValue(eMinDistance, t);
    // A negative base with a fractional exponent would give NaN, hence the floor at 0. With a
    // minimum of 0.5, a maximum of 1.3, distance 0.5 and exponent 2, e is 0.25 and the distance
    // before scaling is 0.7. A maximum below the minimum collapses the range to the minimum.
    const float e = std::pow(std::max(GetValueFloat(eDistance), 0.0f), GetValueFloat(eExponent));
    float d = GetSizeScalar() * (fMin + (std::max(fMin, fMax) - fMin) * e);
    if (m_fParentRadius >= 0.0f)
        d += m_fParentRadius / 0.85f;
    m_vLeafPosition = m_vecStart + vOut * d - vOut * GetEffectiveSink();
    // The placed position is stored before the collision offset is added, so it keeps the
    // undisturbed spot. The offset is used once and then zeroed, so the next compute does not
    // apply it again.
    m_vPlacedPosition = m_vLeafPosition;
    m_vLeafPosition += m_vCollisionOffset;
    m_vCollisionOffset = EyeVec3();
}

void CLeafNode::ComputeGeometry()
{
    m_bHasSkin = false;
    if (m_bValidPosition)
    {
        // The node keeps exactly one slot. Skins are released before the slots are cleared,
        // because clearing alone would skip the explicit Release call.
        if (m_vSkinSlots.size() != 1)
        {
            ReleaseSkins();
            m_vSkinSlots.clear();
            m_vSkinSlots.resize(1);
        }
        SLeafSkinSlot& rSlot = m_vSkinSlots.front();
        const int32_t nType = GetMaterialSetIndex(0);
        EyeMatrix3 F;
        F.SetIdentity();
        EyeVec3 N;
        EyeVec3 U;
        EyeVec3 S;
        // Type 0 is a card; other types are built as meshes. The card branch leaves F as identity,
        // so the exported rotation of a card is just the half turn about Z.
        if (nType == 0)
        {
            PrepareCard(N, U, S);
            BuildCardSkin(rSlot, 0.0f, N, U, S);
        }
        else
        {
            OrientMeshLeaf(nType, F, N, U, S);
            BuildMeshSkin(nType, rSlot, 0.0f, F);
        }
        // The export's orientation: the frame turned half a turn about Z.
        EyeMatrix3 R = F;
        R.RotateZ(180.0f);
        const EyeAxisAngle cRotation = R.ToAxisAngle();
        m_vAxisAngle[0] = cRotation.vAxis.x;
        m_vAxisAngle[1] = cRotation.vAxis.y;
        m_vAxisAngle[2] = cRotation.vAxis.z;
        m_vAxisAngle[3] = cRotation.fAngle;
        // A leaf has no geometric level-of-detail morph.
        if (!rSlot.IsRemoved() && rSlot.m_pSkin != nullptr)
            for (uint32_t i = 0; i < rSlot.m_pSkin->m_uiNumVertices; ++i)
                rSlot.m_pSkin->m_pVertices[i].m_vLodPosition = rSlot.m_pSkin->m_pVertices[i].m_vPosition;
    }
    UpdateBounds();
}

bool CLeafNode::IsFlipped() const
{
    // The node's own row decides alone when it says "True" (1) or "False" (2).
    if (const SNodeEdit* pEdit = m_aNodeValues[eFlip].GetEdit(m_vEdits))
    {
        const int32_t nCode = pEdit->GetOffsetInt();
        if (nCode == 1)
            return true;
        if (nCode == 2)
            return false;
    }
    // Without a deciding edit, an enabled flip applies to even seeds only: seed 6 is flipped, seed
    // 7 is not. The choice therefore stays the same between computes as long as the seed does.
    return GetValueBool(eFlip) && m_uiSeedId % 2u == 0u;
}

void CLeafNode::UpdateBounds()
{
    // A negative radius means none was found. A missing, empty or unbounded mesh leaves it so, and
    // the box shrinks to the leaf position.
    float r = -1.0f;
    const int32_t nType = GetMaterialSetIndex(0);
    // Half the diagonal does not depend on how the card is turned: 3 by 4 gives 2.5.
    if (nType == 0)
        r = 0.5f * std::sqrt(m_fWidth * m_fWidth + m_fHeight * m_fHeight);
    else if (const SMeshInfo* pMesh = FindMesh(nType))
    {
        if (!pMesh->m_vLods.empty() && IsFiniteBox(pMesh->m_vLods[0].m_cExtents) &&
            !pMesh->m_vLods[0].m_vIndices.empty())
        {
            const EyeBounds& rBox = pMesh->m_vLods[0].m_cExtents;
            r = std::max(m_fWidth, m_fHeight) * std::max(rBox.vMax.Length(), rBox.vMin.Length());
        }
    }
    EyeBounds cBox(m_vLeafPosition, m_vLeafPosition);
    if (r >= 0.0f)
        cBox = EyeBounds(m_vLeafPosition - EyeVec3(r, r, r), m_vLeafPosition + EyeVec3(r, r, r));
    SetBoundingBox(cBox);
}

// The slots themselves stay, only their skins go. Emptied pointers are skipped, so repeated calls
// do no harm.
void CLeafNode::ReleaseSkins()
{
    for (SLeafSkinSlot& rSlot : m_vSkinSlots)
        if (rSlot.m_pSkin != nullptr)
        {
            rSlot.m_pSkin->Release();
            rSlot.m_pSkin.reset();
        }
}

const SMeshInfo* CLeafNode::FindMesh(int32_t nType) const
{
    CTreeModel* pModel = GetTreeModel();
    if (pModel == nullptr)
        return nullptr;
    // This type reads a mesh held by the model itself, so the returned pointer is good only while
    // the model lives. Zero and the other negative types have no mesh.
    if (nType == -3)
        return &pModel->m_sLeafMeshUp;
    if (nType <= 0)
        return nullptr;
    CAssets* pAssets = pModel->GetAssets();
    return pAssets != nullptr ? pAssets->GetMeshInfo(nType) : nullptr;
}

// ---- Lighting and level-of-detail helpers ------------------------------------------------------------

bool CLeafNode::FindGlobalLightingCenter(EyeVec3& rvCenter)
{
    rvCenter = EyeVec3();
    if (GetValueChoice(eGlobalStyle) != 0)
    {
        rvCenter = FindAnatomicalPoint(GetValueFloat(eGlobalAnchor));
        return true;
    }
    // A leaf without a parent queries itself. The point goes into a local first, so a failed query
    // leaves the centre at the origin along with the false result.
    CNode* pQuery = GetParentNode() != nullptr ? GetParentNode() : this;
    const float t = std::clamp(GetValueFloat(eGlobalReference), 0.0f, 1.0f);
    EyeVec3 vPoint;
    EyeMatrix3 matStart;
    matStart.SetIdentity();
    EyeMatrix3 matAttach;
    float fPath = 0.0f;
    float fRadius = 0.0f;
    if (!pQuery->AttachChild(t, 0.0f, -1, vPoint, matStart, matAttach, fPath, fRadius, nullptr, m_uiSeedId,
                             m_pGenerator, false))
        return false;
    rvCenter = vPoint;
    return true;
}

// Walks from the parent towards the root to find the point at a given share of the path back from
// the leaf. With a path value of 10 and a fraction of 0.25 the target is 7.5; an ancestor starting
// at 6 with length 3 is then queried at 0.5.
EyeVec3 CLeafNode::FindAnatomicalPoint(float fFraction)
{
    const float a = std::clamp(fFraction, 0.01f, 0.99f);
    EyeVec3 vResult;
    const float L = m_fPathValue;
    if (!(L > 0.0f))
        return vResult;
    const float fTarget = L * (1.0f - a);
    CTreeModel* pModel = GetTreeModel();
    const CGenerator* pTreeGenerator = pModel != nullptr ? pModel->FindTreeGenerator() : nullptr;
    for (CNode* pAncestor = GetParentNode(); pAncestor != nullptr; pAncestor = pAncestor->GetParentNode())
    {
        // Remembers the start of the last ancestor passed outside the tree generator, as the
        // fallback when no ancestor yields a point.
        if (pAncestor->m_pGenerator != pTreeGenerator)
            vResult = pAncestor->GetStartPosition();
        const float fLength = pAncestor->GetLength();
        if (fTarget > pAncestor->m_fPathValue && fLength > 0.0f)
        {
            EyeVec3 vPoint;
            EyeMatrix3 matStart;
            matStart.SetIdentity();
            EyeMatrix3 matAttach;
            float fPath = 0.0f;
            float fRadius = 0.0f;
            const float t = (fTarget - pAncestor->m_fPathValue) / fLength;
            if (pAncestor->AttachChild(t, 0.0f, -1, vPoint, matStart, matAttach, fPath, fRadius, nullptr,
                                       m_uiSeedId, m_pGenerator, false))
                return vPoint;
        }
    }
    return vResult;
}

EyeVec3 CLeafNode::ApplyLightingRange(const EyeVec3& vNormal)
{
    // The curve works on 0 to 1, so z is mapped there and back: z of 0 reads the curve at 0.5, and
    // a result of 0.75 becomes 0.5. Changing z alone breaks the unit length, which is restored
    // below.
    const float z = 2.0f * (GetCurveValue(eLightingRange, 0.5f * vNormal.z + 0.5f) - 0.5f);
    EyeVec3 v(vNormal.x, vNormal.y, z);
    const float fLength = v.Length();
    if (fLength > 0.0f)
        v = v * (1.0f / fLength);
    return v;
}

bool CLeafNode::IsRemovedAtLod(float x)
{
    float c = 1.0f;
    if (m_pGenerator != nullptr)
    {
        CNode* pTemplate = m_pGenerator->GetTemplateNode();
        CLeafNode* pAsked = dynamic_cast<CLeafNode*>(pTemplate);
        const std::pair<float, float>* pBasis =
            (pAsked != nullptr ? pAsked : this)->GetLodBasisData(m_pGenerator);
        // Maps the size so that the first basis value gives 0 and the second gives 1: with 4 and
        // 2, a size of 3.5 gives 0.25. Equal values would divide by zero, so c then stays 1.
        if (pBasis != nullptr && pBasis->first != pBasis->second)
            c = 1.0f - (GetValueFloat(eSize) - pBasis->second) / (pBasis->first - pBasis->second);
    }
    // Only the node's own edit of the keep override counts.
    if (const SNodeEdit* pEdit = m_aNodeValues[eKeepOverride].GetEdit(m_vEdits))
    {
        const int32_t nCode = pEdit->GetOffsetInt();
        if (nCode == 1)
            return false;
        // This code forces removal only at exactly 1; at other values of x the normal test below
        // still decides.
        if (nCode == 2 && x == 1.0f)
            return true;
    }
    const float p = 1.0f - GetValueFloat(ePositionInfluence);
    const float s = GetValueFloat(eSizeInfluence);
    const float f = GetValueFloat(eFuzziness);
    // Blends the position and size terms, shifts them by the fuzziness and wraps into 0 to 1. With
    // p 0.3, c 0.5, s 0.5 and f 0.9 the sum is 1.3 and u becomes 0.3. A sum of exactly 1 wraps to
    // 0.
    float u = f + p + (c - p) * s;
    u -= std::trunc(u);
    if (u < 0.0f)
        u += 1.0f;
    u = std::clamp(u, 0.0f, 1.0f);
    const float fThreshold = std::clamp(GetCurveValue(eKeep, u), 0.0f, 1.0f);
    const float k = GetValueFloat(eKeep);
    // The keep value lifts the curve towards 1: a curve value of 0.4 with k 0.5 keeps 0.7, so r is
    // 0.3 and leaves with a threshold below that go. At k 1 nothing is removed here, because r is
    // 0 and the comparison is strict.
    const float fKept = GetCurveValue(eKeep, x) * (1.0f - k) + k;
    const float r = std::max(1.0f - fKept, 0.0f);
    return r > fThreshold;
}
