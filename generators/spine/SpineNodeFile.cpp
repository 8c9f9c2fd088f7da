// The spine node's record in the model file: after the common node record, the wind group of leaf-style
// fronds, the frond mesh override and the skins and bones of every level of detail.

#include "generators/spine/SpineNode.h"

#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "model/file/BoneRecords.h"
#include "model/file/ModelFileValues.h"
#include "model/tree/TreeModel.h"

#include <string>

namespace
{
// A model has at most 10,000 levels of detail ("Dynamic LOD:Number"); a larger count is damage.
constexpr int32_t c_nMostSpineLevels = 10000;
} // namespace

void CSpineCap::WriteXml(bool bEmbedded, EyeXMLInterface& rXml, int32_t nMaterial) const
{
    m_cSkin.WriteXml(bEmbedded, rXml, "Cap", nMaterial, false);
}

void CSpineCap::ReadXml(EyeXMLInterface& rXml)
{
    m_cSkin.ReadXml(rXml, "Cap", "", false);
}

void CSpineNode::Save(EyeMasterXMLInterface* pXml)
{
    CNode::Save(pXml);
    if (pXml == nullptr || pXml->SkipsGeneratedData() || !IsVisibleInTree(false))
        return;
    if ((g_pSysApp != nullptr && g_pSysApp->IsAutosaving()) || IsRestoringUndo())
        return;
    CTreeModel* pModel = GetTreeModel();
    const bool bEmbedded = pModel != nullptr && pModel->IsGeometryEmbedded();
    const bool bLeafStyle = GetValueBool(eTypesLeafStyle);
    if (bLeafStyle)
        pXml->WriteInt("WindGroup", GetValueChoice(eWindGroup) + 1);
    if (m_nMeshOffset != 0)
        pXml->WriteInt("MeshOffset", m_nMeshOffset);
    if (!pXml->AppendChild("LODs"))
        return;
    pXml->WriteIntAttribute("Count", static_cast<int>(m_vLods.size()));
    for (size_t nLevel = 0; nLevel < m_vLods.size(); ++nLevel)
    {
        if (!pXml->AppendChild("LOD"))
            continue;
        pXml->WriteIntAttribute("Level", static_cast<int>(nLevel));
        const SSpineLod* pLevel = m_vLods[nLevel].get();
        const int nParts = m_bBifurcated ? 3 : 1;
        for (int k = 0; k < nParts; ++k)
        {
            if (!pXml->AppendChild("Part"))
                continue;
            pXml->WriteIntAttribute("Index", k);
            const SSpinePart* pPart =
                pLevel != nullptr ? pLevel->m_apParts[static_cast<size_t>(k)].get() : nullptr;
            if (pPart != nullptr)
            {
                if (pPart->m_pBranchSkin != nullptr)
                    pPart->m_pBranchSkin->WriteXml(bEmbedded, *pXml, "Branch", m_nBranchMaterial, false);
                if (pPart->m_pCap != nullptr)
                    pPart->m_pCap->WriteXml(bEmbedded, *pXml, m_nCapMaterial);
                // A part carries one frond form: a mesh skin with vertices wins over the flat sheets.
                if (pPart->m_pFrondMeshSkin != nullptr && pPart->m_pFrondMeshSkin->m_uiNumVertices > 0)
                    pPart->m_pFrondMeshSkin->WriteXml(bEmbedded, *pXml, bLeafStyle ? "LeafMesh" : "FrondMesh",
                                                      m_nFrondMaterial, true);
                else if (pPart->m_pFrondSkin != nullptr && pPart->m_pFrondSkin->m_uiNumVertices > 0)
                    pPart->m_pFrondSkin->WriteXml(bEmbedded, *pXml, bLeafStyle ? "LeafFrond" : "Frond",
                                                  m_nFrondMaterial, true);
                if (bEmbedded)
                    WriteBonesXml(*pXml, pPart->m_vBones);
            }
            pXml->Parent();
        }
        pXml->Parent();
    }
    pXml->Parent();
}

void CSpineNode::Load(EyeMasterXMLInterface* pXml)
{
    CNode::Load(pXml);
    if (pXml == nullptr)
    {
        Invalidate();
        return;
    }
    m_nMeshOffset = ReadCheckedInt(*pXml, "MeshOffset", 0);
    if (pXml->EnterChild("LODs"))
    {
        // The levels are read into a list of their own and take the node's place only when every level,
        // part and count was sound: a damaged record is reported (the model file then refuses the file)
        // and leaves the node's levels as they were.
        bool bSound = true;
        const int32_t nCount = ReadCheckedIntAttribute(*pXml, "Count", 0);
        std::vector<std::unique_ptr<SSpineLod>> vLevels;
        if (nCount < 0 || nCount > c_nMostSpineLevels)
        {
            ReportReadDamage("LODs Count", std::to_string(nCount));
            bSound = false;
        }
        else
        {
            vLevels.resize(static_cast<size_t>(nCount));
            for (auto& rpLevel : vLevels)
                rpLevel = std::make_unique<SSpineLod>();
        }
        if (bSound && nCount > 0 && pXml->FirstChild())
        {
            do
            {
                if (pXml->GetName() != "LOD")
                    continue;
                const int32_t nLevel = ReadCheckedIntAttribute(*pXml, "Level", 0);
                if (nLevel < 0)
                {
                    ReportReadDamage("LOD Level", std::to_string(nLevel));
                    bSound = false;
                    break;
                }
                // A level beyond the count has no slot; it is skipped with its parts.
                if (nLevel >= nCount || !pXml->FirstChild())
                    continue;
                SSpineLod& rLevel = *vLevels[static_cast<size_t>(nLevel)];
                do
                {
                    if (pXml->GetName() != "Part")
                        continue;
                    const int32_t nIndex = ReadCheckedIntAttribute(*pXml, "Index", 0);
                    if (nIndex < 0 || nIndex > 2)
                    {
                        ReportReadDamage("Part Index", std::to_string(nIndex));
                        bSound = false;
                        break;
                    }
                    auto pPart = std::make_unique<SSpinePart>();
                    // Each found element (re)fills its slot; a second element for the same slot replaces
                    // the first, which its owner releases.
                    auto ReadSkin = [pXml](const char* szElement, const char* szPrefix, const char* szSecond,
                                           std::unique_ptr<CSkin>& rpSkin)
                    {
                        if (!pXml->EnterChild(szElement))
                            return;
                        pXml->Parent();
                        rpSkin = std::make_unique<CSkin>();
                        rpSkin->ReadXml(*pXml, szPrefix, szSecond, false);
                    };
                    ReadSkin("BranchSkin", "Branch", "", pPart->m_pBranchSkin);
                    ReadSkin("FrondSkin", "Frond", "", pPart->m_pFrondSkin);
                    ReadSkin("FrondMeshSkin", "FrondMesh", "LeafMesh", pPart->m_pFrondMeshSkin);
                    ReadSkin("LeafMeshSkin", "LeafMesh", "FrondMesh", pPart->m_pFrondMeshSkin);
                    ReadSkin("LeafFrondSkin", "LeafFrond", "Frond", pPart->m_pFrondSkin);
                    if (pXml->EnterChild("CapSkin"))
                    {
                        pXml->Parent();
                        pPart->m_pCap = std::make_unique<CSpineCap>();
                        pPart->m_pCap->m_pOwner = this;
                        pPart->m_pCap->ReadXml(*pXml);
                    }
                    rLevel.m_apParts[static_cast<size_t>(nIndex)] = std::move(pPart);
                } while (pXml->NextSibling());
                pXml->Parent();
                if (!bSound)
                    break;
            } while (pXml->NextSibling());
            pXml->Parent();
        }
        // A level left without its main part or with one arm alone (a count above the levels written, a
        // level without children) is kept as it is: the geometry step rebuilds every level missing a part
        // it uses, so such a file opens as the program wrote it.
        if (bSound)
            m_vLods = std::move(vLevels);
        pXml->Parent();
    }
    Invalidate();
}
