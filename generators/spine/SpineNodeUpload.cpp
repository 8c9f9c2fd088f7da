// The hand-off of the spine node's skins: the skins of a level and the upload of the first level into
// the generator's GPU batches.

#include "generators/spine/SpineNode.h"

#include "model/graph/Generator.h"

// Appends to vSkins without clearing it, so a caller can gather several nodes into one list. The
// pointers stay owned by the level's parts. A deleted, rejected or culled node, or a level index
// out of range, adds nothing.
void CSpineNode::CollectSkins(int32_t nLod, std::vector<CSkin*>& vSkins, bool bIncludeHidden)
{
    if (m_bDeleted || m_bRejected || m_bCulled)
        return;
    if (!bIncludeHidden && (IsHidden() || (m_pGenerator != nullptr && m_pGenerator->IsHidden())))
        return;
    if (nLod < 0 || static_cast<size_t>(nLod) >= m_vLods.size())
        return;
    const SSpineLod& rLevel = *m_vLods[static_cast<size_t>(nLod)];
    // Part 0 is the main tube; parts 1 and 2 are read only for a forked spine.
    const int nParts = m_bBifurcated ? 3 : 1;
    for (int p = 0; p < nParts; ++p)
    {
        const SSpinePart* pPart = rLevel.m_apParts[static_cast<size_t>(p)].get();
        if (pPart == nullptr)
            continue;
        if (pPart->m_pBranchSkin != nullptr)
            vSkins.push_back(pPart->m_pBranchSkin.get());
        if (pPart->m_pCap != nullptr)
            vSkins.push_back(&pPart->m_pCap->m_cSkin);
        // The mesh skin replaces the plain frond skin, so a part contributes one of them at most.
        if (pPart->m_pFrondMeshSkin != nullptr)
            vSkins.push_back(pPart->m_pFrondMeshSkin.get());
        else if (pPart->m_pFrondSkin != nullptr)
            vSkins.push_back(pPart->m_pFrondSkin.get());
    }
}

void CSpineNode::UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                                bool bForce)
{
    // bForce lifts only this once-only check; the tests below still apply to a forced upload.
    if (m_bGeometryUploaded && !bForce)
        return;
    if (m_bDeleted || m_bRejected || m_bNeedsCompute || m_bNeedsGeometry || !m_bShown)
        return;
    // Spreads the nodes over several calls: with 4 buckets, node 10 goes up only in the call for
    // bucket 2. A count of 0 or less turns the split off.
    if (nBucketCount > 0 && nNodeIndex % nBucketCount != nBucket)
        return;
    if (IsHidden() || m_pGenerator == nullptr || m_pGenerator->IsHidden() || m_vLods.empty())
        return;
    const SSpineLod& rLevel = *m_vLods.front();
    const int32_t nFrondKind = !GetValueBool(eTypesLeafStyle)    ? ::eGeometryFrond
                               : GetValueChoice(eWindGroup) == 1 ? 10
                                                                 : 8;
    const uint32_t uiIndex = static_cast<uint32_t>(nNodeIndex);
    for (int p = 0; p < (m_bBifurcated ? 3 : 1); ++p)
    {
        const SSpinePart* pPart = rLevel.m_apParts[static_cast<size_t>(p)].get();
        if (pPart == nullptr)
            continue;
        const int32_t nBones = static_cast<int32_t>(pPart->m_vBones.size());
        if (pPart->m_pBranchSkin != nullptr)
        {
            // Each skin gets the box of the whole node, not a box of its own part.
            pPart->m_pBranchSkin->SetBounds(GetBoundingBox());
            m_pGenerator->AddToGeometryBatch(::eGeometryBranch, uiIndex, eMaterialsBranch, nRow, nBucket,
                                             static_cast<uint32_t>(m_nBranchMaterial),
                                             pPart->m_pBranchSkin.get(), 0, nBones, 0);
        }
        if (pPart->m_pCap != nullptr)
        {
            pPart->m_pCap->m_cSkin.SetBounds(GetBoundingBox());
            m_pGenerator->AddToGeometryBatch(::eGeometryCap, uiIndex, eMaterialsCap, nRow, nBucket,
                                             static_cast<uint32_t>(m_nCapMaterial), &pPart->m_pCap->m_cSkin,
                                             0, 0, 0);
        }
        CSkin* pFrond =
            pPart->m_pFrondMeshSkin != nullptr ? pPart->m_pFrondMeshSkin.get() : pPart->m_pFrondSkin.get();
        if (pFrond != nullptr)
        {
            pFrond->SetBounds(GetBoundingBox());
            // The bone count goes with the branch skin when there is one; the frond passes it only
            // when it stands alone.
            m_pGenerator->AddToGeometryBatch(nFrondKind, uiIndex, eMaterialsFrond, nRow, nBucket,
                                             static_cast<uint32_t>(m_nFrondMaterial), pFrond, 0,
                                             pPart->m_pBranchSkin != nullptr ? 0 : nBones, 0);
        }
        // Set once a part has been found, so a level whose parts are all null can still be
        // uploaded by a later call.
        m_bGeometryUploaded = true;
    }
}
