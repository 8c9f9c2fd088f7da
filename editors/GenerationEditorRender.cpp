// The generation editor's OpenGL side: resources made when the view's context starts, the order in
// which one frame is drawn, the background, the empty screen, the rubber band and the two drawing
// primitives (icon quad and anchored text).
#include "editors/GenerationEditor.h"

#include "eye/EyeSysApp.h"
#include "model/tree/TreeModel.h"
#include "platform/QtOpenGL.h"

#include <QBitmap>
#include <QColor>
#include <QCursor>
#include <QDir>
#include <QPalette>

void CGenerationEditor::InitializeGL()
{
    m_cGrid.ResetView();
    m_cGrid.SetClipPlanes(-1.0f, 1.0f);
    m_cGrid.ApplyAspect();
    m_cGrid.SetTransSnap(false, 1.0f);
    m_cGrid.SetRotSnap(false, 15.0f);
    m_cGrid.SetScaleSnap(false, 0.1f);
    m_cGrid.SetDensity(1.0f);
    m_cGrid.SetSpacing(5);
    m_cGrid.SetUnitsScale(1.0f);
    m_cGrid.SetGridColor({1.0f, 1.0f, 1.0f, 0.0f});
    m_cGrid.SetZoomThreshold(2.0f);
    m_cGrid.ZoomToBox(SGridBox(-10.0f, -3.0f, 10.0f, 30.0f), 0.0f, 0.0f);
}

void CGenerationEditor::Render()
{
    if (m_pWidget != nullptr)
        m_pWidget->makeCurrent();
    int32_t nWidth = 0, nHeight = 0;
    GetSize(&nWidth, &nHeight, false);
    glViewport(0, 0, nWidth, nHeight);
    QColor cWindow =
        m_pWidget != nullptr ? m_pWidget->palette().color(QPalette::Window) : QColor(Qt::lightGray);
    if (m_pTreeModel != nullptr)
        glClearColor(141.0f / 255.0f, 158.0f / 255.0f, 176.0f / 255.0f, 1.0f);
    else
        glClearColor(cWindow.redF(), cWindow.greenF(), cWindow.blueF(), 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}
