// The frame rotation shared by the generators and the spine generator's level-of-detail basis.

#include "generators/spine/SpineNode.h"

#include "eye/EyeSysApp.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeServices.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <algorithm>

#include <cmath>
#include <mutex>

namespace
{
// The bases of a model's spine generators live on the kind's template node of that model; one lock
// guards writing and reading.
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
    if (static_cast<size_t>(nRecord) >= vProperties.size() ||
        vProperties[static_cast<size_t>(nRecord)] == nullptr ||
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

void CSpineNode::PrepareGeneratorPass(CGenerator* pGenerator,
                                      const TGeneratorProperties& vGeneratorProperties)
{
    if (pGenerator == nullptr)
        return;
    const float L = LargestCurveValue(CurveAt(vGeneratorProperties, eSpineLength));
    const float R = LargestCurveValue(CurveAt(vGeneratorProperties, eBranchRadius));
    const float W = LargestCurveValue(CurveAt(vGeneratorProperties, eFrondShapeWidth));
    SLodBasis sBasis;
    sBasis.m_fVolume = R * R * L;
    sBasis.m_fRadius = R;
    sBasis.m_fFrondArea = W * L * 0.5f;
    sBasis.m_fLength = L;
    std::lock_guard<std::mutex> cLock(LodBasisMutex());
    // Forget the generators that left the model.
    if (CTreeModel* pModel = pGenerator->GetTreeModel())
        for (auto it = m_mapLodBasis.begin(); it != m_mapLodBasis.end();)
        {
            const bool bPresent = std::any_of(pModel->m_vGenerators.begin(), pModel->m_vGenerators.end(),
                                              [&](const CGenerator* p) { return p->m_guid == it->first; });
            it = bPresent ? std::next(it) : m_mapLodBasis.erase(it);
        }
    m_mapLodBasis[pGenerator->m_guid] = sBasis;
}

bool CSpineNode::GetLodBasis(CGenerator* pGenerator, SLodBasis& rBasis)
{
    CSpineNode* pTemplate =
        pGenerator != nullptr ? dynamic_cast<CSpineNode*>(pGenerator->GetTemplateNode()) : nullptr;
    if (pTemplate != nullptr)
    {
        std::lock_guard<std::mutex> cLock(LodBasisMutex());
        const auto it = pTemplate->m_mapLodBasis.find(pGenerator->m_guid);
        if (it != pTemplate->m_mapLodBasis.end())
        {
            rBasis = it->second;
            return true;
        }
    }
    EyePrintf(g_pSysApp, "<error>[INTERNAL ERROR - %s]Failed to find LOD basis data for generator '%s'.\n",
              GetName().c_str(), pGenerator != nullptr ? pGenerator->GetName().c_str() : "");
    return false;
}
