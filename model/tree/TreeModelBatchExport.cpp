// Preparing a model that no window draws (the command-line export) for a synchronous export.

#include "eye/EyeProperty.h"
#include "eye/EyePropertyContainer.h"
#include "eye/EyeSysApp.h"
#include "model/graph/Generator.h"
#include "model/tree/ModelServices.h"
#include "model/tree/SceneObjectFactory.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <cstdio>

bool CTreeModel::PrepareBatchExport(EyePropertyContainer* pTreeWindow, bool bDraws)
{
    if (pTreeWindow != nullptr)
        if (EyeProperty* pTransparency = pTreeWindow->FindProperty("General Rendering:Transparency"))
            m_nTransparencyStyle = std::clamp(pTransparency->GetInt(), 0, 4);
    if (bDraws)
    {
        // In batch runs the application makes its off-screen context current.
        if (g_pSysApp != nullptr)
            g_pSysApp->MakeGLContextCurrent();
        if (!BuildRenderModeShaders())
            return false;
    }
    ResetWindSimulation(true);
    // Texture files may have changed on disk since they were last read: every map is read again.
    MarkModelMaterialMapsForReload(*this);
    // Edits made before the export (command-line property changes, randomising) are included: the
    // whole tree computes once, then every generator's batches are rebuilt and counted.
    MarkAllDirty();
    ComputeModel();
    if (bDraws)
    {
        InvalidateRendering();
        RebuildGeneratorBatches(0, false);
    }
    // The export takes the leaves as the collision pass leaves them.
    RunLeafCollisionNow();
    UpdatePolygonStatistics();
    // The exported vertices carry the tree's ambient occlusion: the volume is built with the light's
    // quality and sampled into the batches; the export samples it into the skins it collects.
    if (bDraws && m_pOcclusion != nullptr)
    {
        m_pOcclusion->BuildOcclusionVolume(GetLightAmbientOcclusionQuality(m_pLight));
        ComputeVertexAmbientOcclusion();
    }
    return true;
}

std::string CTreeModel::GetTestDataText() const
{
    std::string strText;
    for (const CGenerator* pGenerator : m_vGenerators)
    {
        if (pGenerator == nullptr)
            continue;
        // The name is written as it is, never read as a pattern.
        char szCounts[64];
        std::snprintf(szCounts, sizeof(szCounts), ": %d nodes, %d polygons\n",
                      static_cast<int>(pGenerator->GetNodeCount()),
                      static_cast<int>(pGenerator->m_nPrimitiveTotal));
        strText += pGenerator->GetName() + szCounts;
    }
    return strText;
}
