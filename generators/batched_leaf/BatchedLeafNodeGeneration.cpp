// Batched-leaf generation: the batches, the leaf types, the parallel placement pass with season values
// and leaf-type choice, and the property sampling every per-leaf value goes through.

#include "generators/batched_leaf/BatchedLeafNode.h"

#include "assets/Assets.h"
#include "eye/EyeBezierSpline.h"
#include "eye/EyeMultiProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/RandomTable.h"
#include "model/geometry/MeshInfo.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorForce.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

namespace
{
// The season-light force kind.
constexpr int32_t c_nGenerationSeasonLightForce = 8;

// Whether the placement pass deals leaves for the parent node: each such parent takes the next batch
// of its worker, leaves or none.
bool DealsLeaves(CNode* pParent)
{
    return pParent != nullptr && pParent->IsPresent() && !pParent->IsHiddenOrIsolated();
}

// The cell of a list row whose name ends with the suffix (":Material", ":Mesh", ":Weight").
EyeProperty* FindRowCell(const std::vector<EyeProperty*>& vRow, const char* szSuffix)
{
    const std::string strSuffix(szSuffix);
    for (EyeProperty* pCell : vRow)
    {
        if (pCell == nullptr)
            continue;
        const std::string strName = pCell->GetName();
        if (strName.size() >= strSuffix.size() &&
            strName.compare(strName.size() - strSuffix.size(), strSuffix.size(), strSuffix) == 0)
            return pCell;
    }
    return nullptr;
}

// The vertex count of mesh level e, going down while a positive level is empty.
int32_t LevelVertexCount(const SMeshInfo& rMesh, int32_t nLevel)
{
    int32_t e = std::max(nLevel, 0);
    const int32_t nLevels = static_cast<int32_t>(rMesh.m_vLods.size());
    if (nLevels == 0)
        return 0;
    e = std::min(e, nLevels - 1);
    while (e > 0 && rMesh.m_vLods[static_cast<size_t>(e)].m_vVertices.empty())
        --e;
    return static_cast<int32_t>(rMesh.m_vLods[static_cast<size_t>(e)].m_vVertices.size());
}
} // namespace

// ---- Property sampling -------------------------------------------------------------------------------

float CBatchedLeafNode::SampleProperty(int32_t nRecord, SRandomStream* pStream, const SPlacement& rPlacement,
                                       CNode* pParent, CSplineProperty* pProperty) const
{
    if (pProperty == nullptr)
        pProperty = GetCurveProperty(nRecord);
    if (pProperty == nullptr)
        return GetPlainFloat(nRecord);
    if (!pProperty->m_bUseParentCurves || pParent == nullptr || m_pGenerator == nullptr)
        return pProperty->m_fValue;
    return m_pGenerator->EvaluatePropertyForNode(pParent, pProperty, pStream, rPlacement.m_fRelativePercent,
                                                 rPlacement.m_fAnglePercent, static_cast<float>(nRecord));
}

int32_t CBatchedLeafNode::GetMeshLodChoice(bool bFallback) const
{
    const EyeBezierSpline* pCurve = GetProfileCurve(eMeshLod);
    const float v = pCurve != nullptr ? EvaluateCurve(pCurve, 0.0f) : 1.0f;
    if (v <= 0.0f && bFallback)
        return -2;
    const int32_t nLevel = static_cast<int32_t>(2.0f - 2.0f * v + 0.75f);
    return std::clamp(nLevel, 0, 2);
}

// ---- Generation ------------------------------------------------------------------------------------------

void CBatchedLeafNode::ComputeBatched()
{
    AddMessage(-1);
    CGenerator* pParentGenerator = FindParentGenerator();
    // The node has no place of its own: it stands wherever its parent generator has nodes to hold leaves.
    m_bValidPosition = pParentGenerator != nullptr;
    if (pParentGenerator == nullptr)
    {
        if (!m_vBatches.empty() && g_pSysApp != nullptr)
            g_pSysApp->MakeGLContextCurrent();
        m_vBatches.clear();
        return;
    }
    BuildLeafTypes();

    const int32_t nThreads = std::max(omp_get_max_threads(), 1);
    const int32_t c = BatchesPerThread(nThreads);
    const size_t nBatches = static_cast<size_t>(c * nThreads);
    if (m_vBatches.size() != nBatches)
    {
        if (m_vBatches.size() > nBatches && g_pSysApp != nullptr)
            g_pSysApp->MakeGLContextCurrent();
        m_vBatches.resize(nBatches);
    }
    // One counter per thread, each on its own cache line: every parent a thread places bumps its own.
    std::vector<SThreadSlot<int32_t>> vCounters(static_cast<size_t>(nThreads), SThreadSlot<int32_t>(0));

    const size_t nReserve = 10u * pParentGenerator->GetNodes().size() / static_cast<size_t>(nThreads);
    const size_t nTypes = m_vLeafTypes.size();
    for (SBatchedLeafBatch& rBatch : m_vBatches)
    {
        rBatch.m_vPlacements.clear();
        if (rBatch.m_vPlacements.capacity() < nReserve)
            rBatch.m_vPlacements.reserve(nReserve);
        if (rBatch.m_vLeafSets.size() != nTypes)
        {
            rBatch.m_vLeafSets.resize(nTypes);
            for (std::unique_ptr<SBatchedLeafSet>& pSet : rBatch.m_vLeafSets)
                if (pSet == nullptr)
                    pSet = std::make_unique<SBatchedLeafSet>();
        }
        for (std::unique_ptr<SBatchedLeafSet>& pSet : rBatch.m_vLeafSets)
        {
            SBatchedLeafSet& rSet = *pSet;
            for (CSkin* pSkin : {&rSet.m_sFrontSkin, &rSet.m_sBackSkin})
            {
                pSkin->ClearVertices(false);
                pSkin->ClearTriangleIndices(false);
                pSkin->ClearQuadIndices(false);
            }
            rSet.m_sFrontBatch.Clear();
            rSet.m_sBackBatch.Clear();
            rSet.m_nAssigned = 0;
            rSet.m_nBuilt = 0;
            rSet.m_nRejected = 0;
            // A set that gets no leaves this time is not rebuilt: it must not keep the parents of the
            // leaves it held before.
            rSet.m_vLeafOwners.clear();
            rSet.m_sBounds.SetEmpty();
            rSet.m_vSensitivityAnchor = EyeVec3();
            rSet.m_fLargestLeafSize = 0.0f;
        }
    }

    CTreeModel* pModel = GetTreeModel();
    const int32_t nThinning = pModel != nullptr && pModel->m_sDegradation.m_bDegradedPass ? 10 : 1;
    PlaceLeaves(static_cast<int32_t>(nTypes), nThinning, vCounters, c, pParentGenerator);
    BuildBatches(nullptr);
}

void CBatchedLeafNode::BuildLeafTypes()
{
    m_vLeafTypes.clear();
    EyeProperty* pList = m_pGenerator != nullptr ? m_pGenerator->GetPropertyByIndex(eType) : nullptr;
    if (pList == nullptr || !pList->IsMultiProperty())
        return;
    EyeMultiProperty* pRows = static_cast<EyeMultiProperty*>(pList);
    const int32_t nLevel = GetMeshLodChoice(false);
    CTreeModel* pModel = GetTreeModel();
    CAssets* pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;

    for (size_t nRow = 0; nRow < pRows->GetRowCount(); ++nRow)
    {
        const std::vector<EyeProperty*> vRow = pRows->GetRow(static_cast<int>(nRow));
        EyeProperty* pMaterial = FindRowCell(vRow, ":Material");
        EyeProperty* pMesh = FindRowCell(vRow, ":Mesh");
        EyeProperty* pWeight = FindRowCell(vRow, ":Weight");
        const int32_t nMaterial = pMaterial != nullptr ? pMaterial->GetInt() : 0;
        const int32_t nChoice = pMesh != nullptr ? pMesh->GetInt() : -10;
        CSplineProperty* pWeightCurve = pWeight != nullptr && pWeight->IsSplineProperty()
                                            ? static_cast<CSplineProperty*>(pWeight)
                                            : nullptr;

        std::vector<std::pair<CAssets::SMaterialMember, const EyeBezierSpline*>> vMembers;
        if (pAssets != nullptr)
            pAssets->GetMaterialSetMembers(nMaterial, vMembers);
        if (vMembers.empty())
            vMembers.push_back({CAssets::SMaterialMember{0, 1.0f}, nullptr});

        for (const auto& rMember : vMembers)
        {
            std::vector<int32_t> vMeshes;
            if (pAssets != nullptr)
                pAssets->GetCutoutMeshIds(rMember.first.m_nID, nChoice, vMeshes);
            // -1 names no mesh.
            vMeshes.erase(std::remove(vMeshes.begin(), vMeshes.end(), -1), vMeshes.end());
            if (vMeshes.empty())
                vMeshes.push_back(-3);
            for (int32_t nMeshId : vMeshes)
            {
                SBatchedLeafType sType;
                sType.m_nMaterialId = rMember.first.m_nID;
                sType.m_nMeshId = nMeshId;
                sType.m_pWeightProperty = pWeightCurve;
                sType.m_fMemberWeight = rMember.first.m_fWeight;
                if (rMember.second != nullptr && rMember.second->GetControlPointCount() >= 2)
                    sType.m_sSeasonCurve = *rMember.second;
                else
                    sType.m_sSeasonCurve.SetPreset(1);
                float fSpacing = 0.0f;
                sType.m_nBackMaterialId =
                    pAssets != nullptr ? pAssets->GetBackMaterial(sType.m_nMaterialId, fSpacing) : -1;
                sType.m_fBackSpacing = fSpacing;
                const SMeshInfo* pInfo = FindMesh(nMeshId);
                sType.m_nVertexCount = pInfo != nullptr ? LevelVertexCount(*pInfo, nLevel) : 1;
                m_vLeafTypes.push_back(sType);
            }
        }
    }
}

void CBatchedLeafNode::PlaceLeaves(int32_t nTypeCount, int32_t nThinning,
                                   std::vector<SThreadSlot<int32_t>>& vCounters, int32_t nBatchesPerThread,
                                   CGenerator* pParentGenerator)
{
    const std::vector<CNode*>& vParents = pParentGenerator->GetNodes();
    const int nParents = static_cast<int>(vParents.size());
    const int32_t c = nBatchesPerThread;
    const int32_t nThreadCount = static_cast<int32_t>(vCounters.size());
    // The geometry a leaf builds, at most: its batch's vertices and the copy an export keeps, their
    // indices and its owner record. It is built in parallel below the compute, where the skins count
    // nothing, so it is reserved here as the leaves are placed.
    int32_t nLeafVertices = 1;
    for (int32_t t = 0; t < nTypeCount; ++t)
        nLeafVertices = std::max(nLeafVertices, m_vLeafTypes[static_cast<size_t>(t)].m_nVertexCount);
    constexpr size_t c_uiVertexBytes =
        2 * (sizeof(SSkinVertex) + sizeof(SSkinVertexExtra)) + 4 * sizeof(uint32_t);
    const size_t uiLeafBytes = static_cast<size_t>(nLeafVertices) * c_uiVertexBytes + 2 * sizeof(uint32_t);

    // Worker n of the batch layout (nThreadCount workers) owns batches n*c .. n*c+c-1 and, as a static
    // schedule would give it, an equal run of the parents, the first (nParents % nThreadCount) runs one
    // parent longer. Each run is placed in parent order on one thread, so the batches fill the same way
    // whatever team places them, or this thread alone.
    auto RunStart = [nParents, nThreadCount](int32_t n)
    {
        const int32_t q = nParents / nThreadCount;
        const int32_t r = nParents % nThreadCount;
        return n * q + std::min(n, r);
    };
    auto PlaceParent = [&](int i, int32_t n, std::vector<float>& vCumulative)
    {
        CNode* pParent = vParents[static_cast<size_t>(i)];
        if (!DealsLeaves(pParent))
            return;
        int32_t& rnCounter = vCounters[static_cast<size_t>(n)].m_value;
        ++rnCounter;
        SBatchedLeafBatch& rBatch = m_vBatches[static_cast<size_t>((rnCounter % c) + n * c)];
        const size_t nFirst = rBatch.m_vPlacements.size();

        const uint32_t uiSeed = pParent->GetHierarchySeed();
        const float s = pParent->GetSizeScalar();
        const float L = s != 0.0f ? pParent->GetLength() / s : 0.0f;
        m_pGenerator->GeneratePlacements(uiSeed, rBatch.m_vPlacements, L, pParent, true);
        if (rBatch.m_vPlacements.size() > nFirst &&
            !m_pGenerator->m_sComputeBudget.Reserve((rBatch.m_vPlacements.size() - nFirst) * uiLeafBytes))
        {
            m_pGenerator->m_bBudgetByCount.store(true, std::memory_order_relaxed);
            rBatch.m_vPlacements.resize(nFirst);
            return;
        }

        for (size_t k = nFirst; k < rBatch.m_vPlacements.size(); ++k)
        {
            SPlacement& rPlacement = rBatch.m_vPlacements[k];
            rPlacement.m_pParentNode = pParent;
            SRandomStream stream = 0;
            ReduceSeed(stream,
                       uiSeed + static_cast<uint32_t>(static_cast<int32_t>(std::trunc(
                                    100.0f * (rPlacement.m_fAbsolutePercent + rPlacement.m_fAnglePercent)))));
            bool bFallen = false;
            bool bGone = false;
            rPlacement.m_fBatchValue = ComputeSeasonValue(rPlacement, stream, bFallen, bGone);
            rPlacement.m_bBatchFlag2 = bFallen ? 1 : 0;
            rPlacement.m_bBatchFlag3 = bGone ? 1 : 0;
            if ((nThinning != 1 && k % static_cast<size_t>(nThinning) != 0) || bGone)
                rPlacement.m_bRejected = 1;
            if (rPlacement.m_bRejected)
                continue;
            if (nTypeCount < 1)
            {
                rPlacement.m_bRejected = 1;
                AddMessage(85);
                continue;
            }
            float fTotal = 0.0f;
            for (int32_t t = 0; t < nTypeCount; ++t)
            {
                const SBatchedLeafType& rType = m_vLeafTypes[static_cast<size_t>(t)];
                const float u =
                    rType.m_pWeightProperty != nullptr
                        ? SampleProperty(eType, nullptr, rPlacement, pParent, rType.m_pWeightProperty)
                        : 1.0f;
                const float w = std::max(u, 0.0f) * rType.m_fMemberWeight *
                                EvaluateCurve(&rType.m_sSeasonCurve, rPlacement.m_fBatchValue);
                fTotal += std::max(w, 0.0f);
                vCumulative[static_cast<size_t>(t)] = fTotal;
            }
            if (fTotal == 0.0f)
            {
                rPlacement.m_bRejected = 1;
                AddMessage(85);
                continue;
            }
            const float x = fTotal * NextRandom(stream);
            int32_t nChosen = nTypeCount - 1;
            for (int32_t t = 0; t < nTypeCount; ++t)
                if (vCumulative[static_cast<size_t>(t)] >= x)
                {
                    nChosen = t;
                    break;
                }
            rPlacement.m_nVariant = nChosen;
            ++rBatch.m_vLeafSets[static_cast<size_t>(nChosen)]->m_nAssigned;
        }
    };
    // A parent places its leaves in tens of microseconds: a few parents per worker do not pay for
    // waking the team (on a loaded machine a sleeping worker can take longer to wake than the loop).
    constexpr int c_nMinParentsPerWorker = 8;
    const bool bParallel = nThreadCount > 1 && nParents >= c_nMinParentsPerWorker * nThreadCount;
#pragma omp parallel for schedule(dynamic, 1) if (bParallel)
    for (int32_t n = 0; n < nThreadCount; ++n)
    {
        // One cumulative weight per leaf type, reused for every placement of the run.
        std::vector<float> vCumulative(static_cast<size_t>(std::max(nTypeCount, 0)));
        for (int i = RunStart(n); i < RunStart(n + 1); ++i)
            PlaceParent(i, n, vCumulative);
    }
}

float CBatchedLeafNode::ComputeSeasonValue(const SPlacement& rPlacement, SRandomStream& rStream,
                                           bool& rbFallen, bool& rbGone) const
{
    CNode* pParent = rPlacement.m_pParentNode;
    CTreeModel* pModel = GetTreeModel();
    // The start offset, shifted by the season offset the parent accumulated from its ancestors.
    const float fStart = SampleProperty(eSeasonStartOffset, &rStream, rPlacement, pParent) +
                         (pParent != nullptr ? pParent->GetChainOffset() : 0.0f);
    const float fTimeScale = SampleProperty(eSeasonTimeScale, &rStream, rPlacement, pParent);

    // The strongest season-light force toward the parent's start from its reference point.
    float fLight = 0.0f;
    if (m_pGenerator != nullptr && pParent != nullptr)
    {
        bool bHaveDirection = false;
        EyeVec3 vDirection;
        const EyeVec3 vStart = pParent->GetStartPosition();
        for (const SGeneratorForce& rBinding : m_pGenerator->m_vGeneratorForces)
        {
            if (rBinding.m_pForce == nullptr || !rBinding.IsEnabled() ||
                rBinding.m_pForce->GetForceType() != c_nGenerationSeasonLightForce)
                continue;
            if (!bHaveDirection)
            {
                const int32_t g = std::max(m_pGenerator->m_nLevel, 0) / 2;
                CNode* pFrom = pParent;
                float p = pParent->m_fAbsoluteStartPercent;
                CNode* pReached = pParent;
                for (int32_t k = 0; k < g && pReached != nullptr; ++k)
                {
                    pFrom = pReached;
                    p = pFrom->m_fAbsoluteStartPercent;
                    pReached = pReached->GetParentNode();
                }
                if (g == 0)
                    p = m_fAbsoluteStartPercent;
                EyeVec3 vReference;
                if (pReached != nullptr && pReached->GetLength() > 0.0f)
                {
                    EyeMatrix3 matFrame;
                    EyeMatrix3 matAttach;
                    float fPath = 0.0f;
                    float fRadius = 0.0f;
                    EyeVec3 vPoint;
                    if (pReached->AttachChild(p > 0.0f ? std::clamp(p, 0.0f, 1.0f) : 0.0f, 0.0f, -1, vPoint,
                                              matFrame, matAttach, fPath, fRadius, nullptr, 0, m_pGenerator,
                                              true))
                        vReference = vPoint;
                }
                vDirection = vStart - vReference;
                if (vDirection.Length() > 0.0f)
                    vDirection.Normalize();
                bHaveDirection = true;
            }
            const float fStrength =
                rBinding.m_pStrengthProperty != nullptr ? rBinding.m_pStrengthProperty->m_fValue : 0.0f;
            EyeVec3 f;
            const EyeMatrix3 matIdentity;
            rBinding.m_pForce->ApplyForce(0, 0, fStrength, vStart, matIdentity, vStart, matIdentity,
                                          EyeVec3(0.0f, 0.0f, 1.0f), EyeVec3(0.0f, 0.0f, 1.0f), f, -1);
            const float fLength = f.Length();
            const EyeVec3 fUnit = fLength > 0.0f ? f * (1.0f / fLength) : f;
            fLight = std::max(fLight, (fUnit.Dot(vDirection) + 1.0f) * 0.5f * fLength);
        }
    }

    const float fSeason = pModel != nullptr ? pModel->m_sTimelineData.m_fSeason : 0.0f;
    float fValue = fSeason * fTimeScale + fStart + std::max(fLight, 0.0f);
    fValue = std::isnan(fValue) ? 0.0f : std::clamp(fValue, 0.0f, 1.0f);
    const float fDrop = std::fabs(SampleProperty(eSeasonDropTime, &rStream, rPlacement, pParent));
    const float fGround = std::fabs(SampleProperty(eSeasonGroundDuration, &rStream, rPlacement, pParent));
    rbFallen = fValue > fDrop;
    rbGone = fValue > fGround + fDrop;
    if (rbFallen && pModel != nullptr && !pModel->m_sTimelineData.m_bSeasonShowDroppedLeaves)
        rbGone = true;
    return fValue;
}

void CBatchedLeafNode::OrderExportItemsAsOneThread(std::vector<SBatchedLeafExportItem>& vItems) const
{
    // The batches a leaf lands in follow the thread count (PlaceLeaves), the export must not. With one
    // thread the k-th parent that deals leaves (from 1) fills batch k modulo the batch count, and a batch
    // lists its leaves by leaf type, then by parent, each parent's in placement order. A stable sort by
    // that batch, the leaf type and the parent's place in its generator's list gives that order from any
    // layout: a parent's leaves of one type stand together in one batch, in placement order; a list
    // made by one thread is already in it.
    CGenerator* pParentGenerator = FindParentGenerator();
    if (pParentGenerator == nullptr || vItems.size() < 2 || m_vLeafTypes.empty())
        return;
    const int32_t c = BatchesPerThread(1);
    const std::vector<CNode*>& vParents = pParentGenerator->GetNodes();
    struct SParentKey
    {
        int32_t m_nBatch;
        int32_t m_nPosition;
    };
    std::unordered_map<const CNode*, SParentKey> mapParents;
    mapParents.reserve(vParents.size());
    int32_t nDealt = 0;
    for (size_t i = 0; i < vParents.size(); ++i)
        if (DealsLeaves(vParents[i]))
            mapParents.emplace(vParents[i], SParentKey{++nDealt % c, static_cast<int32_t>(i)});

    struct SKey
    {
        int32_t m_nBatch;
        int32_t m_nType;
        int32_t m_nParent;
    };
    std::vector<SKey> vKeys(vItems.size());
    for (size_t i = 0; i < vItems.size(); ++i)
    {
        const SBatchedLeafExportItem& rItem = vItems[i];
        const CNode* pParent = rItem.m_pPlacement != nullptr ? rItem.m_pPlacement->m_pParentNode : nullptr;
        const auto it = mapParents.find(pParent);
        vKeys[i].m_nBatch = it != mapParents.end() ? it->second.m_nBatch : c;
        vKeys[i].m_nParent = it != mapParents.end() ? it->second.m_nPosition : nDealt;
        vKeys[i].m_nType = static_cast<int32_t>(rItem.m_pLeafType - m_vLeafTypes.data());
    }
    std::vector<size_t> vOrder(vItems.size());
    for (size_t i = 0; i < vOrder.size(); ++i)
        vOrder[i] = i;
    std::stable_sort(vOrder.begin(), vOrder.end(),
                     [&vKeys](size_t a, size_t b)
                     {
                         const SKey& A = vKeys[a];
                         const SKey& B = vKeys[b];
                         if (A.m_nBatch != B.m_nBatch)
                             return A.m_nBatch < B.m_nBatch;
                         if (A.m_nType != B.m_nType)
                             return A.m_nType < B.m_nType;
                         return A.m_nParent < B.m_nParent;
                     });
    // The order applied in place, one cycle of the permutation after the other (item i takes the item
    // at vOrder[i]): the list is not held twice.
    std::vector<bool> vPlaced(vItems.size(), false);
    for (size_t i = 0; i < vItems.size(); ++i)
    {
        if (vPlaced[i] || vOrder[i] == i)
            continue;
        const SBatchedLeafExportItem sFirst = vItems[i];
        size_t j = i;
        while (vOrder[j] != i)
        {
            vItems[j] = vItems[vOrder[j]];
            vPlaced[j] = true;
            j = vOrder[j];
        }
        vItems[j] = sFirst;
        vPlaced[j] = true;
    }
}
