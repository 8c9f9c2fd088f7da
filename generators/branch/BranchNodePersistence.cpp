// The branch node record in the model file: the common node record followed by the material drops
// ("UvDrops"), the mapping of older files' derived-value positions, invalidation after loading and the
// materials used only through drops.

#include "generators/branch/BranchNode.h"

#include "eye/EyeXMLInterface.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <vector>

namespace
{
// The patch index that marks a drop on the whole branch ("choose one assigned material").
constexpr int32_t c_nWholeBranchDrop = -1;
} // namespace

void CBranchNode::Save(EyeMasterXMLInterface* pXml)
{
    CNode::Save(pXml);
    if (pXml == nullptr || m_pUvTiling == nullptr || m_pUvTiling->m_vDropIndices.empty())
        return;
    const SBranchUvTiling& rTiling = *m_pUvTiling;
    pXml->AppendChild("UvDrops");
    const size_t nPairs = std::min(rTiling.m_vDropIndices.size(), rTiling.m_vDrops.size());
    for (size_t j = 0; j < nPairs; ++j)
    {
        pXml->AppendChild("Drop");
        pXml->WriteIntAttribute("Material", rTiling.m_vDrops[j].m_nMaterial);
        pXml->WriteIntAttribute("UvArea", rTiling.m_vDrops[j].m_nUvArea);
        pXml->WriteIntAttribute("Index", rTiling.m_vDropIndices[j]);
        // A whole-branch drop has no patch: it is marked so that it comes back after reopening.
        if (rTiling.m_vDropIndices[j] == c_nWholeBranchDrop)
            pXml->WriteIntAttribute("WholeBranch", 1);
        pXml->Parent();
    }
    pXml->Parent();
}

void CBranchNode::Load(EyeMasterXMLInterface* pXml)
{
    // The drops are read first but applied after the common record: restoring an undo step clears the
    // node's edits there, drops included, and the restored step's drops must survive that.
    bool bHasDrops = false;
    std::vector<SMaterialCandidate> vDrops;
    std::vector<int32_t> vDropIndices;
    if (pXml != nullptr && pXml->EnterChild("UvDrops"))
    {
        bHasDrops = true;
        if (pXml->FirstChild())
        {
            do
            {
                if (!pXml->IsNamed("Drop"))
                    continue;
                const int32_t nMaterial = pXml->ReadIntAttribute("Material", 0);
                // A drop without its area shows the whole map.
                const int32_t nUvArea = pXml->ReadIntAttribute("UvArea", -10);
                const int32_t nIndex = pXml->ReadIntAttribute("Index", -1);
                const bool bWholeBranch = pXml->ReadIntAttribute("WholeBranch", 0) != 0;
                if (nIndex < 0 && !bWholeBranch)
                    continue;
                vDrops.push_back(SMaterialCandidate{nMaterial, 1.0f, nUvArea});
                vDropIndices.push_back(nIndex >= 0 ? nIndex : c_nWholeBranchDrop);
            } while (pXml->NextSibling());
            pXml->Parent();
        }
        pXml->Parent();
    }
    CNode::Load(pXml);
    if (bHasDrops)
    {
        if (m_pUvTiling == nullptr)
            m_pUvTiling = std::make_unique<SBranchUvTiling>();
        m_pUvTiling->m_vDrops = std::move(vDrops);
        m_pUvTiling->m_vDropIndices = std::move(vDropIndices);
    }
    CheckHandDrawnOnLoad();
    Invalidate();
}

int32_t CBranchNode::MapLegacyPropertyIndex(int32_t nIndex)
{
    if (nIndex <= 54)
        return nIndex;
    if (nIndex <= 56)
        return -1;
    if (nIndex <= 60)
        return nIndex - 2;
    if (nIndex <= 62)
        return -1;
    return nIndex - 4;
}

void CBranchNode::Invalidate()
{
    CTreeModel* pModel = GetTreeModel();
    if (pModel == nullptr || !pModel->m_bComputing)
    {
        CNode* pParent = GetParentNode();
        if (pParent != nullptr && pParent->IsStitchKind())
            pParent->Invalidate();
    }
    CNode::Invalidate();
}

void CBranchNode::CollectKindAssets(std::set<int32_t>& setMaterials, std::set<int32_t>& /*setMeshes*/,
                                    std::set<int32_t>& /*setDisplacements*/, std::set<int32_t>& /*setMasks*/)
{
    if (m_pUvTiling == nullptr)
        return;
    for (const SMaterialCandidate& rDrop : m_pUvTiling->m_vDrops)
        if (rDrop.m_nMaterial > 0)
            setMaterials.insert(rDrop.m_nMaterial);
}
