#pragma once
// CAssetImagePane: what the displacement and mask docks share. Both list the image assets of one kind
// of the active tree's library in a name combo, show one of them (the current one), add assets from
// image files (a button, or files dropped on the pane), edit the list as a whole in the add/remove
// dialog, copy settings from one asset to another, edit the current asset's image file and channel
// and start drags that carry the current asset to the model. Every edit is one undo step that records
// the library. The kind's own controls and records come from CAssetImagePaneOf and the final pane.
// GUI thread only.

#include <QDockWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CAssets;
class CNoWheelComboBox;
class COpenGLPreview;
class CTreeModel;
class QAction;
class QDragEnterEvent;
class QDropEvent;
class QGridLayout;
class QLineEdit;
class QMimeData;
class QPushButton;
class QToolButton;
class QVBoxLayout;

class CAssetImagePane : public QDockWidget
{
    Q_OBJECT

  public:
    // Actions of the copy/paste menu, by the number each action carries in its data.
    enum ECopyPaste : int
    {
        eCopy = 0,
        ePaste = 1,
        ePasteNew = 2,
        eDuplicate = 3
    };
    // What the kind's pane says and carries: the kind's names, its drag payload and the tooltips of
    // the top bar.
    struct SKindTexts
    {
        const char* m_szKind;  // "Displacement"
        const char* m_szKinds; // "Displacements"
        const char* m_szLower; // "displacement": the undo names
        const char* m_szMime;  // drag payload type
        int32_t m_nDropKind;   // SAssetDrop kind
        const char* m_szDragTip;
        const char* m_szComboTip;
        const char* m_szAddRemoveTip;
        const char* m_szAddSpecialTip;
    };
    // How the pane reaches the main window: its remembered open-file dialogs (parent, caption,
    // filter, start folder; empty when cancelled) and the refresh of every asset pane.
    using TOpenFileName = std::function<QString(QWidget*, const QString&, const QString&, const QString&)>;
    using TOpenFileNames = std::function<QStringList(QWidget*, const QString&, const QString&)>;
    void SetShellHandlers(TOpenFileName fnOpen, TOpenFileNames fnOpenMany,
                          std::function<void()> fnRefreshPanes);

    ~CAssetImagePane() override;

    // Binds the pane to the model's asset library (null unbinds it), then refreshes.
    void SetModel(CTreeModel* pModel);
    // Rewrites every control from the library.
    void RefreshControls();
    // The index of the current asset; -1 without one.
    int GetCurrent() const { return m_nCurrent; }
    // The copy/paste menu's action carrying the number (ECopyPaste).
    QAction* GetCopyPasteAction(int nData) const;
    // The drag payload of the current asset (null without one); the caller owns it.
    QMimeData* MakeDragData();
    // The name an asset added from the file gets: the path without its extension and its folders.
    static std::string NameFromPath(const std::string& strPath);
    // Whether a drag of these URLs is taken: every one names a local file whose extension, lower-cased
    // and after "*.", occurs in the image file filter.
    static bool AcceptsImageUrls(const QMimeData* pData);

  public slots:
    void NameComboChange(int iCurrentIndex);
    void AddSpecial();
    void AddRemove();
    void slotCopyPaste(bool);
    void Browse();
    void Reload();
    void Filename();
    void Channel(int);
    void Drag();

  protected:
    CAssetImagePane(QWidget* pParent, const SKindTexts& sTexts);

    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;

    // The form's main layout with the top bar in it; the final pane adds its rows below.
    QVBoxLayout* BuildTopBar(const char* szObjectName, const QSize& cSize);
    // The file name row (edit, browse, reload) and the channel combo, made on the parent.
    QLayout* MakeFileRow(QWidget* pParent, const char* szReloadTip);
    CNoWheelComboBox* MakeChannelCombo(QWidget* pParent);
    // The preview is made with the first bound model: a GL widget that appears lays the docks out
    // again, which must not happen while the user arranges them at start-up. The pane puts it where
    // InsertPreview says.
    virtual void InsertPreview(COpenGLPreview* pPreview) = 0;

    // The kind's records, by index -----------------------------------------------------------------
    virtual int Count() const = 0;
    virtual int32_t IdAt(int i) const = 0;
    virtual std::string NameAt(int i) const = 0;
    virtual std::string& FilenameAt(int i) = 0;
    virtual int32_t& ChannelAt(int i) = 0;
    // A new record under the name (made unique), with the settings of the record at nSource when it
    // is not -1, and with no image; its index.
    virtual int AddCopy(const std::string& strName, int nSource) = 0;
    virtual void RemoveAt(int i) = 0;
    virtual void SwapAt(int i, int j) = 0;
    virtual void RenameAt(int i, const std::string& strName) = 0;
    // The held copy: taken from the record, pasted over one (keeping its name and id), or added.
    virtual void CopyAt(int i) = 0;
    virtual void PasteAt(int i) = 0;
    virtual int PasteNew() = 0;
    // What a record added from a file gets besides the file.
    virtual void PrepareFromFile(int i) { (void)i; }
    virtual void LoadImageAt(int i) = 0;
    // The generators that use one of the ids compute again; the model's choice lists follow the library.
    virtual void RefreshModel(const std::set<int32_t>& setIds) = 0;
    // The kind's own controls show the record (-1: none).
    virtual void ShowRecord(int i) = 0;

    // Conventions of the editing slots.
    bool CanEdit() const;
    void RecordUndo(const std::string& strAction);
    std::string UndoName(const char* szPrefix, const char* szSuffix) const;
    void RefreshCurrentUsers();
    void RefreshAllPanes();
    void RequestRedraw();
    // Adds one record for each non-empty path, each with its own undo step when bStepEach; whether
    // any was added. The last one added becomes current.
    bool AddFiles(const QStringList& astrPaths, bool bStepEach);
    // After Paste new and Duplicate: the new record becomes current.
    void ShowNewLast();

    SKindTexts m_sTexts;
    CTreeModel* m_pModel = nullptr;
    CAssets* m_pAssets = nullptr;
    int m_nCurrent = -1;
    bool m_bUpdating = false;
    bool m_bHasCopy = false;
    TOpenFileName m_fnOpenFileName;
    TOpenFileNames m_fnOpenFileNames;
    std::function<void()> m_fnRefreshPanes;

    QWidget* m_pContents = nullptr;
    QPushButton* m_pwDrag = nullptr;
    CNoWheelComboBox* m_pwNameCombo = nullptr;
    QPushButton* m_pwAddRemove = nullptr;
    QPushButton* m_pwAddSpecial = nullptr;
    QToolButton* m_pwCopyPaste = nullptr;
    QAction* m_apCopyPaste[4] = {};
    QLineEdit* m_pwFilename = nullptr;
    QPushButton* m_pwBrowse = nullptr;
    QPushButton* m_pwReload = nullptr;
    CNoWheelComboBox* m_pwChannel = nullptr;
    COpenGLPreview* m_pwPreview = nullptr;
};

// The records of one kind behind the hooks of CAssetImagePane; the final pane names the library's list
// and its add and remove operations.
template <class TRecord> class CAssetImagePaneOf : public CAssetImagePane
{
  public:
  protected:
    using CAssetImagePane::CAssetImagePane;

    static std::map<int32_t, std::string> KeysOf(const std::vector<TRecord>& vRecords,
                                                 std::string (*pfnKey)(const TRecord&))
    {
        std::map<int32_t, std::string> mapKeys;
        for (const TRecord& r : vRecords)
            mapKeys[r.m_nID] = pfnKey(r);
        return mapKeys;
    }

    virtual std::vector<TRecord>& Records() const = 0;
    virtual unsigned AddRecord(const std::string& strName) = 0;
    virtual void RemoveRecord(unsigned nIndex) = 0;

    TRecord& At(int i) const { return Records()[size_t(i)]; }
    TRecord* Current() const { return m_nCurrent >= 0 && m_nCurrent < Count() ? &At(m_nCurrent) : nullptr; }

    int Count() const override { return m_pAssets != nullptr ? int(Records().size()) : 0; }
    int32_t IdAt(int i) const override { return At(i).m_nID; }
    std::string NameAt(int i) const override { return At(i).m_strName; }
    std::string& FilenameAt(int i) override { return At(i).m_strFilename; }
    int32_t& ChannelAt(int i) override { return At(i).m_nChannel; }
    void RemoveAt(int i) override { RemoveRecord(unsigned(i)); }
    // A swap moves the records, so each keeps its own image.
    void SwapAt(int i, int j) override { std::swap(At(i), At(j)); }
    void RenameAt(int i, const std::string& strName) override { At(i).m_strName = strName; }

    // Settings of the source over the target, which keeps its name and id and has no image: the
    // source's image stays the source's own.
    static void AssignSettings(TRecord& rTarget, const TRecord& rSource)
    {
        const std::string strName = rTarget.m_strName;
        const int32_t nId = rTarget.m_nID;
        rTarget = rSource;
        rTarget.m_strName = strName;
        rTarget.m_nID = nId;
        rTarget.m_pfImage = nullptr;
        rTarget.m_nImageWidth = 0;
        rTarget.m_nImageHeight = 0;
    }
    int AddCopy(const std::string& strName, int nSource) override
    {
        // The source is copied first: the new record may move the list.
        const TRecord sSource = nSource >= 0 ? At(nSource) : TRecord();
        const int nIndex = int(AddRecord(strName));
        if (nSource >= 0)
            AssignSettings(At(nIndex), sSource);
        return nIndex;
    }
    void CopyAt(int i) override
    {
        m_sCopy = At(i);
        m_sCopy.m_pfImage = nullptr;
        m_sCopy.m_nImageWidth = 0;
        m_sCopy.m_nImageHeight = 0;
    }
    void PasteAt(int i) override
    {
        TRecord& rTarget = At(i);
        delete[] rTarget.m_pfImage;
        AssignSettings(rTarget, m_sCopy);
    }
    int PasteNew() override
    {
        const int nIndex = int(AddRecord(m_sCopy.m_strName));
        AssignSettings(At(nIndex), m_sCopy);
        return nIndex;
    }

    // Settings taken by Copy; never holds an image.
    TRecord m_sCopy;
};
