/*
 * Serves the asset panes with what they share: forwarding to the application, a common header row,
 * drag data, and the editing and listing of materials and sets. Both kinds live in one vector and
 * differ only by m_bIsGroup, so the functions that list them filter on that flag. Three numbers
 * must be kept apart: a record's id, its position in the full vector, and its row among records of
 * its kind. Combo entries carry the vector position as item data. EditAssetList runs the
 * add/remove dialog, records undo, applies the entries and finally rebuilds the index maps that
 * lookups by id use.
 */
#include "editors/AssetPaneCommon.h"

#include "assets/AssetAddRemoveDialog.h"

#include "eye/EyeSysApp.h"
#include "model/tree/AssetDrop.h"
#include "widgets/NoWheelComboBox.h"

#include <QAction>
#include <QByteArray>
#include <QComboBox>
#include <QDrag>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

// Both hooks are empty until someone assigns them, and the functions that use them then do
// nothing. They are static, so there is one of each for the whole program.
std::function<void()> SAssetPaneHost::s_fnRefreshMaterialSetPane;
std::function<void(int)> SAssetPaneHost::s_fnEditCutout;

// Like SelectAsset below, this passes the call to the application object and does nothing while
// there is none.
void SAssetPaneHost::RefreshAssetPanes()
{
    if (g_pSysApp != nullptr)
        g_pSysApp->RefreshAssetPanes();
}

void SAssetPaneHost::RefreshMaterialSetPane()
{
    if (s_fnRefreshMaterialSetPane)
        s_fnRefreshMaterialSetPane();
}

void SAssetPaneHost::SelectAsset(int nKind, int nValue, bool bByIndex)
{
    if (g_pSysApp != nullptr)
        g_pSysApp->SelectAsset(nKind, nValue, bByIndex);
}

void SAssetPaneHost::EditCutout(int nMaterialID)
{
    if (s_fnEditCutout)
        s_fnEditCutout(nMaterialID);
}

// The result ends in a slash, so callers append a relative path such as
// "Cursors/dragdrop_true.png" directly.
QString AssetDataFolder()
{
    return QString::fromStdString(g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string()) +
           "/../app_data/";
}

const SAssetPaneTips c_sMaterialPaneTips = {
    "Drag this material and drop it on the model or a generator to use it",
    "Select a material to edit.\nMaterials are applied to geometry by dragging/dropping\nor selecting them "
    "from "
    "material properties.",
    "Manage the materials."};

// Builds the header at the end of pLayout and returns plain pointers to its parts. The widgets
// belong to pContents and the actions to pActionParent, so the returned struct owns nothing and
// can be copied or dropped. Connecting the signals is left to the caller.
SAssetPaneHeader BuildAssetPaneHeader(QWidget* pContents, QVBoxLayout* pLayout, Qt::CursorShape eDragCursor,
                                      QPushButton* pExtra,
                                      const std::vector<std::pair<const char*, int>>& vActions,
                                      QObject* pActionParent, const SAssetPaneTips& sTips)
{
    SAssetPaneHeader sHeader;
    auto* pNameRow = new QHBoxLayout;
    pNameRow->setSpacing(3);
    sHeader.m_pwNameCombo = new CNoWheelComboBox(pContents);
    sHeader.m_pwNameCombo->setObjectName("m_pwNameCombo");
    sHeader.m_pwNameCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    sHeader.m_pwNameCombo->setMaximumHeight(21);
    sHeader.m_pwNameCombo->setToolTip(sTips.m_szCombo);
    pNameRow->addWidget(sHeader.m_pwNameCombo, 1);
    sHeader.m_pwAddRemove = new QPushButton("+/-", pContents);
    sHeader.m_pwAddRemove->setObjectName("m_pwAddRemove");
    sHeader.m_pwAddRemove->setMinimumSize(20, 23);
    sHeader.m_pwAddRemove->setMaximumSize(25, 23);
    sHeader.m_pwAddRemove->setFocusPolicy(Qt::TabFocus);
    sHeader.m_pwAddRemove->setToolTip(sTips.m_szAddRemove);
    pNameRow->addWidget(sHeader.m_pwAddRemove);
    // The optional button of the calling pane goes between add/remove and copy/paste. Without one
    // the row simply closes up.
    if (pExtra != nullptr)
        pNameRow->addWidget(pExtra);
    sHeader.m_pwCopyPaste = new QToolButton(pContents);
    sHeader.m_pwCopyPaste->setObjectName("m_pwCopyPaste");
    sHeader.m_pwCopyPaste->setFixedSize(25, 23);
    sHeader.m_pwCopyPaste->setPopupMode(QToolButton::InstantPopup);
    sHeader.m_pwCopyPaste->setToolTip("Copy/Paste menu.");
    sHeader.m_pwCopyPaste->setIcon(QIcon(AssetDataFolder() + "Asset Bars/copy_paste.png"));
    pNameRow->addWidget(sHeader.m_pwCopyPaste);
    for (const auto& [szText, nData] : vActions)
    {
        auto* pAction = new QAction(szText, pActionParent);
        // The number is how FindActionWithData finds the command again, so the entries of one menu
        // need distinct values.
        pAction->setData(nData);
        sHeader.m_pwCopyPaste->addAction(pAction);
        sHeader.m_vCopyPaste.push_back(pAction);
    }

    // The drag button beside the name row and the line under it.
    auto* pTop = new QHBoxLayout;
    pTop->setSpacing(4);
    sHeader.m_pwDrag = new QPushButton(pContents);
    sHeader.m_pwDrag->setObjectName("m_pwDrag");
    sHeader.m_pwDrag->setFixedSize(42, 40);
    sHeader.m_pwDrag->setCursor(eDragCursor);
    sHeader.m_pwDrag->setToolTip(sTips.m_szDrag);
    sHeader.m_pwDrag->setIcon(QIcon(AssetDataFolder() + "Asset Bars/drag.png"));
    pTop->addWidget(sHeader.m_pwDrag);
    auto* pNameColumn = new QVBoxLayout;
    pNameColumn->addLayout(pNameRow);
    // Takes the spare height, so the line sits at the bottom of the column, level with the lower
    // edge of the drag button.
    pNameColumn->addStretch(1);
    auto* pLine = new QFrame(pContents);
    pLine->setObjectName("line");
    pLine->setFrameShape(QFrame::HLine);
    pLine->setFrameShadow(QFrame::Sunken);
    pNameColumn->addWidget(pLine);
    pTop->addLayout(pNameColumn);
    pLayout->addLayout(pTop);
    return sHeader;
}

// Answers the first match, or null. An action without data reads as 0, so a search for 0 would
// also find such an action.
QAction* FindActionWithData(const QList<QAction*>& apActions, int nData)
{
    for (QAction* pAction : apActions)
        if (pAction->data().toInt() == nData)
            return pAction;
    return nullptr;
}

// Packs kind, position and id into a fixed-size record under the given format name. The caller
// owns the returned object until it hands it on, for instance to StartAssetDrag.
QMimeData* MakeAssetDragData(const char* szMime, int nKind, int nPosition, int32_t nId)
{
    SAssetDrop sDrop;
    sDrop.m_nKind = nKind;
    sDrop.m_nRow = nPosition;
    sDrop.m_nId = nId;
    char aBytes[SAssetDrop::c_nSize];
    sDrop.Write(aBytes);
    auto* pData = new QMimeData;
    // QByteArray copies the bytes, so the local buffer may end with this function.
    pData->setData(szMime, QByteArray(aBytes, int(sizeof(aBytes))));
    return pData;
}

QMimeData* MakeMaterialDragData(int nPosition, int32_t nId)
{
    return MakeAssetDragData("GX_Material", SAssetDrop::eMaterial, nPosition, nId);
}

// Takes over pData, which the QDrag owns from setMimeData on. The call returns only when the drag
// has ended by a drop or a cancel. Null data means there is nothing to drag.
void StartAssetDrag(QWidget* pSource, QMimeData* pData)
{
    if (pData == nullptr)
        return;
    auto* pDrag = new QDrag(pSource);
    pDrag->setMimeData(pData);
    pDrag->setDragCursor(QPixmap(AssetDataFolder() + "Cursors/dragdrop_true.png"), Qt::CopyAction);
    pDrag->exec(Qt::CopyAction);
}

// Copies everything except name and id. The group flag is copied too, so a target takes on the
// kind of its source.
void AssignKeepingIdentity(CAssets::SMaterial& rTarget, const CAssets::SMaterial& rSource)
{
    // Saved by value, since the assignment below overwrites both fields.
    const std::string strName = rTarget.m_strName;
    const int32_t nId = rTarget.m_nID;
    rTarget = rSource;
    rTarget.m_strName = strName;
    rTarget.m_nID = nId;
}

unsigned AddMaterialCopy(CAssets& rAssets, const CAssets::SMaterial& rSource, const std::string& strName)
{
    // The source may live in the list that grows.
    const CAssets::SMaterial sSource = rSource;
    const unsigned nIndex = rAssets.AddMaterial(strName, -1);
    // The new record is reached through its index after the growth; a reference taken before
    // AddMaterial could point into released storage.
    AssignKeepingIdentity(rAssets.GetMaterials()[nIndex], sSource);
    return nIndex;
}

namespace
{
// Applies the entries of an accepted add/remove dialog to the library's sets (bSets) or plain
// materials: entries without an id become new records of the kind (a duplicate copies its source),
// records of the kind that no entry names are removed, and the records of the kind take the entries'
// order and names in place, the others keeping their positions. Every entry ends with its record's id.
// Answers the id of the first record added, -1 when none was.
int32_t ApplyAssetListEntries(CAssets& rAssets, std::vector<CAssetAddRemoveDialog::SEntry>& vEntries,
                              bool bSets)
{
    // A reference to the vector itself, which stays good while it grows. References to its
    // elements do not, so records are addressed by index below.
    std::vector<CAssets::SMaterial>& vMaterials = rAssets.GetMaterials();
    const auto IsOfKind = [bSets](const CAssets::SMaterial& r) { return r.m_bIsGroup == bSets; };
    // Searches the list directly, so it does not depend on the index maps, which EditAssetList
    // rebuilds only after this function is done.
    const auto IndexOf = [&](int32_t nId)
    {
        for (size_t i = 0; i < vMaterials.size(); ++i)
            if (vMaterials[i].m_nID == nId)
                return int(i);
        return -1;
    };
    // New entries become records of the kind, duplicates copies of their source under their own id and name.
    int32_t nFirstNew = -1;
    // Ids named by the entries, both old and newly made. Records of the kind that are missing here
    // are removed in the next pass.
    std::set<int32_t> setKept;
    for (CAssetAddRemoveDialog::SEntry& rEntry : vEntries)
    {
        if (rEntry.m_nID == -1)
        {
            const unsigned nIndex = rAssets.AddMaterial(rEntry.m_strName, -1);
            vMaterials[nIndex].m_bIsGroup = bSets;
            rEntry.m_nID = vMaterials[nIndex].m_nID;
            if (nFirstNew == -1)
                nFirstNew = rEntry.m_nID;
            // Additions come before removals, so a duplicate can still copy a source that was
            // deleted in the same dialog. A source id that matches no record leaves the new one as
            // it was created.
            if (const int nSource = IndexOf(rEntry.m_nSourceID); nSource != -1)
            {
                // A copy, for the same reason as in AddMaterialCopy, so that source and target
                // cannot be the same storage during the assignment.
                const CAssets::SMaterial sSource = vMaterials[size_t(nSource)];
                AssignKeepingIdentity(vMaterials[nIndex], sSource);
            }
            vMaterials[nIndex].m_strName = rEntry.m_strName;
        }
        setKept.insert(rEntry.m_nID);
    }
    for (size_t i = 0; i < vMaterials.size();)
    {
        // After a removal i stays put, because the next record has moved into this slot; advancing
        // would skip it.
        if (IsOfKind(vMaterials[i]) && setKept.count(vMaterials[i].m_nID) == 0)
            rAssets.RemoveMaterial(unsigned(i));
        else
            ++i;
    }
    // The records of the kind take the entries' order and names; the others keep their places. A swap
    // moves the records, so each keeps its own textures.
    size_t nPosition = 0;
    // With the list S1, M, S2 and the entries S2, S1 for sets, position 0 swaps with 2 and gives
    // S2, M, S1. Position 1 is then passed over as the other kind, and S1 is already right at 2.
    for (const CAssetAddRemoveDialog::SEntry& rEntry : vEntries)
    {
        while (nPosition < vMaterials.size() && !IsOfKind(vMaterials[nPosition]))
            ++nPosition;
        if (nPosition >= vMaterials.size())
            break;
        // Everything before nPosition is settled, so the search for the wanted record starts after
        // it.
        if (vMaterials[nPosition].m_nID != rEntry.m_nID)
            for (size_t q = nPosition + 1; q < vMaterials.size(); ++q)
                if (IsOfKind(vMaterials[q]) && vMaterials[q].m_nID == rEntry.m_nID)
                {
                    std::swap(vMaterials[nPosition], vMaterials[q]);
                    break;
                }
        vMaterials[nPosition].m_strName = rEntry.m_strName;
        ++nPosition;
    }
    return nFirstNew;
}
} // namespace

// Answers false when the dialog is cancelled, with the library and rnShow untouched. Otherwise
// rnShow gets the id the pane should display: the first record added, or nCurrentId when nothing
// was added.
bool EditAssetList(QWidget* pParent, CAssets& rAssets, bool bSets, const char* szKind, const char* szTitle,
                   const char* szUndo, int32_t nCurrentId, int32_t& rnShow)
{
    CAssetAddRemoveDialog cDialog(pParent);
    cDialog.SetTitle(szKind, szTitle);
    for (const CAssets::SMaterial& rMaterial : rAssets.GetMaterials())
        if (rMaterial.m_bIsGroup == bSets)
            cDialog.m_vEntries.push_back({rMaterial.m_strName, rMaterial.m_nID, -1});
    if (cDialog.exec() != QDialog::Accepted)
        return false;
    // Recorded after the dialog was accepted but before the first change, so a cancel leaves no
    // undo step and an undo restores the old list.
    if (g_pSysApp != nullptr)
        g_pSysApp->AddUndo(&rAssets, szUndo, false);
    const int32_t nFirstNew = ApplyAssetListEntries(rAssets, cDialog.m_vEntries, bSets);
    // Removals and swaps have shifted positions, so maps from id to position must be built anew
    // before anyone looks up a record.
    rAssets.RebuildIndexMaps();
    rnShow = nFirstNew != -1 ? nFirstNew : nCurrentId;
    return true;
}

// Turns the id into a vector position and selects the entry that carries it. An unknown id, or one
// of the kind not listed, leaves the selection as it is.
void SelectMaterialEntry(QComboBox* pCombo, const CAssets& rAssets, int32_t nId)
{
    const int nPosition = rAssets.GetMaterialIndex(nId);
    // The validity test matters for an entry without data, like the one shown for an empty list:
    // its value would read as 0 and match the first record.
    for (int i = 0; i < pCombo->count() && nPosition >= 0; ++i)
        if (const QVariant vData = pCombo->itemData(i); vData.isValid() && vData.toInt() == nPosition)
        {
            pCombo->setCurrentIndex(i);
            return;
        }
}

// Lists the records of one kind and answers the vector position of the selected one, or -1 when
// there is none. For plain materials in the list M0, S, M2 the entries carry 0 and 2, so selecting
// row 1 answers 2. Signals are not blocked here, so a caller that must not react to the refill has
// to see to that.
int FillMaterialNameCombo(QComboBox* pCombo, CAssets* pAssets, bool bSets, const QString& strNone)
{
    const std::vector<CAssets::SMaterial>* pMaterials =
        pAssets != nullptr ? &pAssets->GetMaterials() : nullptr;
    if (pMaterials == nullptr ||
        std::none_of(pMaterials->begin(), pMaterials->end(),
                     [bSets](const CAssets::SMaterial& r) { return r.m_bIsGroup == bSets; }))
    {
        // Refilled only when it shows something else: a refill lays the docks out again.
        if (pCombo->count() != 1 || pCombo->itemText(0) != strNone || pCombo->itemData(0).isValid())
        {
            pCombo->clear();
            pCombo->addItem(strNone);
        }
        pCombo->setCurrentIndex(0);
        return -1;
    }
    // The row number is kept, not the material, so after a reorder the same row may show another
    // record. SelectMaterialEntry can then pick one by id.
    int nPosition = pCombo->currentIndex();
    pCombo->clear();
    for (size_t i = 0; i < pMaterials->size(); ++i)
        if ((*pMaterials)[i].m_bIsGroup == bSets)
            pCombo->addItem(QString::fromStdString((*pMaterials)[i].m_strName), int(i));
    // Falls back to the first entry when nothing was selected or the list became shorter. There is
    // at least one entry, because the empty case has returned above.
    if (nPosition < 0 || nPosition >= pCombo->count())
        nPosition = 0;
    pCombo->setCurrentIndex(nPosition);
    return pCombo->itemData(nPosition).toInt();
}

// Answers the row among records of the kind, which is the row FillMaterialNameCombo gives it, and
// not the vector position. In the list M0, S, M2 a test that fits M2 gives 1. The result is -1
// when no record passes.
int FindMaterialEntry(const CAssets& rAssets, bool bSets,
                      const std::function<bool(const CAssets::SMaterial&)>& fnTest)
{
    int nEntry = 0;
    for (const CAssets::SMaterial& rMaterial : rAssets.GetMaterials())
    {
        if (rMaterial.m_bIsGroup != bSets)
            continue;
        if (fnTest(rMaterial))
            return nEntry;
        ++nEntry;
    }
    return -1;
}

// Collects the ids whose text differs between two snapshots, including those present in only one
// of them. Before {1: a, 2: b} and after {2: c, 3: d} give 1, 2 and 3.
std::set<int32_t> GetSettingChanges(const std::map<int32_t, std::string>& mapBefore,
                                    const std::map<int32_t, std::string>& mapAfter)
{
    std::set<int32_t> setChanged;
    for (const auto& [nId, strKey] : mapBefore)
        if (const auto it = mapAfter.find(nId); it == mapAfter.end() || it->second != strKey)
            setChanged.insert(nId);
    // The first loop has dealt with ids found in both maps, so only the newly added ones are left
    // to find.
    for (const auto& [nId, strKey] : mapAfter)
        if (mapBefore.count(nId) == 0)
            setChanged.insert(nId);
    return setChanged;
}
