// The generation editor's object: identity, settings, attachment to a model, keys and the small
// commands that are no menus.
#include "editors/GenerationEditor.h"

#include "eye/EyeSysApp.h"
#include "generators/leaf/LeafNode.h"
#include "generators/spine/SpineNode.h"
#include "generators/subdiv/SubDivNode.h"
#include "model/file/TreeDocument.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/Node.h"
#include "model/tree/TreeModel.h"
#include "render/TreeWindow.h"
#include "scene/CollisionObject.h"
#include "widgets/UpgradeDialog.h"

#include <QColor>
#include <QCursor>
#include <QKeyEvent>
#include <QOpenGLWidget>
#include <QSettings>
#include <QVariant>

#include <algorithm>

// Turns key presses and menu commands into changes on one attached tree model, and keeps the
// editor's view options in the settings store. The constructor reads the settings before a model
// exists; SetTreeModel then forgets what pointed into the former model and lays out the new one.
// The view options are static and so shared by every editor, while the times mode belongs to each
// object. Clipboard keys go to the active display system, found by dynamic_cast, and the remaining
// commands work on the model directly. Colour and visibility changes record undo before they touch
// an object, since the record has to hold the state before the change.
bool CGenerationEditor::s_bLandscape = false;
bool CGenerationEditor::s_bAutoOrient = true;
bool CGenerationEditor::s_bShowAllNames = true;
bool CGenerationEditor::s_bCompact = false;
bool CGenerationEditor::s_bContextMenuIdle = true;

namespace
{
// The orientation keys. The older pair is read only while the newer one is absent, and is then
// moved over to the newer pair, so that one pair of keys holds the choice from then on.
const char* const c_szLandscapeKey = "preferences/gen_ed_landscape";
const char* const c_szAutoOrientKey = "preferences/gen_ed_auto_orient";
const char* const c_szOldLandscapeKey = "preferences/generation_editor_landscape";
const char* const c_szOldAutoOrientKey = "preferences/generation_editor_auto_landscape";
const char* const c_szShowAllNamesKey = "preferences/gen_ed_show_all_names";
const char* const c_szCompactKey = "preferences/gen_ed_compact";
const char* const c_szTimesKey = "preferences/gen_ed_times";

// A boolean key when the store holds it, read as QVariant reads a boolean: any text but an empty one,
// "0" and "false" (any case) is true, any number but 0.
void ReadBoolKey(QSettings& rSettings, const char* szKey, bool& rbValue)
{
    // An absent key leaves rbValue as it was, so the value already held acts as the default and
    // several keys can be read into one variable in order of priority.
    if (rSettings.contains(szKey))
        rbValue = rSettings.value(szKey).toBool();
}
} // namespace

CGenerationEditor::CGenerationEditor()
{
    setObjectName("Generation Editor");
    SetName("Generation Editor");
    QSettings cSettings;
    // This refreshes the static options for every editor, not only the one being built.
    ReadSettings(cSettings);
    if (g_pSysApp != nullptr)
        m_fLineWidth = g_pSysApp->GetLineWidth();
}

CGenerationEditor::~CGenerationEditor()
{
    // Both cursors start as null and deleting null does nothing, so an editor that never made them
    // needs no check.
    delete m_pCursorGrab;
    delete m_pCursorPoint;
}

EyeGuid CGenerationEditor::GetClassGuid() const
{
    static const unsigned char s_aBytes[16] = {0x5C, 0x1E, 0x2B, 0x7A, 0x93, 0x4D, 0x0F, 0x46,
                                               0xA8, 0x61, 0x3E, 0xD2, 0x17, 0x9B, 0x44, 0xC0};
    return EyeGuid::FromBytes(s_aBytes);
}

std::string CGenerationEditor::GetClassName() const
{
    return "GenerationEditor";
}

// ---------------------------------------------------------------------------------------------
// Settings

void CGenerationEditor::ResetSettings()
{
    // These values repeat the static initialisers at the top and have to be changed together with
    // them. The times mode is a member, which a static method cannot reach, so it keeps its value.
    s_bLandscape = false;
    s_bAutoOrient = true;
    s_bShowAllNames = true;
    s_bCompact = false;
}

void CGenerationEditor::ReadSettings(QSettings& rSettings)
{
    // Settings written by older versions: read once, then kept under the newer keys.
    const bool bHasNewLandscape = rSettings.contains(c_szLandscapeKey);
    const bool bHasNewAuto = rSettings.contains(c_szAutoOrientKey);
    // Each older key stands in for its own newer key alone. With only the older landscape key
    // stored as true, s_bLandscape becomes true here, the later read of the newer key finds
    // nothing and keeps it, and the last block stores it under the newer key.
    if (!bHasNewLandscape)
        ReadBoolKey(rSettings, c_szOldLandscapeKey, s_bLandscape);
    if (!bHasNewAuto)
        ReadBoolKey(rSettings, c_szOldAutoOrientKey, s_bAutoOrient);
    ReadBoolKey(rSettings, c_szShowAllNamesKey, s_bShowAllNames);
    ReadBoolKey(rSettings, c_szCompactKey, s_bCompact);
    ReadBoolKey(rSettings, c_szLandscapeKey, s_bLandscape);
    ReadBoolKey(rSettings, c_szAutoOrientKey, s_bAutoOrient);
    if (rSettings.contains(c_szTimesKey))
    {
        // toInt returns 0 for text that is no number, which would pass for mode 0; bOk tells the
        // two apart. A stored 2 is taken, while 7 or "abc" gives the warning and mode 0.
        bool bOk = false;
        const int nMode = rSettings.value(c_szTimesKey).toInt(&bOk);
        if (bOk && nMode >= 0 && nMode <= 3)
            SetTimesMode(nMode);
        else
        {
            EyePrintf(g_pSysApp, "<warning>The setting %s holds no usable value; the default is used.\n",
                      c_szTimesKey);
            SetTimesMode(0);
        }
    }
    // One older key is enough to rewrite the whole pair. This has to follow the reads above,
    // because it stores the values they settled on and then removes their source.
    if (rSettings.contains(c_szOldLandscapeKey) || rSettings.contains(c_szOldAutoOrientKey))
    {
        rSettings.setValue(c_szLandscapeKey, s_bLandscape);
        rSettings.setValue(c_szAutoOrientKey, s_bAutoOrient);
        rSettings.remove(c_szOldLandscapeKey);
        rSettings.remove(c_szOldAutoOrientKey);
    }
}

// The method is static, so the caller passes in the times mode, which lives in an editor object.
void CGenerationEditor::WriteSettings(QSettings& rSettings, int nTimesMode)
{
    rSettings.setValue(c_szLandscapeKey, s_bLandscape);
    rSettings.setValue(c_szAutoOrientKey, s_bAutoOrient);
    rSettings.remove(c_szOldLandscapeKey);
    rSettings.remove(c_szOldAutoOrientKey);
    rSettings.setValue(c_szShowAllNamesKey, s_bShowAllNames);
    rSettings.setValue(c_szCompactKey, s_bCompact);
    rSettings.setValue(c_szTimesKey, nTimesMode);
}

void CGenerationEditor::SetTimesMode(int nMode)
{
    // An out-of-range mode becomes 0 and is not clamped to the nearest end: 4 gives 0, not 3.
    m_eTimesMode = (nMode >= 0 && nMode <= 3) ? nMode : 0;
}

// ---------------------------------------------------------------------------------------------
// Display-system operations and attachment

void CGenerationEditor::SetSize(int32_t nWidth, int32_t nHeight)
{
    EyeDisplaySystem::SetSize(nWidth, nHeight);
    // The grid needs the new map size before the aspect fit below, which would otherwise work from
    // the old proportions.
    m_cGrid.SetMapSize(nWidth, nHeight);
    // The view keeps its height and takes the width of the new aspect.
    m_cGrid.MatchAspectWidth();
}

void CGenerationEditor::Activate()
{
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(0);
}

void CGenerationEditor::Zoom(int32_t)
{
    ZoomAll();
}

void CGenerationEditor::SetTreeModel(CTreeModel* pModel)
{
    // The hover, press, drag, drop-slot and marker state below can refer to objects of the former
    // model, so it is cleared before the new model is laid out. A null model takes the same path
    // and skips only the layout.
    m_pTreeModel = pModel;
    m_pHoverGenerator = nullptr;
    m_pHoverMessageGenerator = nullptr;
    m_pHoverForceMarker = nullptr;
    m_pPressedGenerator = nullptr;
    m_bGeneratorPressed = false;
    m_mapDragged.clear();
    m_vDropSlots.clear();
    m_vForceMarkers.clear();
    if (m_pTreeModel != nullptr)
        LayoutGenerators();
    // Framing works from the layout bounds, so it has to come after the layout.
    ZoomAll();
}

bool CGenerationEditor::HasSelectedGenerators() const
{
    return m_pTreeModel != nullptr && m_pTreeModel->AnySelected();
}

void CGenerationEditor::BackgroundColorChanged(QColor cColor)
{
    if (m_pTreeModel != nullptr)
    {
        // Asked once before the loop, so that all selected generators are treated alike. While the
        // colour picker's undo step is open the answer is false, and further picks join that step.
        const bool bRecord = IconColorRecordsUndo();
        // The colour's own alpha is dropped: a half-transparent pure red becomes 1, 0, 0, 1.
        const float afColor[4] = {static_cast<float>(cColor.redF()), static_cast<float>(cColor.greenF()),
                                  static_cast<float>(cColor.blueF()), 1.0f};
        for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
        {
            if (pGenerator == nullptr || !pGenerator->IsSelected())
                continue;
            if (bRecord && g_pSysApp != nullptr)
                g_pSysApp->AddUndo(pGenerator, "icon color", false);
            pGenerator->SetBackgroundIconColor(afColor);
        }
    }
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(0);
}

void CGenerationEditor::OnKeyPress(QKeyEvent* pEvent)
{
    if (m_pTreeModel == nullptr || pEvent == nullptr)
        return;
    const Qt::KeyboardModifiers eModifiers = pEvent->modifiers();
    const bool bCtrl = (eModifiers & Qt::ControlModifier) != 0;
    const bool bShift = (eModifiers & Qt::ShiftModifier) != 0;
    EyeDisplaySystem* pActive = g_pSysApp != nullptr ? g_pSysApp->GetActiveDisplaySystem() : nullptr;
    // dynamic_cast of a null pointer gives null, so pDocument is null both without an application
    // and when the active display system is no document. The clipboard cases test it before use.
    CTreeDocument* pDocument = dynamic_cast<CTreeDocument*>(pActive);
    switch (pEvent->key())
    {
    case Qt::Key_A:
        ZoomAll();
        break;
    case Qt::Key_C:
        if (bCtrl)
        {
            if (pDocument != nullptr)
                pDocument->CopySelection(nullptr, false);
        }
        else if (eModifiers == Qt::NoModifier)
        {
            // The plain key demands that no modifier is held, so Shift+C does nothing here. The
            // layout places visible generators only and has to run again after the model changes
            // what is shown.
            m_pTreeModel->Conceal();
            LayoutGenerators();
        }
        break;
    case Qt::Key_X:
        if (bCtrl)
        {
            // Cutting asks for a tree window as the active display system, where copying asks for
            // a document.
            if (dynamic_cast<CTreeWindow*>(pActive) != nullptr)
                SlotCut();
        }
        else if (eModifiers == Qt::NoModifier)
        {
            m_pTreeModel->Expose();
            LayoutGenerators();
        }
        break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // The default argument is true, so the key also deletes the tree window's other selected
        // scene objects, not only generators and links.
        DeleteSelected();
        break;
    case Qt::Key_Left:
        // Left and Right step among siblings, Up goes to the first child and Down to the parent.
        // The mapping is the same in portrait and landscape.
        StepSelection(2);
        break;
    case Qt::Key_Right:
        StepSelection(1);
        break;
    case Qt::Key_Up:
        StepSelection(4);
        break;
    case Qt::Key_Down:
        StepSelection(0);
        break;
    case Qt::Key_D:
        if (bCtrl)
            DuplicateSelected();
        else if (bShift)
        {
            // Descendants are gathered first and selected afterwards, so the walk over the list
            // sees only the selection the user made. The application is told once, after the whole
            // selection stands.
            std::vector<CGenerator*> vDescendants;
            for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
                if (pGenerator->IsSelected())
                    m_pTreeModel->GetDescendants(pGenerator, vDescendants);
            for (CGenerator* pGenerator : vDescendants)
                pGenerator->SetSelected(true);
            if (g_pSysApp != nullptr)
                g_pSysApp->SelectionChanged(false);
        }
        break;
    case Qt::Key_E:
    case Qt::Key_Q:
    case Qt::Key_R:
    case Qt::Key_W:
    case Qt::Key_Tab:
        // Manipulator and edit-mode keys work while the editor has the focus.
        if (CQtGuiLayer* pLayer = dynamic_cast<CQtGuiLayer*>(pActive))
            pLayer->OnKeyPress(pEvent);
        break;
    case Qt::Key_H:
        ToggleVisibility();
        break;
    case Qt::Key_I:
        m_pTreeModel->ApplyVisibilityCommand(1);
        break;
    case Qt::Key_L:
        if (bShift)
            SlotSelectAllLike();
        else
            m_pTreeModel->ToggleGeneratorLock();
        break;
    case Qt::Key_T:
        m_pTreeModel->ToggleHandDrawnTarget();
        break;
    case Qt::Key_V:
        if (bCtrl && pDocument != nullptr)
        {
            if (bShift)
                pDocument->PasteInto();
            else
            {
                pDocument->Paste(nullptr);
                LayoutGenerators();
            }
        }
        break;
    case Qt::Key_F2:
        if (g_pSysApp != nullptr)
            g_pSysApp->RenameSelected();
        break;
    default:
        break;
    }
    // Reached after every key, handled or not, once a model and an event are present.
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(0);
}

// ---------------------------------------------------------------------------------------------
// Graph queries and small commands

void CGenerationEditor::UpdateHasDescendants()
{
    if (m_pTreeModel == nullptr)
        return;
    // All flags are cleared first, because a generator that lost its last child link is reached by
    // no link in the second loop and would keep a stale true.
    for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
        if (pGenerator != nullptr)
            pGenerator->m_bHasDescendants = false;
    for (CLink* pLink : m_pTreeModel->m_vLinks)
        if (pLink != nullptr && pLink->GetParent() != nullptr)
            pLink->GetParent()->m_bHasDescendants = true;
}

bool CGenerationEditor::FindLegacyGenerators(bool* pbSpine, bool* pbLeaf)
{
    if (m_pTreeModel == nullptr)
        return false;
    bool bFound = false;
    for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
    {
        CNode* pTemplate = pGenerator != nullptr ? pGenerator->GetTemplateNode() : nullptr;
        if (pTemplate == nullptr)
            continue;
        // Subdivision templates count as the spine kind, so both raise the same flag.
        const bool bSpineKind = dynamic_cast<CSpineNode*>(pTemplate) != nullptr ||
                                dynamic_cast<CSubDivNode*>(pTemplate) != nullptr;
        const bool bLeafKind = dynamic_cast<CLeafNode*>(pTemplate) != nullptr;
        if (!bSpineKind && !bLeafKind)
            continue;
        // Set before the selection test, because the result speaks of the whole model and the
        // flags only of selected generators. An unselected leaf generator beside a selected spine
        // generator returns true and sets only *pbSpine.
        bFound = true;
        if (!pGenerator->IsSelected())
            continue;
        if (bSpineKind && pbSpine != nullptr)
            *pbSpine = true;
        if (bLeafKind && pbLeaf != nullptr)
            *pbLeaf = true;
    }
    return bFound;
}

void CGenerationEditor::SlotUpgradeLegacyGenerators()
{
    // FindLegacyGenerators only ever sets the flags, so they have to start as false.
    bool bSpine = false, bLeaf = false;
    FindLegacyGenerators(&bSpine, &bLeaf);
    // The flags are tested instead of the returned value, since legacy generators that are not
    // selected are no reason to ask. Without a model both flags stay false, so this return also
    // covers a null m_pTreeModel and the code below can use it unchecked.
    if (!bSpine && !bLeaf)
        return;
    UpgradeDialog cDialog(bSpine, bLeaf, m_pWidget != nullptr ? m_pWidget->window() : nullptr);
    // A batch run never opens the dialog, yet the dialog object still exists and its initial
    // choices are read below. Without an application the user is asked.
    const bool bAsk = g_pSysApp == nullptr || !g_pSysApp->IsBatchMode();
    if (bAsk && cDialog.exec() != QDialog::Accepted)
        return;
    // The replaced generators are gone once the run returns: nothing here may point at them.
    m_pHoverGenerator = nullptr;
    m_pHoverMessageGenerator = nullptr;
    m_pHoverForceMarker = nullptr;
    // The dragged map is keyed by generator pointers, so it has to be emptied before the upgrade
    // as well.
    EndDrag();
    m_pTreeModel->UpgradeLegacyGenerators(cDialog.CreateCaps(), cDialog.CreateFronds(),
                                          cDialog.EnableExtensions(), cDialog.FavourIndividualLeaves());
    // The upgrade replaces generators, so the flags are rebuilt from the links before the graph is
    // arranged again.
    UpdateHasDescendants();
    ArrangeGenerators();
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestMaterialPaneRefresh();
        g_pSysApp->RequestMeshPaneRefresh(1);
        g_pSysApp->SelectionChanged(true);
        g_pSysApp->RequestUpdate(1);
    }
}

void CGenerationEditor::ToggleVisibility()
{
    if (m_pTreeModel == nullptr)
        return;
    bool bAny = false;
    for (CGenerator* pGenerator : m_pTreeModel->m_vGenerators)
    {
        if (pGenerator == nullptr || !pGenerator->IsSelected())
            continue;
        bAny = true;
        if (g_pSysApp != nullptr)
            g_pSysApp->AddUndo(pGenerator, "toggle visibility", false);
        pGenerator->ToggleHidden();
        // Descendants of a collapsed generator take its new state instead of flipping their own.
        // If one child was hidden and another shown when the generator is hidden, both end up
        // hidden. This relies on the generator having been toggled already.
        if (pGenerator->m_bCollapsed)
        {
            std::vector<CGenerator*> vDescendants;
            m_pTreeModel->GetDescendants(pGenerator, vDescendants);
            for (CGenerator* pDescendant : vDescendants)
            {
                if (g_pSysApp != nullptr)
                    g_pSysApp->AddUndo(pDescendant, "toggle visibility", false);
                pDescendant->SetHidden(pGenerator->IsHidden());
            }
        }
        pGenerator->InvalidatePlacement();
        m_pTreeModel->SetNeedsCompute();
        if (pGenerator->IsPrepassGenerator())
        {
            pGenerator->InvalidateAllNodes();
            m_pTreeModel->InvalidatePrepassGenerators(pGenerator);
        }
    }
    // Selected scene objects flip too: forces, then collision objects.
    std::vector<EyeDisplayObject*> vSceneObjects(m_pTreeModel->m_vForces.begin(),
                                                 m_pTreeModel->m_vForces.end());
    // Both lists are copied into one of their common base type, so a single loop serves forces and
    // collision objects.
    vSceneObjects.insert(vSceneObjects.end(), m_pTreeModel->m_vCollisionObjects.begin(),
                         m_pTreeModel->m_vCollisionObjects.end());
    for (EyeDisplayObject* pObject : vSceneObjects)
    {
        if (pObject == nullptr || !pObject->IsSelected())
            continue;
        bAny = true;
        if (g_pSysApp != nullptr)
        {
            g_pSysApp->RequestRedraw();
            g_pSysApp->AddUndo(pObject, "toggle visibility", false);
        }
        pObject->ToggleHidden();
    }
    // bAny covers generators and scene objects together, so one update follows the whole command
    // and none when nothing was selected.
    if (bAny && g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(1);
}

void CGenerationEditor::StepSelection(int nMode)
{
    if (m_pTreeModel == nullptr)
        return;
    // The model moves the selection along the graph as the tree window's arrow keys do.
    m_pTreeModel->ExtendSelection(nMode);
    // The newly selected icon may lie outside the view, so it is revealed after the selection has
    // moved.
    RevealSelected();
}
