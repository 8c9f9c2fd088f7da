#pragma once
// A painted image as a GL texture.

#include "platform/OpenGL.h"

class QImage;

// Uploads an RGBA image (rows top down, as QImage holds them) as a new linear-filtered 2D texture,
// rows turned bottom up for GL; repeating or clamped to the edge. 0 when no texture name is given.
GLuint UploadImageTexture(const QImage& cImage, bool bRepeat);
