#pragma once
// What the main-window tests read of the generation editor that the program keeps to the editor:
// its view grid (to find where an icon shows) and the place of the Forces icon.
#include "editors/GenerationEditor.h"
#include "model/graph/Generator.h"

#include <QOpenGLWidget>
#include <QPoint>

#include <cmath>

class CGenerationEditorTestAccess
{
  public:
    static const EyeGrid& Grid(CGenerationEditor& rEditor) { return rEditor.m_cGrid; }
    static EyeVec2 ForcesIcon(CGenerationEditor& rEditor) { return rEditor.m_vForcesIconPos; }

    // The point of the editor's view where a generator's icon shows, in the view's own pixels.
    static QPoint IconPoint(CGenerationEditor& rEditor, CGenerator* pGenerator)
    {
        QOpenGLWidget* pView = rEditor.GetWidget();
        const EyeVec2 v =
            CGenerationEditor::LayoutToView(pGenerator->GetGraphPosition(rEditor.GetAnimFraction()));
        const SGridBox& r = Grid(rEditor).GetView();
        const float x = (v.x - r.fMinX) / r.GetWidth() * float(pView->width());
        const float y = (v.y - r.fMinY) / r.GetHeight() * float(pView->height());
        return QPoint(int(std::lround(x)), pView->height() - int(std::lround(y)));
    }

    // A point of the editor's view in its top-level window, where the platform delivers mouse events.
    static QPoint InWindow(CGenerationEditor& rEditor, const QPoint& cViewPoint)
    {
        QOpenGLWidget* pView = rEditor.GetWidget();
        return pView->mapTo(pView->window(), cViewPoint);
    }
};
