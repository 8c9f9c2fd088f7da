// Welding a branch onto its parent: the start moves onto the parent's surface under the branch's
// outward axis, and three closed rings of surface vertices (outer, middle, inner) are sampled around
// that spot in the parent's surface coordinates (along its spine, around it) and projected onto its
// skin. The skin builder blends the branch into the parent over these rings.

#include "generators/branch/BranchNode.h"

#include "model/geometry/GradientNoise.h"
#include "model/geometry/RayCast.h"
#include "model/graph/Generator.h"
#include "model/graph/SpineAttachment.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace
{
constexpr int32_t c_nMessageWeldTooLow = 28;
constexpr int32_t c_nMessageWeldTooHigh = 29;
constexpr int32_t c_nMessageWeldDeformed = 30;
constexpr int32_t c_nMessageMeshWeldFailed = 34;
constexpr float c_fPi = std::numbers::pi_v<float>;
} // namespace

// What the three ring loops share.
struct SWeldRingContext
{
    CNode* pParent = nullptr;
    CNode* pSurface = nullptr;
    // Whether the queries go through the surface node's ray-cast scene; otherwise the surface's own
    // search near the branch's place on its spine (index below 0: no hint), within 1.5 * Rp.
    bool bScene = false;
    int32_t nHintIndex = -1;
    float fHintDistance = 0.0f;
    // The start frame in the parent's surface frame at the attachment.
    EyeMatrix3 matRelative;
    float Rp = 0.0f;
    float u0 = 0.0f;
    float w0 = 0.0f;
    float fAngle = 0.0f;
    float fSpread = 0.0f;
    float Wo = 0.0f;
    float Wm = 0.0f;
    float Wi = 0.0f;
    float k = 0.0f;
    float q = 0.0f;
    float h = 0.0f;
    float fTheta0 = 0.0f;
    bool bFlipped = false;
    float fUpper = 0.0f;
    float fLower = 0.0f;
    float fFlareRadius = 0.0f;
    float fFlareScale = 0.0f;
    float fFlareAngle = 0.0f;
    CGradientNoise cFlareNoise;
    int32_t n = 0;
    // Set by any vertex that fails; only ever set to 1.
    uint8_t bFailed = 0;
};

bool CBranchNode::QueryParentSurface(CNode* pSurface, bool bScene, float fWindow, const EyeVec3& vOrigin,
                                     const EyeVec3& vDirection, SSkinVertex* pVertex,
                                     SSkinVertexExtra* pExtra, EyeVec3& rvHit, int32_t nHintIndex,
                                     float fHintDistance)
{
    if (pSurface == nullptr)
        return false;
    if (!bScene)
    {
        // The surface's own search near the hint (a place on its spine; below 0 none), within the window.
        SSkinVertex sVertex;
        SSkinVertexExtra sExtra;
        SSkinVertex& rVertex = pVertex != nullptr ? *pVertex : sVertex;
        if (!pSurface->IntersectRay(vOrigin, vDirection, rVertex, pExtra != nullptr ? *pExtra : sExtra,
                                    fWindow, nHintIndex, fHintDistance))
            return false;
        rvHit = rVertex.m_vPosition;
        return true;
    }
    return QueryParentSurface(pSurface, vOrigin, vDirection, pVertex, pExtra, rvHit);
}

bool CBranchNode::QueryParentSurface(CNode* pSurface, const EyeVec3& vOrigin, const EyeVec3& vDirection,
                                     SSkinVertex* pVertex, SSkinVertexExtra* pExtra, EyeVec3& rvHit)
{
    if (pSurface == nullptr)
        return false;
    // The surface node's scene over its skin (built once, shared by the welds of its many children).
    pSurface->BuildRayCast();
    SRayHit sHit;
    if (pVertex != nullptr)
    {
        if (!pSurface->m_cRayCast.IntersectInterpolated(vOrigin, vDirection, sHit, *pVertex, pExtra, FLT_MAX))
            return false;
    }
    else if (!pSurface->m_cRayCast.Intersect(vOrigin, vDirection, sHit, FLT_MAX))
        return false;
    rvHit = sHit.m_vPosition;
    return true;
}

void CBranchNode::ClearWeldRings()
{
    if (m_pWeld == nullptr)
        return;
    m_pWeld->m_bValid = false;
    m_pWeld->m_vOuter.clear();
    m_pWeld->m_vOuterExtras.clear();
    m_pWeld->m_vMiddle.clear();
    m_pWeld->m_vInner.clear();
}

namespace
{
// One query of the surface-frame weld: through the ray-cast scene when the parent has enough children
// to share its build, else the surface's near search from the branch's place on the spine.
bool QueryWeldSurface(CBranchNode& rNode, const SWeldRingContext& rContext, const EyeVec3& vOrigin,
                      const EyeVec3& vDirection, SSkinVertex* pVertex, SSkinVertexExtra* pExtra,
                      EyeVec3& rvHit)
{
    return rNode.QueryParentSurface(rContext.pSurface, rContext.bScene, 1.5f * rContext.Rp, vOrigin,
                                    vDirection, pVertex, pExtra, rvHit, rContext.nHintIndex,
                                    rContext.fHintDistance);
}
} // namespace

bool CBranchNode::ProjectWeldVertex(SWeldRingContext& rContext, float fAlong, float fAround,
                                    SSkinVertex& rVertex, SSkinVertexExtra* pExtra)
{
    if (fAlong > 1.0f || fAlong < 0.0f)
        return false;
    EyeVec3 vPosition;
    EyeMatrix3 matStart, matAttach;
    float fPath = 0.0f, fRadius = 0.0f;
    if (!rContext.pParent->AttachChild(fAlong, fAround, m_nAnchorIndex, vPosition, matStart, matAttach, fPath,
                                       fRadius, nullptr, m_uiSeedId, m_pGenerator, false))
        return false;
    const EyeMatrix3 matFrame = matAttach.Multiply(rContext.matRelative);
    EyeVec3 vOut = matFrame.GetRow(1);
    vOut.Normalize();
    EyeVec3 vHit;
    return QueryWeldSurface(*this, rContext, vPosition + vOut * (5.0f * rContext.Rp), vOut * -1.0f, &rVertex,
                            pExtra, vHit);
}

void CBranchNode::BuildOuterWeldRing(SWeldRingContext& rContext)
{
    SBranchWeldData& rWeld = *m_pWeld;
    const float a = rContext.fAngle;
    const float gLow = a < 90.0f ? 1.0f - a / 90.0f : 0.0f;
    const float gUp = a > 90.0f ? (a - 90.0f) / 90.0f : 0.0f;
    for (int32_t i = 0; i < rContext.n; ++i)
    {
        const float t = static_cast<float>(i) / static_cast<float>(rContext.n - 1);
        const float theta = 2.0f * c_fPi * t + (rContext.bFlipped ? c_fPi : 0.0f) + rContext.fTheta0;
        const float s = std::sin(theta);
        const float A = s < 0.0f ? rContext.fLower * (1.0f - 2.0f * s * (rContext.fSpread + 1.0f) * gLow)
                                 : rContext.fUpper * (1.0f + 2.0f * s * (rContext.fSpread + 1.0f) * gUp);
        float f = 1.0f;
        if (rContext.fFlareRadius > 0.0f)
        {
            const float phi = 2.0f * c_fPi * (t + rContext.fFlareAngle);
            f = rContext.cFlareNoise.GetNoise2D(std::cos(phi) * rContext.fFlareScale * 1.4f,
                                                std::sin(phi) * rContext.fFlareScale * 1.4f) *
                    0.9f * rContext.fFlareRadius +
                1.0f;
        }
        float Ca = f * rContext.Wo;
        float Ea = f * rContext.Wo * rContext.k;
        if (rContext.q > 0.0f)
        {
            Ca *= 1.0f - rContext.q * (1.0f - rContext.h);
            Ea *= 1.0f - rContext.q * rContext.h;
        }
        const float fAlong = rContext.u0 + s * Ea * (A + 1.0f);
        const float fAround = rContext.w0 + std::cos(theta) * Ca;
        if (!ProjectWeldVertex(rContext, fAlong, fAround, rWeld.m_vOuter[i], &rWeld.m_vOuterExtras[i]))
            rContext.bFailed = 1;
    }
}

void CBranchNode::BuildMiddleWeldRing(SWeldRingContext& rContext)
{
    BuildInnerRing(rContext, rContext.Wm, m_pWeld->m_vMiddle);
}

void CBranchNode::BuildInnerWeldRing(SWeldRingContext& rContext)
{
    BuildInnerRing(rContext, rContext.Wi, m_pWeld->m_vInner);
}

void CBranchNode::BuildInnerRing(SWeldRingContext& rContext, float W, std::vector<SSkinVertex>& vRing)
{
    const float fAlongScale = rContext.q > 0.0f ? 1.0f - rContext.q * rContext.h : 1.0f;
    const float fAroundScale = rContext.q > 0.0f ? 1.0f - rContext.q * (1.0f - rContext.h) : 1.0f;
    for (int32_t i = 0; i < rContext.n; ++i)
    {
        const float t = static_cast<float>(i) / static_cast<float>(rContext.n - 1);
        const float theta = 2.0f * c_fPi * t + (rContext.bFlipped ? c_fPi : 0.0f) + rContext.fTheta0;
        const float fAlong = rContext.u0 + std::sin(theta) * W * rContext.k * fAlongScale;
        const float fAround = rContext.w0 + std::cos(theta) * W * fAroundScale;
        if (!ProjectWeldVertex(rContext, fAlong, fAround, vRing[i], nullptr))
            rContext.bFailed = 1;
    }
}

void CBranchNode::ComputeWeld(bool bUseRayCastScene)
{
    CNode* pParent = GetParentNode();
    const float Rp = m_fParentRadius;
    auto DropGeometry = [&](bool bKeep)
    {
        if (!bKeep && !HasNodeEdits())
        {
            m_bValidPosition = false;
            ClearGeometry();
        }
    };
    // The root answers no parent radius (-1): a trunk's ground weld is decided before the radius
    // test, which would otherwise drop every welded trunk.
    if (pParent != nullptr && pParent->IsStartNode() && !IsExtensionNode())
    {
        ComputeGroundWeld();
        return;
    }
    if (pParent == nullptr || !(Rp > 0.0f) || IsExtensionNode())
    {
        m_uFlagsA &= static_cast<uint8_t>(~1u);
        ClearWeldRings();
        if (!HasNodeEdits())
            ClearGeometry();
        return;
    }
    CNode* pSurface = pParent->GetSpineOwner();
    // Mesh parents and forced ray casts weld along the branch axis.
    if (pSurface != nullptr && (pSurface->IsBranchMeshKind() || GetValueBool(eWeldingForceRayCasts)))
    {
        ComputeMeshWeld(bUseRayCastScene);
        return;
    }
    // The rings are laid out in surface coordinates along a spine and around it, which branches and
    // spine generators offer. Any other surface offers no weld: the branch stays unwelded, with an
    // empty weld, and keeps its geometry.
    if (pSurface == nullptr || !pSurface->HasSpine())
    {
        m_uFlagsA &= static_cast<uint8_t>(~1u);
        ClearWeldRings();
        return;
    }

    // Start and roll; the frame is not used further.
    EyeMatrix3 matIdentity;
    float fRoll = 0.0f;
    const float L = ComputeSpineStart(matIdentity, fRoll);
    SWeldRingContext sContext;
    sContext.q =
        std::clamp(GetValueFloat(eSquashAmount) * GetCurveValue(eSquashAmount, 0.0f), 0.0f, 0.99999f);
    const float c = std::fabs(std::cos(
        GetValueFloat(eSquashRotate) * GetCurveValue(eSquashRotate, 0.0f) * c_fPi + fRoll * c_fPi / 180.0f));
    sContext.h = (c * c + c) * 0.5f;
    if (L <= 0.0f)
    {
        m_uFlagsA &= static_cast<uint8_t>(~1u);
        ClearWeldRings();
        DropGeometry(false);
        return;
    }

    if (m_pWeld == nullptr)
        m_pWeld = std::make_unique<SBranchWeldData>();
    SBranchWeldData& rWeld = *m_pWeld;
    rWeld.m_bValid = false;
    sContext.pParent = pParent;
    sContext.pSurface = pSurface;
    sContext.Rp = Rp;
    sContext.u0 = std::clamp(m_fStartPercent, 0.0f, 1.0f);
    sContext.w0 = GetEffectiveAnglePercent();
    sContext.bScene = bUseRayCastScene;
    // A branch parent hands out the hint record of its own spine; other kinds' records differ, and
    // their search starts without one.
    if (!sContext.bScene && pSurface == pParent && pParent->IsBranchKind())
    {
        // Where the branch sits on the parent's spine: the near search starts from that ring.
        SSpineAttachment sHint;
        EyeVec3 vPlace;
        EyeMatrix3 matStart, matAttach;
        float fPath = 0.0f, fRadius = 0.0f;
        if (pParent->AttachChild(sContext.u0, sContext.w0, m_nAnchorIndex, vPlace, matStart, matAttach, fPath,
                                 fRadius, &sHint, m_uiSeedId, m_pGenerator, false))
        {
            sContext.nHintIndex = sHint.m_nIndex;
            sContext.fHintDistance = sHint.m_fDistance;
        }
    }
    rWeld.m_bHasRadius = Rp > 0.0f;
    const float R0 = m_fStartRadius * ((m_uFlagsA & 32u) != 0 ? 1.0f : EvaluateProfileAt(0.0f));
    sContext.fAngle = std::clamp(ComputeStartAngle(), 0.0f, 180.0f);
    const float a = sContext.fAngle;
    rWeld.m_fLean = (std::fabs(a - 90.0f) / 90.0f) * (std::fabs(a - 90.0f) / 90.0f);
    const float s = GetValueFloat(eWeldingSpreadAmount);
    sContext.fSpread = s;
    const float fTurn = 1.0f / (1.18f * 2.0f * c_fPi);
    sContext.Wo = std::min(Rp, (s + 1.0f) * R0) / Rp * fTurn;
    sContext.Wm = std::min(Rp, (s * rWeld.m_fLean + 1.0f) * R0) / Rp * fTurn;
    sContext.Wi = sContext.Wm / 4.0f;
    const float fParentLength = pParent->GetLength();
    sContext.k = fParentLength > 0.0f ? 2.0f * c_fPi * 1.18f * Rp / fParentLength : 0.0f;

    // Centre: a ray from outside the parent down the branch's outward axis.
    const EyeVec3 F1 = m_matStartFrame.GetRow(1).Normalized();
    const EyeVec3 F2 = m_matStartFrame.GetRow(2).Normalized();
    rWeld.m_vSavedStart = m_vecStart;
    const EyeVec3 vOrigin = m_vecStart + F1 * (5.0f * Rp);
    SSkinVertex sCentre;
    EyeVec3 vHit;
    if (!QueryWeldSurface(*this, sContext, vOrigin, F1 * -1.0f, &sCentre, nullptr, vHit))
    {
        m_uFlagsA &= static_cast<uint8_t>(~1u);
        rWeld.m_vFailedRayOrigin = vOrigin;
        rWeld.m_vFailedRayDirection = F1 * -1.0f;
        AddMessage(sContext.u0 < 0.1f   ? c_nMessageWeldTooLow
                   : sContext.u0 > 0.9f ? c_nMessageWeldTooHigh
                                        : c_nMessageWeldDeformed);
        DropGeometry(false);
        return;
    }
    rWeld.m_vCentre = vHit;
    const float o = std::max(GetValueFloat(eWeldingOffset), 0.0001f);
    const float d = a < 90.0f ? 2.0f * o * R0 * (1.0f - a / 90.0f) : -2.0f * o * R0 * (a - 90.0f) / 90.0f;
    m_vecStart = vHit + F1 * (R0 * o) + F2 * d;

    // Rings.
    sContext.fTheta0 = (fRoll + GetValueFloat(eSkinRoll) * 180.0f) * c_fPi / 180.0f +
                       GetValueFloat(eSpineStartRoll) * 90.0f * c_fPi / 180.0f;
    sContext.bFlipped = (m_uFlagsA & 4u) != 0;
    int32_t n = ComputeRadialSegments(0.0f);
    SBranchUvSettings sSettings;
    GetWindSettings(sSettings);
    // The split choice of this compute (the skin build makes the same one later): split rings need a
    // count that the U tiles divide.
    ChooseSplitMode(sSettings);
    n = ApplySplitCount(n, sSettings);
    // The weld rings have the vertex count of the branch's rings, which follow the U tiles.
    n = AlignRingCountToTiling(n, sSettings);
    n = std::max(n, 2);
    sContext.n = n;
    rWeld.m_vOuter.resize(static_cast<size_t>(n));
    rWeld.m_vOuterExtras.resize(static_cast<size_t>(n));
    rWeld.m_vMiddle.resize(static_cast<size_t>(n));
    rWeld.m_vInner.resize(static_cast<size_t>(n));
    sContext.fUpper = GetValueFloat(eWeldingSpreadUpper);
    sContext.fLower = GetValueFloat(eWeldingSpreadLower);
    sContext.fFlareRadius = GetValueFloat(eFlaresRadius);
    if (sContext.fFlareRadius == 0.0f || GetValueFloat(eFlaresHeight) == 0.0f)
        sContext.fFlareRadius = 0.0f;
    sContext.cFlareNoise = MakeRingNoise(sContext.fFlareRadius != 0.0f ? GetValueInt(eFlaresSeed) : 1337);
    sContext.fFlareScale = GetValueFloat(eFlaresNoiseScale);
    sContext.fFlareAngle = GetValueFloat(eFlaresAngle);
    // The start frame in the parent's surface frame at the attachment (rows are axes: S = rel x G).
    EyeMatrix3 matAttachT = m_matAttachFrame;
    matAttachT.Transpose();
    sContext.matRelative = matAttachT.Multiply(m_matStartFrame);

    BuildOuterWeldRing(sContext);
    BuildMiddleWeldRing(sContext);
    BuildInnerWeldRing(sContext);

    const float fTextureScale = GetValueFloat(eWeldingBlendTextureScale);
    if (!sContext.bFailed && fTextureScale != 1.0f)
        for (SSkinVertex& rVertex : rWeld.m_vInner)
            rVertex.m_vTexCoords =
                sCentre.m_vTexCoords + (rVertex.m_vTexCoords - sCentre.m_vTexCoords) * fTextureScale;

    if (sContext.bFailed)
    {
        m_vecStart = rWeld.m_vSavedStart;
        rWeld.m_vOuter.clear();
        rWeld.m_vOuterExtras.clear();
        rWeld.m_vMiddle.clear();
        rWeld.m_vInner.clear();
        m_uFlagsA &= static_cast<uint8_t>(~1u);
        DropGeometry(GetValueBool(eWeldingKeepFailed));
        return;
    }

    RepairWeldSeam(rWeld);
    rWeld.m_bValid = true;
}

void CBranchNode::ComputeGroundWeld()
{
    EyeMatrix3 B = m_matStartFrame;
    float fRoll = 0.0f;
    const float L = ComputeSpineStart(B, fRoll);
    if (m_pWeld == nullptr)
        m_pWeld = std::make_unique<SBranchWeldData>();
    SBranchWeldData& rWeld = *m_pWeld;
    // The ground rings are laid out for the skin's base; they never count as a surface weld.
    rWeld.m_bValid = false;
    rWeld.m_bHasRadius = false;
    if (L <= 0.0f)
    {
        m_uFlagsA &= static_cast<uint8_t>(~1u);
        rWeld.m_vOuter.clear();
        rWeld.m_vOuterExtras.clear();
        rWeld.m_vMiddle.clear();
        rWeld.m_vInner.clear();
        m_bValidPosition = false;
        ClearGeometry();
        return;
    }
    const float R = m_fStartRadius;
    const float a = std::clamp(ComputeStartAngle(), 0.0f, 180.0f);
    rWeld.m_fLean = std::fabs(a - 90.0f) / 90.0f;
    const float s = GetValueFloat(eWeldingSpreadAmount);

    // The start rises off the ground by the offset and leans along the frame's third axis.
    rWeld.m_vCentre = m_vecStart;
    rWeld.m_vSavedStart = m_vecStart;
    const float o = std::max(GetValueFloat(eWeldingOffset), 0.0001f) * R;
    m_vecStart.z += o;
    const float g = a < 90.0f ? (1.0f - a / 90.0f) * o : (a - 90.0f) / 90.0f * o;
    m_vecStart += m_matStartFrame.GetRow(2).Normalized() * g;

    const float rb = R + s * m_vecStart.z;
    // The angle that turns the frame's first axis onto X about Z.
    const EyeVec3 vFirst = B.GetRow(0);
    const float fToX = std::atan2(-vFirst.y, vFirst.x) * 180.0f / c_fPi;
    const float fTheta0 = (GetValueFloat(eSkinRoll) * 180.0f + fToX) * c_fPi / 180.0f;

    SBranchUvSettings sSettings;
    GetWindSettings(sSettings);
    const int32_t n =
        std::max(AlignRingCountToTiling(std::max(ComputeRadialSegments(0.0f), 2), sSettings), 2);
    rWeld.m_vOuter.resize(static_cast<size_t>(n));
    rWeld.m_vOuterExtras.resize(static_cast<size_t>(n));
    rWeld.m_vMiddle.resize(static_cast<size_t>(n));
    rWeld.m_vInner.resize(static_cast<size_t>(n));

    float fr = GetValueFloat(eFlaresRadius);
    if (GetValueFloat(eFlaresHeight) == 0.0f || !(fr > 0.0f))
        fr = 0.0f;
    const CGradientNoise cNoise = MakeRingNoise(fr != 0.0f ? GetValueInt(eFlaresSeed) : 1337);
    const float fScale = GetValueFloat(eFlaresNoiseScale);
    const float fFlareAngle = GetValueFloat(eFlaresAngle);
    const float p = 0.5f - 0.5f * GetValueFloat(eFlaresPinch) * GetCurveValue(eFlaresPinch, 0.0f);

    for (int32_t i = 0; i < n; ++i)
    {
        const float t = static_cast<float>(i) / static_cast<float>(n - 1);
        float fo = 1.0f;
        float fm = 1.0f;
        if (fr != 0.0f)
        {
            const float phi = 2.0f * c_fPi * (t + fFlareAngle);
            const float N = cNoise.GetNoise2D(std::cos(phi) * fScale * 1.4f, std::sin(phi) * fScale * 1.4f);
            fo = 1.0f + fr * (p + 0.45f * N * (1.0f - p));
            fm = 1.0f + 0.5f * fr * (p + 0.45f * N * (1.0f - p));
        }
        const float theta = 2.0f * c_fPi * t + fTheta0;
        auto Place = [&](SSkinVertex& rVertex, float r)
        {
            rVertex.InitWhite();
            rVertex.m_vPosition =
                EyeVec3(m_vecStart.x + std::cos(theta) * r, m_vecStart.y + std::sin(theta) * r, 0.0f);
        };
        Place(rWeld.m_vOuter[i], fo * (s + 1.0f) * rb);
        rWeld.m_vOuterExtras[i].Reset();
        Place(rWeld.m_vMiddle[i], fm * (s + 1.0f) * R);
        Place(rWeld.m_vInner[i], rb);
    }
}

bool CBranchNode::KeepsFailedWeld()
{
    CNode* pParent = GetParentNode();
    return HasNodeEdits() || (pParent != nullptr && pParent->IsConversionOrTargetKind()) ||
           GetValueBool(eWeldingKeepFailed);
}

void CBranchNode::ComputeMeshWeld(bool bUseRayCastScene)
{
    CNode* pParent = GetParentNode();
    CNode* pSurface = pParent != nullptr ? pParent->GetSpineOwner() : nullptr;
    EyeMatrix3 B = m_matStartFrame;
    float fRoll = 0.0f;
    const float L = ComputeSpineStart(B, fRoll);
    if (m_pWeld == nullptr)
        m_pWeld = std::make_unique<SBranchWeldData>();
    SBranchWeldData& rWeld = *m_pWeld;
    // A failed weld leaves an empty, invalid weld record: nothing reads rings that are not there.
    auto Fail = [&](bool bMessage)
    {
        m_uFlagsA &= static_cast<uint8_t>(~1u);
        rWeld.m_bValid = false;
        rWeld.m_vOuter.clear();
        rWeld.m_vOuterExtras.clear();
        rWeld.m_vMiddle.clear();
        rWeld.m_vInner.clear();
        if (bMessage)
            AddMessage(c_nMessageMeshWeldFailed);
        if (!KeepsFailedWeld())
        {
            m_bValidPosition = false;
            ClearGeometry();
        }
    };
    if (L <= 0.0f || pSurface == nullptr)
    {
        Fail(false);
        return;
    }
    const float R0 = m_fStartRadius * ((m_uFlagsA & 32u) != 0 ? 1.0f : EvaluateProfileAt(0.0f));
    const float Rmax = 10.0f * R0;
    rWeld.m_bHasRadius = Rmax > 0.0f;
    const float a = std::clamp(ComputeStartAngle(), 0.0f, 180.0f);
    rWeld.m_fLean = (std::fabs(a - 90.0f) / 90.0f) * (std::fabs(a - 90.0f) / 90.0f);
    rWeld.m_bValid = true;

    const float sp = GetValueFloat(eWeldingSpreadAmount) * R0;
    const float ro = std::min(Rmax, R0 + sp);
    const float rm = std::min(Rmax, R0 + sp / 2.0f);
    const float ri = GetValueFloat(eWeldingBlendTextureScale) * std::min(Rmax, R0 + sp / 4.0f);
    const float fLower = GetValueFloat(eWeldingSpreadLower);
    const float fUpper = GetValueFloat(eWeldingSpreadUpper);

    EyeMatrix3 Bp = B;
    Bp.RotateX(-90.0f);
    EyeVec3 d = Bp.GetRow(1);
    if (d.Length() > 0.0f)
        d = d.Normalized();

    // The centre: a ray along the branch axis from fifty start radii back.
    rWeld.m_vSavedStart = m_vecStart;
    const EyeVec3 vCentreOrigin = m_vecStart - d * (5.0f * Rmax);
    SSkinVertex sCentre;
    EyeVec3 C;
    if (!QueryParentSurface(pSurface, bUseRayCastScene, FLT_MAX, vCentreOrigin, d, &sCentre, nullptr, C))
    {
        rWeld.m_vFailedRayOrigin = vCentreOrigin;
        rWeld.m_vFailedRayDirection = d;
        Fail(true);
        return;
    }
    rWeld.m_vCentre = C;
    const float e = std::max(2.0f * GetValueFloat(eWeldingOffset), 0.0001f) * R0;
    m_vecStart = C - d * e;

    const float fTheta0 = GetValueFloat(eSkinRoll) * 180.0f * c_fPi / 180.0f;
    SBranchUvSettings sSettings;
    GetWindSettings(sSettings);
    ChooseSplitMode(sSettings);
    int32_t n = std::max(ComputeRadialSegments(0.0f), 2);
    n = ApplySplitCount(n, sSettings);
    n = AlignRingCountToTiling(n, sSettings);
    rWeld.m_vOuter.assign(static_cast<size_t>(n), SSkinVertex());
    rWeld.m_vOuterExtras.assign(static_cast<size_t>(n), SSkinVertexExtra());
    rWeld.m_vMiddle.assign(static_cast<size_t>(n), SSkinVertex());
    rWeld.m_vInner.assign(static_cast<size_t>(n), SSkinVertex());

    // Squash toward the line through the centre along the squash direction.
    const float q =
        std::clamp(GetValueFloat(eSquashAmount) * GetCurveValue(eSquashAmount, 0.0f), 0.0f, 0.99999f);
    EyeMatrix3 Bq = Bp;
    Bq.RotateY(-(GetValueFloat(eSquashRotate) * GetCurveValue(eSquashRotate, 0.0f) * 180.0f));
    const EyeVec3 vSquash = Bq.GetRow(0).Length() > 0.0f ? Bq.GetRow(0).Normalized() : Bq.GetRow(0);
    auto Squash = [&](const EyeVec3& P)
    {
        if (!(q > 0.0f))
            return P;
        const EyeVec3 Q = C + vSquash * (P - C).Dot(vSquash);
        return P + (Q - P) * q;
    };

    float fr = GetValueFloat(eFlaresRadius);
    const bool bFlares = fr > 0.0f && GetValueFloat(eFlaresHeight) != 0.0f;
    const CGradientNoise cNoise = MakeRingNoise(bFlares ? GetValueInt(eFlaresSeed) : 1337);
    const float ns = GetValueFloat(eFlaresNoiseScale);
    const float fFlareAngle = GetValueFloat(eFlaresAngle);

    for (int nRing = 0; nRing < 3; ++nRing)
    {
        std::vector<SSkinVertex>& vRing = nRing == 0   ? rWeld.m_vOuter
                                          : nRing == 1 ? rWeld.m_vMiddle
                                                       : rWeld.m_vInner;
        const float r = nRing == 0 ? ro : nRing == 1 ? rm : ri;
        for (int32_t k = 0; k < n; ++k)
        {
            const float t = static_cast<float>(k) / static_cast<float>(n - 1);
            float f = 1.0f;
            if (bFlares)
            {
                const float phi = 2.0f * c_fPi * (t + fFlareAngle);
                f = 1.0f +
                    0.9f * cNoise.GetNoise2D(std::cos(phi) * ns * 1.4f, std::sin(phi) * ns * 1.4f) * fr;
            }
            float fStretch = 0.0f;
            if (nRing == 0)
            {
                const float c = std::sin(2.0f * c_fPi * t + fTheta0 + c_fPi / 2.0f);
                fStretch = std::fabs(c) * std::fabs(c) * std::fabs(c) * (c < 0.0f ? fLower : fUpper);
            }
            EyeMatrix3 Bk = Bp;
            Bk.RotateY(90.0f - 360.0f * t);
            const EyeVec3 P = Squash(C + Bk.GetRow(2) * (f * r * (1.0f + fStretch)));
            const EyeVec3 vOrigin = P - d * e;
            EyeVec3 vHit;
            SSkinVertexExtra sExtra;
            const bool bHit = QueryParentSurface(
                pSurface, bUseRayCastScene, 1.5f * Rmax, vOrigin, d, &vRing[static_cast<size_t>(k)],
                nRing == 0 ? &rWeld.m_vOuterExtras[static_cast<size_t>(k)] : &sExtra, vHit);
            if (!bHit || (vHit - C).Length() > e + ro)
            {
                if (!bHit)
                {
                    rWeld.m_vFailedRayOrigin = vOrigin;
                    rWeld.m_vFailedRayDirection = d;
                }
                m_vecStart = rWeld.m_vSavedStart;
                Fail(true);
                return;
            }
        }
    }
}

void RepairWeldSeam(SBranchWeldData& rWeld)
{
    // The parent's U period at the weld comes from the outer ring's first side record.
    if (rWeld.m_vOuter.empty() || rWeld.m_vOuterExtras.empty())
        return;
    const EyeVec2 vRange = rWeld.m_vOuterExtras.front().m_vSpineRange;
    const float D = vRange.y - vRange.x;
    if (!(D > 0.0f))
        return;
    float fMin = rWeld.m_vOuter[0].m_vTexCoords.x;
    float fMax = fMin;
    for (size_t i = 1; i < rWeld.m_vOuter.size(); ++i)
    {
        float& u = rWeld.m_vOuter[i].m_vTexCoords.x;
        const float fPrevious = rWeld.m_vOuter[i - 1].m_vTexCoords.x;
        if (std::fabs(u - fPrevious) > D * 0.5f)
            u += u < fPrevious ? D : -D;
        fMin = std::min(fMin, u);
        fMax = std::max(fMax, u);
    }
    for (SSkinVertex& rVertex : rWeld.m_vInner)
    {
        if (rVertex.m_vTexCoords.x < fMin)
            rVertex.m_vTexCoords.x += D;
        else if (rVertex.m_vTexCoords.x > fMax)
            rVertex.m_vTexCoords.x -= D;
    }
}
