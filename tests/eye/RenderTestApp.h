#pragma once
#include "support/HeadlessApp.h"
#include <string>
#include <vector>

// An application object whose rendering services tests can switch: buffered rendering on or off,
// rendering failures recorded, images resampled by nearest neighbour. While a CScopedRenderApp
// lives it stands in for the registered application object.
class CRenderTestApp : public CHeadlessApp
{
  public:
    bool CanUseBufferedRendering() override
    {
        if (!m_bBufferedRendering || m_nTrueAnswersLeft == 0)
            return false;
        if (m_nTrueAnswersLeft > 0)
            --m_nTrueAnswersLeft;
        return true;
    }
    void ReportRenderingFailure(const std::string& strReason) override
    {
        m_aFailures.push_back(strReason);
        m_bBufferedRendering = false;
    }
    unsigned char* ResampleImage(int nWidth, int nHeight, int nChannels, const unsigned char* pPixels,
                                 int nNewWidth, int nNewHeight) override
    {
        if (!m_bResample)
            return nullptr;
        unsigned char* pResult = new unsigned char[size_t(nNewWidth) * nNewHeight * nChannels];
        for (int y = 0; y < nNewHeight; ++y)
            for (int x = 0; x < nNewWidth; ++x)
                for (int c = 0; c < nChannels; ++c)
                    pResult[(size_t(y) * nNewWidth + x) * nChannels + c] =
                        pPixels[((size_t(y) * nHeight / nNewHeight) * nWidth +
                                 size_t(x) * nWidth / nNewWidth) *
                                    nChannels +
                                c];
        return pResult;
    }

    bool IsNavigating(int nKind) override { return nKind >= 0 && nKind < 3 && m_abNavigating[nKind]; }

    bool m_bBufferedRendering = true;
    // With a count >= 0 buffered rendering is answered true only that many more times.
    int m_nTrueAnswersLeft = -1;
    bool m_bResample = true;
    std::vector<std::string> m_aFailures;
    bool m_abNavigating[3] = {false, false, false};
};

class CScopedRenderApp
{
  public:
    CScopedRenderApp() : m_pPrevious(g_pSysApp)
    {
        // Only one object can register: this one is created while the test application is
        // registered (and says so), then put in its place for the scope.
        static CRenderTestApp* s_pApp = []
        {
            CCapturedOutput cQuiet(false);
            return new CRenderTestApp;
        }();
        s_pApp->m_bBufferedRendering = true;
        s_pApp->m_nTrueAnswersLeft = -1;
        s_pApp->m_bResample = true;
        s_pApp->m_aFailures.clear();
        for (bool& bNavigating : s_pApp->m_abNavigating)
            bNavigating = false;
        m_pApp = s_pApp;
        g_pSysApp = m_pApp;
    }
    ~CScopedRenderApp() { g_pSysApp = m_pPrevious; }
    CScopedRenderApp(const CScopedRenderApp&) = delete;
    CScopedRenderApp& operator=(const CScopedRenderApp&) = delete;

    CRenderTestApp* operator->() const { return m_pApp; }

  private:
    EyeSysApp* m_pPrevious;
    CRenderTestApp* m_pApp;
};
