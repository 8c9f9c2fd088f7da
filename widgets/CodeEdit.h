#pragma once
// CCodeEdit: a plain-text editor for program text. Fixed-pitch font, no line wrapping, tab stops of 40
// pixels, a gutter with line numbers (CLineNumberArea) and Lua syntax colouring (CLuaHighlighter).
// Tab and Shift+Tab indent and unindent selected lines, Return keeps the previous line's indentation,
// Ctrl+click selects a word (or a run of blanks) and Ctrl+Return emits Apply. Qt alone, no other part
// of the program.

#include <QColor>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSyntaxHighlighter>

#include <vector>

class CCodeEdit;

// The gutter beside the text: as wide as the editor asks, painted by the editor.
class CLineNumberArea : public QWidget
{
  public:
    explicit CLineNumberArea(CCodeEdit* pEditor);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* pEvent) override;

  private:
    CCodeEdit* m_pEditor;
};

// Lua colouring: single-line rules in order (a later match overwrites an earlier one), then the two
// multi-line rules, long strings and block comments, whose open state a block hands to the next
// (block state 0: none open, else the rule's number from 1).
class CLuaHighlighter : public QSyntaxHighlighter
{
  public:
    explicit CLuaHighlighter(QTextDocument* pDocument);

    struct SHighlightRule
    {
        QRegularExpression m_cPattern;
        QColor m_cColor;
        bool m_bItalic;
    };
    struct SBlockHighlightRule
    {
        QRegularExpression m_cStart;
        QRegularExpression m_cEnd;
        QColor m_cColor;
        bool m_bItalic;
    };

  protected:
    void highlightBlock(const QString& strText) override;

  private:
    std::vector<SHighlightRule> m_vRules;
    std::vector<SBlockHighlightRule> m_vBlockRules;
};

class CCodeEdit : public QPlainTextEdit
{
    Q_OBJECT

  public:
    explicit CCodeEdit(QWidget* pParent = nullptr);

    // The gutter's width: one digit more than the highest line number has, in the editor's font.
    int LineNumberAreaWidth() const;
    // Paints the numbers of the visible lines into the gutter.
    void PaintLineNumbers(QPaintEvent* pEvent);
    // Selects the run of blanks or the word at the widget position.
    void SelectWordOrBlanks(const QPoint& ptPosition);

    CLineNumberArea* GetLineNumberArea() const { return m_pLineNumberArea; }
    CLuaHighlighter* GetHighlighter() const { return m_pHighlighter; }

  signals:
    // Ctrl+Return or Ctrl+Enter.
    void Apply();

  public slots:
    void UpdateLineNumberAreaWidth(int nBlockCount);
    void UpdateLineNumberArea(const QRect& cRect, int nDy);

  protected:
    void keyPressEvent(QKeyEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

  private:
    // Tab or Shift+Tab over a selection of several lines; false when the selection is within one line.
    bool IndentSelectedLines(bool bUnindent);

    CLineNumberArea* m_pLineNumberArea = nullptr;
    QPoint m_ptMousePress;
    bool m_bCtrlSelection = false;
    CLuaHighlighter* m_pHighlighter = nullptr;
};
