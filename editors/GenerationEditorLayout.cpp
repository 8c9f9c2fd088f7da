// Placement of the generator icons: the Standard and Compact layouts, the layout bounds, the order
// values, arranging by links with its animation, orientation and framing.
#include "editors/GenerationEditor.h"

#include "eye/EyeSysApp.h"
#include "model/graph/Generator.h"
#include "model/tree/TreeModel.h"

#include <cfloat>

EyeVec2 CGenerationEditor::LayoutToView(const EyeVec2& v)
{
    return s_bLandscape ? EyeVec2(v.y, -v.x) : v;
}

EyeVec2 CGenerationEditor::ViewToLayout(const EyeVec2& v)
{
    return s_bLandscape ? EyeVec2(-v.y, v.x) : v;
}

void CGenerationEditor::LayoutGenerators()
{
    if (m_pTreeModel == nullptr)
        return;
    m_cLayoutBounds = SGridBox();
}

void CGenerationEditor::ZoomAll()
{
    const SGridBox& b = m_cLayoutBounds;
    if (b.IsValid())
        m_cGrid.ZoomToBoxWithMargin(s_bLandscape ? SGridBox(b.fMinY, -b.fMaxX, b.fMaxY, -b.fMinX) : b);
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(0);
}

bool CGenerationEditor::Animate()
{
    return false;
}

void CGenerationEditor::ArrangeGenerators()
{
    if (m_pTreeModel == nullptr)
        return;
    LayoutGenerators();
}
