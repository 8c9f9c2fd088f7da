#pragma once
// CScrollableToolbox: the scrolling host of the property bar's rows. It lays out a tree of
// CScrollableToolboxItem objects itself (top-level groups as full-width header buttons, nested groups
// as tinted bands, rows as a right-aligned name followed by the row's own widgets), pins the headers of
// top-level groups at the top and bottom of the view while their contents scroll, animates scrolling
// and offers the row menu. Rows and their child widgets come from per-class pools and are never
// destroyed while the toolbox lives.

#include <QAbstractScrollArea>
#include <QObject>
#include <QRect>
#include <QString>
#include <QVector>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

class CScrollableToolbox;
class EyeProperty;
class EyePropertyContainer;
class QFontMetrics;
class QPainter;
class QPushButton;
struct SPropertyValue;

// Row height (20 pixels at the default interface scale), shadow band height (the row height) and the
// width of a row's value-widget column (75 pixels at the default scale).
extern int g_nToolboxRowHeight;
extern int g_nToolboxShadowHeight;
extern int g_nToolboxValueWidth;

// One group or row of the toolbox; the base of every property row.
class CScrollableToolboxItem : public QObject
{
    Q_OBJECT

  public:
    CScrollableToolboxItem();
    ~CScrollableToolboxItem() override;

    // The property the row edits (the first of the edited objects' same-named properties); null for
    // groups and in the base class.
    virtual EyeProperty* GetProperty();
    // The item goes back to its pool: forgets its header buttons, cached widths and children. Rows
    // extend it and also drop their bound properties.
    virtual void Reset();
    virtual void Paint(QPainter* pPainter, int nDepth);
    // The name of a leaf row, right-aligned against the toolbox's label edge.
    virtual void PaintLabel(QPainter* pPainter);
    // Painted right after the label; empty here.
    virtual void PaintOverlay(QPainter* pPainter);
    // Positions the item's own widgets from m_rcDisplay; with bRefresh rows reload their values. The
    // base places the header and menu buttons of top-level groups.
    virtual void PlaceWidgets(int nDepth, bool bRefresh);
    // Appends the snapshots of the rows below (rows first append their own property's).
    virtual void CopyToClipboard(std::vector<SPropertyValue>& vClipboard);
    // The row's main editing widget (focus and Tab); null here.
    virtual QWidget* GetFocusWidget();

    void SetToolbox(CScrollableToolbox* pToolbox);
    void AddChild(CScrollableToolboxItem* pChild);
    // Label-column widths: fills the cached widths once and raises the toolbox's maxima.
    void Measure(const QFontMetrics& cMetrics, int nDepth);
    // Places the item at the running rectangle and moves it on by the item's height.
    void LayoutItem(QRect& rcRow, int nStep, int nDepth);
    // The item of a ":"-joined label path below and including this one, or null.
    CScrollableToolboxItem* FindByPath(const QString& strPath);
    // The deepest item (this one or below) whose layout rectangle holds the point, or null.
    CScrollableToolboxItem* HitTest(const QPoint& cPoint);

    CScrollableToolbox* m_pToolbox = nullptr;
    CScrollableToolboxItem* m_pParent = nullptr;
    QString m_strName;
    QString m_strValueText;
    QRect m_rcDisplay;
    QRect m_rcLayout;
    QVector<CScrollableToolboxItem*> m_vChildren;
    CScrollableToolboxItem* m_pNext = nullptr;
    CScrollableToolboxItem* m_pPrev = nullptr;
    QPushButton* m_pGroupButton = nullptr;
    QPushButton* m_pHelpButton = nullptr;
    bool m_bDirty = false;
    // The same-named properties of every edited object the row is bound to (one per object, the
    // first is GetProperty's); emptied by Reset.
    std::vector<EyeProperty*> m_vBoundProperties;
    int m_nMeasuredWidth = 0;
    int m_nNameWidth = 0;
    int m_nValueTextSpace = 0;

  public slots:
    void ScrollPress();
    void ContextMenu();
    void ShowHelp();
};

// The fading band under the headers pinned at the top, or above those pinned at the bottom.
class QGroupShadow : public QWidget
{
    Q_OBJECT

  public:
    QGroupShadow(QWidget* pParent, bool bBottom);
    int m_nAlphaMax = 0;
    bool m_bBottom = false;

  protected:
    void paintEvent(QPaintEvent* pEvent) override;
};

// Pooled objects of one kind: the first m_nUsed are handed out since the last clear. Owning.
struct SToolboxPool
{
    unsigned m_nUsed = 0;
    std::vector<QObject*> m_vecObjects;
};

// The tool tip of a row's name: the property's whole label, then its range (minimum and maximum of its
// value, and of its variance for a curve) or its kind of value. Empty without a property.
QString PropertyRowTip(EyeProperty* pProperty);

class CScrollableToolbox : public QAbstractScrollArea
{
    Q_OBJECT

  public:
    explicit CScrollableToolbox(QWidget* pParent);
    ~CScrollableToolbox() override;

    void AddItem(CScrollableToolboxItem* pItem);
    // Every row and widget back to its pool; no item is left.
    void Clear();
    // Rows re-read their values; no row is made.
    void RefreshValues();
    // Null scrolls to the top. Not immediate: an animated scroll.
    void ScrollToItem(CScrollableToolboxItem* pItem, bool bImmediate);
    void SetGroupStacking(bool bOn);
    bool GetGroupStacking() const { return (m_uFlags & 2u) != 0; }
    void SetRevealOnClick(bool bReveal);
    void SetSmoothScrolling(bool bSmooth) { m_bSmoothScrolling = bSmooth; }
    // Scrolls to and highlights the row or group of a ":"-joined label path.
    void ShowRow(const QString& strPath);
    void ApplyPendingHighlight();
    void Layout(bool bRefresh, QPainter* pMeasure);
    void BuildFocusChain();
    // How many group headers stay pinned at the top, and how many at the bottom, of a view of this
    // height (a third of it each).
    int StackCapacity(int nViewportHeight) const;
    const QVector<CScrollableToolboxItem*>& GetItems() const { return m_vItems; }

    // A free row of class T from its pool; the pool grows by its size + 8 when all are in use.
    template <class T> T* AcquirePooledRow()
    {
        SToolboxPool& rPool = m_mapItemPool[typeid(T).name()];
        if (rPool.m_nUsed >= rPool.m_vecObjects.size())
        {
            const size_t nSize = rPool.m_vecObjects.size();
            rPool.m_vecObjects.reserve(2 * nSize + 8);
            for (size_t n = 0; n < nSize + 8; ++n)
                rPool.m_vecObjects.push_back(new T());
        }
        return static_cast<T*>(rPool.m_vecObjects[rPool.m_nUsed++]);
    }
    // A free widget of class T named strObjectName, a child of the viewport, filtered by the toolbox.
    // The pool of each class and name grows by its size + 8.
    template <class T> T* AcquireWidget(const QString& strObjectName)
    {
        SToolboxPool& rPool =
            m_mapWidgetPool[std::string(typeid(T).name()) + "_" + strObjectName.toStdString()];
        if (rPool.m_nUsed >= rPool.m_vecObjects.size())
        {
            const size_t nSize = rPool.m_vecObjects.size();
            for (size_t n = 0; n < nSize + 8; ++n)
            {
                T* pWidget = new T(viewport());
                PrepareWidget(pWidget, strObjectName);
                rPool.m_vecObjects.push_back(pWidget);
            }
        }
        T* pWidget = static_cast<T*>(rPool.m_vecObjects[rPool.m_nUsed++]);
        pWidget->installEventFilter(this);
        return pWidget;
    }
    QPushButton* AcquireNamedButton(const QString& strObjectName);

    // int(scale x n + 0.5) with the interface scale.
    static int ScaledSize(int n);
    static QString ElideToWidth(const QFontMetrics& cMetrics, const QString& strText, const QRect& rcArea);

    // The row menu (copy, copy all visible, paste, favourites, help) at the cursor.
    void ShowContextMenu(CScrollableToolboxItem* pItem);
    void PasteToItem(CScrollableToolboxItem* pItem);
    void ToggleEditMode();
    CScrollableToolboxItem* HitTestItem(CScrollableToolboxItem* pItem, const QPoint& cPoint);
    // The first row, depth-first, whose bound property carries the name.
    CScrollableToolboxItem* FindRowByPropertyName(CScrollableToolboxItem* pItem, const std::string& strName);
    // Every row object of every pool, in key order then pool order (rows not in use hold no property).
    std::vector<CScrollableToolboxItem*> GetAllPooledRows() const;
    // Rows in use in the current build of the pool of one row class (by its type name).
    size_t GetPoolSize(const std::string& strTypeName) const;

    QGroupShadow* m_pTopShadow = nullptr;
    QGroupShadow* m_pBottomShadow = nullptr;
    QVector<CScrollableToolboxItem*> m_vItems;
    CScrollableToolboxItem* m_pHighlighted = nullptr;
    unsigned m_uFlags = 3;
    int m_nScrollStart = 0;
    int m_nScrollTarget = 0;
    int m_bRevealOnClick = 1;
    int m_nStackTop = 0;
    int m_nStackBottom = 0;
    std::map<std::string, SToolboxPool> m_mapWidgetPool;
    std::map<std::string, SToolboxPool> m_mapItemPool;
    CScrollableToolboxItem* m_pHovered = nullptr;
    std::map<QWidget*, CScrollableToolboxItem*> m_mapWidgetItems;
    std::string m_strPendingHighlight;
    int m_nLabelWidth = 0;
    int m_nLabelRight = 0;
    int m_nValueTextWidth = 0;
    // The widest name with its indent, without its value text.
    int m_nNameColumnWidth = 0;
    int m_nIndent = 10;
    int m_nMaxIndent = 0;
    bool m_bNodeEditMode = false;
    bool m_bSmoothScrolling = true;
    // Set while the application has a rebuild of the rows pending: the rows would be stale, so
    // nothing is painted.
    bool m_bRebuildPending = false;
    // The "Help" entry of the row menu: the owner of the row's property and the clicked item's name.
    std::function<void(EyePropertyContainer*, const std::string&)> m_fnShowHelp;

  public slots:
    void ScrollTimer();

  protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    bool viewportEvent(QEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;

  private:
    void PrepareWidget(QWidget* pWidget, const QString& strObjectName);
    void ResetWidget(QWidget* pWidget);
    void PlaceItemWidgets(CScrollableToolboxItem* pItem, int nDepth, bool bRefresh);
    void PaintItemTree(QPainter* pPainter, CScrollableToolboxItem* pItem, int nDepth);
    void UpdateRowHeight();
    bool HandleTab(QWidget* pWidget, bool bForward);
    void ScrollBy(int nPixels);
};
