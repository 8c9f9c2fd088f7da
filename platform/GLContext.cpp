/*
 * Gives the program's OpenGL contexts one shared surface format, loads GLEW on the current context
 * and wraps a Qt context with an offscreen surface. Create makes its context current before
 * InitializeGlew runs, because glewInit resolves entry points through the current context. The
 * wrapper owns both Qt objects and keeps them until it is destroyed. The renderer check reads
 * GL_RENDERER, so it too describes the context that is current at the call.
 */
#include "platform/GLContext.h"
#include "platform/QtOpenGL.h"
#include <QByteArray>
#include <cstdio>

QSurfaceFormat CompatibilitySurfaceFormat()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(8);
    return format;
}

bool InitializeGlew()
{
    // Has to be set before glewInit, which then also loads entry points the driver does not
    // announce as extensions.
    glewExperimental = GL_TRUE;
    const GLenum result = glewInit();
    // GLEW 2.x answers GLEW_ERROR_NO_GLX_DISPLAY for contexts it cannot query through GLX even
    // when the entry points loaded; a working glGetString tells the difference.
    if (result != GLEW_OK && glGetString(GL_VERSION) == nullptr)
    {
        std::fprintf(stderr, "<error>OpenGL extension initialisation failed: %s\n",
                     reinterpret_cast<const char*>(glewGetErrorString(result)));
        return false;
    }
    glGetError(); // glewInit may leave GL_INVALID_ENUM behind on some drivers
    return true;
}

COffscreenGLContext::COffscreenGLContext() = default;

// The context goes before the surface it was current on; deleting null pointers makes this work
// without a Create as well.
COffscreenGLContext::~COffscreenGLContext()
{
    if (m_pContext)
        m_pContext->doneCurrent();
    delete m_pContext;
    delete m_pSurface;
}

bool COffscreenGLContext::Create()
{
    const QSurfaceFormat format = CompatibilitySurfaceFormat();
    m_pSurface = new QOffscreenSurface();
    m_pSurface->setFormat(format);
    m_pSurface->create();
    m_pContext = new QOpenGLContext();
    m_pContext->setFormat(format);
    // The global share context is null unless the application turned sharing on; the new context
    // then stands alone.
    m_pContext->setShareContext(QOpenGLContext::globalShareContext());
    if (!m_pContext->create() || !m_pContext->makeCurrent(m_pSurface))
    {
        std::fprintf(stderr, "<error>Could not create an OpenGL context.\n");
        delete m_pContext;
        // Null makes IsValid and MakeCurrent answer false, while the surface waits for the
        // destructor.
        m_pContext = nullptr;
        return false;
    }
    return InitializeGlew();
}

bool COffscreenGLContext::MakeCurrent()
{
    return m_pContext && m_pContext->makeCurrent(m_pSurface);
}

void COffscreenGLContext::DoneCurrent()
{
    if (m_pContext)
        m_pContext->doneCurrent();
}

bool IsSoftwareRendererName(const char* szRenderer)
{
    if (szRenderer == nullptr)
        return false;
    const QByteArray strName = QByteArray(szRenderer).toLower();
    for (const char* szRasterizer : {"llvmpipe", "softpipe", "swrast"})
        if (strName.contains(szRasterizer))
            return true;
    return false;
}

bool IsSoftwareRenderer()
{
    return IsSoftwareRendererName(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
}
