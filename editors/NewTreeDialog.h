#pragma once
// CNewTreeDialog: the "New Tree" start dialog. Two rows of tiles, the tree templates of the
// "tree_templates" folder and the models of the recent-file list; a click opens the file (a template
// as a new untitled model). CLoadTreeIconThread reads the tiles' thumbnails in the background (the
// thumbnail inside the model file, else a "Thumb_" JPEG beside it) and tells which recent files are gone.

#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <list>
#include <memory>

class QCheckBox;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QToolButton;

struct STreeIconRequest
{
    QToolButton* m_pButton = nullptr;
    QString m_strFilename;
};

struct STreeIconResult
{
    QString m_strFilename;
    bool m_bExists = false;
    QToolButton* m_pButton = nullptr;
    QIcon m_cIcon;
    // The scaled thumbnail the loader read (null when none); the icon is made from it on the GUI thread.
    QImage m_cImage;
};

class CLoadTreeIconThread : public QThread
{
    Q_OBJECT

  public:
    explicit CLoadTreeIconThread(int nIconSize) : m_nIconSize(nIconSize) {}
    ~CLoadTreeIconThread() override;

    // Filled before the thread starts; afterwards only the thread touches it.
    std::list<std::unique_ptr<STreeIconRequest>> m_lstRequests;
    // Guarded by m_cMutex.
    std::list<std::unique_ptr<STreeIconResult>> m_lstResults;
    QMutex m_cMutex;
    int m_nIconSize = 90;
    std::atomic<bool> m_bStop{false};

    // The thumbnail of a model file scaled to a square of the edge (null when it has none).
    static QImage ReadThumbnail(const QString& strFile, int nEdge, const std::atomic<bool>* pStop);

  signals:
    void IconReady();

  protected:
    void run() override;
};

class CNewTreeDialog : public QDialog
{
    Q_OBJECT

  public:
    // fnOpen opens a chosen file (true for a template, which opens untitled); fnBrowse runs the main
    // window's open dialog. Both run after the dialog closed itself.
    CNewTreeDialog(QWidget* pParent, std::function<void(const QString&, bool)> fnOpen,
                   std::function<void()> fnBrowse);
    ~CNewTreeDialog() override;

    bool GetShowOnStartup() const;
    // The loader (tests wait for it).
    CLoadTreeIconThread* GetLoader() const { return m_pThread; }

  public slots:
    void TreeClicked();
    void BrowseClicked();
    void IconReady();

  protected:
    void closeEvent(QCloseEvent* pEvent) override;

  private:
    QToolButton* AddTile(QHBoxLayout* pRow, const QString& strPath, const QString& strPrefix);

    CLoadTreeIconThread* m_pThread = nullptr;
    QScrollArea* m_pTemplateScroll = nullptr;
    QScrollArea* m_pOpenScroll = nullptr;
    QCheckBox* m_pStartup = nullptr;
    QPushButton* m_pOpen = nullptr;
    QPushButton* m_pCancel = nullptr;
    QString m_strAppIcon;
    std::function<void(const QString&, bool)> m_fnOpen;
    std::function<void()> m_fnBrowse;
};
