// The subdivision branch in the model file: the common node record plus, when the model embeds its
// geometry, the node's effective ambient-occlusion settings. The spine, cage and skins are never
// stored: a loaded node recomputes them; a stored skin element gives only its per-vertex occlusion,
// which the rebuilt skin takes when its vertex count matches.

#include "generators/subdiv/SubDivNode.h"

#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "model/tree/TreeModel.h"

namespace
{
// Reads the level-0 part's skin elements of a "LODs" block at the cursor (the node's element).
void ReadStoredOcclusion(EyeXMLInterface& rXml, CSkin& rBranchSkin, CSkin& rCapSkin)
{
    if (!rXml.EnterChild("LODs"))
        return;
    if (rXml.FirstChild())
    {
        do
        {
            if (rXml.GetName() != "LOD" || rXml.ReadIntAttribute("Level", 0) != 0)
                continue;
            if (!rXml.FirstChild())
                continue;
            // Only a first child named "Part" is read; further parts of the level are not.
            if (rXml.GetName() == "Part")
            {
                rBranchSkin.ReadXml(rXml, "Branch", "", false);
                rCapSkin.ReadXml(rXml, "Cap", "", false);
            }
            rXml.Parent();
        } while (rXml.NextSibling());
        rXml.Parent();
    }
    rXml.Parent();
}
} // namespace

void CSubDivNode::Save(EyeMasterXMLInterface* pXml)
{
    CNode::Save(pXml);
    if (pXml == nullptr || !IsVisibleInTree(false))
        return;
    if (g_pSysApp != nullptr && (g_pSysApp->IsAutosaving() || g_pSysApp->IsRestoringUndo()))
        return;
    CTreeModel* pModel = GetTreeModel();
    if (pModel == nullptr || !pModel->IsGeometryEmbedded())
        return;
    if (!pXml->AppendChild("AmbientOcclusion"))
        return;
    pXml->WriteFloat("Offset", GetValueFloat(eAoOffset));
    pXml->WriteFloat("Contrast", GetValueFloat(eAoContrast));
    pXml->WriteFloat("Min", GetValueFloat(eAoMin));
    pXml->WriteFloat("Max", GetValueFloat(eAoMax));
    pXml->Parent();
}

void CSubDivNode::Load(EyeMasterXMLInterface* pXml)
{
    if (pXml != nullptr)
        ReadStoredOcclusion(*pXml, m_cBranchSkin, m_cCapSkin);
    CNode::Load(pXml);
    Invalidate();
}
