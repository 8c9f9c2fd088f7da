#pragma once
// CDirectoryView: the file area of the open dialog. It shows the entries of one folder as items with
// a picture and a label, as an icon grid (Icons), a flattened grid of every file below the folder
// (Browser) or one row per entry (Detailed). The listing comes from its CDriveScanner thread; model,
// image and mesh files first show a type icon and later their own thumbnail from its CIconLoader
// thread. It has no scroll bars: its minimum height is the height of its content.

#include <QImage>
#include <QList>
#include <QMap>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class CDriveScanner;
class CIconLoader;
class COffscreenGLContext;
class QOpenGLFramebufferObject;
class QTextLayout;
struct FIBITMAP;
struct SMeshData;

// One entry of the view.
struct SDirectoryItem
{
    enum EType
    {
        TYPE_OTHER = 0,
        TYPE_MODEL = 1,
        TYPE_IMAGE = 2,
        TYPE_MESH = 3,
        TYPE_THUMBNAIL = 4,
        TYPE_FOLDER = 5
    };

    QString m_strPath;
    int m_nType = TYPE_OTHER;
    FIBITMAP* m_pThumbnail = nullptr;       // owned by the view's thumbnail cache
    FIBITMAP* m_pScaledThumbnail = nullptr; // owned by the item
    QRect m_rcItem;
    bool m_bNeedsThumbnail = false;
    QTextLayout* m_pLabel = nullptr; // owned
    bool m_bSelected = false;
};

class CDirectoryView : public QWidget
{
    Q_OBJECT

  public:
    enum EViewType
    {
        VIEW_BROWSER = 0,
        VIEW_ICONS = 1,
        VIEW_DETAILED = 2
    };

    explicit CDirectoryView(QWidget* pParent = nullptr);
    // Frees items and cached pictures, stops both threads and waits for them.
    ~CDirectoryView() override;

    // Shows a folder (empty: the drives): clears the items and restarts the scanner with the
    // file-dialog filter (empty lists every file), the user filter, the view type and the sort order.
    void SetDirectory(const QString& strPath, const QString& strFilter);
    // Store the value only; the next SetDirectory lists with it.
    void SetViewType(int nViewType);
    void SetSortOrder(int nSortOrder);
    void SetIconSize(int nIconSize);
    void SetMultipleSelection(bool bMultiple);
    QStringList GetSelectedFiles() const;
    // Deletes every item; with the flag also every cached thumbnail.
    void ClearItems(bool bReleaseCache);
    void UpdateLayout();

    const QList<SDirectoryItem*>& GetItems() const { return m_aItems; }
    CDriveScanner* GetDriveScanner() const { return m_pDriveScanner; }
    CIconLoader* GetIconLoader() const { return m_pIconLoader; }

    // "1024.0B", "1.5kB", "3.5MB" ...: divided by 1024 at most three times.
    static QString ByteSizeText(qint64 nBytes);
    // The modification time as the Detailed view shows it.
    static QString DateText(const QString& strPath);
    // The item type of a path by the rules of the view (folders first, then lower-case suffixes).
    static int ItemType(const QString& strPath);

    // Makes the program's shared OpenGL context current for mesh previews; set by the main window.
    // Without it (or when it fails) the view uses an offscreen context of its own.
    static std::function<bool()> s_fnMakeSharedContextCurrent;

    // Read and written by the open dialog.
    QString m_strPath;
    int m_nViewType = VIEW_ICONS;
    int m_nRowCount = 0;
    QString m_strUserFilter;

  signals:
    void SetPath(QString strPath);
    void SelectionChanged();

  public slots:
    void DataReady();
    void IconLoaded();

  protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

  private:
    // Queues the thumbnails of the first selected item and of the visible items that need one.
    void RenewRequests(const QRect& rcVisible);
    // Renders a shaded and wired preview of the mesh into a 512 x 512 picture; null without OpenGL.
    FIBITMAP* RenderMeshPreview(const SMeshData& sMesh);
    bool MakePreviewContextCurrent();
    // Deletes the preview framebuffer in its context.
    void ReleaseFramebuffer();
    // The item under a position, or null.
    SDirectoryItem* ItemAt(const QPoint& cPosition) const;
    bool CtrlMode(Qt::KeyboardModifiers eModifiers) const;

    QList<SDirectoryItem*> m_aItems;
    int m_nSortOrder = 0;
    int m_nIconSize = 32;
    int m_nSizeWidth = 0;
    int m_nDateWidth = 0;
    int m_nNameWidth = 0;
    bool m_bMultipleSelection = false;
    QMap<QString, FIBITMAP*> m_mapThumbnails;
    CIconLoader* m_pIconLoader = nullptr;
    QOpenGLFramebufferObject* m_pFramebuffer = nullptr;
    CDriveScanner* m_pDriveScanner = nullptr;
    // Type icons by item type (4 has none), and the same scaled to the current item size.
    QImage m_aTypeIcons[6];
    QImage m_aScaledTypeIcons[6];
    std::unique_ptr<COffscreenGLContext> m_pOwnContext;
};
