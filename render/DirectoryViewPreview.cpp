// Mesh previews of the directory view: a shaded and wired picture of the mesh, drawn into the view's
// offscreen framebuffer with the shared OpenGL context.

#include "DirectoryView.h"

#include "model/geometry/MeshInfo.h"
#include "platform/GLContext.h"
#include "platform/QtOpenGL.h"

#include <FreeImage.h>

#undef __GLEW_H__
#include <QOpenGLFramebufferObject>
#define __GLEW_H__

#include <algorithm>
#include <cmath>

namespace
{
constexpr int c_nPreviewSize = 512;
} // namespace

bool CDirectoryView::MakePreviewContextCurrent()
{
    // The shared context is tried on each call, so it takes over as soon as it becomes available.
    if (s_fnMakeSharedContextCurrent && s_fnMakeSharedContextCurrent())
        return true;
    // Creation is tried once. After a failure the object stays, and later calls end at the IsValid
    // test instead of trying again.
    if (m_pOwnContext == nullptr)
    {
        m_pOwnContext = std::make_unique<COffscreenGLContext>();
        if (!m_pOwnContext->Create())
            return false;
    }
    return m_pOwnContext->IsValid() && m_pOwnContext->MakeCurrent();
}

void CDirectoryView::ReleaseFramebuffer()
{
    // The framebuffer's OpenGL objects can be freed only with a context current.
    if (m_pFramebuffer != nullptr && MakePreviewContextCurrent())
        delete m_pFramebuffer;
    m_pFramebuffer = nullptr;
}

// The caller owns the returned picture; IconLoaded puts it into the thumbnail cache. The
// framebuffer is made on the first call and kept for later ones.
FIBITMAP* CDirectoryView::RenderMeshPreview(const SMeshData& sMesh)
{
    if (!MakePreviewContextCurrent())
        return nullptr;
    if (m_pFramebuffer == nullptr)
    {
        QOpenGLFramebufferObjectFormat cFormat;
        // glReadPixels cannot read a multisampled framebuffer directly, so it has a single sample.
        cFormat.setSamples(0);
        cFormat.setMipmap(false);
        cFormat.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
        cFormat.setTextureTarget(GL_TEXTURE_2D);
        cFormat.setInternalTextureFormat(GL_RGBA);
        m_pFramebuffer = new QOpenGLFramebufferObject(c_nPreviewSize, c_nPreviewSize, cFormat);
    }
    if (!m_pFramebuffer->isValid() || !m_pFramebuffer->bind())
        return nullptr;

    // The shared context's other users keep their state.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    // The attribute stack does not hold the matrices themselves, so both are saved separately.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHT0);
    // The scaling below also scales the normals; without this the brightness would depend on the
    // size of the mesh.
    glEnable(GL_NORMALIZE);
    glEnable(GL_LIGHTING);
    // Lights back faces with reversed normals, so thin or open meshes such as leaves are not dark
    // from behind.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    const GLfloat afDiffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const GLfloat afAmbient[4] = {0.25f, 0.25f, 0.25f, 1.0f};
    const GLfloat afNone[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const GLfloat afBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glLightfv(GL_LIGHT0, GL_DIFFUSE, afDiffuse);
    glLightfv(GL_LIGHT0, GL_AMBIENT, afAmbient);
    glLightfv(GL_LIGHT0, GL_SPECULAR, afNone);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, afDiffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, afBlack);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, afBlack);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 30.0f);
    glDisable(GL_LINE_SMOOTH);
    if (GLEW_ARB_multisample)
        glEnable(GL_MULTISAMPLE);

    // Fit the mesh into the unit sphere around the middle of its box.
    EyeVec3 vCentre(0.0f, 0.0f, 0.0f);
    if (sMesh.m_cExtents.IsValid())
        vCentre = sMesh.m_cExtents.GetCenter();
    float fRadius2 = 0.0f;
    for (const SMeshVertex& sVertex : sMesh.m_vVertices)
    {
        const EyeVec3 vOffset = sVertex.m_vPosition - vCentre;
        fRadius2 = std::max(fRadius2, vOffset.x * vOffset.x + vOffset.y * vOffset.y + vOffset.z * vOffset.z);
    }
    // Stays 0 for a mesh without vertices or with all of them at the centre. This avoids a
    // division by zero, and the picture then shows just the background.
    const float fScale = fRadius2 > 0.0f ? 1.0f / std::sqrt(fRadius2) : 0.0f;

    glViewport(0, 0, c_nPreviewSize, c_nPreviewSize);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // From a distance of 6.283 a half angle of 10 degrees takes in a sphere of radius 6.283 *
    // sin(10°), about 1.09, so the unit sphere fits with a small border.
    gluPerspective(20.0, 1.0, 0.01, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Up is -z because rows are read from the bottom first, while paintEvent takes the first row
    // as the top. On screen +z therefore points up.
    gluLookAt(0.0, 6.2831855, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, -1.0);
    glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glScalef(fScale, fScale, fScale);
    // The call made last acts first on a vertex: the mesh is centred, then scaled. A radius of 20
    // gives a scale of 0.05.
    glTranslatef(-vCentre.x, -vCentre.y, -vCentre.z);

    const size_t uiVertices = sMesh.m_vVertices.size();
    // Shared by both passes; the wire pass is unlit and needs no normals.
    auto DrawTriangles = [&](bool bNormals)
    {
        glBegin(GL_TRIANGLES);
        for (const uint32_t uiIndex : sMesh.m_vIndices)
        {
            if (uiIndex >= uiVertices)
                continue;
            const SMeshVertex& sVertex = sMesh.m_vVertices[uiIndex];
            if (bNormals)
                glNormal3f(sVertex.m_vNormal.x, sVertex.m_vNormal.y, sVertex.m_vNormal.z);
            glVertex3f(sVertex.m_vPosition.x, sVertex.m_vPosition.y, sVertex.m_vPosition.z);
        }
        glEnd();
    };
    if (fScale > 0.0f)
    {
        glColor4f(0.75f, 0.75f, 0.75f, 1.0f);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the filled faces slightly back in depth, so the edges drawn at the same positions
        // in the second pass are not partly hidden by them.
        glPolygonOffset(0.5f, 1.0f);
        DrawTriangles(true);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_LIGHTING);
        glColor4f(0.1f, 0.1f, 0.1f, 1.0f);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glLineWidth(1.5f);
        DrawTriangles(false);
        // Further fills need the mode restored after the wire pass.
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
    glDisable(GL_LIGHTING);
    glFinish();

    FIBITMAP* pPicture = FreeImage_Allocate(c_nPreviewSize, c_nPreviewSize, 32);
    if (pPicture != nullptr)
    {
        // Rows are written without gaps: 512 pixels of 4 bytes make 2048 bytes, which is also the
        // pitch of a 32-bit FreeImage row of that width.
        glPixelStorei(GL_PACK_ROW_LENGTH, c_nPreviewSize);
        glPixelStorei(GL_PACK_SKIP_ROWS, 0);
        glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
        glReadPixels(0, 0, c_nPreviewSize, c_nPreviewSize, GL_BGRA, GL_UNSIGNED_BYTE,
                     FreeImage_GetBits(pPicture));
        glFinish();
        // Pixel storage is client state, which glPopAttrib does not restore, so the row length is
        // put back by hand.
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    }
    // The matrices are popped before the attributes, since glPopAttrib then brings back the
    // caller's matrix mode.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    m_pFramebuffer->release();
    return pPicture;
}
