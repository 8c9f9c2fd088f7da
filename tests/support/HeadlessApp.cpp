/*
 * Gives a program without a window its application services: a batch flag, a clock, file helpers
 * and a text sink. Print feeds two independent outputs, the capture buffer and standard output,
 * and one mutex guards the buffer and both switches. CCapturedOutput reaches the registered
 * application through Get and does nothing when that is of another class.
 */
#include "support/HeadlessApp.h"
#include "model/file/TreeDocument.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

CHeadlessApp::CHeadlessApp() : EyeSysApp(this), m_tStart(std::chrono::steady_clock::now()) {}

CHeadlessApp::~CHeadlessApp() = default;

CHeadlessApp* CHeadlessApp::Get()
{
    return dynamic_cast<CHeadlessApp*>(g_pSysApp);
}

EyeGuid CHeadlessApp::CreateGuid()
{
    return EyeGuid::CreateRandom();
}

void CHeadlessApp::SetBatchMode(bool bBatchMode)
{
    m_bBatchMode = bBatchMode;
}

bool CHeadlessApp::IsBatchMode()
{
    return m_bBatchMode;
}

void CHeadlessApp::Print(const std::string& strText)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bCapturing)
        m_strCaptured += strText;
    if (m_bEcho)
    {
        std::fputs(strText.c_str(), stdout);
        std::fflush(stdout);
    }
}

std::string CHeadlessApp::GetApplicationFolder()
{
    // Qt knows the program's folder only once a QCoreApplication exists; before that the answer is
    // an empty string.
    if (QCoreApplication::instance() == nullptr)
        return std::string();
    return QCoreApplication::applicationDirPath().toStdString();
}

std::string CHeadlessApp::MakeRelativePath(const std::string& strPath)
{
    // The leading :: reaches the free function, which the member of the same name hides.
    return ::MakeRelativePath(strPath, GetApplicationFolder());
}

// Without documents, stored paths are relative to the application folder.
std::string CHeadlessApp::MakeAbsolutePath(const std::string& strPath)
{
    return ::MakeAbsolutePath(strPath, GetApplicationFolder());
}

bool CHeadlessApp::CopyFile(const std::string& strFrom, const std::string& strTo)
{
    // QFile::copy does not overwrite: an existing target makes this return false.
    return QFile::copy(QString::fromStdString(strFrom), QString::fromStdString(strTo));
}

float CHeadlessApp::GetElapsedSeconds()
{
    return std::chrono::duration<float>(std::chrono::steady_clock::now() - m_tStart).count();
}

void CHeadlessApp::BeginCapture()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bCapturing = true;
    m_strCaptured.clear();
}

std::string CHeadlessApp::EndCapture()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bCapturing = false;
    std::string strText;
    strText.swap(m_strCaptured);
    return strText;
}

void CHeadlessApp::SetEcho(bool bEcho)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bEcho = bEcho;
}

CCapturedOutput::CCapturedOutput(bool bEcho)
{
    if (CHeadlessApp* pApp = CHeadlessApp::Get())
    {
        pApp->SetEcho(bEcho);
        pApp->BeginCapture();
    }
}

// Text not yet fetched through Text is dropped here, and echo is switched on whatever it was
// before.
CCapturedOutput::~CCapturedOutput()
{
    if (CHeadlessApp* pApp = CHeadlessApp::Get())
    {
        pApp->EndCapture();
        pApp->SetEcho(true);
    }
}

std::string CCapturedOutput::Text()
{
    CHeadlessApp* pApp = CHeadlessApp::Get();
    if (pApp == nullptr)
        return std::string();
    // EndCapture empties the application's buffer, so the pieces are gathered in m_strText: after
    // "a" and then "b" are printed, the second call returns "ab".
    m_strText += pApp->EndCapture();
    pApp->BeginCapture();
    return m_strText;
}
