#pragma once
#include <QByteArray>

class EyeDisplaySystem;

// The JPEG bytes of a 512 x 512 picture of a tree window's model, framed by its current view and drawn
// with a fixed render mode (the first of the render-mode list, which is sorted by name), shadows and
// ground. The JPEG is upright: its first row is the top of the picture. Empty when the window is not a
// tree window or nothing could be rendered.
QByteArray RenderModelThumbnail(EyeDisplaySystem* pWindow);

// Makes every model save store such a thumbnail of the document being saved.
void InstallModelThumbnailRenderer();
