// The generation-message pop-up of a tree window.
#include "editors/MessageDialog.h"

#include "assets/Assets.h"
#include "editors/AssetPaneCommon.h"

#include "eye/EyeSysApp.h"
#include "model/graph/ForceObject.h"
#include "model/graph/GenerationMessages.h"
#include "model/graph/Generator.h"
#include "model/graph/GrovixBaseObject.h"
#include "model/graph/Node.h"
#include "model/tree/MessageTable.h"
#include "model/tree/TreeModel.h"
#include "render/TreeWindow.h"
#include "scene/CollisionObject.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <vector>

// Gathers the generation messages of a tree window's selection into one ordered map, lists them,
// and turns a chosen line back into a selection of the objects that raised it. UpdateMessages
// rebuilds the map and refills the list; SelectionChanged and the three select slots then look up
// the current line's id in that map. Each select slot changes the selection and ends with
// UpdateMessages, so no iterator into the map may be used after that call. GetDisplayMessage reads
// the same map and is only as fresh as the last UpdateMessages. The two display settings are
// reached through pointers, which may be null.
bool SMessageOrder::operator()(int a, int b) const
{
    // As the map's comparator this also decides which ids are the same key: two ids of which
    // neither sorts before the other would share one entry, so the order must stay strict.
    return GenerationMessageLess(a, b);
}

// Both setting pointers are kept, not copied, so what they point at must outlive the dialog.
CErrorDialog::CErrorDialog(CTreeWindow* pOwner, QWidget* pParent, int* pnStyle, bool* pbFull)
    : CClickAwayDialog(pParent), m_pTreeWindow(pOwner), m_pnStyle(pnStyle), m_pbFull(pbFull)
{
    setWindowFlags(windowFlags() | Qt::Tool);
    setObjectName("CErrorDialog");
    setWindowTitle("Messages");
    resize(425, 417);
    QVBoxLayout* pLayout = new QVBoxLayout(this);
    pLayout->setObjectName("verticalLayout");
    pLayout->setSpacing(4);
    pLayout->setContentsMargins(4, 4, 4, 4);
    m_pwList = new QListWidget(this);
    m_pwList->setObjectName("m_pwList");
    m_pwList->setWordWrap(true);
    pLayout->addWidget(m_pwList, 1);
    QLabel* pDetails = new QLabel("Details:", this);
    pDetails->setObjectName("label_3");
    pLayout->addWidget(pDetails);
    m_pwHint = new QTextBrowser(this);
    m_pwHint->setObjectName("m_pwHint");
    // A web link in a description goes to the system's browser; without this the text browser
    // would try to load it in place.
    m_pwHint->setOpenExternalLinks(true);
    pLayout->addWidget(m_pwHint, 1);
    QGroupBox* pSelect = new QGroupBox("Select", this);
    pSelect->setObjectName("groupBox_2");
    QHBoxLayout* pSelectLayout = new QHBoxLayout(pSelect);
    pSelectLayout->setSpacing(4);
    pSelectLayout->setContentsMargins(4, 4, 4, 4);
    m_pSelectFirst = new QPushButton("First", pSelect);
    m_pSelectFirst->setObjectName("m_pSelectFirst");
    m_pSelectAll = new QPushButton("All", pSelect);
    m_pSelectAll->setObjectName("m_pSelectAll");
    m_pSelectGenerator = new QPushButton("Generator", pSelect);
    m_pSelectGenerator->setObjectName("m_pSelectGenerator");
    pSelectLayout->addWidget(m_pSelectFirst, 3);
    pSelectLayout->addWidget(m_pSelectAll, 1);
    pSelectLayout->addWidget(m_pSelectGenerator, 1);
    pLayout->addWidget(pSelect);

    // The message-bar settings, kept hidden as the dialog has them.
    QGroupBox* pDisplay = new QGroupBox("Tree Window Display", this);
    pDisplay->setObjectName("m_pTreeWindowDisplay");
    QGridLayout* pGrid = new QGridLayout(pDisplay);
    pGrid->setSpacing(4);
    pGrid->setContentsMargins(4, 4, 4, 4);
    pGrid->setColumnStretch(1, 1);
    pGrid->addWidget(new QLabel("Show me:", pDisplay), 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    QComboBox* pStyle = new QComboBox(pDisplay);
    // UpdateMessages finds this box and the two radio buttons by object name, and FullMessage and
    // IconOnly do the same, so a name must be changed in all those places together.
    pStyle->setObjectName("m_pwWindowStyle");
    // The position of an entry is the stored style value that GetDisplayMessage tests: 0 shows
    // everything, 1 errors and warnings, 2 errors, 3 nothing.
    pStyle->addItems({"Errors, warnings, and notes", "Errors and warnings", "Errors only", "Nothing"});
    pGrid->addWidget(pStyle, 0, 1);
    pGrid->addWidget(new QLabel("As:", pDisplay), 1, 0, Qt::AlignRight | Qt::AlignVCenter);
    QHBoxLayout* pAs = new QHBoxLayout;
    QRadioButton* pFull = new QRadioButton("Full message", pDisplay);
    pFull->setObjectName("m_pwFullMessage");
    QRadioButton* pIcon = new QRadioButton("Icon only", pDisplay);
    pIcon->setObjectName("m_pwIconOnly");
    pAs->addWidget(pFull);
    pAs->addWidget(pIcon);
    pAs->addStretch(1);
    pGrid->addLayout(pAs, 1, 1);
    pLayout->addWidget(pDisplay);
    pDisplay->hide();

    connect(m_pwList, &QListWidget::itemSelectionChanged, this, &CErrorDialog::SelectionChanged);
    connect(pFull, &QRadioButton::clicked, this, &CErrorDialog::FullMessage);
    connect(pIcon, &QRadioButton::clicked, this, &CErrorDialog::IconOnly);
    // Connected after the entries are added: the first added entry moves the current index from -1
    // to 0, which would otherwise overwrite the stored style with 0.
    connect(pStyle, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CErrorDialog::WindowStyle);
    connect(m_pSelectFirst, &QPushButton::clicked, this, &CErrorDialog::SelectOne);
    connect(m_pSelectAll, &QPushButton::clicked, this, &CErrorDialog::SelectAll);
    connect(m_pSelectGenerator, &QPushButton::clicked, this, &CErrorDialog::SelectGenerator);
}

// In batch mode or without an owner the map, title and list stay as they were. Otherwise the map
// is built from the selected generators or nodes, then from other selected objects, and from all
// generators if neither step found anything.
void CErrorDialog::UpdateMessages()
{
    if ((g_pSysApp != nullptr && g_pSysApp->IsBatchMode()) || m_pTreeWindow == nullptr)
        return;
    CTreeModel& rModel = m_pTreeWindow->m_cTreeModel;
    // Nodes deleted since the last compute (a generator deleted above them) cleared their messages in
    // the pending lists: those are taken in first, so that no reporter listed here is gone.
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (SThreadMessageLists* pLists = pGenerator->GetMessageLists())
            pLists->Collect();
    // The map holds plain pointers that it doesn't own, so it is rebuilt from nothing on each
    // call.
    m_mapMessages.clear();
    QString strTitle;
    m_bNodeMode = false;
    m_nExaminedCount = 0;
    bool bFound = false;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
    {
        int nSelectedNodes = 0;
        for (CNode* pNode : pGenerator->GetNodes())
            nSelectedNodes += pNode != nullptr && pNode->IsSelected() ? 1 : 0;
        // The first generator with a selected node switches to node mode and drops what earlier
        // generators added. With generator A selected and one node of B selected, A's messages,
        // title and count go and only the messages of B's node are listed.
        if (nSelectedNodes > 0 && !m_bNodeMode)
        {
            m_bNodeMode = true;
            m_mapMessages.clear();
            m_nExaminedCount = 0;
            strTitle.clear();
        }
        if (!pGenerator->IsSelected() && nSelectedNodes == 0)
            continue;
        bFound = true;
        // The first match gives its name; a second one turns the title into "Multiple".
        strTitle = strTitle.isEmpty() ? QString::fromStdString(pGenerator->GetName()) : QString("Multiple");
        if (SThreadMessageLists* pLists = pGenerator->GetMessageLists())
            for (const SMessageSet& rSet : pLists->m_vMessages)
            {
                if (m_bNodeMode)
                {
                    // The map entry is created only once a selected node is found among the
                    // reporters, so a message raised solely by unselected nodes gets no line.
                    for (SMessageReporterObject* pReporter : rSet.m_setReporters)
                        if (CNode* pNode = dynamic_cast<CNode*>(pReporter);
                            pNode != nullptr && pNode->IsSelected())
                            m_mapMessages[rSet.m_nMessage].m_setReporters.insert(pReporter);
                }
                else
                {
                    // Here the generator stands in as the reporter and its nodes are only counted.
                    // Two selected generators whose sets for one message hold 3 and 2 nodes give 2
                    // reporters and a node count of 5.
                    SMessageReporters& rEntry = m_mapMessages[rSet.m_nMessage];
                    rEntry.m_nNodeCount += int(rSet.m_setReporters.size());
                    rEntry.m_setReporters.insert(pGenerator);
                }
            }
        // The examined count is in the same unit as the reporters: nodes in node mode, otherwise
        // generators.
        m_nExaminedCount += m_bNodeMode ? nSelectedNodes : 1;
    }
    if (!m_bNodeMode)
    {
        // The selected objects of the window's display list (and the model's scene objects, which the
        // list may not hold yet): those that keep messages of their own add them.
        std::vector<EyeDisplayObject*> vObjects;
        // Copied, because the forces and collision objects are appended below and the window's own
        // list must not grow.
        if (std::vector<EyeDisplayObject*>* pRoots = m_pTreeWindow->GetRootObjectList())
            vObjects = *pRoots;
        vObjects.insert(vObjects.end(), rModel.m_vForces.begin(), rModel.m_vForces.end());
        vObjects.insert(vObjects.end(), rModel.m_vCollisionObjects.begin(), rModel.m_vCollisionObjects.end());
        std::set<EyeDisplayObject*> setSeen;
        for (EyeDisplayObject* pObject : vObjects)
        {
            // An object can be in both the display list and the model's lists; the set lets it
            // through once, so it isn't counted twice.
            if (pObject == nullptr || !setSeen.insert(pObject).second || !pObject->IsSelected())
                continue;
            ++m_nExaminedCount;
            CGrovixBaseObject* pBase = dynamic_cast<CGrovixBaseObject*>(pObject);
            // Generators and nodes had their messages taken in by the loop above.
            if (pBase == nullptr || dynamic_cast<CGenerator*>(pObject) != nullptr ||
                dynamic_cast<CNode*>(pObject) != nullptr)
                continue;
            SThreadMessageLists* pLists = pBase->GetMessageLists();
            if (pLists == nullptr)
                continue;
            // Set even when the object's lists turn out empty: a selected object without messages
            // then shows an empty list and not those of the whole model.
            bFound = true;
            // The collecting loop at the top covered generators only, so pending messages of other
            // objects are taken in here.
            pLists->Collect();
            for (const SMessageSet& rSet : pLists->m_vMessages)
                m_mapMessages[rSet.m_nMessage].m_setReporters.insert(pBase);
        }
    }
    // Nothing relevant selected: the messages of every generator of the model.
    if (!bFound)
        for (CGenerator* pGenerator : rModel.m_vGenerators)
            if (SThreadMessageLists* pLists = pGenerator->GetMessageLists())
                for (const SMessageSet& rSet : pLists->m_vMessages)
                    m_mapMessages[rSet.m_nMessage].m_setReporters.insert(rSet.m_setReporters.begin(),
                                                                         rSet.m_setReporters.end());
    setWindowTitle("Messages for: " + strTitle);
    // Clearing and filling would otherwise run SelectionChanged on a half-built list. Signals come
    // back before setCurrentRow, whose selection change is wanted.
    m_pwList->blockSignals(true);
    m_pwList->clear();
    // SelectionChanged leaves the description alone when no line is selected, so the old text has
    // to be removed here.
    m_pwHint->clear();
    const QString strIcons =
        QString::fromStdString(g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string(".")) +
        "/../app_data/Property Bar/";
    for (const auto& [nId, rEntry] : m_mapMessages)
    {
        // An id without a table entry gets no line but stays in the map, so GetMessageCount can be
        // higher than the number of lines.
        const SMessageInfo* pInfo = GetGenerationMessage(nId);
        if (pInfo == nullptr)
            continue;
        QString strText = QString::fromUtf8(pInfo->m_strTitle);
        // A count of 5 adds " (5 nodes)". The count stays 0 for other objects and for the
        // whole-model list, so those lines get no suffix.
        if (!m_bNodeMode && rEntry.m_nNodeCount > 1)
            strText += QString(" (%1 nodes)").arg(rEntry.m_nNodeCount);
        QListWidgetItem* pItem = new QListWidgetItem(strText, m_pwList);
        // The id travels with the line; CurrentMessage reads it back from the same role.
        pItem->setData(Qt::UserRole, nId);
        // Severity 1 or lower is an error, 2 a warning and 3 a note; anything higher gets no icon.
        if (pInfo->m_nSeverity <= 1)
            pItem->setIcon(QIcon(strIcons + "error.png"));
        else if (pInfo->m_nSeverity == 2)
            pItem->setIcon(QIcon(strIcons + "warning.png"));
        else if (pInfo->m_nSeverity == 3)
            pItem->setIcon(QIcon(strIcons + "Note.png"));
    }
    m_pwList->blockSignals(false);
    // Selecting the first line triggers SelectionChanged by signal. An empty list sends none, so
    // it is called directly to disable "All".
    if (m_pwList->count() > 0)
        m_pwList->setCurrentRow(0);
    else
        SelectionChanged();
    // The display settings show the program's current ones.
    if (QComboBox* pStyle = findChild<QComboBox*>("m_pwWindowStyle");
        pStyle != nullptr && m_pnStyle != nullptr)
    {
        // Without the blocker, showing the value would call WindowStyle and write the clamped
        // index back: a stored 7 shows as entry 3 but stays 7.
        const QSignalBlocker cBlock(pStyle);
        pStyle->setCurrentIndex(std::clamp(*m_pnStyle, 0, pStyle->count() - 1));
    }
    if (m_pbFull != nullptr)
        for (const char* szName : {"m_pwFullMessage", "m_pwIconOnly"})
            if (QRadioButton* pButton = findChild<QRadioButton*>(szName))
            {
                const QSignalBlocker cBlock(pButton);
                // Each button is checked when the flag agrees with its name: true checks "Full
                // message", false checks "Icon only".
                pButton->setChecked(*m_pbFull == (std::strcmp(szName, "m_pwFullMessage") == 0));
            }
}

// Gives -1 when no line is selected, which the callers treat as no message.
int CErrorDialog::CurrentMessage() const
{
    const QList<QListWidgetItem*> vItems = m_pwList->selectedItems();
    return vItems.isEmpty() ? -1 : vItems.front()->data(Qt::UserRole).toInt();
}

void CErrorDialog::SelectionChanged()
{
    // Disabled first, so that each early return below leaves it off.
    m_pSelectAll->setEnabled(false);
    const int nId = CurrentMessage();
    if (nId < 0)
        return;
    if (const SMessageInfo* pInfo = GetGenerationMessage(nId))
        m_pwHint->setHtml(QString::fromUtf8(pInfo->m_strDescription));
    const auto it = m_mapMessages.find(nId);
    if (it == m_mapMessages.end() || it->second.m_setReporters.empty())
        return;
    // The set is ordered by address, so "first" is no particular object, only the same one as long
    // as the set is unchanged. The button text and all three select slots depend on it.
    SMessageReporterObject* pFirst = *it->second.m_setReporters.begin();
    // The button names where it leads: from a node to its generator, from a generator to its
    // nodes. For other reporters the text stays as it was.
    if (dynamic_cast<CNode*>(pFirst) != nullptr)
        m_pSelectGenerator->setText("Generator");
    else if (dynamic_cast<CGenerator*>(pFirst) != nullptr)
        m_pSelectGenerator->setText("Nodes");
    if (dynamic_cast<CGrovixBaseObject*>(pFirst) != nullptr)
        m_pSelectAll->setEnabled(true);
}

void CErrorDialog::SelectOne()
{
    const auto it = m_mapMessages.find(CurrentMessage());
    if (m_pTreeWindow == nullptr || it == m_mapMessages.end() || it->second.m_setReporters.empty())
        return;
    // Clearing comes before selecting, or it would undo the new selection.
    if (g_pSysApp != nullptr)
        g_pSysApp->SetAllSelected(false);
    // A display object is selected; an asset record is shown in its asset pane instead.
    SMessageReporterObject* pFirst = *it->second.m_setReporters.begin();
    if (EyeDisplayObject* pObject = dynamic_cast<EyeDisplayObject*>(pFirst))
        pObject->SetSelected(true);
    else if (const auto* pMaterial = dynamic_cast<const CAssets::SMaterial*>(pFirst))
        SAssetPaneHost::SelectAsset(1, pMaterial->m_nID, false);
    else if (const auto* pMesh = dynamic_cast<const CAssets::SMesh*>(pFirst))
        SAssetPaneHost::SelectAsset(2, pMesh->m_nID, false);
    else if (const auto* pDisplacement = dynamic_cast<const CAssets::SRoughness*>(pFirst))
        SAssetPaneHost::SelectAsset(3, pDisplacement->m_nID, false);
    else if (const auto* pMask = dynamic_cast<const CAssets::SMask*>(pFirst))
        SAssetPaneHost::SelectAsset(4, pMask->m_nID, false);
    if (g_pSysApp != nullptr)
        g_pSysApp->SelectionChanged(false);
    // Must come last: it clears the map that the iterator points into.
    UpdateMessages();
}

// In generator mode the reporters are the generators themselves, so this selects generators and
// not their nodes. Reporters that aren't display objects are passed over.
void CErrorDialog::SelectAll()
{
    const auto it = m_mapMessages.find(CurrentMessage());
    if (m_pTreeWindow == nullptr || it == m_mapMessages.end() || it->second.m_setReporters.empty())
        return;
    if (g_pSysApp != nullptr)
        g_pSysApp->SetAllSelected(false);
    for (SMessageReporterObject* pReporter : it->second.m_setReporters)
        if (EyeDisplayObject* pObject = dynamic_cast<EyeDisplayObject*>(pReporter))
            pObject->SetSelected(true);
    if (g_pSysApp != nullptr)
        g_pSysApp->SelectionChanged(false);
    UpdateMessages();
}

// Goes up or down one level, depending on the type of the first reporter. Afterwards
// UpdateMessages sees the new selection, so the list changes between node and generator mode and
// the button can lead back.
void CErrorDialog::SelectGenerator()
{
    const int nId = CurrentMessage();
    const auto it = m_mapMessages.find(nId);
    if (m_pTreeWindow == nullptr || it == m_mapMessages.end() || it->second.m_setReporters.empty())
        return;
    // Only this one node's generator gets selected, even if the message has reporters in several
    // generators.
    if (CNode* pNode = dynamic_cast<CNode*>(*it->second.m_setReporters.begin()))
    {
        if (g_pSysApp != nullptr)
        {
            g_pSysApp->SetEditMode(0);
            g_pSysApp->SetAllSelected(false);
        }
        if (CGenerator* pGenerator = pNode->GetGenerator())
            pGenerator->SetSelected(true);
    }
    else
    {
        // The raising nodes are gathered in full before the selection and edit mode change. For a
        // message raised by two nodes of one listed generator and one node of another, three nodes
        // end up selected.
        std::vector<CNode*> vNodes;
        for (SMessageReporterObject* pReporter : it->second.m_setReporters)
        {
            CGenerator* pGenerator = dynamic_cast<CGenerator*>(pReporter);
            SThreadMessageLists* pLists = pGenerator != nullptr ? pGenerator->GetMessageLists() : nullptr;
            if (pLists == nullptr)
                continue;
            for (const SMessageSet& rSet : pLists->m_vMessages)
                if (rSet.m_nMessage == nId)
                    for (SMessageReporterObject* pNodeReporter : rSet.m_setReporters)
                        if (CNode* pRaising = dynamic_cast<CNode*>(pNodeReporter))
                            vNodes.push_back(pRaising);
        }
        if (g_pSysApp != nullptr)
        {
            g_pSysApp->SetAllSelected(false);
            g_pSysApp->SetEditMode(1);
        }
        for (CNode* pRaising : vNodes)
            pRaising->SetSelected(true);
    }
    if (g_pSysApp != nullptr)
        g_pSysApp->SelectionChanged(false);
    UpdateMessages();
}

// Reports the message that sorts first in the map, and only that one. On -2 the two output values
// are left untouched.
int CErrorDialog::GetDisplayMessage(int& nReporters, int& nExamined) const
{
    if (m_mapMessages.empty())
        return -2;
    const auto& [nId, rEntry] = *m_mapMessages.begin();
    const SMessageInfo* pInfo = GetGenerationMessage(nId);
    // An id that isn't in the table counts as a note.
    const int nSeverity = pInfo != nullptr ? pInfo->m_nSeverity : 3;
    const int nStyle = m_pnStyle != nullptr ? *m_pnStyle : 0;
    // With style 1 a first message of severity 2 is shown, while severity 3 gives -2. Style 3
    // matches no case and hides everything.
    const bool bShown = nStyle == 0 || (nStyle == 1 && nSeverity <= 2) || (nStyle == 2 && nSeverity <= 1);
    if (!bShown)
        return -2;
    // Together the two numbers say how many of the examined objects raised the message, for
    // example 2 of 5.
    nReporters = int(rEntry.m_setReporters.size());
    nExamined = m_nExaminedCount;
    return nId;
}

void CErrorDialog::FullMessage()
{
    if (m_pTreeWindow == nullptr || m_pbFull == nullptr)
        return;
    *m_pbFull = findChild<QRadioButton*>("m_pwFullMessage")->isChecked();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

// Writes the same flag as FullMessage, but negated: checking "Icon only" stores false.
void CErrorDialog::IconOnly()
{
    if (m_pTreeWindow == nullptr || m_pbFull == nullptr)
        return;
    *m_pbFull = !findChild<QRadioButton*>("m_pwIconOnly")->isChecked();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

void CErrorDialog::WindowStyle(int nWhich)
{
    if (m_pTreeWindow == nullptr || m_pnStyle == nullptr)
        return;
    *m_pnStyle = nWhich;
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

// Centres the window on the point, then moves it inside the screen's usable area less a margin of
// 20 pixels. A point on no screen leaves the position uncorrected.
void CErrorDialog::ShowAt(const QPoint& cGlobal)
{
    QRect cRect(QPoint(0, 0), size());
    cRect.moveCenter(cGlobal);
    if (QScreen* pScreen = QGuiApplication::screenAt(cGlobal))
    {
        const QRect cArea = pScreen->availableGeometry().adjusted(20, 20, -20, -20);
        // On a usable area of 0 to 1919 the margin leaves 20 to 1899. A 425 wide window centred on
        // 1900 would start at 1688 and is moved to 1474. The left and top limits are applied last,
        // so a window larger than the area keeps its top-left corner visible.
        cRect.moveLeft(std::max(cArea.left(), std::min(cRect.left(), cArea.right() - cRect.width())));
        cRect.moveTop(std::max(cArea.top(), std::min(cRect.top(), cArea.bottom() - cRect.height())));
    }
    move(cRect.topLeft());
    show();
    raise();
    // The pop-up hides on losing the activation, so it has to get it first.
    activateWindow();
}
