#pragma once
// What a node hands on to the viewport and the exporter, gathered the way the model does it: shared by
// the tests that check a rejected node keeps its skins but hands none of them on.

#include "export/context/ExportContext.h"
#include "export/context/ExportOptions.h"
#include "model/graph/Node.h"
#include "platform/OpenGL.h"

#include <cstddef>
#include <vector>

namespace HandOverTest
{
struct SHandedOver
{
    // The node's first geometry row's batches, its level-0 skins and its export batches.
    std::vector<CSkin*> vBatches;
    std::vector<CSkin*> vLevel;
    bool bUploaded = false;
    std::size_t nExportBatches = 0;
};

// Collects the node's batches and level-0 skins, uploads its geometry afresh (its generator needs one
// geometry batch row) and collects its export batches with the options.
inline SHandedOver HandOver(CNode* pNode, CTreeModel* pModel, const SExportOptions& sOptions = {})
{
    SHandedOver s;
    pNode->CollectGeometryBatches(0, s.vBatches);
    pNode->CollectSkins(0, s.vLevel);
    pNode->m_bGeometryUploaded = false;
    pNode->UploadGeometry(0, 0, 0, 1, true);
    s.bUploaded = pNode->m_bGeometryUploaded;
    CExportContext cContext(pModel, sOptions);
    pNode->CollectExportBatches(&cContext);
    s.nExportBatches = cContext.m_vBatches.size();
    return s;
}

// While it lives, the projection and model-view matrices are a wide orthographic view around the
// origin, for counting a node's overlays in feedback mode; both are restored afterwards.
class CFeedbackView
{
  public:
    CFeedbackView()
    {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(-100, 100, -100, 100, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
    }
    ~CFeedbackView()
    {
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    }
    CFeedbackView(const CFeedbackView&) = delete;
    CFeedbackView& operator=(const CFeedbackView&) = delete;
};
} // namespace HandOverTest
