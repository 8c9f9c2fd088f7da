// The small shared widgets: the line edit with a clear button, the line edit that tells its buddy of
// the focus, the combo box's wide list and the document area's centred background picture.
#include "widgets/LineEditWithClear.h"
#include "widgets/MdiAreaWithImage.h"
#include "widgets/MyLineEdit.h"
#include "widgets/NoWheelComboBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace
{
// Notes each edit that reports the focus, in the order of the calls. The pointers are not owned;
// the edits belong to their form.
class CFocusBuddy : public CCMyLineEditBuddy
{
  public:
    void LineEditFocused(QLineEdit* pEdit) override { m_aFocused.push_back(pEdit); }
    std::vector<QLineEdit*> m_aFocused;
};
} // namespace

TEST(SmallWidgetsTest, ClearButtonTintsWhileThereIsTextAndEmptiesTheEdit)
{
    CLineEditWithClear cEdit;
    cEdit.resize(200, 24);
    cEdit.show();
    // A child counts as visible only when its parents are shown too, so the checks of the button
    // need the edit on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cEdit));
    EXPECT_FALSE(cEdit.GetClearButton()->isVisible());
    QTest::keyClicks(&cEdit, "oak");
    EXPECT_EQ(cEdit.styleSheet(), "color:#000; background-color:#EBF9FB;");
    EXPECT_TRUE(cEdit.GetClearButton()->isVisible());
    // The button stays inside the edit, at its right end.
    EXPECT_TRUE(cEdit.rect().contains(cEdit.GetClearButton()->geometry()));
    EXPECT_GT(cEdit.GetClearButton()->x(), cEdit.width() / 2);
    // Attached after the typing, so the three letters are not counted. A plain setText would not
    // emit textEdited; the one signal shows that a click on the button is announced like an edit
    // by the user.
    QSignalSpy cEdited(&cEdit, &QLineEdit::textEdited);
    QTest::mouseClick(cEdit.GetClearButton(), Qt::LeftButton);
    EXPECT_TRUE(cEdit.text().isEmpty());
    EXPECT_EQ(cEdited.count(), 1);
    EXPECT_TRUE(cEdit.styleSheet().isEmpty());
    EXPECT_FALSE(cEdit.GetClearButton()->isVisible());
    // The slot on its own.
    cEdit.UpdateCloseButton("x");
    EXPECT_TRUE(cEdit.GetClearButton()->isVisible());
    cEdit.UpdateCloseButton("");
    EXPECT_FALSE(cEdit.GetClearButton()->isVisible());
}

TEST(SmallWidgetsTest, LineEditTellsItsBuddyOfTheFocusAndAnnouncesFilledNames)
{
    QWidget cForm;
    // The form is the parent of both edits and deletes them. Only the second one gets a buddy, so
    // the first can show that an edit without one works and reports to nobody.
    CMyLineEdit* pFirst = new CMyLineEdit(&cForm);
    CMyLineEdit* pSecond = new CMyLineEdit(&cForm);
    pSecond->move(0, 40);
    CFocusBuddy cBuddy;
    pSecond->m_pBuddy = &cBuddy;
    cForm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cForm));
    // Keyboard focus takes effect only in the active window, so the form is activated before the
    // focus is moved.
    QApplication::setActiveWindow(&cForm);
    pFirst->setFocus();
    EXPECT_TRUE(cBuddy.m_aFocused.empty());
    QTest::mouseClick(pSecond, Qt::LeftButton);
    // Activation and focus may arrive through the event loop, so the test waits for up to two
    // seconds instead of checking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cBuddy.m_aFocused.empty(); }, 2000));
    EXPECT_EQ(cBuddy.m_aFocused.front(), pSecond);
    QSignalSpy cFinished(pSecond, &QLineEdit::editingFinished);
    pSecond->setText("leaf.obj");
    // setText does not emit editingFinished, so the single signal counted comes from this call.
    pSecond->EmitEditingFinished();
    EXPECT_EQ(cFinished.count(), 1);
}

TEST(SmallWidgetsTest, ComboBoxListOpensAsWideAsItsWidestEntry)
{
    CNoWheelComboBox cBox;
    const QString strLong(60, 'W');
    cBox.addItems({"a", strLong});
    // The box is far narrower than sixty letters W, so a list that merely took over the width of
    // the box would fail.
    cBox.resize(60, 24);
    cBox.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cBox));
    cBox.showPopup();
    const int nText = QFontMetrics(cBox.font()).horizontalAdvance(strLong);
    // Room is needed for the text, a vertical scroll bar and ten average characters. The widths
    // come from the box's own font and style, so the check holds on any desktop.
    EXPECT_GE(cBox.view()->minimumWidth(), nText + cBox.style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                                               10 * QFontMetrics(cBox.font()).averageCharWidth());
    EXPECT_GE(cBox.view()->width(), nText);
    cBox.hidePopup();
}

TEST(SmallWidgetsTest, DocumentAreaPaintsItsPictureOnceInTheCentre)
{
    CMdiAreaWithImage cArea;
    // Without a frame the viewport fills the full 200 by 100 pixels, which the pixel positions
    // below rely on.
    cArea.setFrameShape(QFrame::NoFrame);
    cArea.resize(200, 100);
    QPixmap cPicture(20, 10);
    cPicture.fill(Qt::red);
    QBrush cBrush(QColor(0, 0, 255));
    // setTexture turns the brush into a textured one but keeps its colour, so one brush carries
    // both the picture and the blue around it.
    cBrush.setTexture(cPicture);
    cArea.setBackground(cBrush);
    cArea.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cArea));
    const QImage cShot = cArea.viewport()->grab().toImage();
    ASSERT_EQ(cShot.size(), QSize(200, 100));
    // Centred at (90, 45), never tiled; the rest is the brush's colour.
    EXPECT_EQ(QColor(cShot.pixel(90, 45)), QColor(Qt::red));
    // The picture starts at (200 - 20) / 2 = 90 and (100 - 10) / 2 = 45, so (109, 54) is its last
    // pixel. The points (89, 45) and (110, 55) lie just outside it.
    EXPECT_EQ(QColor(cShot.pixel(109, 54)), QColor(Qt::red));
    EXPECT_EQ(QColor(cShot.pixel(89, 45)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(cShot.pixel(110, 55)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(cShot.pixel(5, 5)), QColor(0, 0, 255));
    // Without a picture only the colour.
    cArea.setBackground(QBrush(QColor(0, 255, 0)));
    const QImage cPlain = cArea.viewport()->grab().toImage();
    // The centre was red before, so this also shows that nothing of the old picture is left.
    EXPECT_EQ(QColor(cPlain.pixel(100, 50)), QColor(0, 255, 0));
}
