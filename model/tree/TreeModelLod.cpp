// Levels of detail of the tree model: after a compute every participating node learns, for every
// level, whether it is present there and, for leaves, how much it grows to make up for the leaves
// removed around it. Nodes of one kind are ranked by importance; a curve per kind says which
// fraction survives at each level.

#include "model/tree/ChainLength.h"
#include "model/tree/TreeModel.h"

#include "eye/EyeSysApp.h"
#include "eye/RandomTable.h"
#include "model/geometry/Skin.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/tree/ModelServices.h"

#include <algorithm>
#include <cmath>

namespace
{
// The level-of-detail categories nodes report.
enum ELodCategory
{
    // Nodes return these numbers as plain integers and they index avLists directly, so the values
    // must stay contiguous from zero with the count last.
    eLodBranch = 0,
    eLodDecoration = 1,
    eLodLeaf = 2,
    eLodFrond = 3,
    eLodNone = 4,
    eLodLegacy = 5,
    eLodWhole = 6,
    eLodStitch = 7,
    eLodKept = 8,
    eLodCategoryCount = 9
};

// A node's entry in its category list. The level comes from the generator and orders the
// assignments; statistics and importance are filled only for the four ranked categories.
struct SLodRecord
{
    CNode* m_pNode = nullptr;
    int32_t m_nLevel = 0;
    SOcclusionStatistics m_sStatistics;
    float m_fImportance = 0.0f;
};

// Statistics of skins without an occlusion volume: no occlusion anywhere, the average position of
// the vertices, and -1 when there are no vertices.
SOcclusionStatistics PlainStatistics(const std::vector<CSkin*>& vSkins)
{
    SOcclusionStatistics sStatistics;
    EyeVec3 vSum(0.0f, 0.0f, 0.0f);
    uint64_t nCount = 0;
    for (const CSkin* pSkin : vSkins)
    {
        if (pSkin == nullptr)
            continue;
        for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
            vSum = vSum + pSkin->m_pVertices[i].m_vPosition;
        nCount += pSkin->m_uiNumVertices;
    }
    if (nCount == 0)
    {
        // The negative openness is a marker: ComputeLods drops leaves and fronds that carry it.
        // Returning here also avoids the division by a zero count below.
        sStatistics.m_fMeanOpenness = -1.0f;
        return sStatistics;
    }
    sStatistics.m_vCentre = vSum * (1.0f / static_cast<float>(nCount));
    return sStatistics;
}

// Squaring makes the kept share fall faster than the drawn curve: a curve value of 0.5 keeps a
// quarter of the nodes.
float SquaredCurve(const EyeBezierSpline& cCurve, float t)
{
    const float fValue = EvaluateCurve(&cCurve, std::clamp(t, 0.0f, 1.0f));
    return fValue * fValue;
}

// The number of nodes of a list kept at a level: the curve value squared times the list size,
// truncated toward zero.
size_t KeepCount(const EyeBezierSpline& cCurve, float t, size_t nCount)
{
    // With ten nodes and a curve value of 0.7, the product is about 4.9 and four nodes stay. The
    // negated comparison also turns a NaN into zero, and the cap holds curve values above one to
    // the list size, so the cast is always in range.
    const double dKeep = static_cast<double>(SquaredCurve(cCurve, t)) * static_cast<double>(nCount);
    if (!(dKeep > 0.0))
        return 0;
    return static_cast<size_t>(std::min(dKeep, static_cast<double>(nCount)));
}

} // namespace

// Sorts nodes into category lists, ranks the reducible ones once, then walks the levels. A node's
// rank stays the same at every level; only the cutoff it is compared with moves.
void CTreeModel::ComputeLods()
{
    m_bPostComputeDue = false;
    m_bComputeStarted = true;
    // Position divides by the level count minus one, so everything below relies on at least two
    // levels.
    if (m_nLodCount <= 1 || !m_bLodEnabled)
        return;
    const int32_t N = m_nLodCount;

    if (!m_bOcclusionVolumeValid)
    {
        if (m_pOcclusion != nullptr)
            m_pOcclusion->BuildOcclusionVolume(0);
        m_bOcclusionVolumeValid = true;
    }
    // The map is keyed by node pointers, so entries of nodes that have since gone or changed
    // category must not survive into this run.
    m_mapLodStates.clear();

    // Classification.
    std::vector<SLodRecord> avLists[eLodCategoryCount];
    // These two maxima bound the level loops below, which start at 1. A node on level 0 therefore
    // gets a state only if it is a leaf, because leaves are assigned without a level loop.
    int32_t nFullMax = 0;
    int32_t nBranchMax = 0;
    bool bLegacy = false;
    for (CGenerator* pGenerator : m_vComputeOrder)
    {
        const int32_t nLevel = pGenerator->GetLevel();
        for (CNode* pNode : pGenerator->GetNodes())
        {
            // Set before the filters, so nodes that end up in no list learn the level count too.
            pNode->SetLodCount(N);
            if (!pNode->IsSelectable(true))
                continue;
            const int32_t nCategory = pNode->GetLodStyle();
            if (nCategory == eLodLegacy)
            {
                // Only noted here, so that one message is printed after the loop instead of one
                // per node.
                bLegacy = true;
                continue;
            }
            if (nCategory < 0 || nCategory >= eLodCategoryCount || nCategory == eLodNone)
                continue;
            SLodRecord sRecord;
            sRecord.m_pNode = pNode;
            sRecord.m_nLevel = nLevel;
            avLists[nCategory].push_back(sRecord);
            nFullMax = std::max(nFullMax, nLevel);
            if (nCategory == eLodBranch || nCategory == eLodWhole)
                nBranchMax = std::max(nBranchMax, nLevel);
        }
    }
    if (bLegacy)
        EyePrintf(g_pSysApp,
                  "<error>This model contains legacy generators that do not support LOD generation.  "
                  "Please consider upgrading these generators.\n");

    // Importance.
    SRandomStream sJumble = 0;
    // The stream is restarted from the model's seed on each run, so the same seed and the same
    // node order give the same jumble.
    ReduceSeed(sJumble, static_cast<uint32_t>(m_nLodSeed));
    float fSmallestLeaf = 0.0f;
    float fLargestLeaf = 0.0f;
    bool bAnyLeaf = false;
    for (int nCategory : {eLodBranch, eLodDecoration, eLodLeaf, eLodFrond})
    {
        std::vector<SLodRecord>& vList = avLists[nCategory];
        std::vector<SLodRecord> vKept;
        vKept.reserve(vList.size());
        std::vector<CSkin*> vSkins;
        for (SLodRecord& rRecord : vList)
        {
            vSkins.clear();
            rRecord.m_pNode->CollectSkins(0, vSkins);
            if (m_pOcclusion != nullptr)
                m_pOcclusion->ComputeOcclusionStatistics(rRecord.m_sStatistics, vSkins);
            else
                rRecord.m_sStatistics = PlainStatistics(vSkins);
            const float o = rRecord.m_sStatistics.m_fMeanOpenness;
            // Leaves and fronds without vertices take no part.
            if ((nCategory == eLodLeaf || nCategory == eLodFrond) && o < 0.0f)
                continue;
            const float fArea = rRecord.m_pNode->GetSurfaceArea();
            // This is the mean of area and openness times the node's own scale: area 3 and
            // openness 1 at scale 1 give 2.
            rRecord.m_fImportance = ((fArea - o) * 0.5f + o) * rRecord.m_pNode->GetLodScale(0);
            if (nCategory == eLodLeaf)
            {
                const float J = m_fLodJumble;
                // The factor is centred on one: with J at 0.4, a random number of 0 gives 0.8 and
                // one of 1 gives 1.2. A J of zero leaves the importance unchanged.
                rRecord.m_fImportance *= (1.0f - J * 0.5f) + J * NextRandom(sJumble);
                fSmallestLeaf =
                    bAnyLeaf ? std::min(fSmallestLeaf, rRecord.m_fImportance) : rRecord.m_fImportance;
                fLargestLeaf =
                    bAnyLeaf ? std::max(fLargestLeaf, rRecord.m_fImportance) : rRecord.m_fImportance;
                bAnyLeaf = true;
            }
            vKept.push_back(rRecord);
        }
        // Dropped leaves and fronds are gone before KeepCount sees the list size, so they use up
        // no share of the kept nodes.
        vList.swap(vKept);
        // From here on the index in the list is the rank, most important first. Equal importances
        // keep their compute order, which keeps the result repeatable.
        std::stable_sort(vList.begin(), vList.end(),
                         [](const SLodRecord& a, const SLodRecord& b)
                         { return a.m_fImportance > b.m_fImportance; });
    }

    // The state is stored before ComputeLod is called, so GetNodeLodState already finds it for
    // that level. A later assignment to the same node and level overwrites the earlier one.
    auto Assign = [this, N](CNode* pNode, int32_t nLod, const SNodeLodState& sState)
    {
        std::vector<SNodeLodState>& vStates = m_mapLodStates[pNode];
        vStates.resize(static_cast<size_t>(N));
        vStates[static_cast<size_t>(nLod)] = sState;
        pNode->ComputeLod(nLod);
    };
    // Maps the first level to 0 and the last to 1; with five levels, level 1 lies at 0.25.
    auto Position = [N](int32_t i) { return static_cast<float>(i) / static_cast<float>(N - 1); };
    auto Plain = [](float t, bool bRemoved, bool bFlag)
    {
        SNodeLodState sState;
        sState.m_fPosition = t;
        sState.m_bRemoved = bRemoved;
        sState.m_bFlag = bFlag;
        return sState;
    };

    // Whole nodes first.
    for (int32_t i = 0; i < N; ++i)
    {
        const float t = Position(i);
        // Rescanning the list for each graph level visits lower levels first without disturbing
        // the order of the list.
        for (int32_t k = 1; k <= nBranchMax; ++k)
        {
            for (const SLodRecord& rRecord : avLists[eLodWhole])
            {
                if (rRecord.m_nLevel == k)
                    Assign(rRecord.m_pNode, i, Plain(t, false, true));
            }
        }
    }

    // Reduced kinds, level by level of the generator graph.
    for (int32_t i = 0; i < N; ++i)
    {
        const float t = Position(i);
        const size_t nKeepBranches = KeepCount(m_cLodBranchesCurve, t, avLists[eLodBranch].size());
        const size_t nKeepDecorations = KeepCount(m_cLodDecorationsCurve, t, avLists[eLodDecoration].size());
        const size_t nKeepFronds = KeepCount(m_cLodFrondsCurve, t, avLists[eLodFrond].size());
        auto AssignRanked = [&](const std::vector<SLodRecord>& vList, size_t nKeep, int32_t k)
        {
            // The rank counts across all graph levels, not within level k. If four of ten branches
            // are kept, the branch at index 5 is removed even when it is the first one on its
            // level.
            for (size_t p = 0; p < vList.size(); ++p)
            {
                if (vList[p].m_nLevel == k)
                    Assign(vList[p].m_pNode, i, Plain(t, p >= nKeep, true));
            }
        };
        for (int32_t k = 1; k <= nFullMax; ++k)
        {
            // These two categories are never removed, so they need neither ranking nor a curve.
            for (int nCategory : {eLodKept, eLodStitch})
            {
                for (const SLodRecord& rRecord : avLists[nCategory])
                {
                    if (rRecord.m_nLevel == k)
                        Assign(rRecord.m_pNode, i, Plain(t, false, true));
                }
            }
            AssignRanked(avLists[eLodBranch], nKeepBranches, k);
            AssignRanked(avLists[eLodDecoration], nKeepDecorations, k);
            AssignRanked(avLists[eLodFrond], nKeepFronds, k);
        }
    }

    // Leaves: the survivors of the last level grow towards it.
    const std::vector<SLodRecord>& vLeaves = avLists[eLodLeaf];
    std::vector<size_t> vKeepLeaves(static_cast<size_t>(N));
    for (int32_t i = 0; i < N; ++i)
        vKeepLeaves[static_cast<size_t>(i)] = KeepCount(m_cLodLeavesCurve, Position(i), vLeaves.size());
    // Leaves ranked below this count survive at the last level and are the only ones that grow.
    const size_t nLastKeep = vKeepLeaves.back();
    for (size_t p = 0; p < vLeaves.size(); ++p)
    {
        const SLodRecord& rRecord = vLeaves[p];
        float D = m_fLodGrowScale;
        // When all leaves are equally important the range is zero; skipping the division leaves
        // the plain grow scale in place.
        if (p < nLastKeep && fLargestLeaf > fSmallestLeaf)
        {
            // The least important leaf maps to 0 and the most important to 1, and the curve turns
            // that into a share of the grow scale.
            const float fRank = (rRecord.m_fImportance - fSmallestLeaf) / (fLargestLeaf - fSmallestLeaf);
            D *= EvaluateCurve(&m_cLodGrowScaleCurve, std::clamp(fRank, 0.0f, 1.0f));
        }
        for (int32_t i = 0; i < N; ++i)
        {
            const float t = Position(i);
            SNodeLodState sState = Plain(t, p >= vKeepLeaves[static_cast<size_t>(i)], true);
            sState.m_vCentre = rRecord.m_sStatistics.m_vCentre;
            sState.m_fGrowHere = 1.0f;
            sState.m_fGrowNext = 1.0f;
            if (p < nLastKeep)
            {
                // Growth runs linearly from 1 at the first level to D at the last. With three
                // levels and D at 2, level 1 grows from 1.5 here to 2 at the next; on the last
                // level both values are D.
                const float fNext = i < N - 1 ? Position(i + 1) : 1.0f;
                sState.m_fGrowHere = t * (D - 1.0f) + 1.0f;
                sState.m_fGrowNext = fNext * (D - 1.0f) + 1.0f;
            }
            Assign(rRecord.m_pNode, i, sState);
        }
    }

    // Stitches once more, without the flag.
    for (int32_t i = 0; i < N; ++i)
    {
        // This pass must follow the reduced kinds, because it replaces the flagged states stored
        // there for the same stitches.
        const float t = Position(i);
        for (int32_t k = 1; k <= nBranchMax; ++k)
        {
            for (const SLodRecord& rRecord : avLists[eLodStitch])
            {
                if (rRecord.m_nLevel == k)
                    Assign(rRecord.m_pNode, i, Plain(t, false, false));
            }
        }
    }

    if (g_pSysApp != nullptr)
        g_pSysApp->MakeGLContextCurrent();
    for (CGenerator* pGenerator : m_vComputeOrder)
        pGenerator->m_bBatchesDirty = true;
    // Messages are gathered before the dialog refresh below, so that it can show those of this
    // run.
    CollectGeneratorMessages();
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RefreshMessageDialog();
        g_pSysApp->RequestRedraw();
        g_pSysApp->RequestUpdate(0);
    }
}

// The caller supplies room for four floats. Active level n goes to slot n - 1, and a level without
// a matching node yields 0.
void CTreeModel::GetMaxValuePerLevel(float* pafOut) const
{
    if (pafOut == nullptr)
        return;
    for (int32_t nLevel = 1; nLevel <= 4; ++nLevel)
    {
        float fValue = 0.0f;
        for (CGenerator* pGenerator : m_vComputeOrder)
        {
            for (CNode* pNode : pGenerator->GetNodes())
            {
                if (pNode != nullptr && pNode->IsSelectable(true) && pNode->GetActiveLevel() == nLevel)
                    fValue = std::max(fValue, GetMaxChainLength(pNode, 0.0f));
            }
        }
        pafOut[nLevel - 1] = fValue;
    }
}

// Returns null for a node that got no state or a level out of range. The pointer leads into the
// map and is valid only until ComputeLods clears it.
const SNodeLodState* CTreeModel::GetNodeLodState(const CNode* pNode, int nLod) const
{
    auto it = m_mapLodStates.find(pNode);
    if (it == m_mapLodStates.end() || nLod < 0 || static_cast<size_t>(nLod) >= it->second.size())
        return nullptr;
    return &it->second[static_cast<size_t>(nLod)];
}
