/*
 * Holds the global application object, the routing of messages and the neutral behaviour of a
 * plain EyeSysApp. The first object registered through the constructor becomes g_pSysApp, which
 * the free functions at the end consult after a null check. EyePrintf formats a text and passes it
 * to PrintMessageText, which picks one destination: the calling thread's capture list, the given
 * application, or standard output. Nearly all methods of the class do nothing or return a fixed
 * value, so code can call them without a user interface behind them.
 */
#include "eye/EyeSysApp.h"
#include "eye/EyeMath.h"
#include "eye/EyeMessageCapture.h"
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

// Null until an application registers, so code that can run earlier or without one has to test it.
EyeSysApp* g_pSysApp = nullptr;

namespace
{
// One per thread, so capturing on a worker leaves the messages of other threads alone and needs no
// lock. The vector belongs to the caller.
thread_local std::vector<std::string>* t_pvCapturedMessages = nullptr;
}

// Returns the previous list so that captures can nest: keep the result, and pass it back when
// done. That must happen before the vector is destroyed, or later messages on this thread would be
// written to a dead object. Null ends capturing.
std::vector<std::string>* CaptureThreadMessages(std::vector<std::string>* pvTexts)
{
    return std::exchange(t_pvCapturedMessages, pvTexts);
}

// Capture takes precedence even when an application is given, so a captured text is not printed as
// well. Standard output is used only when there is neither a list nor an application.
void PrintMessageText(EyeSysApp* pApp, const std::string& strText)
{
    if (t_pvCapturedMessages != nullptr)
        t_pvCapturedMessages->push_back(strText);
    else if (pApp != nullptr)
        pApp->Print(strText);
    else
    {
        std::fputs(strText.c_str(), stdout);
        std::fflush(stdout);
    }
}

// The object to register is passed in rather than taken from this. Passing null leaves the slot
// free for a later object.
EyeSysApp::EyeSysApp(EyeSysApp* pObject)
{
    if (g_pSysApp == nullptr)
    {
        g_pSysApp = pObject;
        return;
    }
    // The first application object stays registered; it reports the attempt.
    EyePrintf(g_pSysApp, "[FATALERROR]Two classes have registered as the EyeSysApp class!");
}

EyeSysApp::~EyeSysApp() = default;

void EyePrintf(EyeSysApp* pApp, const char* szFormat, ...)
{
    if (szFormat == nullptr || szFormat[0] == '\0')
        return;

    // Start with twice the format's length; most messages fit at once.
    size_t nCount = 2 * std::strlen(szFormat);
    // One extra byte for the terminator: nCount is the longest text that fits, and the buffer is
    // always nCount + 1 long.
    std::vector<char> vBuffer(nCount + 1, '\0');

    va_list args;
    va_start(args, szFormat);
    auto format = [&]() -> long long
    {
        // A va_list can be walked only once, and the text may have to be formatted several times,
        // so each attempt works on its own copy.
        va_list copy;
        va_copy(copy, args);
        const int nWritten = std::vsnprintf(vBuffer.data(), vBuffer.size(), szFormat, copy);
        va_end(copy);
        // vsnprintf reports the full length; a text longer than the buffer did not fit.
        if (nWritten < 0)
            return -1;
        return nWritten;
    };
    long long nReport = format();
    // The negative case is tested first, so -1 is never converted to a huge size. With "%s" and a
    // text of 10 characters, nCount starts at 4; the report of 10 exceeds it, the buffer grows to
    // 11 bytes and the second attempt fits.
    while (nReport < 0 || static_cast<size_t>(nReport) > nCount)
    {
        const size_t nTwice = 2 * vBuffer.size();
        if (nReport < 0)
        {
            // An encoding error never goes away; stop growing once the buffer is large.
            if (vBuffer.size() > (size_t(1) << 24))
                break;
            // A failed attempt reports no length, so doubling is all that can be done here.
            nCount = nTwice;
        }
        else
            nCount = std::max(nTwice, static_cast<size_t>(nReport));
        vBuffer.assign(nCount + 1, '\0');
        nReport = format();
    }
    va_end(args);

    PrintMessageText(pApp, std::string(vBuffer.data())); // up to the first NUL
}

// From here on come the hooks of a plain EyeSysApp. The empty ones ignore the request, so a caller
// must not count on any effect.
void EyeSysApp::Reserved1() {}

void EyeSysApp::Reserved2() {}

void EyeSysApp::SelectionChanged(bool) {}

void EyeSysApp::SetAllSelected(bool) {}

void EyeSysApp::Reserved3() {}

int EyeSysApp::Reserved4()
{
    return 0;
}

int EyeSysApp::Reserved5()
{
    return 0;
}

int EyeSysApp::Reserved6()
{
    return 0;
}

int EyeSysApp::Reserved7()
{
    return 0;
}

int EyeSysApp::Reserved8()
{
    return 0;
}

int EyeSysApp::Reserved9()
{
    return 0;
}

std::vector<std::string> EyeSysApp::Reserved10()
{
    return {};
}

int EyeSysApp::Reserved11()
{
    return 0;
}

void EyeSysApp::RequestPropertyBarUpdate(bool, bool) {}

void EyeSysApp::RequestFullRedraw() {}

void EyeSysApp::Reserved12() {}

void EyeSysApp::RequestRedraw() {}

void EyeSysApp::RequestUpdate(int) {}

void EyeSysApp::FlagActiveWindow() {}

void EyeSysApp::Reserved13() {}

void EyeSysApp::SetActiveWindowFrameFlag(bool) {}

void EyeSysApp::RequestStatusUpdate() {}

void EyeSysApp::MakeGLContextCurrent() {}

void EyeSysApp::RequestMaterialPaneRefresh() {}

void EyeSysApp::RequestMeshPaneRefresh(int) {}

void EyeSysApp::RefreshAssetPanes() {}

void EyeSysApp::SelectAsset(int, int, bool) {}

void EyeSysApp::RefreshTimeline() {}

// Queries about optional features, input and application state mostly answer false, which keeps
// callers on their basic path.
bool EyeSysApp::CanUseBufferedRendering()
{
    return false;
}

void EyeSysApp::ReportRenderingFailure(const std::string&) {}

void EyeSysApp::Reserved14() {}

void EyeSysApp::Reserved15() {}

void EyeSysApp::ShowWindowProperties() {}

void EyeSysApp::SetPropertyBarFilter(const std::string&) {}

void EyeSysApp::ShowPropertyGroup(const std::string&) {}

// Null is a regular answer here, so the result has to be tested before use.
EyeDisplaySystem* EyeSysApp::GetActiveDisplaySystem()
{
    return nullptr;
}

void EyeSysApp::Reserved16() {}

void EyeSysApp::Reserved17() {}

void EyeSysApp::Reserved18() {}

void EyeSysApp::SetBatchMode(bool) {}

void EyeSysApp::RenameSelected() {}

void EyeSysApp::LayoutGenerationEditor() {}

void EyeSysApp::UpdateActions() {}

float EyeSysApp::GetSizeIndicator()
{
    return 6.0f;
}

float EyeSysApp::GetTexelDensityTarget()
{
    return 256.0f;
}

void EyeSysApp::RefreshPropertyBar() {}

void EyeSysApp::ScheduleDegradationRecovery() {}

int EyeSysApp::GetShadowSampleCount()
{
    return 1;
}

void EyeSysApp::BeginWaitCursor() {}

void EyeSysApp::EndWaitCursor() {}

bool EyeSysApp::GetWarnAboutNodeEditLosses()
{
    return true;
}

bool EyeSysApp::GetHighlightSelectedGeneratorsNodes()
{
    return true;
}

bool EyeSysApp::GetUseSliders()
{
    return true;
}

void EyeSysApp::ToggleUseSliders() {}

bool EyeSysApp::IsDraggingValue()
{
    return false;
}

bool EyeSysApp::Reserved19()
{
    return true;
}

bool EyeSysApp::Reserved20()
{
    return false;
}

void EyeSysApp::RequestManipulatorUpdate() {}

bool EyeSysApp::IsRenderingImage()
{
    return false;
}

void EyeSysApp::SetMultithreading(bool) {}

bool EyeSysApp::Reserved21()
{
    return false;
}

float EyeSysApp::GetWindowScaleFactor()
{
    return 1.0f;
}

int EyeSysApp::GetEditMode()
{
    return 0;
}

void EyeSysApp::SetEditMode(int) {}

void EyeSysApp::EnterGeneratorEditMode() {}

void EyeSysApp::EnterNodeEditMode() {}

bool EyeSysApp::Reserved22()
{
    return false;
}

bool EyeSysApp::IsBeautyRender()
{
    return false;
}

void EyeSysApp::NotifyCurvePropertyChanged(const std::string&) {}

void EyeSysApp::RemoveAllControlPoints() {}

float EyeSysApp::GetLineWidth()
{
    return 1.0f;
}

int EyeSysApp::GetFreehandTool()
{
    return 5;
}

void EyeSysApp::RefreshMessageDialog() {}

void EyeSysApp::RenderMaterialImage(CSceneCamera*) {}

void EyeSysApp::RenderImage(CSceneCamera*) {}

void EyeSysApp::RenderPhoto(CSceneCamera*) {}

// The answer is the same whichever two names are passed; nobody is asked.
int EyeSysApp::ResolveNodeGeneratorConflict(const std::string&, const std::string&)
{
    return 3;
}

// Agrees without asking, so an operation that waits for consent goes ahead when there is no
// dialog.
bool EyeSysApp::ConfirmNodeEditLoss(int)
{
    return true;
}

int EyeSysApp::GetFanVisibility()
{
    return 0;
}

void EyeSysApp::SetFanVisibility(int) {}

bool EyeSysApp::WarnUnsupportedExport(int)
{
    return false;
}

int EyeSysApp::GetControlScheme()
{
    return 0;
}

bool EyeSysApp::IsRotateGesture()
{
    return false;
}

bool EyeSysApp::IsPanGesture(bool)
{
    return false;
}

bool EyeSysApp::IsZoomGesture(bool)
{
    return false;
}

bool EyeSysApp::IsNavigationModifierDown()
{
    return false;
}

bool EyeSysApp::UsesModifierNavigation()
{
    return false;
}

bool EyeSysApp::UsesMiddleButtonNavigation()
{
    return false;
}

// Drops the text. Messages therefore vanish when a plain EyeSysApp is registered, while with no
// application at all PrintMessageText writes them to standard output.
void EyeSysApp::Print(const std::string&) {}

void EyeSysApp::Reserved23() {}

bool EyeSysApp::IsBatchMode()
{
    return false;
}

void EyeSysApp::Reserved24() {}

void EyeSysApp::AddFavoriteProperty(const std::string&, const std::string&) {}

void EyeSysApp::RemoveFavoriteProperty(const std::string&, const std::string&) {}

void EyeSysApp::ClearFavoriteProperties(const std::string&) {}

std::string EyeSysApp::GetPropertyBarTab()
{
    return std::string();
}

// Records nothing, so RevertToLastUndoState has no state to return to and is empty too.
void EyeSysApp::AddUndo(EyeBase*, const std::string&, bool) {}

void EyeSysApp::RevertToLastUndoState() {}

bool EyeSysApp::IsReadingModelFile()
{
    return false;
}

bool EyeSysApp::IsSavingDocument()
{
    return false;
}

bool EyeSysApp::IsLoadingDocument()
{
    return false;
}

bool EyeSysApp::IsRestoringUndo()
{
    return false;
}

std::string EyeSysApp::GetRestoringUndoName()
{
    return std::string();
}

bool EyeSysApp::IsAutosaving()
{
    return false;
}

bool EyeSysApp::GetActiveTreeWindowOption()
{
    return false;
}

bool EyeSysApp::Reserved25()
{
    return false;
}

std::string EyeSysApp::GetApplicationFolder()
{
    return std::string();
}

std::string EyeSysApp::Reserved26()
{
    return std::string();
}

std::string EyeSysApp::Reserved27()
{
    return std::string();
}

// The argument is ignored and empty text comes back. EyeProperty::SaveValue writes this result
// whenever g_pSysApp is set and falls back to the path itself only when it is null, so an
// application that saves path properties needs a real conversion.
std::string EyeSysApp::MakeRelativePath(const std::string&)
{
    return std::string();
}

// The counterpart for loading: EyeProperty::LoadValue stores this result as the property's path
// whenever an application is registered.
std::string EyeSysApp::MakeAbsolutePath(const std::string&)
{
    return std::string();
}

// Nothing is copied, and false says so.
bool EyeSysApp::CopyFile(const std::string&, const std::string&)
{
    return false;
}

bool EyeSysApp::Reserved28()
{
    return false;
}

// Null means no image was made, so the caller has no buffer to read or free.
unsigned char* EyeSysApp::ResampleImage(int, int, int, const unsigned char*, int, int)
{
    return nullptr;
}

void EyeSysApp::Reserved29() {}

// Time stands still here: a loop waiting for this value to advance would not end, and a difference
// of two readings is 0.
float EyeSysApp::GetElapsedSeconds()
{
    return 0.0f;
}

float EyeSysApp::GetNormalsLength()
{
    return 1.0f;
}

void* EyeSysApp::Reserved30()
{
    return nullptr;
}

void* EyeSysApp::Reserved31()
{
    return nullptr;
}

void* EyeSysApp::Reserved32()
{
    return nullptr;
}

void* EyeSysApp::Reserved33()
{
    return nullptr;
}

void* EyeSysApp::Reserved34()
{
    return nullptr;
}

// Leaves the vector as it was, without clearing it; a caller that needs an empty list must pass
// one.
void EyeSysApp::GetCameras(std::vector<Eye3dCamera*>&) {}

// No property is made. A table that depends on this call for its cells cannot get them, the case
// in which LoadRowCount stops adding rows.
EyeProperty* EyeSysApp::CreateRowProperty(int, EyePropertyContainer*, const std::string&, bool)
{
    return nullptr;
}

bool EyeSysApp::Reserved35()
{
    return false;
}

bool EyeSysApp::Reserved36()
{
    return false;
}

bool EyeSysApp::IsControlDown()
{
    return false;
}

bool EyeSysApp::Reserved37()
{
    return false;
}

bool EyeSysApp::Reserved38()
{
    return false;
}

bool EyeSysApp::IsShiftDown()
{
    return false;
}

bool EyeSysApp::Reserved39()
{
    return false;
}

bool EyeSysApp::Reserved40()
{
    return false;
}

bool EyeSysApp::IsAltDown()
{
    return false;
}

bool EyeSysApp::IsNavigating(int)
{
    return false;
}

bool EyeSysApp::IsKeyDown(char)
{
    return false;
}

// Both progress calls return true, so work that stops on false runs through to its end.
bool EyeSysApp::BeginProgress(const std::string&, int, bool)
{
    return true;
}

bool EyeSysApp::StepProgress(int, const std::string&)
{
    return true;
}

void EyeSysApp::EndProgress() {}

bool EyeSysApp::GetMainWindowFlag()
{
    return false;
}

// A vector of length 1 rather than zero, so it can be normalised or used in a projection.
EyeVec3 EyeSysApp::GetViewDirection()
{
    return EyeVec3(0.0f, 1.0f, 0.0f);
}

EyeVec3 EyeSysApp::GetCursorWorldPosition()
{
    return EyeVec3(0.0f, 0.0f, 0.0f);
}

void EyeSysApp::Reserved41() {}

bool EyeSysApp::IsLocalManipulatorSpace()
{
    return false;
}

void EyeSysApp::UpdateToolHover() {}

void EyeSysApp::ReleaseDeferredCompute() {}

bool EyeSysApp::IsSpaceDown()
{
    return false;
}

void EyeSysApp::UpdateFreehandPanel() {}

RTCDeviceTy* EyeSysApp::GetRayTracingDevice()
{
    return nullptr;
}

int EyeSysApp::GetWindMode()
{
    return 9;
}

void EyeSysApp::NotifyPropertyEdited() {}

bool EyeSysApp::UseBackgroundComputing()
{
    return false;
}

// Has the same name as the method but can be called without an application, in which case the
// answer is false. The call through g_pSysApp selects the method, so this does not call itself.
bool IsLoadingDocument()
{
    return g_pSysApp != nullptr && g_pSysApp->IsLoadingDocument();
}

bool IsRestoringUndo()
{
    return g_pSysApp != nullptr && g_pSysApp->IsRestoringUndo();
}

namespace
{
// One reporter for the whole program, unlike the message capture above, which is kept per thread.
TAnalyticsReporter g_pfnAnalyticsReporter = nullptr;
}

// Replaces the earlier reporter without returning it; null switches reporting off.
void SetAnalyticsReporter(TAnalyticsReporter pfnReporter)
{
    g_pfnAnalyticsReporter = pfnReporter;
}

// Without a reporter the event is dropped, not queued, so events sent before SetAnalyticsReporter
// are lost.
void ReportAnalyticsEvent(const std::string& strType, const std::string& strData, const std::string& strData2)
{
    if (g_pfnAnalyticsReporter != nullptr)
        g_pfnAnalyticsReporter(strType, strData, strData2);
}

// Lets code ask for a redraw without knowing whether an application exists; with none, the request
// is ignored.
void RequestRedraw()
{
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}
