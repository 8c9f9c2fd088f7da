#include "widgets/CodeEdit.h"

#include <QFontDatabase>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The colour and italic flag the highlighter gave the character at nColumn of line nLine (from 0).
struct SCharStyle
{
    QString m_strColor;
    bool m_bItalic;
};
SCharStyle StyleAt(const CCodeEdit& rEdit, int nLine, int nColumn)
{
    const QTextBlock cBlock = rEdit.document()->findBlockByNumber(nLine);
    for (const QTextLayout::FormatRange& rRange : cBlock.layout()->formats())
        if (nColumn >= rRange.start && nColumn < rRange.start + rRange.length)
            return {rRange.format.foreground().color().name(), rRange.format.fontItalic()};
    return {QString(), false};
}

// Selects from (line a, column b) to (line c, column d), lines from 0.
void Select(CCodeEdit& rEdit, int a, int b, int c, int d)
{
    QTextCursor cCursor(rEdit.document());
    cCursor.setPosition(rEdit.document()->findBlockByNumber(a).position() + b);
    cCursor.setPosition(rEdit.document()->findBlockByNumber(c).position() + d, QTextCursor::KeepAnchor);
    rEdit.setTextCursor(cCursor);
}

std::string Text(const CCodeEdit& rEdit)
{
    return rEdit.toPlainText().toStdString();
}
} // namespace

TEST(CodeEditTest, SetupAndGutterWidth)
{
    CCodeEdit cEdit;
    EXPECT_EQ(cEdit.lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_DOUBLE_EQ(cEdit.tabStopDistance(), 40.0);
    EXPECT_FALSE(cEdit.tabChangesFocus());
    EXPECT_EQ(cEdit.font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    ASSERT_NE(cEdit.GetHighlighter(), nullptr);
    EXPECT_EQ(cEdit.GetHighlighter()->document(), cEdit.document());

    const int nDigit = cEdit.fontMetrics().horizontalAdvance(QLatin1Char('9'));
    ASSERT_GT(nDigit, 0);
    const struct
    {
        int m_nLines;
        int m_nDigits;
    } asCases[] = {{1, 1}, {9, 1}, {10, 2}, {99, 2}, {100, 3}};
    for (const auto& c : asCases)
    {
        QStringList vLines;
        for (int i = 0; i < c.m_nLines; ++i)
            vLines << QString("x = %1").arg(i);
        cEdit.setPlainText(vLines.join('\n'));
        EXPECT_EQ(cEdit.LineNumberAreaWidth(), (c.m_nDigits + 1) * nDigit) << c.m_nLines;
        EXPECT_EQ(cEdit.GetLineNumberArea()->sizeHint().width(), (c.m_nDigits + 1) * nDigit);
        // The text starts right of the gutter.
        EXPECT_EQ(cEdit.viewport()->geometry().left() - cEdit.contentsRect().left(),
                  (c.m_nDigits + 1) * nDigit + 5)
            << c.m_nLines;
    }
    // The gutter lies over the left margin, as tall as the contents.
    cEdit.setPlainText("first\nsecond");
    cEdit.resize(300, 200);
    cEdit.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(cEdit.GetLineNumberArea()->geometry(),
              QRect(cEdit.contentsRect().left(), cEdit.contentsRect().top(), cEdit.LineNumberAreaWidth(),
                    cEdit.contentsRect().height()));
    // Painted dark grey behind light grey numbers.
    const QImage cImage = cEdit.GetLineNumberArea()->grab().toImage();
    EXPECT_EQ(QColor(cImage.pixel(1, cImage.height() - 2)), QColor(Qt::darkGray));
    bool bNumberInk = false;
    for (int y = 0; y < std::min(cImage.height(), cEdit.fontMetrics().height() + 2); ++y)
        for (int x = 0; x < cImage.width(); ++x)
            bNumberInk =
                bNumberInk || QColor(cImage.pixel(x, y)).lightness() > QColor(Qt::darkGray).lightness() + 20;
    EXPECT_TRUE(bNumberInk) << "the first line's number";
}

TEST(CodeEditTest, TabShiftTabAndReturnKeepIndentation)
{
    CCodeEdit cEdit;
    cEdit.setPlainText("alpha\n beta\ngamma\ndelta");
    // Parts of three lines: Tab indents each whole line and selects the three.
    Select(cEdit, 0, 2, 2, 3);
    QTest::keyClick(&cEdit, Qt::Key_Tab);
    EXPECT_EQ(Text(cEdit), "\talpha\n\t beta\n\tgamma\ndelta");
    EXPECT_EQ(cEdit.textCursor().selectedText(), QString("\talpha\u2029\t beta\u2029\tgamma"));
    // Shift+Tab takes one leading blank or tab from the lines that have one.
    QTest::keyClick(&cEdit, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Text(cEdit), "alpha\n beta\ngamma\ndelta");
    QTest::keyClick(&cEdit, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Text(cEdit), "alpha\nbeta\ngamma\ndelta");
    // Within one line Tab types a tab over the selection, as any editor does.
    Select(cEdit, 3, 0, 3, 2);
    QTest::keyClick(&cEdit, Qt::Key_Tab);
    EXPECT_EQ(Text(cEdit), "alpha\nbeta\ngamma\n\tlta");

    // Return keeps the indentation of the line it breaks.
    cEdit.setPlainText("\t\tif x then");
    cEdit.moveCursor(QTextCursor::End);
    QTest::keyClick(&cEdit, Qt::Key_Return);
    QTest::keyClicks(&cEdit, "y");
    EXPECT_EQ(Text(cEdit), "\t\tif x then\n\t\ty");

    // Ctrl+Return applies and leaves the text alone.
    QSignalSpy cApply(&cEdit, &CCodeEdit::Apply);
    QTest::keyClick(&cEdit, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(&cEdit, Qt::Key_Enter, Qt::ControlModifier);
    EXPECT_EQ(cApply.count(), 2);
    EXPECT_EQ(Text(cEdit), "\t\tif x then\n\t\ty");

    // A read-only editor changes nothing by these keys.
    cEdit.setReadOnly(true);
    Select(cEdit, 0, 1, 1, 1);
    QTest::keyClick(&cEdit, Qt::Key_Tab);
    cEdit.moveCursor(QTextCursor::End);
    QTest::keyClick(&cEdit, Qt::Key_Return);
    EXPECT_EQ(Text(cEdit), "\t\tif x then\n\t\ty");
}

TEST(CodeEditTest, ArrowsCollapseASelection)
{
    CCodeEdit cEdit;
    cEdit.setPlainText("one two three");
    const struct
    {
        Qt::Key m_eKey;
        Qt::KeyboardModifiers m_eModifiers;
        int m_nAnchor;
        int m_nPosition;
    } asCases[] = {
        {Qt::Key_Left, Qt::NoModifier, 4, 4},     // to the selection's start
        {Qt::Key_Right, Qt::NoModifier, 7, 7},    // to its end
        {Qt::Key_Left, Qt::ShiftModifier, 4, 6},  // Shift still shrinks it
        {Qt::Key_Right, Qt::ShiftModifier, 4, 8}, // or grows it
    };
    for (const auto& c : asCases)
    {
        Select(cEdit, 0, 4, 0, 7);
        QTest::keyClick(&cEdit, c.m_eKey, c.m_eModifiers);
        EXPECT_EQ(cEdit.textCursor().anchor(), c.m_nAnchor) << c.m_eKey << " " << c.m_eModifiers;
        EXPECT_EQ(cEdit.textCursor().position(), c.m_nPosition) << c.m_eKey << " " << c.m_eModifiers;
    }
    // Without a selection the arrows move the cursor by one.
    cEdit.moveCursor(QTextCursor::Start);
    QTest::keyClick(&cEdit, Qt::Key_Right);
    EXPECT_EQ(cEdit.textCursor().position(), 1);
}

TEST(CodeEditTest, CtrlClickSelectsAWordOrARunOfBlanks)
{
    CCodeEdit cEdit;
    cEdit.setPlainText("local  value = 10");
    cEdit.resize(400, 200);
    cEdit.show();
    QCoreApplication::processEvents();
    auto PointAtColumn = [&](int nColumn)
    {
        QTextCursor cCursor(cEdit.document());
        cCursor.setPosition(nColumn);
        const QRect cRect = cEdit.cursorRect(cCursor);
        // A little right of the cursor line, inside the character.
        return QPoint(cRect.left() + 2, cRect.center().y());
    };
    QTest::mouseClick(cEdit.viewport(), Qt::LeftButton, Qt::ControlModifier, PointAtColumn(8));
    EXPECT_EQ(cEdit.textCursor().selectedText(), "value");
    QTest::mouseClick(cEdit.viewport(), Qt::LeftButton, Qt::ControlModifier, PointAtColumn(5));
    EXPECT_EQ(cEdit.textCursor().selectedText(), "  ");
    // A plain click only places the cursor.
    QTest::mouseClick(cEdit.viewport(), Qt::LeftButton, Qt::NoModifier, PointAtColumn(8));
    EXPECT_FALSE(cEdit.textCursor().hasSelection());
}

TEST(CodeEditTest, LuaColours)
{
    CCodeEdit cEdit;
    cEdit.setPlainText("local n = 0x10 -- count\n"    // 0
                       "print(\"a -- b\")\n"          // 1
                       "--[[ note\n"                  // 2
                       "still [[ comment\n"           // 3
                       "end ]] x = 'y'\n"             // 4
                       "s = [[ long\n"                // 5
                       "middle\n"                     // 6
                       "]] if done then return end\n" // 7
                       "rule_int(3)");                // 8
    const struct
    {
        int m_nLine;
        int m_nColumn;
        const char* m_szColor;
        bool m_bItalic;
    } asCases[] = {
        {0, 0, "#b58900", false},  // local
        {0, 10, "#2aa198", false}, // 0x10
        {0, 16, "#586e75", true},  // line comment
        {1, 0, "#a2593a", false},  // print
        {1, 6, "#2aa198", false},  // the string's opening quote
        {1, 9, "#586e75", true},   // "--" inside a string: the comment rule wins from there
        {2, 0, "#586e75", true},   // block comment: all three lines, up to its closing brackets
        {3, 0, "#586e75", true},
        {3, 7, "#586e75", true}, // a long-string opening inside the comment stays comment
        {4, 0, "#586e75", true},
        {4, 5, "#586e75", true},   // the closing "]]"
        {4, 12, "#2aa198", false}, // 'y' after the comment
        {5, 4, "#2aa198", false},  // long string, across its lines
        {6, 0, "#2aa198", false},
        {7, 1, "#2aa198", false},
        {7, 3, "#709d06", false}, // if, after the long string closed
        {8, 0, "#a2593a", false}, // rule_int
        {8, 9, "#2aa198", false}, // 3
    };
    for (const auto& c : asCases)
    {
        const SCharStyle s = StyleAt(cEdit, c.m_nLine, c.m_nColumn);
        EXPECT_EQ(s.m_strColor.toStdString(), c.m_szColor) << c.m_nLine << ":" << c.m_nColumn;
        EXPECT_EQ(s.m_bItalic, c.m_bItalic) << c.m_nLine << ":" << c.m_nColumn;
    }
    // Plain names stay uncoloured.
    EXPECT_TRUE(StyleAt(cEdit, 0, 6).m_strColor.isEmpty());
    // The open rule a line hands on: 2 for the comment, 1 for the long string, 0 once closed.
    const int anStates[] = {0, 0, 2, 2, 0, 1, 1, 0, 0};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(cEdit.document()->findBlockByNumber(i).userState(), anStates[i]) << i;
    // Closing the comment early recolours the lines after it.
    QTextCursor cCursor(cEdit.document()->findBlockByNumber(2));
    cCursor.movePosition(QTextCursor::EndOfBlock);
    cCursor.insertText(" ]]");
    EXPECT_TRUE(StyleAt(cEdit, 3, 0).m_strColor.isEmpty());
    EXPECT_EQ(cEdit.document()->findBlockByNumber(2).userState(), 0);
}
