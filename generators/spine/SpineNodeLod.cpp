// The frame rotation shared by the generators and the spine generator's level-of-detail basis.

#include "generators/spine/SpineNode.h"

#include "eye/EyeSysApp.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeServices.h"
#include "model/graph/SplineProperty.h"

#include <cmath>
#include <mutex>

namespace
{
// The basis of every spine generator lives on the generator's own template node, so that it goes with
// the generator and belongs to its model; one lock guards writing and reading.
std::mutex& LodBasisMutex()
{
    static std::mutex s_cMutex;
    return s_cMutex;
}

// |Variance| + Value x the largest value of the first parent curve (made first when missing).
float LargestCurveValue(CSplineProperty* pCurve)
{
    if (pCurve == nullptr)
        return 0.0f;
    pCurve->Refresh();
    pCurve->EnsureParentCurve();
    const EyeBezierSpline& rCurve = pCurve->m_vParentCurves.front();
    float fLargest = EvaluateCurve(&rCurve, 0.0f);
    constexpr int c_nSteps = 1000;
    for (int i = 1; i <= c_nSteps; ++i)
        fLargest = std::fmax(fLargest, EvaluateCurve(&rCurve, static_cast<float>(i) / c_nSteps));
    return std::fabs(pCurve->m_fVariance) + pCurve->m_fValue * fLargest;
}

CSplineProperty* CurveAt(const TGeneratorProperties& vProperties, int32_t nRecord)
{
    if (static_cast<size_t>(nRecord) >= vProperties.size() || vProperties[static_cast<size_t>(nRecord)] == nullptr ||
        !vProperties[static_cast<size_t>(nRecord)]->IsSplineProperty())
        return nullptr;
    return static_cast<CSplineProperty*>(vProperties[static_cast<size_t>(nRecord)]);
}
} // namespace

void CalculateRotationToVector(const EyeVec3& vTarget, const EyeVec3& vAxis, EyeMatrix3& rmatFrame)
{
    // The axis in model space, then the frame rotation of the generator core (which turns opposite
    // directions half a turn about a normal axis).
    RotateByVectorToVector(vTarget, rmatFrame.TransformVector(vAxis), rmatFrame);
}

void CSpineNode::PrepareGeneratorPass(CGenerator* /*pGenerator*/, const TGeneratorProperties& vGeneratorProperties)
{
    const float L = LargestCurveValue(CurveAt(vGeneratorProperties, eSpineLength));
    const float R = LargestCurveValue(CurveAt(vGeneratorProperties, eBranchRadius));
    const float W = LargestCurveValue(CurveAt(vGeneratorProperties, eFrondShapeWidth));
    std::lock_guard<std::mutex> cLock(LodBasisMutex());
    m_sLodBasis.m_fVolume = R * R * L;
    m_sLodBasis.m_fRadius = R;
    m_sLodBasis.m_fFrondArea = W * L * 0.5f;
    m_sLodBasis.m_fLength = L;
    m_bHasLodBasis = true;
}

const SLodBasis* CSpineNode::GetLodBasis(CGenerator* pGenerator)
{
    CSpineNode* pTemplate =
        pGenerator != nullptr ? dynamic_cast<CSpineNode*>(pGenerator->GetTemplateNode()) : nullptr;
    {
        std::lock_guard<std::mutex> cLock(LodBasisMutex());
        if (pTemplate != nullptr && pTemplate->m_bHasLodBasis)
            return &pTemplate->m_sLodBasis;
    }
    EyePrintf(g_pSysApp, "<error>[INTERNAL ERROR - %s]Failed to find LOD basis data for generator '%s'.\n",
              GetName().c_str(), pGenerator != nullptr ? pGenerator->GetName().c_str() : "");
    return nullptr;
}
