// The cap's lip (rows from the branch's end ring up to the surface rim), the spread that widens both
// meshes with the height above the branch end, and the hand-over of both meshes to a subdivision cage.

#include "generators/cap/CapNode.h"

#include "assets/Assets.h"
#include "eye/EyeSysApp.h"
#include "generators/branch/BranchNode.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float c_fRadiansToDegrees = 57.2957795f;

EyeVec3 NormalizedOrZero(const EyeVec3& v)
{
    const float f = v.Length();
    return f > 0.0f ? v * (1.0f / f) : v;
}

// v turned about the unit axis by fRadians (right-handed).
EyeVec3 RotateAbout(const EyeVec3& v, const EyeVec3& vAxis, float fRadians)
{
    const float c = std::cos(fRadians);
    const float s = std::sin(fRadians);
    return v * c + vAxis.Cross(v) * s + vAxis * (vAxis.Dot(v) * (1.0f - c));
}

// Turns the vertex's normal, tangent and binormal together so that the normal points along target.
void TurnFrameOnto(SSkinVertex& rVertex, const EyeVec3& vTarget)
{
    const EyeVec3 n = NormalizedOrZero(rVertex.m_vNormal);
    const EyeVec3 t = NormalizedOrZero(vTarget);
    const float fCos = n.Dot(t);
    if (fCos >= 1.0f)
        return;
    EyeVec3 vAxis;
    float fAngle = 0.0f;
    if (fCos <= -1.0f)
    {
        // Opposite: half a turn about the binormal (any axis across the normal will do).
        vAxis = NormalizedOrZero(rVertex.m_vBinormal);
        fAngle = 3.14159265f;
    }
    else
    {
        vAxis = NormalizedOrZero(n.Cross(t));
        fAngle = std::acos(fCos);
    }
    if (fAngle * c_fRadiansToDegrees <= 0.001f || vAxis.Length() == 0.0f)
        return;
    rVertex.m_vNormal = RotateAbout(rVertex.m_vNormal, vAxis, fAngle);
    rVertex.m_vTangent = RotateAbout(rVertex.m_vTangent, vAxis, fAngle);
    rVertex.m_vBinormal = RotateAbout(rVertex.m_vBinormal, vAxis, fAngle);
}

// Where the lip and the spread start from. The parent's spine may end in segments that add no length;
// then the last point that still adds length stands in for the end point. This works on a copy: the
// parent's own spine is shared with sibling caps computed at the same time and with later generators.
struct SLipBase
{
    SSpinePoint m_sEnd;
    // Texture v gained per unit of length over the last rising segment.
    float m_fRatio = 1.0f;
    // Growth direction of the point before that segment.
    EyeVec3 m_vDirection;
};

SLipBase FindLipBase(const std::vector<SSpinePoint>& vSpine)
{
    SLipBase sBase;
    sBase.m_sEnd = vSpine.back();
    sBase.m_vDirection = vSpine[0].m_mOrientation.GetRow(2);
    if (vSpine.size() < 2)
        return sBase;
    size_t i = vSpine.size() - 1;
    while (i > 1 && !(vSpine[i].m_fDistance > vSpine[i - 1].m_fDistance))
        --i;
    const float d = vSpine[i].m_fDistance - vSpine[i - 1].m_fDistance;
    if (d != 0.0f)
    {
        sBase.m_sEnd = vSpine[i];
        sBase.m_fRatio = (vSpine[i].m_fTexV - vSpine[i - 1].m_fTexV) / d;
    }
    sBase.m_vDirection = vSpine[i - 1].m_mOrientation.GetRow(2);
    return sBase;
}
} // namespace

int32_t CCapNode::LipMaterialForSlot(CBranchNode* pBranch, int32_t nSlot, int32_t& rnUvArea)
{
    rnUvArea = -10;
    if (pBranch == nullptr)
        return 0;
    if (nSlot == CBranchNode::eMaterialsBranch && pBranch->HasCutoutData())
    {
        // A branch with UV drops ends in the material (and UV area) dropped last.
        const std::vector<SMaterialCandidate>& vDrops = pBranch->m_pUvTiling->m_vDrops;
        if (vDrops.empty())
            return 0;
        rnUvArea = vDrops.back().m_nUvArea;
        return vDrops.back().m_nMaterial;
    }
    if (nSlot == CBranchNode::eMaterialsBranch || nSlot == CBranchNode::eMaterialsExtension)
        return pBranch->m_nMaterialId;
    return 0;
}

void CCapNode::BuildLip(SCapLod& rLevel, int32_t nLod, float x)
{
    m_nLipMaterial = 0;
    rLevel.m_vLipTiles.clear();
    CSkin& rLip = rLevel.m_cLip;
    CNode* pParent = GetParentNode();
    if (pParent == nullptr)
    {
        rLip.Reset();
        return;
    }

    const int32_t ls = GetValueInt(eLipSegments);
    const float c1 = GetCurveValue(eLipResolution, 0.0f);
    const float c2 = GetCurveValue(eLodLipSegments, x);
    int32_t X = static_cast<int32_t>(c2 * static_cast<float>(static_cast<int32_t>(c1 * ls + 0.5f)) + 0.5f);
    if (X < 1)
        X = 1;

    // The lip shows the material of the parent's end slot.
    m_nLipUvArea = -10;
    if (pParent->IsBranchKind())
        m_nLipMaterial = LipMaterialForSlot(static_cast<CBranchNode*>(pParent), pParent->GetReferenceRecord(),
                                            m_nLipUvArea);

    const std::vector<SSpinePoint>* pSpine = nullptr;
    const CSkin* pParentSkin = nullptr;
    if (!GetParentSpineAndSkin(nLod, pSpine, pParentSkin) || pSpine == nullptr || pSpine->empty())
        return;
    // The ring size is the end point's own: the surface rim was built from it.
    const int32_t g = pSpine->back().m_nRingCount;
    const SLipBase sBase = FindLipBase(*pSpine);
    const SSpinePoint& E = sBase.m_sEnd;
    if (g <= 1 || E.m_nRingStart < 0 ||
        static_cast<uint32_t>(E.m_nRingStart + g) > pParentSkin->m_uiNumVertices)
        return;
    const uint32_t G = static_cast<uint32_t>(g);
    const uint32_t uiRingStart = static_cast<uint32_t>(E.m_nRingStart);
    const float R = E.m_fRadius;
    const CSkin& rSurface = rLevel.m_cSurface;
    if (rSurface.m_uiNumVertices < G - 1)
        return;

    // Triangles: one strip per band, upper row first.
    rLip.ResizeTriangleIndices(6 * (G - 1) * static_cast<uint32_t>(X));
    uint32_t uiWritten = 0;
    for (uint32_t k = 0; k < static_cast<uint32_t>(X); ++k)
    {
        rLip.ResetIdPair();
        for (uint32_t l = 0; l < G; ++l)
        {
            rLip.AddStripIndex((k + 1) * G + l, uiWritten);
            rLip.AddStripIndex(k * G + l, uiWritten);
        }
    }
    rLip.SetTriangleIndexCount(uiWritten);

    // Quads from the triangle pairs when the model keeps quads or a cage takes the lip.
    CTreeModel* pModel = GetTreeModel();
    if ((pModel != nullptr && pModel->UseQuadsForBranches()) || NeedsPrepass())
    {
        rLip.ResizeQuadIndices(uiWritten / 6 * 4);
        uint32_t w = 0;
        for (uint32_t i = 0; i + 5 < uiWritten; i += 6)
        {
            const uint32_t* t = rLip.m_pIndices + i;
            rLip.m_pQuadIndices[w++] = t[0];
            rLip.m_pQuadIndices[w++] = t[1];
            rLip.m_pQuadIndices[w++] = t[3];
            rLip.m_pQuadIndices[w++] = t[2];
        }
        rLip.m_uiNumQuadIndices = w;
    }
    else
        rLip.ClearQuadIndices(false);

    const float H = GetValueFloat(eLipHeight);
    const float T = GetValueFloat(eLipThickness);
    const float fBulge = H * T * R;

    const float fRatio = sBase.m_fRatio;
    const EyeVec3 vLipDirection = sBase.m_vDirection;

    rLip.ResizeVertices(G * static_cast<uint32_t>(X + 1));
    const SSkinVertex* pRing = pParentSkin->m_pVertices + uiRingStart;
    const SSkinVertexExtra* pRingExtras = pParentSkin->m_pVertexExtras + uiRingStart;
    auto RimPoint = [&](uint32_t l) { return rSurface.m_pVertices[l + 1 == G ? 0 : l].m_vPosition; };
    const float c = std::min(H, 1.0f);
    for (uint32_t row = 0; row <= static_cast<uint32_t>(X); ++row)
    {
        const float s = static_cast<float>(row) / static_cast<float>(X);
        const float sigma = 1.0f / (std::exp(-(12.0f * s - 6.0f)) + 1.0f);
        float a = (1.0f - 0.67f * c) * (s - sigma) + sigma;
        if (row == 0)
            a = 0.0f;
        else if (row == static_cast<uint32_t>(X))
            a = 1.0f;
        const float f = GetCurveValue(eLipHeight, a);
        // The height profile must leave the lip on the branch ring and on the surface rim.
        if (f != 0.0f && fBulge != 0.0f)
        {
            if (row == 0)
                AddMessage(93);
            else if (row == static_cast<uint32_t>(X))
                AddMessage(94);
        }
        for (uint32_t l = 0; l < G; ++l)
        {
            SSkinVertex& rVertex = rLip.m_pVertices[row * G + l];
            rVertex = pRing[l];
            rLip.m_pVertexExtras[row * G + l] = pRingExtras[l];
            const EyeVec3 p = rVertex.m_vPosition;
            rVertex.m_vPosition = p + (RimPoint(l) - p) * a + vLipDirection * (f * fBulge);
        }
    }

    // Texture v along each column, then frames turned away from the lip's middle line.
    for (uint32_t l = 0; l < G; ++l)
    {
        const EyeVec3 vRow0 = rLip.m_pVertices[l].m_vPosition;
        const EyeVec3 vMid = (vRow0 + RimPoint(l)) * 0.5f - vLipDirection * (T * R * 0.5f);
        const float fBase = rLip.m_pVertices[l].m_vTexCoords.y;
        float fDistance = 0.0f;
        EyeVec3 vPrevious = vRow0;
        for (uint32_t row = 1; row <= static_cast<uint32_t>(X); ++row)
        {
            SSkinVertex& rVertex = rLip.m_pVertices[row * G + l];
            fDistance += (rVertex.m_vPosition - vPrevious).Length();
            vPrevious = rVertex.m_vPosition;
            rVertex.m_vTexCoords.y = fDistance * fRatio + fBase;
            TurnFrameOnto(rVertex, NormalizedOrZero(rVertex.m_vPosition - vMid));
        }
    }

    // Frames from the lip's own surface: up the column and around the row.
    auto P = [&](int32_t row, int32_t col)
    {
        row = std::clamp(row, 0, X);
        return rLip.m_pVertices[static_cast<uint32_t>(row) * G + static_cast<uint32_t>(col)].m_vPosition;
    };
    for (int32_t row = 0; row <= X; ++row)
    {
        for (int32_t e = 0; e < g; ++e)
        {
            const EyeVec3 vUp = NormalizedOrZero(P(row + 1, e) - P(row - 1, e));
            const int32_t ePrev = e == 0 ? g - 2 : e - 1;
            const int32_t eNext = e == g - 1 ? 1 : e + 1;
            const EyeVec3 vAround = NormalizedOrZero(P(row, eNext % g) - P(row, ePrev));
            EyeVec3 vTarget = NormalizedOrZero(vAround.Cross(vUp));
            if (m_bMirrored)
                vTarget = vTarget * -1.0f;
            SSkinVertex& rVertex =
                rLip.m_pVertices[static_cast<uint32_t>(row) * G + static_cast<uint32_t>(e)];
            TurnFrameOnto(rVertex, vTarget);
            if (m_bMirrored)
            {
                rVertex.m_vNormal = rVertex.m_vNormal * -1.0f;
                rVertex.m_vBinormal = rVertex.m_vBinormal * -1.0f;
            }
        }
    }

    // The seam with the branch keeps the branch's frames.
    for (uint32_t l = 0; l < G; ++l)
    {
        SSkinVertex& rVertex = rLip.m_pVertices[l];
        const float fSign = m_bMirrored ? -1.0f : 1.0f;
        rVertex.m_vNormal = pRing[l].m_vNormal * fSign;
        rVertex.m_vBinormal = pRing[l].m_vBinormal * fSign;
        rVertex.m_vTangent = pRing[l].m_vTangent;
    }
    rLip.ApplyAmbientOcclusion(true, pModel != nullptr && pModel->m_bDiscardAmbientOcclusion);
}

void CCapNode::ApplySpread(SCapLod& rLevel, int32_t nLod)
{
    CNode* pParent = GetParentNode();
    if (pParent == nullptr)
        return;
    const std::vector<SSpinePoint>* pSpine = nullptr;
    const CSkin* pParentSkin = nullptr;
    if (!GetParentSpineAndSkin(nLod, pSpine, pParentSkin) || pSpine == nullptr || pSpine->empty())
        return;
    const SLipBase sBase = FindLipBase(*pSpine);
    const SSpinePoint& E = sBase.m_sEnd;
    const float fSpread = GetValueFloat(eSpread) * (GetValueFloat(eLipHeight) + GetValueFloat(eOffset));
    const EyeVec3 A = NormalizedOrZero(E.m_mOrientation.GetRow(2));
    const EyeVec3 C = E.m_vPosition;

    float fMax = 0.0f;
    for (CSkin* pSkin : {&rLevel.m_cLip, &rLevel.m_cSurface})
        for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
            fMax = std::max(fMax, A.Dot(pSkin->m_pVertices[i].m_vPosition - C));
    if (fMax == 0.0f)
        return;
    for (CSkin* pSkin : {&rLevel.m_cLip, &rLevel.m_cSurface})
    {
        for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
        {
            EyeVec3& v = pSkin->m_pVertices[i].m_vPosition;
            const float h = A.Dot(v - C);
            const EyeVec3 vRadial = (v - C) - A * h;
            v = v + vRadial * (GetCurveValue(eSpread, h / fMax) * fSpread * 0.5f);
        }
    }

    // A branch with UV drops gets its lip cut into one tile per texture square.
    if (pParent->HasCutoutData())
    {
        rLevel.m_cLip.Tessellate(5e-05f, CTreeModel::GetWindMode(GetTreeModel()), rLevel.m_vLipTiles);
        CTreeModel* pModel = GetTreeModel();
        const CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
        if (m_nLipUvArea != -10 && pAssets != nullptr && !rLevel.m_vLipTiles.empty())
        {
            std::vector<CAssets::SUVArea> vAreas;
            pAssets->GetMaterialUvAreas(m_nLipMaterial, vAreas);
            if (m_nLipUvArea >= 0 && static_cast<size_t>(m_nLipUvArea) < vAreas.size())
                for (std::unique_ptr<CSkin>& pTile : rLevel.m_vLipTiles)
                    pTile->RemapTexCoords(vAreas[static_cast<size_t>(m_nLipUvArea)].m_afCorners);
        }
    }
}

void CCapNode::BuildCageSourceQuads()
{
    CNode* pCage = FindCageAncestor();
    if (pCage == nullptr)
    {
        m_sLod0.m_cLip.Reset();
        m_sLod0.m_cSurface.Reset();
        m_vCageQuads.clear();
        return;
    }
    m_vCageQuads.clear();
    m_vCageQuads.reserve(m_sLod0.m_cLip.m_uiNumQuadIndices / 4 + m_sLod0.m_cSurface.m_uiNumQuadIndices / 4);
    const bool bWholeWind = CTreeModel::GetWindMode(GetTreeModel()) < 6;
    int32_t nMarker = 0;
    for (CSkin* pSkin : {&m_sLod0.m_cLip, &m_sLod0.m_cSurface})
    {
        for (uint32_t q = 0; q + 3 < pSkin->m_uiNumQuadIndices; q += 4)
        {
            SCageSourceQuad sQuad;
            sQuad.m_pNode = this;
            sQuad.m_nSkin = nMarker;
            for (int c = 0; c < 4; ++c)
            {
                const SSkinVertex& v =
                    pSkin->m_pVertices[pSkin->m_pQuadIndices[q + static_cast<uint32_t>(c)]];
                SCageSourceCorner& rCorner = sQuad.m_aCorners[c];
                rCorner.m_vPosition = v.m_vPosition;
                rCorner.m_vTexCoords = v.m_vTexCoords;
                const float* w = v.m_sBranchWind.m_afWords;
                const float afWind[4] = {w[2], w[5], w[8], w[11]};
                for (int k = 0; k < 4; ++k)
                    rCorner.m_afWind[k] = bWholeWind ? std::trunc(afWind[k]) / 1000.0f : afWind[k];
            }
            m_vCageQuads.push_back(sQuad);
        }
        // The cage draws the skin from now on.
        pSkin->Reset();
        ++nMarker;
    }
    if (!m_vCageQuads.empty() && g_pfnAddCageSource != nullptr)
        g_pfnAddCageSource(pCage, this);
}
