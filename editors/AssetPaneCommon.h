#pragma once
// What the asset panes have in common: their header row (drag button, name combo, "+/-" and the
// copy/paste menu), the drag of an asset onto the model, the list edits of the add/remove dialog, the
// copies of whole material records that keep their own identity, and the few main-window services the
// panes ask for. GUI thread only.

#include "assets/Assets.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CNoWheelComboBox;
class QComboBox;
class QAction;
class QMimeData;
class QObject;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

// The main-window services the asset panes use; the main window installs them and clears them when it
// goes. Unset, a call does nothing.
struct SAssetPaneHost
{
    // Only the material set pane is handed it.
    static std::function<void()> s_fnRefreshMaterialSetPane;
    // Opens the cut-out editor on the mesh pane's current mesh, tracing the material (-1 keeps the mesh's).
    static std::function<void(int nMaterialID)> s_fnEditCutout;

    // Every asset pane is handed the current tree's model again (through the application, as the
    // generators reach it).
    static void RefreshAssetPanes();
    static void RefreshMaterialSetPane();
    // Shows and raises the pane of the asset (kind 1 material, 2 mesh, 3 displacement, 4 mask) with the
    // asset chosen, given by its position (bByIndex) or its id.
    static void SelectAsset(int nKind, int nValue, bool bByIndex);
    static void EditCutout(int nMaterialID);
};

// The program's data folder ("/../app_data/" under the application folder), with a trailing separator.
QString AssetDataFolder();

// The widgets of a pane's header: the drag button beside a column of the name row over a line.
struct SAssetPaneHeader
{
    QPushButton* m_pwDrag = nullptr;
    CNoWheelComboBox* m_pwNameCombo = nullptr;
    QPushButton* m_pwAddRemove = nullptr;
    QToolButton* m_pwCopyPaste = nullptr;
    std::vector<QAction*> m_vCopyPaste;
};
// The tool tips of a header's drag button, name combo and "+/-" button.
struct SAssetPaneTips
{
    const char* m_szDrag;
    const char* m_szCombo;
    const char* m_szAddRemove;
};
// The material panes' tips.
extern const SAssetPaneTips c_sMaterialPaneTips;
// Builds the header into the contents' layout: pExtra (may be null) goes between "+/-" and the
// copy/paste button; the copy/paste menu gets one action per (text, data) pair, in order, parented
// to pActionParent.
SAssetPaneHeader BuildAssetPaneHeader(QWidget* pContents, QVBoxLayout* pLayout, Qt::CursorShape eDragCursor,
                                      QPushButton* pExtra,
                                      const std::vector<std::pair<const char*, int>>& vActions,
                                      QObject* pActionParent,
                                      const SAssetPaneTips& sTips = c_sMaterialPaneTips);

// The action of the list whose data is the number; null for none.
QAction* FindActionWithData(const QList<QAction*>& apActions, int nData);

// The drag payload (SAssetDrop of the kind) of the asset at the position in its library list, under
// the MIME type; the caller owns it.
QMimeData* MakeAssetDragData(const char* szMime, int nKind, int nPosition, int32_t nId);
// The "GX_Material" payload of the material at the position in the library's material list; the
// caller owns it.
QMimeData* MakeMaterialDragData(int nPosition, int32_t nId);
// Runs a copy-only drag of the payload (taken over) from the source widget, with the program's drag
// cursor.
void StartAssetDrag(QWidget* pSource, QMimeData* pData);

// The ids whose settings keys (a pane's GetSettingKeys, taken before and after) differ, or that came
// or went.
std::set<int32_t> GetSettingChanges(const std::map<int32_t, std::string>& mapBefore,
                                    const std::map<int32_t, std::string>& mapAfter);

// Assigns the source over the target, which keeps its own id and name.
void AssignKeepingIdentity(CAssets::SMaterial& rTarget, const CAssets::SMaterial& rSource);
// Adds a material asked for under the name (the library makes a taken name unique) that is a copy of
// the source under its own id and name; its position.
unsigned AddMaterialCopy(CAssets& rAssets, const CAssets::SMaterial& rSource, const std::string& strName);

// Runs the add/remove dialog (parent, the kind that names new entries, the title) over the library's
// sets (bSets) or plain materials. When it is accepted: the undo step szUndo is recorded, the entries
// are applied and the index maps rebuilt; rnShow becomes the id to show, the first record added or
// else nCurrentId. Whether it was accepted.
bool EditAssetList(QWidget* pParent, CAssets& rAssets, bool bSets, const char* szKind, const char* szTitle,
                   const char* szUndo, int32_t nCurrentId, int32_t& rnShow);
// The combo lists the library's sets (bSets) or plain materials by name, each with its position in the
// material list as item data, and keeps its current position (the first entry when that is past the
// end). With none of the kind, or no library, its one entry is strNone, without data. The library
// position of the entry shown; -1 with none.
int FillMaterialNameCombo(QComboBox* pCombo, CAssets* pAssets, bool bSets, const QString& strNone);
// The entry position, counting the sets (bSets) or plain materials in library order, of the first the
// test accepts; -1 for none.
int FindMaterialEntry(const CAssets& rAssets, bool bSets,
                      const std::function<bool(const CAssets::SMaterial&)>& fnTest);
// Selects the combo entry whose item data is the library position of the material with the id (none
// for an unknown id).
void SelectMaterialEntry(QComboBox* pCombo, const CAssets& rAssets, int32_t nId);
