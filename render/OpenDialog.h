#pragma once
// COpenDialog: the program's own modal file-open dialog. Bookmarks, recent folders and a folder tree
// on the left; the thumbnail view of one folder (CDirectoryView) on the right with navigation, view
// types, sorting, an "All Files" switch, a free-text filter and an icon-size slider. "Use Native
// Dialog" hands the choice to the platform's dialog. The dialog keeps bookmarks, view type, sort and
// icon size in the settings; the entry functions keep geometry, splitter sizes and recent folders.

#include <QDialog>
#include <QModelIndex>
#include <QStringList>

#include <memory>

class CClickSlider;
class CDirectoryView;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTimer;
class QToolButton;
class QTreeView;

// The controls of the dialog, made by its constructor.
struct SOpenDialogForm
{
    QSplitter* m_pMainSplitter = nullptr;
    QSplitter* m_pLeftSplitter = nullptr;
    QToolButton* m_pAddBookmark = nullptr;
    QToolButton* m_pRemoveBookmark = nullptr;
    QListWidget* m_pBookmarks = nullptr;
    QListWidget* m_pRecent = nullptr;
    QLineEdit* m_pCustomPath = nullptr;
    QTreeView* m_pCurrent = nullptr;
    QToolButton* m_pBack = nullptr;
    QToolButton* m_pForward = nullptr;
    QToolButton* m_pUp = nullptr;
    QToolButton* m_pAllFiles = nullptr;
    QToolButton* m_pViewIcons = nullptr;
    QToolButton* m_pViewDetailed = nullptr;
    QToolButton* m_pViewBrowser = nullptr;
    QComboBox* m_pSort = nullptr;
    QLineEdit* m_pwUserFilter = nullptr;
    QLabel* m_pSmall = nullptr;
    CClickSlider* m_pIconSize = nullptr;
    QLabel* m_pLarge = nullptr;
    QScrollArea* m_pViewScroll = nullptr;
    CDirectoryView* m_pDirectoryView = nullptr;
    QPushButton* m_pUseNative = nullptr;
    QPushButton* m_pOpen = nullptr;
    QPushButton* m_pCancel = nullptr;

    void SetupUi(QDialog* pDialog, const QString& strIconFolder);
};

class COpenDialog : public QDialog
{
    Q_OBJECT

  public:
    // One file chosen with the dialog, or an empty string.
    static QString GetOpenFileName(QWidget* pParent, const QString& strTitle, const QString& strFilter,
                                   const QString& strStartPath);
    // Several files, or an empty list.
    static QStringList GetOpenFileNames(QWidget* pParent, const QString& strTitle, const QString& strFilter,
                                        const QString& strStartPath);

    COpenDialog(const QString& strTitle, const QString& strFilter, const QString& strStartPath,
                QWidget* pParent = nullptr);
    // Saves bookmarks, view type, sort and icon size.
    ~COpenDialog() override;

    // The folder shown: the first selected row of the folder tree, empty without one.
    QString GetCurrentPath() const;

    SOpenDialogForm* GetForm() const { return m_pForm.get(); }
    const QStringList& GetResult() const { return m_aResult; }
    const QString& GetFilter() const { return m_strFilter; }

  public slots:
    void SetMultiple(bool bAllow);
    void ChangeView();
    void CurrentClicked(const QModelIndex& cIndex);
    void CurrentClicked(QString strPaths);
    void CurrentClicked(QStringList aPaths);
    void ChangeDir(QString strPath);
    void ChangeDirUp();
    void IconSizeChanged(int iSize = 0);
    void EnsureItemEditable(QListWidgetItem* pItem);
    void AddBookmark();
    void DeleteSelectedBookmark();
    void Back();
    void Forward();
    void Open();
    void UpdateGUI();
    void ChangeSort(int);
    void Native();
    void ScrollToCurrent(QString);
    void CustomPathChanged();
    void UserFilterEditingFinished(QString);
    void ReloadViewAgain(QString);
    void ReloadViewAgainTimer();

  protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

  private:
    // Runs an entry function's steps around the modal loop; the accepted paths, or an empty list.
    static QStringList Run(QWidget* pParent, const QString& strTitle, const QString& strFilter,
                           const QString& strStartPath, bool bMultiple);
    // The view type the three buttons show.
    int CheckedViewType() const;
    // The filter the view lists with: none while "All Files" is checked.
    QString ViewFilter() const;
    // Appends a bookmark row for a folder, named by its last path element.
    void AddBookmarkFor(const QString& strPath);
    bool BookmarkEvent(QEvent* pEvent);
    bool DirectoryViewEvent(QEvent* pEvent);

    std::unique_ptr<SOpenDialogForm> m_pForm;
    QString m_strFilter;
    QStringList m_aResult;
    bool m_bMultiple = false;
    QStringList m_aBack;
    QStringList m_aForward;
    QTimer* m_pReloadTimer = nullptr;
    QFileSystemModel* m_pModel = nullptr;
};
