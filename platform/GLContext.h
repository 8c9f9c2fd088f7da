#pragma once
class QOpenGLContext;
class QOffscreenSurface;
class QSurfaceFormat;

// Surface format for every OpenGL surface of the program: the compatibility profile with Qt's
// default version (asking for 3.2 or higher yields a core profile on Mesa).
QSurfaceFormat CompatibilitySurfaceFormat();

// An offscreen OpenGL context with GLEW initialised, for batch work and tests.
class COffscreenGLContext
{
public:
    COffscreenGLContext();
    ~COffscreenGLContext();
    COffscreenGLContext(const COffscreenGLContext&) = delete;
    COffscreenGLContext& operator=(const COffscreenGLContext&) = delete;

    // Creates the context and surface and initialises GLEW; false with a message on failure.
    bool Create();
    bool MakeCurrent();
    void DoneCurrent();
    bool IsValid() const { return m_pContext != nullptr; }
    QOpenGLContext* GetContext() const { return m_pContext; }

private:
    QOpenGLContext* m_pContext = nullptr;
    QOffscreenSurface* m_pSurface = nullptr;
};

// Initialises GLEW for the current context; false when that fails.
bool InitializeGlew();

// True for the GL_RENDERER text of one of Mesa's software rasterizers ("llvmpipe", "softpipe",
// "swrast"), in any case; false for a null text.
bool IsSoftwareRendererName(const char* szRenderer);
// True when the current context draws through a software rasterizer; false without a context.
bool IsSoftwareRenderer();
