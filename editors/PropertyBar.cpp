/*
 * Drives a dock that shows property rows for the edited objects, the freehand tools, or a start
 * panel when nothing is edited. SetObjects stores the edited list, and RebuildRows then picks the
 * pane from the application's edit mode first and the list second. The list holds plain pointers,
 * so an object that is about to lose its properties has to be announced through the release hook,
 * which reaches the live bars from the GUI thread or a worker. Buttons either act on the active
 * tree window or run a named entry of the action map.
 */
#include "editors/PropertyBar.h"
#include "editors/FreehandWidget.h"
#include "editors/ScrollableToolbox.h"
#include "eye/EyeObject.h"
#include "eye/EyePropertyContainer.h"
#include "eye/EyeSysApp.h"
#include "model/graph/ControlPoint.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/NodeServices.h"
#include "model/tree/TreeModel.h"
#include "render/3dDisplaySystem.h"
#include "render/EditTools.h"
#include "render/TreeWindow.h"
#include "scene/EyeLight.h"
#include "scene/Fan.h"
#include "widgets/FlowLayout.h"
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <mutex>

namespace
{
// The icon folders are found relative to this path through "/../app_data/", so without an
// application object they are looked up from the working directory.
QString PropertyBarApplicationFolder()
{
    return QString::fromStdString(g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder()
                                                       : std::string("."));
}

// Null both when there is no application and when the active display system is not a tree window,
// since dynamic_cast gives null for either a null or a foreign pointer. Callers have to test the
// result.
CTreeWindow* ActiveBarTreeWindow()
{
    return g_pSysApp != nullptr ? dynamic_cast<CTreeWindow*>(g_pSysApp->GetActiveDisplaySystem()) : nullptr;
}

// The values are those SlotEditModeChanged sets: 0 generator, 1 node, 2 freehand. Without an
// application the bar behaves as in generator mode.
int ActiveEditMode()
{
    return g_pSysApp != nullptr ? g_pSysApp->GetEditMode() : 0;
}

// The bars alive now; an object about to free its properties is let go of by each of them.
std::vector<CPropertyBar*>& LiveBars()
{
    // Built on first use, so the list exists by the time the first bar registers, whatever the
    // start order of other static objects.
    static std::vector<CPropertyBar*> s_vBars;
    return s_vBars;
}

// Objects are freed on the GUI thread, or now and then on a compute worker (the node walk frees the
// nodes it removes on the calling thread once its team is done). A worker may touch no widget: it
// unbinds the bar's rows from their properties, which is plain data, while the GUI thread waits for
// the team, and the bar lets go of the row widgets on its own thread. The lock orders a worker's
// release with the GUI thread's, should both free an object during the same team.
std::recursive_mutex& ReleaseMutex()
{
    // Recursive, so a release that sets off another one on the same thread does not block on its
    // own lock.
    static std::recursive_mutex s_cMutex;
    return s_cMutex;
}

// The hook behind g_sNodeServices. The choice is made for each bar by comparing the calling thread
// with the one the bar lives on: the same thread may clear row widgets at once, another one only
// unbinds them. bObjectGoes true means the object itself dies and must leave the bar's list; false
// means only its properties are replaced or freed and the object stays edited.
void ReleaseShownRows(EyePropertyContainer* pObject, bool bObjectGoes)
{
    const std::lock_guard<std::recursive_mutex> cLock(ReleaseMutex());
    for (CPropertyBar* pBar : LiveBars())
    {
        if (QThread::currentThread() == pBar->thread())
            pBar->ReleaseRowsOf(pObject, bObjectGoes);
        else
            pBar->UnbindRowsOf(pObject, bObjectGoes);
    }
}

// The bar's contents ask for the dock's initial size of 400 x 500 pixels, whatever they hold.
class CBarContent : public QWidget
{
  public:
    explicit CBarContent(QWidget* pParent) : QWidget(pParent) {}
    QSize sizeHint() const override { return QSize(400, 500); }
};

// One button of the start panel. m_szGroup has to be one of the four group names BuildStartPanel
// creates, because the grid is looked up by it and then dereferenced. m_szSlot is the text made by
// SLOT(), so a misspelt or renamed slot compiles and only fails to connect at run time.
struct SStartButton
{
    const char* m_szGroup;
    int m_nRow;
    int m_nColumn;
    const char* m_szText;
    const char* m_szIcon;
    const char* m_szSlot;
};

// Row and column count within the group's own grid, not over the panel. A new entry needs no other
// code as long as its group and slot exist. The text of "Browse samples..." is also compared in
// BuildStartPanel, so changing it here alone would lose the wide layout of that button.
const SStartButton c_aStartButtons[] = {
    {"Edit", 0, 0, "Wind", "unselected_fan.png", SLOT(SlotEditWindProperties())},
    {"Edit", 0, 1, "Lighting", "unselected_light.png", SLOT(SlotEditLightProperties())},
    {"Edit", 1, 0, "Global properties", "unselected_tree.png", SLOT(SlotEditModelProperties())},
    {"Edit", 1, 1, "Window properties", "unselected_window.png", SLOT(SlotEditWindowProperties())},
    {"Actions", 0, 0, "Wind wizard...", "unselected_wind_wizard.png", SLOT(SlotWindWizard())},
    {"Actions", 0, 1, "Compute AO", "unselected_ao.png", SLOT(SlotAO())},
    {"Actions", 1, 0, "Randomize", "unselected_randomize.png", SLOT(SlotRandomize())},
    {"Actions", 1, 1, "Export...", "unselected_export.png", SLOT(SlotExport())},
    {"File", 0, 0, "New...", "unselected_new.png", SLOT(SlotNew())},
    {"File", 0, 1, "Open...", "unselected_open.png", SLOT(SlotOpen())},
    {"File", 2, 0, "Browse samples...", "unselected_browse.png", SLOT(SlotBrowseSamples())},
    {"Help", 0, 0, "Documentation...", "unselected_documentation.png", SLOT(SlotDocumentation())},
    {"Help", 0, 1, "Video tutorials...", "unselected_video_tutorials.png", SLOT(SlotSimpleVideoTutorials())},
    {"Help", 2, 0, "Forum...", "unselected_forum.png", SLOT(SlotForum())},
    {"Help", 2, 1, "Shop for models...", "unselected_shop.png", SLOT(SlotShop())},
};
} // namespace

// The child widgets are all made before RebuildRows runs, because that method shows, hides and
// clears them without null tests. The bar enters the live list last, so a release cannot reach it
// half built.
CPropertyBar::CPropertyBar(QWidget* pParent) : QDockWidget(pParent)
{
    setWindowTitle("Properties");
    resize(400, 500);
    setFocusPolicy(Qt::StrongFocus);

    QWidget* pContent = new CBarContent(this);
    pContent->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    pContent->setContentsMargins(3, 0, 3, 0);
    QVBoxLayout* pLayout = new QVBoxLayout(pContent);
    pLayout->setSpacing(0);
    pLayout->setContentsMargins(0, 0, 0, 0);

    BuildRibbon(pContent);
    // Exclusive, so checking one tab button of the group unchecks the one checked before.
    m_pTabGroup = new QButtonGroup(this);
    m_pTabGroup->setExclusive(true);
    BuildFilterArea(pContent);
    BuildStartPanel(pContent);

    m_pToolbox = new CScrollableToolbox(pContent);
    m_pToolbox->setObjectName("Toolbox");
    m_pToolbox->setFrameShape(QFrame::NoFrame);
    // The vertical size hint is ignored, so a long list of rows does not force its height on the
    // dock.
    m_pToolbox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    m_pToolbox->hide();

    m_pFreehandWidget = new CFreehandWidget(pContent);
    // The pane takes the dock's size as the rows do: showing it never widens the dock (and so never
    // moves the 3D view under the pointer).
    m_pFreehandWidget->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_pFreehandWidget->hide();

    // Only the toolbox and the freehand pane have a stretch factor. RebuildRows never shows both
    // together, so whichever is visible takes the height the fixed parts above leave over.
    pLayout->addWidget(m_pRibbon, 0);
    pLayout->addWidget(m_pFilterArea, 0);
    pLayout->addWidget(m_pStartPanel, 0);
    pLayout->addWidget(m_pToolbox, 1);
    pLayout->addWidget(m_pFreehandWidget, 1);
    setWidget(pContent);
    // With no objects yet this brings up the start panel, or the freehand pane if the application
    // is already in edit mode 2.
    RebuildRows();
    LiveBars().push_back(this);
    // Each bar writes the same free function here. It finds its targets through LiveBars, so the
    // hook is not tied to one bar and stays valid when this one is destroyed.
    g_sNodeServices.m_pfnReleaseShownProperties = &ReleaseShownRows;
}

// Taking the bar off the list keeps later releases from calling into a destroyed widget. The hook
// itself stays set and then simply finds one bar fewer.
CPropertyBar::~CPropertyBar()
{
    std::vector<CPropertyBar*>& vBars = LiveBars();
    vBars.erase(std::remove(vBars.begin(), vBars.end(), this), vBars.end());
}

void CPropertyBar::BuildRibbon(QWidget* pContent)
{
    m_pRibbon = new QWidget(pContent);
    m_pRibbon->setObjectName("Ribbon");
    m_pRibbon->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QHBoxLayout* pLayout = new QHBoxLayout(m_pRibbon);
    pLayout->setContentsMargins(4, 4, 4, 4);
    pLayout->setSpacing(4);
    m_pNameEdit = new QLineEdit(m_pRibbon);
    m_pNameEdit->setObjectName("NameEdit");
    // editingFinished comes on Return and again when the field loses focus, also when nothing was
    // typed. SlotNameChanged therefore compares the text with m_strNameText before it acts.
    connect(m_pNameEdit, &QLineEdit::editingFinished, this, &CPropertyBar::SlotNameChanged);
    pLayout->addWidget(m_pNameEdit);
    QHBoxLayout* pButtons = new QHBoxLayout();
    pButtons->setContentsMargins(0, 0, 0, 0);
    pButtons->setSpacing(1);
    const QString strIcons = PropertyBarApplicationFolder() + "/../app_data/Tree Window ToolBar/";
    // Makes one checkable mode button. Qt toggles a checkable button before clicked is sent, so
    // SlotEditModeChanged sets the state of all three afterwards; a click on the mode already
    // active leaves its button checked.
    auto make = [&](const char* szText, const char* szName, const char* szIcon, const char* szTip)
    {
        QPushButton* pButton = new QPushButton(QIcon(strIcons + szIcon), szText, m_pRibbon);
        pButton->setObjectName(szName);
        pButton->setFlat(true);
        pButton->setCheckable(true);
        pButton->setToolTip(szTip);
        // The size is frozen from the hint at this moment, so text and icon have to be set before
        // this line.
        pButton->setFixedSize(pButton->sizeHint());
        connect(pButton, &QPushButton::clicked, this, &CPropertyBar::SlotEditModeChanged);
        pButtons->addWidget(pButton);
        return pButton;
    };
    m_pGeneratorButton = make("Generator", "LeftRibbon", "generator_mode_icon.png",
                              "All property edits apply to the selected generator(s).  This mode affects all "
                              "of the individuals nodes\n"
                              "created by the generator(s) and allows parent curve editing.\n\nHot key: Tab");
    m_pNodeButton =
        make("Node", "MiddleRibbon", "node_edit_icon.png",
             "All property edits apply to the selected node(s).  Property edits in this mode are "
             "offsets to the\nthe value computed by the generator and should be used for fine tuning "
             "only.\n\nHot key: Tab");
    m_pFreehandButton =
        make("Freehand", "RightRibbon", "Freehand_mode_icon.png",
             "Use the freehand tools to shape and edit individual nodes manually.\n\nHot key: Tab");
    pLayout->addLayout(pButtons);
    m_pRibbon->hide();
}

void CPropertyBar::BuildFilterArea(QWidget* pContent)
{
    m_pFilterArea = new QWidget(pContent);
    QVBoxLayout* pLayout = new QVBoxLayout(m_pFilterArea);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    m_pTabLayout = new CFlowLayout(2, 2, 2);
    pLayout->addLayout(m_pTabLayout);
    QHBoxLayout* pSearch = new QHBoxLayout();
    pSearch->setContentsMargins(2, 2, 2, 2);
    pSearch->setSpacing(0);
    m_pFilterString = new QLineEdit(m_pFilterArea);
    m_pFilterString->setObjectName("m_pFilterString");
    m_pFilterString->setPlaceholderText("Search properties...");
    // textEdited is sent for typing only, not for setText. Code that changes the filter text
    // itself has to apply the filter itself.
    connect(m_pFilterString, &QLineEdit::textEdited, this, &CPropertyBar::SlotFilterChanged);
    QLabel* pIcon = new QLabel(m_pFilterString);
    pIcon->setObjectName("FilterIcon");
    QToolButton* pClear = new QToolButton(m_pFilterArea);
    pClear->setObjectName("pClearFilterString");
    connect(pClear, &QToolButton::clicked, this, &CPropertyBar::ClearFilter);
    pSearch->addWidget(m_pFilterString);
    pSearch->addWidget(pClear);
    pLayout->addLayout(pSearch);
    m_pFilterArea->hide();
}

void CPropertyBar::BuildStartPanel(QWidget* pContent)
{
    m_pStartPanel = new QWidget(pContent);
    m_pStartPanel->setObjectName("SimpleWidget");
    m_pStartPanel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QVBoxLayout* pLayout = new QVBoxLayout(m_pStartPanel);
    pLayout->setContentsMargins(0, 0, 0, 0);
    // Keyed by std::string, so the table's group names are matched by their characters and not by
    // the address of the literal.
    std::map<std::string, QGridLayout*> mapGrids;
    for (const char* szGroup : {"Edit", "Actions", "File", "Help"})
    {
        QGroupBox* pGroup = new QGroupBox(szGroup, m_pStartPanel);
        mapGrids[szGroup] = new QGridLayout(pGroup);
        pLayout->addWidget(pGroup);
        if (std::string(szGroup) == "Edit")
            m_pEditGroup = pGroup;
        else if (std::string(szGroup) == "Actions")
            m_pActionsGroup = pGroup;
    }
    pLayout->addStretch(1);
    const QString strIcons = PropertyBarApplicationFolder() + "/../app_data/Property Bar/";
    for (const SStartButton& rButton : c_aStartButtons)
    {
        QGridLayout* pGrid = mapGrids[rButton.m_szGroup];
        QPushButton* pButton =
            new QPushButton(QIcon(strIcons + rButton.m_szIcon), rButton.m_szText, pGrid->parentWidget());
        pButton->setObjectName("SimpleModeButton");
        pButton->setIconSize(QSize(22, 25));
        // The string form of connect is needed because the slot comes from the table as text.
        connect(pButton, SIGNAL(clicked()), this, rButton.m_szSlot);
        // "Browse samples..." spans the whole row.
        if (std::string(rButton.m_szText) == "Browse samples...")
            pGrid->addWidget(pButton, rButton.m_nRow, rButton.m_nColumn, 1, -1);
        else
            pGrid->addWidget(pButton, rButton.m_nRow, rButton.m_nColumn);
    }
    // Both groups need an open window to act on. RebuildRows enables them once the application has
    // an active display system.
    m_pEditGroup->setEnabled(false);
    m_pActionsGroup->setEnabled(false);
}

// Replaces the edited objects and rebuilds tabs, rows, name field and title. m_strClassName is
// kept only when all objects share one class: two generators give their class name, a generator
// and a light give an empty string. An empty list clears everything and leads to the start panel.
void CPropertyBar::SetObjects(const std::vector<EyePropertyContainer*>& vObjects, bool bRefreshName)
{
    // Compared before the new list is stored; afterwards the two would be equal. Order counts, so
    // the same objects in another order are a change.
    const bool bChanged = vObjects != m_vObjects;
    m_vObjects = vObjects;
    m_strClassName.clear();
    if (!m_vObjects.empty())
    {
        m_strClassName = m_vObjects.front()->GetClassName();
        for (size_t n = 1; n < m_vObjects.size(); ++n)
            if (m_vObjects[n]->GetClassName() != m_strClassName)
            {
                m_strClassName.clear();
                break;
            }
    }
    RebuildTabStrip();
    RebuildRows();

    m_pNameEdit->clear();
    m_pNameEdit->setEnabled(false);
    if (m_vObjects.empty())
        m_pToolbox->Clear();
    else
    {
        if (bChanged)
            g_bVarianceMode = false;
        EyePropertyContainer* pFirst = m_vObjects.front();
        if ((bChanged || bRefreshName) && !pFirst->GetName().empty())
        {
            if (CNode* pNode = dynamic_cast<CNode*>(pFirst))
            {
                // A node is shown under its generator's name with a suffix, and the field stays
                // disabled because that text is no name of the node. With a generator called
                // "Branches", one selected node reads "Branches node" and three read "Branches
                // nodes".
                CGenerator* pGenerator = pNode->GetGenerator();
                const std::string strName = pGenerator != nullptr ? pGenerator->GetName() : pFirst->GetName();
                m_pNameEdit->setText(
                    QString::fromStdString(strName + (m_vObjects.size() >= 2 ? " nodes" : " node")));
            }
            else
            {
                m_pNameEdit->setText(QString::fromStdString(pFirst->GetName()));
                m_pNameEdit->setEnabled(true);
            }
        }
    }
    // The reference SlotNameChanged compares with, so leaving the field untouched records no undo
    // step.
    m_strNameText = m_pNameEdit->text();
    setWindowTitle(m_vObjects.size() >= 2 ? QString("Properties (%1 selected)").arg(m_vObjects.size())
                                          : QString("Properties"));
}

// Edit mode 2 wins over everything: the freehand pane shows even with nothing edited. Otherwise an
// empty list gives the start panel, and a filled one gives ribbon, filter and rows. Old rows are
// cleared before any of this, and variance mode ends with each rebuild.
void CPropertyBar::RebuildRows()
{
    const int nMode = ActiveEditMode();
    m_pToolbox->m_bNodeEditMode = nMode != 0;
    m_pToolbox->Clear();
    m_mapRows.clear();
    // Cancels a FinishUnbinding still waiting in the event queue. It would otherwise throw away
    // the rows made below.
    m_bRowsUnbound = false;
    g_bVarianceMode = false;
    if (nMode == 2)
    {
        m_pToolbox->Clear();
        m_pToolbox->hide();
        m_pStartPanel->hide();
        m_pFreehandWidget->SyncToolPane();
        m_pFreehandWidget->show();
        m_pRibbon->show();
    }
    else if (m_vObjects.empty())
    {
        m_pRibbon->hide();
        m_pToolbox->hide();
        m_pFreehandWidget->hide();
        m_pFilterArea->hide();
        // The start panel also shows with a window open but nothing selected. In that case the
        // Edit and Actions buttons have something to work on.
        const bool bWindow = g_pSysApp != nullptr && g_pSysApp->GetActiveDisplaySystem() != nullptr;
        m_pEditGroup->setEnabled(bWindow);
        m_pActionsGroup->setEnabled(bWindow);
        m_pStartPanel->show();
        m_pToolbox->m_pHighlighted = nullptr;
    }
    else
    {
        m_pFreehandWidget->hide();
        m_pStartPanel->hide();
        m_pToolbox->show();
        m_pFilterArea->show();
        m_pRibbon->show();
    }
    // Depends on the list alone, so rows are built in freehand mode too, where the toolbox holding
    // them is hidden.
    if (!m_vObjects.empty())
        BuildRows();
    m_pToolbox->ApplyPendingHighlight();
    // A name changed elsewhere (an undo, the generation editor) shows at once, unless the user is
    // typing one.
    if (!m_vObjects.empty() && m_pNameEdit->isEnabled() && !m_pNameEdit->isModified() &&
        dynamic_cast<CNode*>(m_vObjects.front()) == nullptr)
    {
        // setText also resets the field's modified flag, so the next rebuild may refresh the name
        // again.
        m_pNameEdit->setText(QString::fromStdString(m_vObjects.front()->GetName()));
        m_strNameText = m_pNameEdit->text();
    }
}

void CPropertyBar::RefreshValues()
{
    m_pToolbox->RefreshValues();
}

void CPropertyBar::SetGroupStacking(bool bOn)
{
    m_pToolbox->SetGroupStacking(bOn);
}

bool CPropertyBar::HasControlPoint() const
{
    for (EyePropertyContainer* pObject : m_vObjects)
        if (dynamic_cast<CControlPoint*>(pObject) != nullptr)
            return true;
    return false;
}

// The release on the bar's own thread. An object that is not edited here changes nothing. With
// bForget the object leaves the list and the rows go in any case; without it the object stays
// listed, and a bar that has no rows is left alone, which saves a needless update request.
void CPropertyBar::ReleaseRowsOf(EyePropertyContainer* pObject, bool bForget)
{
    const auto it = std::find(m_vObjects.begin(), m_vObjects.end(), pObject);
    if (it == m_vObjects.end())
        return;
    if (bForget)
        m_vObjects.erase(it);
    else if (m_mapRows.empty() && m_pToolbox->GetItems().isEmpty())
        return;
    DropRows();
}

void CPropertyBar::DropRows()
{
    // The pooled rows drop their bound properties; the other edited objects stay.
    m_pToolbox->Clear();
    m_mapRows.clear();
    // The rows are not rebuilt on the spot, since the caller is still in the middle of freeing the
    // object. The application is asked for the update instead.
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(true, false);
}

// The release on a foreign thread, the counterpart of ReleaseRowsOf. It changes only the object
// list and the rows' bindings and leaves the widgets and m_mapRows to FinishUnbinding. The caller
// holds ReleaseMutex.
void CPropertyBar::UnbindRowsOf(EyePropertyContainer* pObject, bool bForget)
{
    const auto it = std::find(m_vObjects.begin(), m_vObjects.end(), pObject);
    if (it == m_vObjects.end())
        return;
    if (bForget)
        m_vObjects.erase(it);
    // All pooled rows are unbound, whichever object they show, so none can still refer to the
    // properties being freed.
    for (CScrollableToolboxItem* pRow : m_pToolbox->GetAllPooledRows())
        pRow->m_vBoundProperties.clear();
    // exchange returns the former value, so only the first release posts the call. If a worker
    // frees three edited objects in a row, the first finds false and queues FinishUnbinding, the
    // other two find true and queue nothing. The queued form runs on the bar's thread, and Qt
    // drops it if the bar is destroyed first.
    if (!m_bRowsUnbound.exchange(true))
        QMetaObject::invokeMethod(
            this, [this] { FinishUnbinding(); }, Qt::QueuedConnection);
}

// Runs from the event loop of the bar's thread. Resetting the flag here lets the next foreign
// release queue a new call.
void CPropertyBar::FinishUnbinding()
{
    // A rebuild since the rows were unbound has made them anew.
    if (m_bRowsUnbound.exchange(false))
        DropRows();
}

// Gives the typed name to every edited object, not just the first. Nothing happens for a disabled
// field (nodes, mixed with no name to edit), an unchanged text or an empty list.
void CPropertyBar::SlotNameChanged()
{
    if (!m_pNameEdit->isEnabled() || m_pNameEdit->text() == m_strNameText || m_vObjects.empty())
        return;
    const std::string strName = m_pNameEdit->text().toStdString();
    // A rename is an edit like any other: one undo step, each renamed object recorded first.
    for (EyePropertyContainer* pObject : m_vObjects)
        if (g_pSysApp != nullptr)
            g_pSysApp->AddUndo(pObject, "rename", false);
    for (EyePropertyContainer* pObject : m_vObjects)
        pObject->SetName(strName);
    // Read back from the object instead of kept from the typed text, so field and reference text
    // match the name the object really has now.
    m_pNameEdit->setText(QString::fromStdString(m_vObjects.front()->GetName()));
    m_strNameText = m_pNameEdit->text();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestUpdate(0);
}

// Has to be reached through a button's clicked signal. A direct call has no sender, so all three
// buttons would be unchecked and mode 0 chosen.
void CPropertyBar::SlotEditModeChanged()
{
    QPushButton* pSender = qobject_cast<QPushButton*>(sender());
    for (QPushButton* pButton : {m_pGeneratorButton, m_pNodeButton, m_pFreehandButton})
        pButton->setChecked(pButton == pSender);
    const int nMode = m_pNodeButton->isChecked() ? 1 : (m_pFreehandButton->isChecked() ? 2 : 0);
    if (g_pSysApp != nullptr)
        g_pSysApp->SetEditMode(nMode);
}

// Looks the name up with find, so an unknown name adds no entry to the map. A name without an
// entry, or one with an empty action, does nothing.
void CPropertyBar::RunAction(const std::string& strName)
{
    auto it = m_mapActions.find(strName);
    if (it != m_mapActions.end() && it->second)
        it->second();
}

void CPropertyBar::Prefs()
{
    RunAction("Preferences");
}

// The flag is global and RebuildRows switches it off, so the mode lasts until the next rebuild.
// The rows are kept and only their values are refreshed.
void CPropertyBar::VarianceMode(bool bState)
{
    g_bVarianceMode = bState;
    RefreshValues();
}

void CPropertyBar::SlotModeChanged(int nMode)
{
    // Mode 0 is the basic mode. The setting is stored before the updates below, so whatever reads
    // it during the rebuild finds the new value.
    QSettings().setValue("preferences/m_bBasicMode", nMode == 0);
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->SelectionChanged(false);
        g_pSysApp->RequestPropertyBarUpdate(true, false);
    }
    RebuildRows();
}

void CPropertyBar::SlotToggleSliders(bool bOn)
{
    // The application offers only a toggle, so the wanted state is compared first. Without this
    // test, asking for sliders while they are on would turn them off.
    if (g_pSysApp == nullptr || bOn == g_pSysApp->GetUseSliders())
        return;
    g_pSysApp->ToggleUseSliders();
    RebuildRows();
}

// 0 wind, 1 light, 2 the model's root generator.
void CPropertyBar::SelectFromWindow(int nWhich)
{
    CTreeWindow* pWindow = ActiveBarTreeWindow();
    if (pWindow == nullptr)
        return;
    // g_pSysApp needs no test here: ActiveBarTreeWindow returns null without an application, and
    // the method has then already returned.
    g_pSysApp->SetAllSelected(false);
    CTreeModel& rModel = pWindow->m_cTreeModel;
    EyeSandboxIcon* pObject = nullptr;
    if (nWhich == 0)
        pObject = rModel.m_pFan;
    else if (nWhich == 1)
        pObject = rModel.m_pLight;
    else
        pObject = rModel.FindTreeGenerator();
    if (pObject == nullptr)
        return;
    // The selection is reported once, after the old one is cleared and the new object is marked,
    // so listeners do not see the state in between.
    pObject->SetSelected(true);
    g_pSysApp->SelectionChanged(false);
}

void CPropertyBar::SlotEditWindowProperties()
{
    if (g_pSysApp != nullptr)
        g_pSysApp->ShowWindowProperties();
}

void CPropertyBar::SlotEditModelProperties()
{
    SelectFromWindow(2);
}

void CPropertyBar::SlotEditWindProperties()
{
    SelectFromWindow(0);
}

void CPropertyBar::SlotEditLightProperties()
{
    SelectFromWindow(1);
}

// Calls the fan of the active model directly and not through the action map. Without a tree
// window, or with a model that has no fan, the click does nothing.
void CPropertyBar::SlotWindWizard()
{
    if (CTreeWindow* pWindow = ActiveBarTreeWindow();
        pWindow != nullptr && pWindow->m_cTreeModel.m_pFan != nullptr)
        pWindow->m_cTreeModel.m_pFan->RunWindWizard();
}

void CPropertyBar::SlotAO()
{
    RunAction("AO");
}

void CPropertyBar::SlotRandomize()
{
    if (ActiveBarTreeWindow() == nullptr)
    {
        // In batch mode the modal box is left out, as it would wait for an answer and hold up the
        // run.
        if (g_pSysApp == nullptr || !g_pSysApp->IsBatchMode())
            QMessageBox::information(
                this, "No Tree Model Open",
                "There is currently no tree model open to randomize.  Please use the 'Open "
                "a sample tree' button above to open a model.",
                QMessageBox::Ok);
        return;
    }
    RunAction("Randomize");
}

void CPropertyBar::SlotNew()
{
    RunAction("New");
}

void CPropertyBar::SlotOpen()
{
    RunAction("Open");
}

void CPropertyBar::SlotBrowseSamples()
{
    RunAction("BrowseSamples");
}

// The "Url:" prefix is part of the key in the action map. This slot opens nothing itself, and
// whoever fills the map has to use exactly the same name.
void CPropertyBar::SlotDocumentation()
{
    RunAction("Url:Documentation");
}

void CPropertyBar::SlotSimpleVideoTutorials()
{
    RunAction("Url:VideoTutorials");
}

void CPropertyBar::SlotExport()
{
    RunAction("Export");
}

void CPropertyBar::SlotGrowthWizard() {}

void CPropertyBar::SlotSimpleTessary() {}

void CPropertyBar::SlotSimpleUnreal() {}

void CPropertyBar::SlotShop()
{
    RunAction("Url:Shop");
}

void CPropertyBar::SlotForum()
{
    RunAction("Url:Forum");
}
