#pragma once
#include "eye/EyeSysApp.h"
#include <chrono>
#include <mutex>
#include <string>

// The application object of tests and command-line tools: no user interface, batch mode on,
// messages to the standard output, GUIDs from QUuid, preferences at the interface's defaults.
// Messages can also be captured for inspection.
class CHeadlessApp : public EyeSysApp
{
public:
    CHeadlessApp();
    ~CHeadlessApp() override;

    // The registered headless application, or null when another object is registered.
    static CHeadlessApp* Get();

    EyeGuid CreateGuid() override;
    void SetBatchMode(bool bBatchMode) override;
    bool IsBatchMode() override;
    void Print(const std::string& strText) override;
    std::string GetApplicationFolder() override;
    std::string MakeRelativePath(const std::string& strPath) override;
    std::string MakeAbsolutePath(const std::string& strPath) override;
    bool CopyFile(const std::string& strFrom, const std::string& strTo) override;
    float GetElapsedSeconds() override;

    // Every text printed between BeginCapture and EndCapture is also kept; EndCapture returns it.
    void BeginCapture();
    std::string EndCapture();
    // Standard output can be silenced for tests that print a lot on purpose.
    void SetEcho(bool bEcho);

private:
    std::mutex m_mutex;
    bool m_bBatchMode = true;
    bool m_bCapturing = false;
    bool m_bEcho = true;
    std::string m_strCaptured;
    std::chrono::steady_clock::time_point m_tStart;
};

// Captures everything printed through the application object while it is in scope.
class CCapturedOutput
{
public:
    explicit CCapturedOutput(bool bEcho = true);
    ~CCapturedOutput();
    // The text printed so far; capturing goes on.
    std::string Text();

private:
    std::string m_strText;
};
