#pragma once
#include "eye/EyeGuid.h"
#include <string>
#include <vector>

class EyeBase;
class EyeDisplaySystem;
class EyeProperty;
class EyePropertyContainer;
class Eye3dCamera;
class CSceneCamera;
struct EyeVec3;
struct RTCDeviceTy;

// The one door through which framework objects and every other part of the program reach the
// running application: message output, undo recording, redraw and property-bar requests, the
// selection, the OpenGL context, document-state queries, folders, input state, preferences and
// progress. Exactly one object implements it (the main window, or the headless application of
// tests and command-line tools) and registers itself at construction; code reaches it through
// g_pSysApp only.
//
// The operations are declared in a fixed order. The unnamed "Reserved" operations have no caller
// and keep inert defaults. Texts are UTF-8 std::strings (paths included).
class EyeSysApp
{
  public:
    // Registers pObject (the implementer passes its own EyeSysApp part) unless another object is
    // registered already; a second registration is refused and reported through the first.
    explicit EyeSysApp(EyeSysApp* pObject);
    EyeSysApp(const EyeSysApp&) = delete;
    EyeSysApp& operator=(const EyeSysApp&) = delete;

    // The registration is never undone: g_pSysApp is not reset here.
    virtual ~EyeSysApp();

    // A new random GUID for every call.
    virtual EyeGuid CreateGuid() = 0;
    virtual void Reserved1();
    virtual void Reserved2();
    virtual void SelectionChanged(bool bRebuildNow);
    virtual void SetAllSelected(bool bSelected);
    virtual void Reserved3();
    virtual int Reserved4();
    virtual int Reserved5();
    virtual int Reserved6();
    virtual int Reserved7();
    virtual int Reserved8();
    virtual int Reserved9();
    virtual std::vector<std::string> Reserved10();
    virtual int Reserved11();
    virtual void RequestPropertyBarUpdate(bool bRebuild, bool bImmediate);
    virtual void RequestFullRedraw();
    virtual void Reserved12();
    virtual void RequestRedraw();
    virtual void RequestUpdate(int nFlags);
    virtual void FlagActiveWindow();
    virtual void Reserved13();
    virtual void SetActiveWindowFrameFlag(bool bFlag);
    virtual void RequestStatusUpdate();
    virtual void MakeGLContextCurrent();
    virtual void RequestMaterialPaneRefresh();
    virtual void RequestMeshPaneRefresh(int nValue);
    // Every asset pane reads the current tree's library again (an asset was added outside the panes).
    virtual void RefreshAssetPanes();
    // Shows the pane of an asset with the asset chosen: kind 1 material, 2 mesh, 3 displacement, 4
    // mask; nValue is the asset's position in its list when bByIndex, else its id.
    virtual void SelectAsset(int nKind, int nValue, bool bByIndex);
    virtual void RefreshTimeline();
    virtual bool CanUseBufferedRendering();
    virtual void ReportRenderingFailure(const std::string& strReason);
    virtual void Reserved14();
    virtual void Reserved15();
    virtual void ShowWindowProperties();
    virtual void SetPropertyBarFilter(const std::string& strFilter);
    virtual void ShowPropertyGroup(const std::string& strPropertyName);
    virtual EyeDisplaySystem* GetActiveDisplaySystem();
    virtual void Reserved16();
    virtual void Reserved17();
    virtual void Reserved18();
    virtual void SetBatchMode(bool bBatchMode);
    virtual void RenameSelected();
    virtual void LayoutGenerationEditor();
    virtual void UpdateActions();
    virtual float GetSizeIndicator();
    // The preference of texels per scene unit the texel-density render modes compare against.
    virtual float GetTexelDensityTarget();
    // Rebuilds the property bar now, so that no row keeps a property of an object that goes away.
    virtual void RefreshPropertyBar();
    virtual void ScheduleDegradationRecovery();
    virtual int GetShadowSampleCount();
    virtual void BeginWaitCursor();
    virtual void EndWaitCursor();
    virtual bool GetWarnAboutNodeEditLosses();
    virtual bool GetHighlightSelectedGeneratorsNodes();
    virtual bool GetUseSliders();
    virtual void ToggleUseSliders();
    virtual bool IsDraggingValue();
    virtual bool Reserved19();
    virtual bool Reserved20();
    virtual void RequestManipulatorUpdate();
    virtual bool IsRenderingImage();
    virtual void SetMultithreading(bool bOn);
    virtual bool Reserved21();
    virtual float GetWindowScaleFactor();
    virtual int GetEditMode();
    virtual void SetEditMode(int nMode);
    virtual void EnterGeneratorEditMode();
    virtual void EnterNodeEditMode();
    virtual bool Reserved22();
    virtual bool IsBeautyRender();
    virtual void NotifyCurvePropertyChanged(const std::string& strPropertyName);
    virtual void RemoveAllControlPoints();
    virtual float GetLineWidth();
    virtual int GetFreehandTool();
    virtual void RefreshMessageDialog();
    virtual void RenderMaterialImage(CSceneCamera* pCamera);
    virtual void RenderImage(CSceneCamera* pCamera);
    virtual void RenderPhoto(CSceneCamera* pCamera);
    // 0 "Generator", 1 "Generator (clearing the conflicting node edit)", 2 "Node", 3 cancel.
    virtual int ResolveNodeGeneratorConflict(const std::string& strMessage, const std::string& strDetail);
    virtual bool ConfirmNodeEditLoss(int nCount);
    virtual int GetFanVisibility();
    virtual void SetFanVisibility(int nVisibility);
    virtual bool WarnUnsupportedExport(int nKind);
    virtual int GetControlScheme();
    virtual bool IsRotateGesture();
    virtual bool IsPanGesture(bool bAlsoWithoutModifier);
    virtual bool IsZoomGesture(bool bAlsoWithoutModifier);
    virtual bool IsNavigationModifierDown();
    virtual bool UsesModifierNavigation();
    virtual bool UsesMiddleButtonNavigation();
    // One message text, tags and all (see EyePrintf).
    virtual void Print(const std::string& strText);
    virtual void Reserved23();
    virtual bool IsBatchMode();
    virtual void Reserved24();
    virtual void AddFavoriteProperty(const std::string& strClassName, const std::string& strPropertyName);
    virtual void RemoveFavoriteProperty(const std::string& strClassName, const std::string& strPropertyName);
    virtual void ClearFavoriteProperties(const std::string& strClassName);
    virtual std::string GetPropertyBarTab();
    // Records an undo step before pObject changes; objects that are no property containers are
    // passed on as null. bCreated: the object was just made (undo removes it).
    virtual void AddUndo(EyeBase* pObject, const std::string& strActionName, bool bCreated);
    virtual void RevertToLastUndoState();
    virtual bool IsReadingModelFile();
    virtual bool IsSavingDocument();
    virtual bool IsLoadingDocument();
    virtual bool IsRestoringUndo();
    // The action name of the undo step being restored (undo or redo); empty when none is.
    virtual std::string GetRestoringUndoName();
    virtual bool IsAutosaving();
    // A flag of the active tree window; false without one. While it is set, cards keep their second
    // list value out of the model file.
    virtual bool GetActiveTreeWindowOption();
    virtual bool Reserved25();
    // The executable's folder without a trailing separator.
    virtual std::string GetApplicationFolder();
    virtual std::string Reserved26();
    virtual std::string Reserved27();
    virtual std::string MakeRelativePath(const std::string& strPath);
    virtual std::string MakeAbsolutePath(const std::string& strPath);
    virtual bool CopyFile(const std::string& strFrom, const std::string& strTo);
    virtual bool Reserved28();
    // Returns a new[] block of nChannels x nNewWidth x nNewHeight bytes the caller delete[]s.
    virtual unsigned char* ResampleImage(int nWidth, int nHeight, int nChannels, const unsigned char* pPixels,
                                         int nNewWidth, int nNewHeight);
    virtual void Reserved29();
    virtual float GetElapsedSeconds();
    virtual float GetNormalsLength();
    virtual void* Reserved30();
    virtual void* Reserved31();
    virtual void* Reserved32();
    virtual void* Reserved33();
    virtual void* Reserved34();
    virtual void GetCameras(std::vector<Eye3dCamera*>& vCameras);
    // Types 22 (curve) and 23 (UV patch) for generator owners; null otherwise.
    virtual EyeProperty* CreateRowProperty(int nType, EyePropertyContainer* pOwner,
                                           const std::string& strName, bool bPersistent);
    virtual bool Reserved35();
    virtual bool Reserved36();
    virtual bool IsControlDown();
    virtual bool Reserved37();
    virtual bool Reserved38();
    virtual bool IsShiftDown();
    virtual bool Reserved39();
    virtual bool Reserved40();
    virtual bool IsAltDown();
    // Kind 0 left, 1 middle, 2 right.
    virtual bool IsNavigating(int nKind);
    virtual bool IsKeyDown(char cKey);
    virtual bool BeginProgress(const std::string& strTitle, int nTotal, bool bFlag);
    virtual bool StepProgress(int nStep, const std::string& strText);
    virtual void EndProgress();
    virtual bool GetMainWindowFlag();
    // The viewing direction of the active view's camera (world coordinates); (0, 1, 0) without one.
    virtual EyeVec3 GetViewDirection();
    // The world position under the mouse cursor; (0, 0, 0) without a view.
    virtual EyeVec3 GetCursorWorldPosition();
    virtual void Reserved41();
    virtual bool IsLocalManipulatorSpace();
    virtual void UpdateToolHover();
    virtual bool IsSpaceDown();
    virtual void UpdateFreehandPanel();
    virtual RTCDeviceTy* GetRayTracingDevice();
    virtual int GetWindMode();
    virtual void NotifyPropertyEdited();
    virtual bool UseBackgroundComputing();
    // An edit tool changed the model in the middle of a drag: a compute the active model put off
    // runs now (the model is flagged for compute and a redraw requested).
    virtual void ReleaseDeferredCompute();
};

// The registered application object; null until the first registration and never cleared.
extern EyeSysApp* g_pSysApp;

// The application object's document-state queries; false without an application object.
bool IsLoadingDocument();
bool IsRestoringUndo();
// Asks the application object, if there is one, for a redraw.
void RequestRedraw();

// Usage reports: the application installs the sender once; without one a report does nothing.
using TAnalyticsReporter = void (*)(const std::string& strType, const std::string& strData,
                                    const std::string& strData2);
void SetAnalyticsReporter(TAnalyticsReporter pfnReporter);
// One usage event (type, data, second data) handed to the installed sender.
void ReportAnalyticsEvent(const std::string& strType, const std::string& strData, const std::string& strData2);

// printf-style front end of EyeSysApp::Print: formats without a length limit and hands the text
// (up to its first NUL) to pApp->Print. A null or empty format prints nothing. Without an
// application object the text goes to the standard output.
void EyePrintf(EyeSysApp* pApp, const char* szFormat, ...) __attribute__((format(printf, 2, 3)));
