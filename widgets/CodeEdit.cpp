/*
 * Implements a plain text editor for Lua with a line number gutter, syntax colours, block
 * indentation and its own word selection. The gutter is a child widget that asks the editor for
 * its width and hands its painting back to it, while the editor reserves the room through its
 * viewport margin. The highlighter works line by line and passes an open multi-line string or
 * comment on through the block state. Key presses the editor does not handle itself go on to
 * QPlainTextEdit.
 */
#include "widgets/CodeEdit.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>

#include <algorithm>

// Gutter ------------------------------------------------------------------------------------------

CLineNumberArea::CLineNumberArea(CCodeEdit* pEditor) : QWidget(pEditor), m_pEditor(pEditor) {}

QSize CLineNumberArea::sizeHint() const
{
    return QSize(m_pEditor->LineNumberAreaWidth(), 0);
}

void CLineNumberArea::paintEvent(QPaintEvent* pEvent)
{
    // The editor does the painting because the block geometry it needs comes from protected
    // members of QPlainTextEdit.
    m_pEditor->PaintLineNumbers(pEvent);
}

// Highlighter -------------------------------------------------------------------------------------

CLuaHighlighter::CLuaHighlighter(QTextDocument* pDocument) : QSyntaxHighlighter(pDocument)
{
    const QString strWordStart = "\\b\\s{0,1}(";
    const QString strWordEnd = ")\\s{0,1}\\b";
    // Order matters: highlightBlock() applies these from top to bottom, and a later format
    // replaces an earlier one. The comment rule comes last, so the "if" in "-- if x" ends up in
    // the comment colour.
    m_vRules = {
        {QRegularExpression("\\b(0b|0x){0,1}[\\d.']+\\b"), QColor("#2aa198"), false},
        {QRegularExpression(strWordStart +
                            "break|do|else|elseif|end|false|for|function|require|if|in|repeat|return|then|"
                            "until|while" +
                            strWordEnd),
         QColor("#709d06"), false},
        {QRegularExpression(strWordStart +
                            "print|rule|rule_int|rule_check|rule_combo|rule_seed|season|set_season|timeline|"
                            "timeline_frame|set_visible|set_property_value|set_property_variance|"
                            "set_property_profile|set_property_parent" +
                            strWordEnd),
         QColor("#a2593a"), false},
        {QRegularExpression(strWordStart + "local|nil|boolean|number|string|userdata|table|thread" +
                            strWordEnd),
         QColor("#b58900"), false},
        {QRegularExpression("([\"'])(?:[^\\1\\\\]|\\\\.)*?\\1"), QColor("#2aa198"), false},
        {QRegularExpression("--[^\\n]*"), QColor("#586e75"), true},
    };
    // A rule's index plus 1 is the block state of a line that leaves it open: 1 for a [[ string, 2
    // for a --[[ comment. Reordering the rules changes what the states mean.
    m_vBlockRules = {
        {QRegularExpression("\\[\\["), QRegularExpression("\\]\\]"), QColor("#2aa198"), false},
        {QRegularExpression("--\\[\\["), QRegularExpression("\\]\\]"), QColor("#586e75"), true},
    };
}

// Applies the single-line rules first and paints the multi-line ranges over them, so a keyword
// inside a block comment takes the comment's colour.
void CLuaHighlighter::highlightBlock(const QString& strText)
{
    for (const SHighlightRule& rRule : m_vRules)
    {
        QTextCharFormat cFormat;
        cFormat.setForeground(rRule.m_cColor);
        cFormat.setFontItalic(rRule.m_bItalic);
        QRegularExpressionMatchIterator it = rRule.m_cPattern.globalMatch(strText);
        while (it.hasNext())
        {
            const QRegularExpressionMatch cMatch = it.next();
            setFormat(cMatch.capturedStart(), cMatch.capturedLength(), cFormat);
        }
    }

    // Reset first, so that each return below leaves the line marked as closed unless an unfinished
    // range sets its own state.
    setCurrentBlockState(0);
    int nRule = -1;
    int nStart = 0;  // where the coloured range begins
    int nSearch = 0; // where its end is looked for
    const int nPrevious = previousBlockState();
    // The line above left a range open, so its rule goes on from column 0 without a new opening.
    // Both 0 and the -1 that Qt gives for the first line lead to the search instead.
    if (nPrevious >= 1 && nPrevious <= int(m_vBlockRules.size()))
        nRule = nPrevious - 1;
    else
    {
        // The opening met first wins: a block comment's "--[[" before the "[[" inside it.
        for (int i = 0; i < int(m_vBlockRules.size()); ++i)
        {
            const QRegularExpressionMatch cMatch = m_vBlockRules[size_t(i)].m_cStart.match(strText);
            // In "--[[ x" rule 0 matches at column 2 and rule 1 at column 0, so rule 1 takes over.
            if (cMatch.hasMatch() && (nRule < 0 || cMatch.capturedStart() < nStart))
            {
                nRule = i;
                nStart = cMatch.capturedStart();
                nSearch = cMatch.capturedEnd();
            }
        }
        if (nRule < 0)
            return;
    }
    const SBlockHighlightRule& rRule = m_vBlockRules[size_t(nRule)];
    QTextCharFormat cFormat;
    cFormat.setForeground(rRule.m_cColor);
    cFormat.setFontItalic(rRule.m_bItalic);
    for (;;)
    {
        const QRegularExpressionMatch cEnd = rRule.m_cEnd.match(strText, nSearch);
        if (!cEnd.hasMatch())
        {
            // Without an end the rest of the line is coloured and the state carries the rule on.
            // An empty line inside the range colours nothing but still has to pass the state.
            setFormat(nStart, int(strText.length()) - nStart, cFormat);
            setCurrentBlockState(nRule + 1);
            return;
        }
        setFormat(nStart, cEnd.capturedEnd() - nStart, cFormat);
        // Looks for another range of the same rule behind the one just closed; each pass starts
        // further right, so the loop ends.
        const QRegularExpressionMatch cNext = rRule.m_cStart.match(strText, cEnd.capturedEnd());
        if (!cNext.hasMatch())
            return;
        nStart = cNext.capturedStart();
        nSearch = cNext.capturedEnd();
    }
}

// Editor ------------------------------------------------------------------------------------------

CCodeEdit::CCodeEdit(QWidget* pParent) : QPlainTextEdit(pParent)
{
    setTabStopDistance(40.0);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabChangesFocus(false);
    // Created before the connections, because UpdateLineNumberArea() uses it. As a child it is
    // deleted with the editor.
    m_pLineNumberArea = new CLineNumberArea(this);
    connect(this, &QPlainTextEdit::blockCountChanged, this, &CCodeEdit::UpdateLineNumberAreaWidth);
    connect(this, &QPlainTextEdit::updateRequest, this, &CCodeEdit::UpdateLineNumberArea);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The gutter's width follows the font just set.
    UpdateLineNumberAreaWidth(0);
    m_pHighlighter = new CLuaHighlighter(document());
}

int CCodeEdit::LineNumberAreaWidth() const
{
    // For 120 lines n runs through 120 and 12, which makes 3 digits; the width adds one more digit
    // as padding.
    int nDigits = 1;
    for (int n = std::max(1, blockCount()); n >= 10; n /= 10)
        ++nDigits;
    return (nDigits + 1) * fontMetrics().horizontalAdvance(QLatin1Char('9'));
}

void CCodeEdit::UpdateLineNumberAreaWidth(int /*nBlockCount*/)
{
    setViewportMargins(LineNumberAreaWidth() + 5, 0, 0, 0);
}

void CCodeEdit::UpdateLineNumberArea(const QRect& cRect, int nDy)
{
    // Scrolling shifts the pixels already painted by the same distance as the text; otherwise only
    // the changed strip is repainted.
    if (nDy != 0)
        m_pLineNumberArea->scroll(0, nDy);
    else
        m_pLineNumberArea->update(0, cRect.y(), LineNumberAreaWidth(), cRect.height());
    if (cRect.contains(viewport()->rect()))
        UpdateLineNumberAreaWidth(0);
}

void CCodeEdit::resizeEvent(QResizeEvent* pEvent)
{
    QPlainTextEdit::resizeEvent(pEvent);
    const QRect cContents = contentsRect();
    // The gutter lies in the margin beside the viewport, where no layout places it, so it has to
    // follow the editor's size here.
    m_pLineNumberArea->setGeometry(
        QRect(cContents.left(), cContents.top(), LineNumberAreaWidth(), cContents.height()));
}

void CCodeEdit::PaintLineNumbers(QPaintEvent* pEvent)
{
    // The painter opens on the gutter and not on the editor, so this may run only from the
    // gutter's own paintEvent().
    QPainter cPainter(m_pLineNumberArea);
    cPainter.fillRect(pEvent->rect(), Qt::darkGray);
    QTextBlock cBlock = firstVisibleBlock();
    int nNumber = cBlock.blockNumber() + 1;
    int nTop = qRound(blockBoundingGeometry(cBlock).translated(contentOffset()).top());
    int nBottom = nTop + qRound(blockBoundingRect(cBlock).height());
    const int nWidth = LineNumberAreaWidth();
    while (cBlock.isValid() && nTop <= pEvent->rect().bottom())
    {
        // Blocks that are hidden or above the painted area are not drawn but still counted, so the
        // numbers stay true to the document.
        if (cBlock.isVisible() && nBottom >= pEvent->rect().top())
        {
            cPainter.setPen(Qt::lightGray);
            cPainter.drawText(0, nTop, nWidth - 3, fontMetrics().height() + 1,
                              Qt::AlignRight | Qt::AlignBottom, QString::number(nNumber));
        }
        cBlock = cBlock.next();
        nTop = nBottom;
        nBottom = nTop + qRound(blockBoundingRect(cBlock).height());
        ++nNumber;
    }
}

// Returns false and changes nothing unless the selection reaches over at least two lines;
// keyPressEvent() then leaves Tab to the base class. A line counts even if the selection ends
// right at its start.
bool CCodeEdit::IndentSelectedLines(bool bUnindent)
{
    QTextCursor cCursor = textCursor();
    if (!cCursor.hasSelection())
        return false;
    const int nFirst = document()->findBlock(cCursor.selectionStart()).blockNumber();
    const int nLast = document()->findBlock(cCursor.selectionEnd()).blockNumber();
    if (nFirst == nLast)
        return false;
    // The edit block makes all the line changes one undo step. Lines are fetched by number because
    // each inserted tab shifts the positions behind it. Unindenting takes at most one blank from a
    // line.
    cCursor.beginEditBlock();
    for (int n = nFirst; n <= nLast; ++n)
    {
        const QTextBlock cBlock = document()->findBlockByNumber(n);
        QTextCursor cLine(cBlock);
        if (!bUnindent)
            cLine.insertText(QStringLiteral("\t"));
        else if (!cBlock.text().isEmpty() && cBlock.text().at(0).isSpace())
            cLine.deleteChar();
    }
    cCursor.endEditBlock();
    const QTextBlock cFirst = document()->findBlockByNumber(nFirst);
    const QTextBlock cLast = document()->findBlockByNumber(nLast);
    cCursor.setPosition(cFirst.position());
    // length() includes the block's separator, hence the -1: a last line "hello" at position 10
    // has length 6, and the selection ends at 15.
    cCursor.setPosition(cLast.position() + cLast.length() - 1, QTextCursor::KeepAnchor);
    setTextCursor(cCursor);
    return true;
}

void CCodeEdit::keyPressEvent(QKeyEvent* pEvent)
{
    const int nKey = pEvent->key();
    // Editing through cursors would bypass the read-only flag: a read-only editor only moves.
    const bool bEditable = !isReadOnly();
    if (bEditable && (nKey == Qt::Key_Tab || nKey == Qt::Key_Backtab))
    {
        const bool bUnindent = nKey == Qt::Key_Backtab || (pEvent->modifiers() & Qt::ShiftModifier) != 0;
        if (IndentSelectedLines(bUnindent))
        {
            pEvent->accept();
            return;
        }
    }
    else if (nKey == Qt::Key_Return || nKey == Qt::Key_Enter)
    {
        // Tested before the read-only check, so Ctrl+Enter emits Apply() in a read-only editor
        // too, and no line break is inserted.
        if ((pEvent->modifiers() & Qt::ControlModifier) != 0)
        {
            emit Apply();
            pEvent->accept();
            return;
        }
        if (bEditable)
        {
            // Read before the base class handles the key, because the line break moves the cursor.
            // For a line of two tabs and "foo", nIndent is 2 and the new line starts with two
            // tabs.
            const QString strLine = document()->findBlock(textCursor().selectionStart()).text();
            int nIndent = 0;
            while (nIndent < strLine.length() && strLine.at(nIndent).isSpace())
                ++nIndent;
            QPlainTextEdit::keyPressEvent(pEvent);
            insertPlainText(strLine.left(nIndent));
            pEvent->accept();
            return;
        }
    }
    else if ((nKey == Qt::Key_Left || nKey == Qt::Key_Right) && textCursor().hasSelection() &&
             (pEvent->modifiers() & Qt::ShiftModifier) == 0)
    {
        // Shift+arrow still grows or shrinks the selection.
        QTextCursor cCursor = textCursor();
        // The caret goes to the edge of the selection on the arrow's side, whichever end it was at
        // before.
        cCursor.setPosition(nKey == Qt::Key_Left ? cCursor.selectionStart() : cCursor.selectionEnd());
        setTextCursor(cCursor);
        pEvent->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(pEvent);
}

void CCodeEdit::SelectWordOrBlanks(const QPoint& ptPosition)
{
    QTextCursor cCursor = cursorForPosition(ptPosition);
    const QTextBlock cBlock = cCursor.block();
    const QString strText = cBlock.text();
    const int i = cCursor.positionInBlock();
    const bool bBlankAt = i < strText.length() && strText.at(i).isSpace();
    // cursorForPosition() gives the nearest gap between characters, so a click on the right half
    // of a blank lands behind it. In "a", two blanks and "b", such a click on the second blank
    // gives i = 3, where "b" stands. The click lies left of the caret, so the blank at 2 is taken
    // and positions 1 to 3 are selected.
    const bool bBlankBefore =
        ptPosition.x() < cursorRect(cCursor).left() && i > 0 && strText.at(i - 1).isSpace();
    if (bBlankAt || bBlankBefore)
    {
        const int nAt = bBlankAt ? i : i - 1;
        int nStart = nAt;
        while (nStart > 0 && strText.at(nStart - 1).isSpace())
            --nStart;
        int nEnd = nAt;
        while (nEnd < strText.length() && strText.at(nEnd).isSpace())
            ++nEnd;
        cCursor.setPosition(cBlock.position() + nStart);
        cCursor.setPosition(cBlock.position() + nEnd, QTextCursor::KeepAnchor);
    }
    else
        cCursor.select(QTextCursor::WordUnderCursor);
    setTextCursor(cCursor);
}

void CCodeEdit::mousePressEvent(QMouseEvent* pEvent)
{
    m_bCtrlSelection = false;
    m_ptMousePress = pEvent->pos();
    QPlainTextEdit::mousePressEvent(pEvent);
    if ((pEvent->modifiers() & Qt::ControlModifier) != 0)
    {
        // Runs after the base handler, which places the caret itself and would drop a selection
        // made earlier.
        SelectWordOrBlanks(pEvent->pos());
        m_bCtrlSelection = true;
    }
}

void CCodeEdit::mouseMoveEvent(QMouseEvent* pEvent)
{
    // Only the first move after a Ctrl+click can turn the selection round, since the flag is
    // cleared below. Moving right or down needs no turn, because the anchor already stands at the
    // start.
    if (m_bCtrlSelection &&
        (pEvent->pos().x() < m_ptMousePress.x() || pEvent->pos().y() < m_ptMousePress.y()))
    {
        // Anchor at the selection's end, so that dragging back extends it backwards.
        QTextCursor cCursor = textCursor();
        const int nStart = cCursor.selectionStart();
        const int nEnd = cCursor.selectionEnd();
        cCursor.setPosition(nEnd);
        cCursor.setPosition(nStart, QTextCursor::KeepAnchor);
        setTextCursor(cCursor);
    }
    m_bCtrlSelection = false;
    QPlainTextEdit::mouseMoveEvent(pEvent);
}
