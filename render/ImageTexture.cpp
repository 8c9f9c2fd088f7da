/*
 * Turns a QImage into a GL texture: flips the rows, uploads a single level and picks linear
 * filters, which need no mipmaps.
 */
#include "render/ImageTexture.h"

#include <QImage>

GLuint UploadImageTexture(const QImage& cImage, bool bRepeat)
{
    GLuint uiName = 0;
    glGenTextures(1, &uiName);
    if (uiName == 0)
        return 0;
    glBindTexture(GL_TEXTURE_2D, uiName);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // QImage rows run top down; GL rows bottom up.
    const QImage cRows = cImage.mirrored(false, true);
    // The bytes are read in red, green, blue, alpha order, so cImage must already have that
    // layout.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, cRows.width(), cRows.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 cRows.constBits());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const GLint nWrap = bRepeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, nWrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, nWrap);
    return uiName;
}
