#pragma once
// CPropertyBar: the "Properties" dock. It edits the properties of whatever the active tree window has
// selected: from top to bottom the ribbon (name field and the Generator / Node / Freehand edit-mode
// buttons), the filter area (one tab button per property tab, " All ", "Favorites", and a search
// field), the rows of the properties all edited objects share (hosted by a CScrollableToolbox, made
// by the row factory from pooled widgets) and, when nothing is selected, a start panel of shortcuts.

#include "model/graph/GrovixBaseObject.h"
#include <QDockWidget>
#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class CFlowLayout;
class CFreehandWidget;
class CScrollableToolbox;
class CScrollableToolboxItem;
class EyeProperty;
class EyePropertyContainer;
class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QWidget;

// Set by the bar's variance mode and cleared by every rebuild; the rows hide some of their controls
// while it is set.
extern bool g_bVarianceMode;

class CPropertyBar : public QDockWidget
{
    Q_OBJECT

  public:
    explicit CPropertyBar(QWidget* pParent);
    ~CPropertyBar() override;

    // The objects to edit, in selection order (not owned). bRefreshName refills the name field also
    // for an unchanged selection.
    void SetObjects(const std::vector<EyePropertyContainer*>& vObjects, bool bRefreshName);
    const std::vector<EyePropertyContainer*>& GetObjects() const { return m_vObjects; }
    // Rebuilds every row from the edited objects and the active filter.
    void RebuildRows();
    // Every row re-reads its values; no row is made.
    void RefreshValues();
    // Reveals a property changed outside the bar: switches to a tab that shows it and highlights it.
    void ShowProperty(const std::string& strName);
    // The name ShowProperty showed last.
    const std::string& GetShownProperty() const { return m_strShownProperty; }
    // A filter requested by the program (the search field and the chosen tab stay).
    void ApplyFilterText(const std::string& strText);
    // The favourites changed: the tab strip is rebuilt for the current objects.
    void RefreshFavorites();
    const std::string& GetCurrentTabName() const { return m_strCurrentTab; }
    void SetGroupStacking(bool bOn);
    // True when an edited object is a node's control point.
    bool HasControlPoint() const;
    // The object is about to free the properties rows may be bound to: when the bar edits it, every
    // row lets go of them now (the bar shows no rows) and the rows are built again at the next pass.
    // bForget: the object itself is being destroyed and leaves the edited objects too.
    void ReleaseRowsOf(EyePropertyContainer* pObject, bool bForget);
    // The same from another thread (a compute worker, while the GUI thread waits for its team): the
    // rows are unbound from every property at once without touching a widget, and the bar lets go
    // of the row widgets on its own thread afterwards. The caller orders this with other releases.
    void UnbindRowsOf(EyePropertyContainer* pObject, bool bForget);
    // The row of a full name, made with its missing group rows; property null for a group row.
    CScrollableToolboxItem* GetRow(const std::string& strFullName, const std::string& strValueText,
                                   EyeProperty* pProperty);

    CScrollableToolbox* GetToolbox() const { return m_pToolbox; }
    CFreehandWidget* GetFreehandWidget() const { return m_pFreehandWidget; }
    const std::map<std::string, CScrollableToolboxItem*>& GetRows() const { return m_mapRows; }
    QLineEdit* GetFilterField() const { return m_pFilterString; }
    QLineEdit* GetNameField() const { return m_pNameEdit; }
    const std::vector<SPropertyTab>& GetTabs() const { return m_vTabs; }
    const std::string& GetFilter() const { return m_strFilter; }
    const std::string& GetClassName() const { return m_strClassName; }

    // The favourites list ("|"-joined names) of a class; set by the owner of the favourites.
    std::function<std::string(const std::string&)> m_fnFavorites;
    // Start-panel actions the main window carries out, by name ("AO", "New", "Open", "BrowseSamples",
    // "Export", "WindWizard", "Randomize", "Preferences", "Url:Documentation" ...). Missing ones do
    // nothing.
    std::map<std::string, std::function<void()>> m_mapActions;

  public slots:
    void Prefs();
    void VarianceMode(bool bState);
    void ClearFilter();
    void SlotModeChanged(int nMode);
    void SlotToggleSliders(bool bOn);
    void SlotSimpleVideoTutorials();
    void FilterTabChanged(int iIndex);
    void SlotFilterChanged(QString strText);
    void SlotEditWindowProperties();
    void SlotEditModelProperties();
    void SlotEditWindProperties();
    void SlotEditLightProperties();
    void SlotWindWizard();
    void SlotAO();
    void SlotRandomize();
    void SlotNew();
    void SlotOpen();
    void SlotBrowseSamples();
    void SlotDocumentation();
    void SlotExport();
    void SlotGrowthWizard();
    void SlotSimpleTessary();
    void SlotSimpleUnreal();
    void SlotShop();
    void SlotForum();
    void SlotNameChanged();
    void SlotEditModeChanged();

  private:
    void BuildRibbon(QWidget* pContent);
    void BuildFilterArea(QWidget* pContent);
    void BuildStartPanel(QWidget* pContent);
    void RebuildTabStrip();
    void BuildRows();
    // Whether a property key passes the active filter (compiled once per build).
    bool PassesFilter(const std::string& strKey, const class QRegExp& cPattern) const;
    void RunAction(const std::string& strName);
    void SelectFromWindow(int nWhich);
    // The widget side of UnbindRowsOf, on the bar's thread.
    void FinishUnbinding();
    // Lets go of every row widget and asks for the bar to be built anew.
    void DropRows();

    CScrollableToolbox* m_pToolbox = nullptr;
    std::vector<EyePropertyContainer*> m_vObjects;
    std::map<std::string, CScrollableToolboxItem*> m_mapRows;
    std::string m_strFilter;
    std::string m_strShownProperty;
    std::string m_strCurrentTab;
    QWidget* m_pStartPanel = nullptr;
    QGroupBox* m_pEditGroup = nullptr;
    QGroupBox* m_pActionsGroup = nullptr;
    QWidget* m_pFilterArea = nullptr;
    CFlowLayout* m_pTabLayout = nullptr;
    QButtonGroup* m_pTabGroup = nullptr;
    QLineEdit* m_pFilterString = nullptr;
    std::vector<SPropertyTab> m_vTabs;
    std::string m_strClassName;
    std::map<std::string, std::string> m_mapLastTab;
    // The freehand tools' pane, shown instead of the rows in freehand editing.
    CFreehandWidget* m_pFreehandWidget = nullptr;
    QWidget* m_pRibbon = nullptr;
    QPushButton* m_pNodeButton = nullptr;
    QPushButton* m_pGeneratorButton = nullptr;
    QPushButton* m_pFreehandButton = nullptr;
    QLineEdit* m_pNameEdit = nullptr;
    QString m_strNameText;
    // The favourite names of the favourites tab now shown; that tab matches these names exactly.
    std::set<std::string> m_setFavoriteNames;
    std::string m_strFavoritesFilter;
    // Set by UnbindRowsOf until the bar has let go of the unbound rows (or rebuilt them).
    std::atomic<bool> m_bRowsUnbound{false};
};
