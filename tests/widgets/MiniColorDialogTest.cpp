// The compact colour picker: its controls after opening, the unit fields, the start colour, the
// eyedropper's cancel and that each opening serves only its own caller.
#include "widgets/MiniColorDialog.h"
#include "widgets/ColorButton.h"

#include "tests/widgets/ColorReceiver.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <gtest/gtest.h>

namespace
{
// QLineEdit::setText emits neither textEdited nor editingFinished. The helper emits the second one
// itself, so the dialog's handler for a finished field runs at once, without key events or a
// change of focus.
void TypeInto(QLineEdit* pEdit, const QString& strText)
{
    pEdit->setText(strText);
    emit pEdit->editingFinished();
}

// Opens the picker on the grey (40, 40, 40) with its own receiver. The destructor body runs before
// the members are destroyed, so the dialog is hidden while the receiver it reports to still
// exists.
struct SPicker
{
    SPicker()
    {
        m_cDialog.PopUp("Colour", QColor(40, 40, 40), &m_cReceiver, SLOT(Receive(QColor)), QPoint(50, 50));
    }
    ~SPicker() { m_cDialog.hide(); }
    CMiniColorDialog m_cDialog;
    CColorReceiver m_cReceiver;
};

TEST(MiniColorDialogTest, AGreyOpensWithHueZeroAndTheGreySliderAtItsLevel)
{
    SPicker cPicker;
    CMiniColorDialog& d = cPicker.m_cDialog;
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.windowTitle().toStdString(), "Colour");
    // A grey has no hue, and QColor::hsvHue() answers -1 for it. The hue control has to show 0
    // instead.
    EXPECT_EQ(d.m_pwHue->value(), 0);
    EXPECT_EQ(d.m_pwGray->value(), 40);
    EXPECT_EQ(d.m_pwBrightHue->value(), 0);
    EXPECT_EQ(d.m_pwRed->value(), 40);
    // The button for the last colour holds the colour the picker was opened with; clicking it is
    // the way back to it.
    EXPECT_EQ(d.m_pwLast->GetColor(), QColor(40, 40, 40));
    // A pure hue shows on the pure-hue slider.
    d.SetColor(QColor::fromHsv(120, 255, 255));
    EXPECT_EQ(d.m_pwBrightHue->value(), 120);
    EXPECT_EQ(d.m_pwGray->value(), 0);
}

TEST(MiniColorDialogTest, UnitFieldsAreRoundedToThreeDecimalsAndLimitedToOne)
{
    struct SCase
    {
        const char* szTyped;
        const char* szShown;
        int nRed;
    };
    // "1.2" is limited to 1 and gives 255. "0.12345" becomes 0.123, and 0.123 * 255 = 31.4 gives
    // red 31. A negative number and a text that is no number both end as 0.
    const SCase aCases[] = {{"1.2", "1", 255}, {"0.12345", "0.123", 31}, {"-3", "0", 0}, {"abc", "0", 0}};
    for (const SCase& c : aCases)
    {
        // A new picker for each case starts again at red 40, so no expected red can be left over
        // from the case before.
        SPicker cPicker;
        TypeInto(cPicker.m_cDialog.m_pwRedEdit, c.szTyped);
        EXPECT_EQ(cPicker.m_cDialog.GetColor().red(), c.nRed) << c.szTyped;
        // The field shows the number in the picker's three-digit form afterwards.
        EXPECT_EQ(cPicker.m_cDialog.m_pwRedEdit->text().toDouble(), QString(c.szShown).toDouble())
            << c.szTyped;
    }
    SPicker cPicker;
    // The hue field needs a colour that has a hue: on a grey, hsvHue() would answer -1. Half of
    // the 360 degree circle is 180.
    cPicker.m_cDialog.SetColor(QColor(255, 0, 0));
    TypeInto(cPicker.m_cDialog.m_pwHueEdit, "0.5");
    EXPECT_EQ(cPicker.m_cDialog.GetColor().hsvHue(), 180);
}

TEST(MiniColorDialogTest, SaturationOnBlackKeepsBlackAndResetColorGoesBackToTheStart)
{
    SPicker cPicker;
    CMiniColorDialog& d = cPicker.m_cDialog;
    d.SetColor(QColor(0, 0, 0));
    // With a brightness of zero each saturation is the same black, so the slider must not bring a
    // colour in.
    d.m_pwSaturation->setValue(200);
    EXPECT_EQ(d.GetColor(), QColor(0, 0, 0));
    d.m_pwRed->setValue(250);
    d.m_pwBlue->setValue(30);
    // Emptied after the slider changes, so that the colour checked below can only come from the
    // click.
    cPicker.m_cReceiver.m_vColors.clear();
    d.m_pwLast->click();
    EXPECT_EQ(d.GetColor(), QColor(40, 40, 40));
    ASSERT_FALSE(cPicker.m_cReceiver.m_vColors.empty());
    EXPECT_EQ(cPicker.m_cReceiver.m_vColors.back(), QColor(40, 40, 40));
}

TEST(MiniColorDialogTest, EachOpeningServesOnlyItsOwnCaller)
{
    CMiniColorDialog cDialog;
    CColorReceiver cFirst;
    CColorReceiver cSecond;
    cDialog.PopUp("First", QColor(10, 20, 30), &cFirst, SLOT(Receive(QColor)), QPoint(40, 40));
    cDialog.m_pwGreen->setValue(100);
    ASSERT_FALSE(cFirst.m_vColors.empty());
    // Green alone was changed; red 10 and blue 30 must survive from the start colour.
    EXPECT_EQ(cFirst.m_vColors.back(), QColor(10, 100, 30));
    // Opened again for another caller while still open.
    ASSERT_TRUE(cDialog.isVisible());
    cDialog.PopUp("Second", QColor(200, 0, 0), &cSecond, SLOT(Receive(QColor)), QPoint(40, 40));
    // Counted after the second opening, so a call made by the reopening itself would not matter.
    // From here on the first receiver must stay silent.
    const size_t nFirst = cFirst.m_vColors.size();
    cDialog.m_pwBlue->setValue(77);
    EXPECT_EQ(cFirst.m_vColors.size(), nFirst);
    ASSERT_FALSE(cSecond.m_vColors.empty());
    EXPECT_EQ(cSecond.m_vColors.back(), QColor(200, 0, 77));
    // Hiding ends the edit: nobody hears the picker afterwards.
    QSignalSpy cDone(&cDialog, &CMiniColorDialog::doneEditing);
    cDialog.hide();
    EXPECT_EQ(cDone.count(), 1);
    const size_t nSecond = cSecond.m_vColors.size();
    cDialog.SetColor(QColor(1, 2, 3));
    EXPECT_EQ(cSecond.m_vColors.size(), nSecond);
}

TEST(MiniColorDialogTest, EscapeCancelsTheEyedropperAndKeepsThePickerOpen)
{
    SPicker cPicker;
    CMiniColorDialog& d = cPicker.m_cDialog;
    const QColor cBefore = d.GetColor();
    // While the eyedropper runs, the dialog must not hide when it loses activation, since picking
    // happens outside it. The flag checked below is switched off for that time and has to be back
    // on after a cancel.
    d.m_pwEyedropper->click();
    ASSERT_TRUE(d.IsEyedropperActive());
    EXPECT_FALSE(d.m_bHideOnDeactivate);
    QKeyEvent cEscape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Delivered straight to the dialog, so the test does not depend on which widget has the focus.
    // A plain QDialog closes on Escape; here the key must end the eyedropper and leave the dialog
    // visible.
    QApplication::sendEvent(&d, &cEscape);
    EXPECT_FALSE(d.IsEyedropperActive());
    EXPECT_TRUE(d.m_bHideOnDeactivate);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.GetColor(), cBefore);
}
} // namespace
