// Picking the tree: which generator's batch and which node lie under a pixel of the pick target.

#include "model/tree/TreeModel.h"

#include "eye/ConstantBuffer.h"
#include "eye/EyeSysApp.h"
#include "eye/ViewState.h"
#include "model/graph/Generator.h"
#include "model/graph/GeneratorBatches.h"
#include "model/graph/Node.h"
#include "model/tree/ModelShaders.h"
#include "platform/OpenGL.h"

float CTreeModel::PickPass(CGenerator*& rpGenerator, CNode*& rpNode, SViewState* pView, int32_t x, int32_t y,
                           bool bNode)
{
    rpGenerator = nullptr;
    rpNode = nullptr;
    if (pView == nullptr)
        return 1.0f;
    UpdateFacingMatrix(pView);
    SetFrameShaderConstants(pView);
    // The pick colour's alpha is the index's high byte (0 for most): no alpha test may drop it.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);

    // Every batch in a flat colour made of its pick index.
    RunPassLoop(eBatchPassPick, nullptr, false);
    glFinish();
    unsigned char aucPixel[4] = {255, 255, 255, 255};
    float fDepth = 1.0f;
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, aucPixel);
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &fDepth);
    const int32_t nPickIndex =
        static_cast<int32_t>(static_cast<uint32_t>(aucPixel[0]) | (static_cast<uint32_t>(aucPixel[1]) << 8) |
                             (static_cast<uint32_t>(aucPixel[2]) << 16));
    m_nPickedAssetId = -1;
    m_nPickedPropertyIndex = -1;
    const int32_t nLod = m_bForceLod0 ? 0 : m_nShownLod;
    // White is the cleared target: nothing there.
    if (nPickIndex != 0xFFFFFF)
    {
        for (CGenerator* pGenerator : m_vComputeOrder)
        {
            if (pGenerator->FindPickedBatch(nLod, nPickIndex, m_nPickedAssetId, m_nPickedPropertyIndex))
            {
                rpGenerator = pGenerator;
                break;
            }
        }
    }
    // Batched leaves are drawn by their own driver: their nodes are not picked from the batch.
    CNode* pTemplate = rpGenerator != nullptr ? rpGenerator->GetTemplateNode() : nullptr;
    if (bNode && rpGenerator != nullptr && (pTemplate == nullptr || !pTemplate->IsBatched()))
    {
        // The picked batch again, each vertex in the colour of its node's index.
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        static const float c_afWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        if (g_sBatchDrawServices.m_pfnSetPickColor != nullptr)
            g_sBatchDrawServices.m_pfnSetPickColor(c_afWhite);
        rpNode = rpGenerator->PickNode(nLod, nPickIndex, x, y);
    }
    // The nodes of generators computed before the tree walk draw their own pick geometry (hand-drawn
    // and cage helpers); one in front of the batch under the pixel is the picked node. They take part
    // in node and freehand editing, or when their generator was selected as the pick began.
    EyeDisplayObject::BeginDepthPickAtPixel(x, y);
    const bool bEditingNodes = g_pSysApp != nullptr && g_pSysApp->GetEditMode() >= 1;
    for (CGenerator* pGenerator : m_vComputeOrder)
    {
        if (!pGenerator->IsPrepassGenerator() || !(bEditingNodes || pGenerator->m_bSelectedAtPick))
            continue;
        for (CNode* pNode : pGenerator->GetNodes())
        {
            pNode->DrawQuadOverlay(0);
            EyeDisplayObject::DepthPickTest(pNode);
        }
    }
    EyeDisplayObject* pFront = EyeDisplayObject::GetPickedObject();
    if (pFront != nullptr && fDepth > EyeDisplayObject::GetPickedDepth())
        if (CNode* pFrontNode = dynamic_cast<CNode*>(pFront))
            rpNode = pFrontNode;
    EyeDisplayObject::ClearPickedObject();
    UnbindShaderProgram();
    glPopAttrib();
    return rpGenerator != nullptr || rpNode != nullptr ? fDepth : 1.0f;
}

void CTreeModel::StoreGeneratorSelection()
{
    for (CGenerator* pGenerator : m_vGenerators)
        pGenerator->m_bSelectedAtPick = pGenerator->IsSelected();
}
