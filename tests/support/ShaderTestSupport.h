#pragma once
#include "support/HeadlessApp.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>

// An application object whose application folder a test chooses: "<root>/bin", so that the shader
// folders are "<root>/standard_shaders" and so on. While a CScopedShaderApp lives it stands in for
// the registered application object.
class CShaderTestApp : public CHeadlessApp
{
  public:
    std::string GetApplicationFolder() override
    {
        return m_strFolder.empty() ? CHeadlessApp::GetApplicationFolder() : m_strFolder;
    }
    // Batch mode unless a test asks for an interactive run.
    bool IsBatchMode() override { return !m_bInteractive && CHeadlessApp::IsBatchMode(); }
    bool IsRotateGesture() override { return m_bRotate; }
    bool IsPanGesture(bool) override { return m_bPan; }
    bool IsZoomGesture(bool) override { return m_bZoom; }
    int GetControlScheme() override { return m_nScheme; }
    int GetEditMode() override { return m_nEditMode; }
    void SetEditMode(int nMode) override { m_nEditMode = nMode; }
    bool IsShiftDown() override { return m_bShift; }
    float GetElapsedSeconds() override
    {
        return m_fTime < 0.0f ? CHeadlessApp::GetElapsedSeconds() : m_fTime;
    }

    std::string m_strFolder;
    bool m_bInteractive = false;
    bool m_bRotate = false;
    bool m_bPan = false;
    bool m_bZoom = false;
    bool m_bShift = false;
    int m_nScheme = 0;
    // 0 generator editing, 1 node editing.
    int m_nEditMode = 0;
    // Below 0: the real clock.
    float m_fTime = -1.0f;
};

class CScopedShaderApp
{
  public:
    // A fresh folder tree with a copy of the real shader sources under the temporary root.
    CScopedShaderApp() : m_pPrevious(g_pSysApp)
    {
        static CShaderTestApp* s_pApp = []
        {
            CCapturedOutput cQuiet(false);
            return new CShaderTestApp;
        }();
        const QString strRoot = m_cDir.path();
        const QString strReal = QString::fromStdString(s_pApp->CHeadlessApp::GetApplicationFolder()) + "/..";
        for (const char* szFolder : {"bin", "standard_shaders", "render_modes", "texture_packing"})
        {
            QDir().mkpath(strRoot + "/" + szFolder);
            const QDir cSource(strReal + "/" + szFolder);
            for (const QString& strName : cSource.entryList(QDir::Files))
                QFile::copy(cSource.filePath(strName), strRoot + "/" + szFolder + "/" + strName);
        }
        s_pApp->m_strFolder = (strRoot + "/bin").toStdString();
        s_pApp->m_bInteractive = false;
        s_pApp->m_bRotate = s_pApp->m_bPan = s_pApp->m_bZoom = s_pApp->m_bShift = false;
        s_pApp->m_nScheme = 0;
        s_pApp->m_fTime = -1.0f;
        m_pApp = s_pApp;
        g_pSysApp = m_pApp;
    }
    ~CScopedShaderApp()
    {
        m_pApp->m_strFolder.clear();
        m_pApp->m_bInteractive = false;
        m_pApp->m_nEditMode = 0;
        g_pSysApp = m_pPrevious;
    }
    CScopedShaderApp(const CScopedShaderApp&) = delete;
    CScopedShaderApp& operator=(const CScopedShaderApp&) = delete;

    CShaderTestApp* operator->() const { return m_pApp; }
    // A path below the temporary root.
    std::string Path(const std::string& strRelative) const
    {
        return (m_cDir.path() + "/").toStdString() + strRelative;
    }
    void WriteFile(const std::string& strRelative, const std::string& strText) const
    {
        QFile cFile(QString::fromStdString(Path(strRelative)));
        cFile.open(QIODevice::WriteOnly | QIODevice::Truncate);
        cFile.write(strText.data(), qint64(strText.size()));
    }

  private:
    QTemporaryDir m_cDir;
    EyeSysApp* m_pPrevious;
    CShaderTestApp* m_pApp = nullptr;
};
