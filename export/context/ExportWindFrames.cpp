// Wind-animation frames of an export: the running and loop wind states, their warm-up and frame
// steps, and the positions of an object's points at the current frame.

#include "export/context/ExportContext.h"

#include "export/context/ExportWindMotion.h"

#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cmath>
#include <omp.h>

namespace
{
// The timeline's wind curve, when the timeline drives the model's wind.
CSplineProperty* TimelineWindCurve(CTreeModel* pModel)
{
    if (pModel == nullptr || !pModel->m_sTimelineData.m_bWind)
        return nullptr;
    return pModel->m_sTimelineData.m_pWindCurve;
}

// The rest positions of the object's points: anchor + position of each vertex (all, or those of the
// index list), or the spine points' positions.
void RestPositions(int nKind, const SExportHierarchy& rObject, std::vector<float>& rPositions)
{
    const auto Put = [&rPositions](size_t i, const EyeVec3& v)
    {
        rPositions[3 * i] = v.x;
        rPositions[3 * i + 1] = v.y;
        rPositions[3 * i + 2] = v.z;
    };
    if (nKind == 2)
    {
        rPositions.resize(3 * rObject.m_vSpinePoints.size());
        for (size_t i = 0; i < rObject.m_vSpinePoints.size(); ++i)
        {
            const float* af = rObject.m_vSpinePoints[i].m_af;
            Put(i, EyeVec3(af[0], af[1], af[2]));
        }
    }
    else if (nKind == 1)
    {
        rPositions.resize(3 * rObject.m_vIndices.size());
        for (size_t i = 0; i < rObject.m_vIndices.size(); ++i)
        {
            const uint32_t uiVertex = rObject.m_vIndices[i];
            const EyeVec3 v =
                uiVertex < rObject.m_vVertices.size()
                    ? rObject.m_vVertices[uiVertex].m_vAnchor + rObject.m_vVertices[uiVertex].m_vPosition
                    : EyeVec3(0.0f, 0.0f, 0.0f);
            Put(i, v);
        }
    }
    else
    {
        rPositions.resize(3 * rObject.m_vVertices.size());
        for (size_t i = 0; i < rObject.m_vVertices.size(); ++i)
            Put(i, rObject.m_vVertices[i].m_vAnchor + rObject.m_vVertices[i].m_vPosition);
    }
}
// The gust generator's seed for an export of the model: drawn from its generators' seeds, so that
// exporting the same model twice gives the same gusts (the model's own state is seeded from the clock).
uint32_t ModelGustSeed(const CTreeModel* pModel)
{
    uint32_t h = 2166136261u;
    const auto Mix = [&h](uint32_t u)
    {
        for (int k = 0; k < 4; ++k)
        {
            h ^= (u >> (8 * k)) & 0xffu;
            h *= 16777619u;
        }
    };
    if (pModel != nullptr)
        for (const CGenerator* pGenerator : pModel->m_vGenerators)
        {
            Mix(0x5eedu);
            if (pGenerator != nullptr)
                for (const SSeedProperty& rSeed : pGenerator->GetSeedProperties())
                    if (rSeed.m_pProperty != nullptr)
                        Mix(static_cast<uint32_t>(rSeed.m_pProperty->GetValue().GetInt()));
        }
    return h != 0 ? h : 0x9e3779b9u;
}
} // namespace

bool CExportContext::BeginWindAnimation(float fWarmUpA, float fWarmUpB)
{
    const SExportOptions& o = m_sOptions;
    bool bAnimated = false;
    if (o.m_bAnimationGrowth && m_pModel != nullptr)
    {
        m_pModel->SetTimelineTime(0);
        bAnimated = true;
    }
    if (!o.m_bAnimationWind)
        return bAnimated;

    if (m_pModel != nullptr)
        m_sWindRunning = m_pModel->m_sWindState;
    // No gust of the model's live wind carries into the export; the export's gusts follow the seed.
    m_sWindRunning.m_uiRandomState = ModelGustSeed(m_pModel);
    m_sWindRunning.m_fGustValue = m_sWindRunning.m_fGustTarget = m_sWindRunning.m_fGustStartValue = 0.0f;
    m_sWindRunning.m_fGustStart = m_sWindRunning.m_fGustRiseEnd = m_sWindRunning.m_fGustFallStart = 0.0f;
    m_sWindRunning.m_fGustEnd = 0.0f;
    m_sWindRunning.m_bGustRequested = false;
    // Nor do the legacy oscillation phases, which build up with the window's clock, nor a turn of the
    // wind still under way: the export starts from the phases of a model just opened, with the wind
    // blowing the way it was turned to, as a batch export of the same file does.
    std::fill(std::begin(m_sWindRunning.m_afLegacyPhases), std::end(m_sWindRunning.m_afLegacyPhases), 0.0f);
    // (A turn towards no direction at all ends where it began.)
    const float* afTarget = m_sWindRunning.m_afTargetDirection;
    float afSettled[3];
    std::copy(afTarget, afTarget + 3, afSettled);
    if (!(afTarget[0] * afTarget[0] + afTarget[1] * afTarget[1] + afTarget[2] * afTarget[2] > 0.0f))
        std::copy(m_sWindRunning.m_afDirection, m_sWindRunning.m_afDirection + 3, afSettled);
    for (float* pafDirection : {m_sWindRunning.m_afDirection, m_sWindRunning.m_afStartDirection,
                                m_sWindRunning.m_afMiddleDirection, m_sWindRunning.m_afTargetDirection})
        std::copy(afSettled, afSettled + 3, pafDirection);
    m_sWindRunning.m_fDirectionChangeStart = m_sWindRunning.m_fDirectionChangeEnd = 0.0f;
    ResetWindRuntime(m_sWindRunning);
    CSplineProperty* pCurve = TimelineWindCurve(m_pModel);
    m_bWindTimelineDriven = o.m_nAnimationWindStrengthFrom == 2 && pCurve != nullptr;
    const bool bBlock = m_sWindRunning.GetActiveParams() != nullptr;
    if (m_bWindTimelineDriven)
    {
        m_sWindRunning.DisableGusting();
        if (bBlock)
            m_sWindRunning.SetStrengthImmediate(pCurve->EvaluateProfileCurve(0.0f));
    }
    else
    {
        if (bBlock)
            m_sWindRunning.SetStrengthImmediate(o.m_fAnimationWindStrength);
        if (!o.m_bAnimationWindGusting)
            m_sWindRunning.SetGustFrequency(0.0f);
    }

    const float fWarmUp = fWarmUpA + fWarmUpB;
    // A frame rate of 0 would never advance: one frame per second stands in.
    const float dt = o.m_fAnimationFPS > 0.0f ? 1.0f / o.m_fAnimationFPS : 1.0f;
    if (o.m_bAnimationWindLoop)
    {
        SimulateWindSpan(m_sWindRunning, 0.0f, fWarmUp, dt);
        const float d = 0.2f * o.m_fAnimationLength;
        m_fWindStartTime = fWarmUp + d;
        m_sWindLoop = m_sWindRunning;
        const float fCopyTime = m_sWindRunning.m_fTime;
        while (m_sWindRunning.m_fTime < fCopyTime + d)
            AdvanceWindState(m_sWindRunning, m_sWindRunning.m_fTime + dt, true);
    }
    else if (m_bWindTimelineDriven)
        m_fWindStartTime = 0.0f;
    else
    {
        m_fWindStartTime = fWarmUp;
        SimulateWindSpan(m_sWindRunning, 0.0f, fWarmUp, dt);
    }
    return true;
}

bool CExportContext::AdvanceWindFrame()
{
    const SExportOptions& o = m_sOptions;
    const float L = o.m_fAnimationLength;
    const float dt = o.m_fAnimationFPS > 0.0f ? 1.0f / o.m_fAnimationFPS : 1.0f;
    CSplineProperty* pCurve = TimelineWindCurve(m_pModel);
    if (o.m_nAnimationWindStrengthFrom == 2 && pCurve != nullptr &&
        m_sWindRunning.GetActiveParams() != nullptr)
    {
        // Without a length the curve is read at its start.
        const float x = L > 0.0f ? (m_sWindRunning.m_fTime - m_fWindStartTime) / L : 0.0f;
        m_sWindRunning.SetStrengthImmediate(pCurve->EvaluateProfileCurve(x));
    }
    if (o.m_bAdvanceWind)
    {
        AdvanceWindState(m_sWindRunning, m_sWindRunning.m_fTime + dt, true);
        if (o.m_bAnimationWindLoop && m_sWindRunning.m_fTime - m_fWindStartTime > L - 0.2f * L)
            AdvanceWindState(m_sWindLoop, m_sWindLoop.m_fTime + dt, true);
    }
    return L > m_sWindRunning.m_fTime - m_fWindStartTime;
}

float CExportContext::WindLoopWeight(float x, float fLength)
{
    const float d = 0.2f * fLength;
    if (d <= 0.0f)
        return 1.0f;
    return 1.0f / (1.0f + std::exp(-(12.0f * (x - (fLength - d)) / d - 6.0f)));
}

void CExportContext::BlendWindFrames(size_t n, float w, std::vector<float>& rPositions,
                                     std::vector<float>* pPrevious, const std::vector<float>& rA,
                                     const std::vector<float>* pB)
{
    const long long nCount = static_cast<long long>(std::min({n, rPositions.size(), rA.size()}));
#pragma omp parallel for schedule(static)
    for (long long i = 0; i < nCount; ++i)
        rPositions[static_cast<size_t>(i)] =
            (1.0f - w) * rPositions[static_cast<size_t>(i)] + w * rA[static_cast<size_t>(i)];
    if (pPrevious != nullptr && pB != nullptr)
    {
        const long long nPrevious = static_cast<long long>(std::min({n, pPrevious->size(), pB->size()}));
        std::vector<float>& rPrevious = *pPrevious;
        const std::vector<float>& rB = *pB;
#pragma omp parallel for schedule(static)
        for (long long i = 0; i < nPrevious; ++i)
            rPrevious[static_cast<size_t>(i)] =
                (1.0f - w) * rPrevious[static_cast<size_t>(i)] + w * rB[static_cast<size_t>(i)];
    }
}

namespace
{
// The vertex behind point i of a vertex source (kind 0 every vertex, 1 the index list); null when the
// index list names a vertex the object does not have.
const SExportVertex* SourceVertex(int nKind, const SExportHierarchy& rObject, size_t i)
{
    const size_t nVertex = nKind == 1 ? rObject.m_vIndices[i] : i;
    return nVertex < rObject.m_vVertices.size() ? &rObject.m_vVertices[nVertex] : nullptr;
}

void PutPosition(std::vector<float>& rPositions, size_t i, const EyeVec3& v)
{
    rPositions[3 * i] = v.x;
    rPositions[3 * i + 1] = v.y;
    rPositions[3 * i + 2] = v.z;
}

// One visual-effects pass of a state over the object's points, into rPositions (already holding the
// rest positions and sized for every point).
void EvaluateVfxPass(const SWindState& rState, const SExportOptions& o, int nKind,
                     const SExportHierarchy& rObject, int nThreads, const float afInstance[12],
                     std::vector<float>& rPositions)
{
    SVfxWindScratch sTemplate;
    std::copy(afInstance, afInstance + 12, sTemplate.m_afInstance);
    sTemplate.m_bValueNoise = o.m_bWindQuality ? 1 : 0;
    sTemplate.m_fInstanceScale = o.m_fWindInstanceScale;
    int nRows = 0;
    if (const float* pBlock = rState.GetShaderValues(nRows))
        std::copy(pBlock, pBlock + std::min(4 * nRows, c_nVfxWindBlockSize), sTemplate.m_afBlock);
    const size_t n = rPositions.size() / 3;
    if (nKind == 2)
    {
        // Spine points: branch motion from their 12 wind floats, every other input zero.
        for (size_t i = 0; i < n; ++i)
        {
            SVfxWindScratch s = sTemplate;
            const float* af = rObject.m_vSpinePoints[i].m_af;
            s.m_vPosition = EyeVec3(af[0], af[1], af[2]);
            s.m_fKind = 1.0f;
            std::copy(af + 7, af + 19, s.m_afWind);
            EvaluateVfxWindVertex(s);
            PutPosition(rPositions, i, s.m_vPosition);
        }
        return;
    }
    // At most one thread per 125 points: small objects are not worth waking the pool for.
    const int nUsed = std::max(1, std::min(static_cast<int>(n / 125 + 1), nThreads));
    std::vector<SVfxWindScratch> vScratch(static_cast<size_t>(nUsed), sTemplate);
    const long long nCount = static_cast<long long>(n);
#pragma omp parallel for schedule(dynamic, 1) num_threads(nUsed)
    for (long long i = 0; i < nCount; ++i)
    {
        const SExportVertex* pVertex = SourceVertex(nKind, rObject, static_cast<size_t>(i));
        if (pVertex == nullptr)
            continue;
        SVfxWindScratch& s = vScratch[static_cast<size_t>(omp_get_thread_num())];
        s.LoadVertex(*pVertex);
        EvaluateVfxWindVertex(s);
        PutPosition(rPositions, static_cast<size_t>(i), s.m_vPosition);
    }
}

// The legacy or Lumberyard motion of the object's vertices; spine points keep their rest positions
// (these modes have no motion of their own for them).
void EvaluateLegacyPass(const SWindState& rState, int nKind, const SExportHierarchy& rObject, int nThreads,
                        const float afInstance[12], std::vector<float>& rPositions)
{
    if (nKind == 2)
        return;
    int nRows = 0;
    const float* pBlock = rState.GetShaderValues(nRows);
    if (pBlock == nullptr)
        return;
    const int nBlock = 4 * nRows;
    const bool bLumberyard = rState.m_nMode == c_nWindModeLumberyard;
    LegacyWindRecord sLegacy;
    LumberyardWindRecord sLumberyard;
    std::copy(afInstance, afInstance + 12, sLegacy.m_afInstance);
    std::copy(afInstance, afInstance + 12, sLumberyard.m_afInstance);
    std::copy(pBlock, pBlock + std::min(nBlock, c_nLegacyWindBlockSize), sLegacy.m_afBlock);
    std::copy(pBlock, pBlock + std::min(nBlock, c_nLumberyardWindBlockSize), sLumberyard.m_afBlock);
    sLegacy.LoadOptions(rState.m_sLegacy.m_abOptions);
    const long long nCount = static_cast<long long>(rPositions.size() / 3);
#pragma omp parallel for schedule(static) num_threads(nThreads)
    for (long long i = 0; i < nCount; ++i)
    {
        const SExportVertex* pVertex = SourceVertex(nKind, rObject, static_cast<size_t>(i));
        if (pVertex == nullptr)
            continue;
        EyeVec3 v;
        if (bLumberyard)
        {
            LumberyardWindRecord s = sLumberyard;
            s.LoadVertex(*pVertex);
            v = EvaluateLumberyardWindVertex(s);
        }
        else
        {
            LegacyWindRecord s = sLegacy;
            s.LoadVertex(*pVertex);
            v = EvaluateLegacyWindVertex(s);
        }
        PutPosition(rPositions, static_cast<size_t>(i), v);
    }
}
} // namespace

bool CExportContext::EvaluateWindForSource(const SWindState& rState, int nKind,
                                           const SExportHierarchy& rObject, int nThreads,
                                           const float afInstance[12], std::vector<float>& rPositions,
                                           std::vector<float>* pPrevious)
{
    if (nThreads <= 0)
        nThreads = omp_get_num_procs();
    RestPositions(nKind, rObject, rPositions);
    const int nMode = rState.m_nMode;
    const bool bMoving = m_sOptions.m_bAnimationWind && nMode >= 0 && nMode <= c_nWindModeLumberyard &&
                         nMode != c_nWindModeSdk;
    if (bMoving && nMode == c_nWindModeVfx)
    {
        if (pPrevious != nullptr)
        {
            // The positions one frame step earlier, from a copy of the state stepped back.
            const float dt = m_sOptions.m_fAnimationFPS > 0.0f ? 1.0f / m_sOptions.m_fAnimationFPS : 1.0f;
            SWindState sEarlier(rState);
            AdvanceWindState(sEarlier, sEarlier.m_fTime - dt, true);
            *pPrevious = rPositions;
            EvaluateVfxPass(sEarlier, m_sOptions, nKind, rObject, nThreads, afInstance, *pPrevious);
        }
        EvaluateVfxPass(rState, m_sOptions, nKind, rObject, nThreads, afInstance, rPositions);
        return true;
    }
    if (bMoving)
        EvaluateLegacyPass(rState, nKind, rObject, nThreads, afInstance, rPositions);
    if (pPrevious != nullptr)
        *pPrevious = rPositions;
    return true;
}

bool CExportContext::ComputeWindFrame(int nKind, const SExportHierarchy& rObject, int nThreads,
                                      const float afInstance[12], std::vector<float>& rPositions,
                                      std::vector<float>* pPrevious)
{
    bool bEvaluated =
        EvaluateWindForSource(m_sWindRunning, nKind, rObject, nThreads, afInstance, rPositions, pPrevious);
    const SExportOptions& o = m_sOptions;
    if (!o.m_bAnimationWindLoop)
        return bEvaluated;
    const float L = o.m_fAnimationLength;
    const float x = m_sWindRunning.m_fTime - m_fWindStartTime;
    if (!(x > L - 0.2f * L))
        return bEvaluated;
    bEvaluated = EvaluateWindForSource(m_sWindLoop, nKind, rObject, nThreads, afInstance, m_vWindBlendA,
                                       pPrevious != nullptr ? &m_vWindBlendB : nullptr) &&
                 bEvaluated;
    BlendWindFrames(rPositions.size(), WindLoopWeight(x, L), rPositions, pPrevious, m_vWindBlendA,
                    pPrevious != nullptr ? &m_vWindBlendB : nullptr);
    return bEvaluated;
}
