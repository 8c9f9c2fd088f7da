// The number and colour widgets of the property rows: drag arithmetic, text rounding, the single
// finish per edit, cursor restore, slider mapping, thumb-wheel steps and packed colours.
#include "widgets/ColorButton.h"
#include "widgets/DragSpinBox.h"
#include "widgets/ThumbWheel.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <cfloat>
#include <gtest/gtest.h>

namespace
{
// Sends one mouse event straight to the widget and returns after it was handled. As in real Qt
// events, a move names no button of its own, and eButtons holds those still down after the event,
// so a release is sent with NoButton. The point may lie outside the widget, as in a long drag.
void SendMouse(QWidget* pWidget, QEvent::Type eType, QPoint pt, Qt::MouseButtons eButtons,
               Qt::KeyboardModifiers eModifiers = Qt::NoModifier)
{
    const Qt::MouseButton eButton = eType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent cEvent(eType, pt, pWidget->mapToGlobal(pt), eButton, eButtons, eModifiers);
    QApplication::sendEvent(pWidget, &cEvent);
}

// A spin box set up like the property rows' Real rows, shown so that the cursor can be held.
struct SDragSpinBox
{
    explicit SDragSpinBox(double dStep, double dMin, double dMax, double dValue)
    {
        // The order matters: QDoubleSpinBox rounds the range and the value to the decimals in
        // force, two by default, and setValue clamps to the range already set.
        m_cBox.setDecimals(3);
        m_cBox.setSingleStep(dStep);
        m_cBox.setRange(dMin, dMax);
        m_cBox.setValue(dValue);
        m_cBox.resize(120, 24);
        m_cBox.show();
    }
    // Override cursors form a stack for the whole application, so one restore may not be enough.
    // The loop also cleans up after a test that stopped in the middle of a drag.
    ~SDragSpinBox()
    {
        // Never leave a blank cursor behind for the next test.
        while (QApplication::overrideCursor() != nullptr)
            QApplication::restoreOverrideCursor();
    }
    // A point of the text area: the standard press there steps nothing.
    QPoint Press() const { return QPoint(10, 12); }
    CDoubleSpinBox m_cBox;
};

// Each move adds step * offset * offset with the sign of the direction, where ten pixels count as
// an offset of 1. Three pixels at step 0.1 give 0.1 * 0.3 * 0.3 = 0.009. With Shift the offset is
// ten times as large, so the same move gives 0.1 * 3 * 3 = 0.9.
TEST(DragSpinBoxTest, DragStepsAreStepTimesOffsetSquaredAndShiftCountsTenfold)
{
    struct SCase
    {
        const char* szName;
        int nDy; // pixels up (positive) per move event
        Qt::KeyboardModifiers eModifiers;
        int nMoves;
        double dExpected;
    };
    const SCase aCases[] = {
        {"three pixels up", 3, Qt::NoModifier, 1, 1.009},
        {"three pixels up twice", 3, Qt::NoModifier, 2, 1.018},
        {"three pixels down", -3, Qt::NoModifier, 1, 0.991},
        {"three pixels up with Shift", 3, Qt::ShiftModifier, 1, 1.9},
        {"three pixels down with Shift", -3, Qt::ShiftModifier, 1, 0.1},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        // A new box for each case starts at 1.0, and the wide range keeps clamping out of the
        // arithmetic.
        SDragSpinBox cSpin(0.1, -100.0, 100.0, 1.0);
        QSignalSpy cStart(&cSpin.m_cBox, &CDoubleSpinBox::StartSpin);
        QSignalSpy cEnd(&cSpin.m_cBox, &CDoubleSpinBox::EndSpin);
        const QPoint pt = cSpin.Press();
        SendMouse(&cSpin.m_cBox, QEvent::MouseButtonPress, pt, Qt::LeftButton);
        EXPECT_EQ(cStart.count(), 1);
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
        // Each move goes to the same point, yet each adds its full amount: 1.0, 1.009, 1.018. The
        // offset is therefore counted from the point of the press and not from the previous move.
        for (int n = 0; n < c.nMoves; ++n)
            SendMouse(&cSpin.m_cBox, QEvent::MouseMove, pt - QPoint(0, c.nDy), Qt::LeftButton, c.eModifiers);
        SendMouse(&cSpin.m_cBox, QEvent::MouseButtonRelease, pt - QPoint(0, c.nDy), Qt::NoButton);
        // The steps are added up in floating point, so the sum is compared with a tolerance.
        EXPECT_NEAR(cSpin.m_cBox.value(), c.dExpected, 1e-9);
        EXPECT_EQ(cEnd.count(), 1);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

// The drag keeps its own running value beside the one shown. That value may leave the range, and
// the box shows it clamped. The box moves again only when the running value is back inside the
// range.
TEST(DragSpinBoxTest, DragPastTheRealRangeMustBeDraggedBackBeforeTheValueMoves)
{
    SDragSpinBox cSpin(0.1, 0.0, 1.0, 0.5);
    const QPoint pt = cSpin.Press();
    SendMouse(&cSpin.m_cBox, QEvent::MouseButtonPress, pt, Qt::LeftButton);
    // 100 pixels up adds 10: far past the maximum.
    SendMouse(&cSpin.m_cBox, QEvent::MouseMove, pt - QPoint(0, 100), Qt::LeftButton);
    // The running value is now 0.5 + 10 = 10.5, while the box shows the limit.
    EXPECT_DOUBLE_EQ(cSpin.m_cBox.value(), 1.0);
    // 30 down takes 0.9 off the accumulated 10.5: still above the maximum.
    SendMouse(&cSpin.m_cBox, QEvent::MouseMove, pt + QPoint(0, 30), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(cSpin.m_cBox.value(), 1.0);
    // After the range was captured the spin box accepts any value and clamps itself.
    float fMin = 0.0f;
    float fMax = 0.0f;
    // GetRange fills both arguments. It has to answer the range set before the drag, even though
    // the limits of the spin box itself no longer hold it.
    cSpin.m_cBox.GetRange(fMin, fMax);
    EXPECT_EQ(fMin, 0.0f);
    EXPECT_EQ(fMax, 1.0f);
    SendMouse(&cSpin.m_cBox, QEvent::MouseButtonRelease, pt, Qt::NoButton);
}

// The value is first rounded to the nearest multiple of the step and then written with six
// significant digits. 0.3 / 0.25 = 1.2 rounds to one step, 0.25; 0.4 / 0.25 = 1.6 rounds to two,
// 0.5. 1234567.4 becomes 1234567, which has seven digits and so turns to exponent form.
TEST(DragSpinBoxTest, TextIsRoundedToTheStepWithSixSignificantDigits)
{
    struct SCase
    {
        double dStep;
        double dValue;
        const char* szText;
    };
    const SCase aCases[] = {
        {0.25, 0.3, "0.25"},      {0.25, 0.4, "0.5"}, {1.0, 1234567.4, "1.23457e+06"},
        {0.001, 0.0124, "0.012"}, {1.0, -2.6, "-3"},
    };
    for (const SCase& c : aCases)
    {
        CDoubleSpinBox cBox;
        cBox.setSingleStep(c.dStep);
        EXPECT_EQ(cBox.textFromValue(c.dValue).toStdString(), c.szText) << c.dValue << " at step " << c.dStep;
    }
    CDoubleSpinBox cBox;
    QString strText = "abc";
    int nPos = 0;
    // Invalid, unlike Intermediate, makes the line edit refuse the input, so letters cannot be
    // typed at all.
    EXPECT_EQ(cBox.validate(strText, nPos), QValidator::Invalid);
    strText = "2.5";
    EXPECT_EQ(cBox.validate(strText, nPos), QValidator::Acceptable);
    EXPECT_EQ(cBox.valueFromText("2.5"), 2.5);
}

TEST(DragSpinBoxTest, ReturnOnAnEmptyTextSetsZero)
{
    SDragSpinBox cSpin(0.001, -10.0, 10.0, 3.0);
    QSignalSpy cFinished(&cSpin.m_cBox, &QDoubleSpinBox::editingFinished);
    // The spin box's inner line edit is emptied directly, as a user would by deleting the text.
    // The start value 3.0 differs from the expected 0, so a box that merely kept its old value
    // would fail.
    cSpin.m_cBox.findChild<QLineEdit*>()->clear();
    QKeyEvent cReturn(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&cSpin.m_cBox, &cReturn);
    EXPECT_EQ(cSpin.m_cBox.value(), 0.0);
    // Setting the zero and handling Return must together announce the end of the edit once, not
    // twice.
    EXPECT_EQ(cFinished.count(), 1);
}

// Leaving the field must commit a typed value with exactly one editingFinished. Passing through
// the field with Tab must emit nothing, so that listeners do not take it for an edit.
TEST(DragSpinBoxTest, FocusOutAnnouncesAChangedEditOnceAndAnUnchangedOneNever)
{
    struct SCase
    {
        const char* szName;
        const char* szTyped; // null: nothing typed
        int nFinished;
    };
    const SCase aCases[] = {{"changed", "5", 1}, {"unchanged", nullptr, 0}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        SDragSpinBox cSpin(0.001, -10.0, 10.0, 3.0);
        // The focus events are sent by hand, so the test does not depend on the window being
        // active. The spies follow the focus-in and count just what comes after it.
        QFocusEvent cIn(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(&cSpin.m_cBox, &cIn);
        QSignalSpy cFinished(&cSpin.m_cBox, &QDoubleSpinBox::editingFinished);
        QSignalSpy cChanged(&cSpin.m_cBox, qOverload<double>(&QDoubleSpinBox::valueChanged));
        if (c.szTyped != nullptr)
            cSpin.m_cBox.findChild<QLineEdit*>()->setText(c.szTyped);
        QFocusEvent cOut(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(&cSpin.m_cBox, &cOut);
        EXPECT_EQ(cFinished.count(), c.nFinished);
        // Without typing even valueChanged must stay silent: the focus-out may not write a rounded
        // value back.
        if (c.szTyped == nullptr)
            EXPECT_EQ(cChanged.count(), 0);
        else
            EXPECT_EQ(cSpin.m_cBox.value(), 5.0);
    }
}

// A drag hides the cursor for the whole application, so each way of losing the button release has
// to end the drag as well, or the cursor would stay blank. The three ways are a lost focus, a
// hidden widget and a move that arrives with no button held.
TEST(DragSpinBoxTest, ALostReleaseStillRestoresTheCursorAndEndsTheDragOnce)
{
    enum ELoss
    {
        eFocusLost,
        eHidden,
        eMoveWithoutButton
    };
    for (ELoss eLoss : {eFocusLost, eHidden, eMoveWithoutButton})
    {
        SCOPED_TRACE(eLoss);
        SDragSpinBox cSpin(0.1, -10.0, 10.0, 1.0);
        QSignalSpy cEnd(&cSpin.m_cBox, &CDoubleSpinBox::EndSpin);
        const QPoint pt = cSpin.Press();
        SendMouse(&cSpin.m_cBox, QEvent::MouseButtonPress, pt, Qt::LeftButton);
        // Checked first, because the next line reads through the pointer.
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        ASSERT_EQ(QApplication::overrideCursor()->shape(), Qt::BlankCursor);
        if (eLoss == eFocusLost)
        {
            // The reason is a change of the active window, as when the user switches to another
            // program during the drag.
            QFocusEvent cOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
            QApplication::sendEvent(&cSpin.m_cBox, &cOut);
        }
        else if (eLoss == eHidden)
            cSpin.m_cBox.hide();
        else
            SendMouse(&cSpin.m_cBox, QEvent::MouseMove, pt - QPoint(0, 5), Qt::NoButton);
        // All three ways must give the same result: the cursor is back and EndSpin was emitted
        // once, before any release came in.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(cEnd.count(), 1);
        // A release arriving afterwards ends nothing a second time.
        SendMouse(&cSpin.m_cBox, QEvent::MouseButtonRelease, pt, Qt::NoButton);
        EXPECT_EQ(cEnd.count(), 1);
    }
}

// Of the 119 pixels of width, 100 count as track, so the value is x / 100 of the range: x = 25
// gives 250 of 1000. A press beyond the track, as at x = 110, is limited to the maximum.
TEST(ClickSliderTest, PressJumpsToTheClickedPosition)
{
    struct SCase
    {
        int x;
        int nExpected;
    };
    // 119 pixels wide: the track counts 100 pixels.
    const SCase aCases[] = {{0, 0}, {50, 500}, {25, 250}, {100, 1000}, {110, 1000}};
    for (const SCase& c : aCases)
    {
        CClickSlider cSlider;
        cSlider.setOrientation(Qt::Horizontal);
        cSlider.setRange(0, 1000);
        // 123 is none of the expected results, so each press has to change the value, the one at x
        // = 0 included.
        cSlider.setValue(123);
        cSlider.resize(119, 30);
        QSignalSpy cMoved(&cSlider, &QSlider::sliderMoved);
        SendMouse(&cSlider, QEvent::MouseButtonPress, QPoint(c.x, 15), Qt::LeftButton);
        EXPECT_EQ(cSlider.value(), c.nExpected) << "x = " << c.x;
        // The jump must be announced as sliderMoved, as if the handle had been dragged, and with
        // the value the slider then has.
        ASSERT_EQ(cMoved.count(), 1);
        EXPECT_EQ(cMoved.front().front().toInt(), c.nExpected);
    }
}

// Each move adds its pixels, ten times as many with Shift, to the remainder of the move before.
// Whole twenties are taken out as steps, and the rest is carried on with its sign. 25 gives one
// step and 5 left; 5 + 16 = 21 gives one more and 1 left. -45 gives -2 steps and -5 left.
TEST(ThumbWheelTest, MovesReportPixelsAndWholeTwentyPixelSteps)
{
    struct SMove
    {
        int nDx;
        Qt::KeyboardModifiers eModifiers;
        int nDelta;
        int nSteps;
        int nRemainder;
    };
    struct SCase
    {
        const char* szName;
        std::vector<SMove> vMoves;
    };
    const SCase aCases[] = {
        {"25 right then 16", {{25, Qt::NoModifier, 25, 1, 5}, {16, Qt::NoModifier, 16, 1, 1}}},
        {"3 with Shift", {{3, Qt::ShiftModifier, 30, 1, 10}}},
        {"45 left", {{-45, Qt::NoModifier, -45, -2, -5}}},
        {"exactly 20 crosses no step", {{20, Qt::NoModifier, 20, 0, 20}, {1, Qt::NoModifier, 1, 1, 1}}},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        CThumbWheel cWheel;
        cWheel.resize(100, 20);
        QSignalSpy cValue(&cWheel, &CThumbWheel::SignalValueChanged);
        QSignalSpy cStart(&cWheel, &CThumbWheel::SignalStartSpin);
        QSignalSpy cEnd(&cWheel, &CThumbWheel::SignalEndSpin);
        int x = 50;
        SendMouse(&cWheel, QEvent::MouseButtonPress, QPoint(x, 10), Qt::LeftButton);
        for (const SMove& m : c.vMoves)
        {
            // The position runs on from move to move, because the wheel reports the distance from
            // the previous event and not from the press.
            x += m.nDx;
            SendMouse(&cWheel, QEvent::MouseMove, QPoint(x, 10), Qt::LeftButton, m.eModifiers);
            EXPECT_EQ(cValue.back().front().toInt(), m.nDelta);
            EXPECT_EQ(cWheel.m_nSteps, m.nSteps);
            EXPECT_EQ(cWheel.m_nRemainder, m.nRemainder);
        }
        SendMouse(&cWheel, QEvent::MouseButtonRelease, QPoint(x, 10), Qt::NoButton);
        EXPECT_EQ(cStart.count(), 1);
        EXPECT_EQ(cEnd.count(), 1);
        // Each move reports its pixels once, also when it completes no step.
        EXPECT_EQ(cValue.count(), static_cast<int>(c.vMoves.size()));
    }
}

TEST(ThumbWheelTest, NumberWidgetDefaultResetAndLimitedWheelSteps)
{
    CThumbWheelNumber cNumber;
    // With true as the second argument the value also becomes the default that Reset goes back to.
    // FLT_MAX given this way leaves the reset button hidden. isHidden() is asked because the
    // widget is not shown, and isVisible() would be false in either case.
    cNumber.SetValue(FLT_MAX, true);
    EXPECT_TRUE(cNumber.m_pwReset->isHidden());
    cNumber.SetValue(0.5f, true);
    EXPECT_FALSE(cNumber.m_pwReset->isHidden());
    // With false the default stays at 0.5, so Reset has something to go back to.
    cNumber.SetValue(0.25f, false);
    cNumber.Reset();
    EXPECT_FLOAT_EQ(cNumber.GetValue(), 0.5f);

    cNumber.SetRange(0.0f, 10.0f);
    cNumber.SetValue(9.0f, false);
    QSignalSpy cChanged(&cNumber, &CThumbWheelNumber::ValueChanged);
    // The slot is called directly, without mouse events. The large movement from 9.0 would pass
    // the upper limit, so the value stops at 10 and the change is announced once.
    cNumber.ThumbWheelChanged(250);
    EXPECT_FLOAT_EQ(cNumber.GetValue(), 10.0f);
    EXPECT_EQ(cChanged.count(), 1);
}

// From the highest byte down the packed form holds alpha, blue, green and red: (1, 2, 3, 4) gives
// 0x04030201. Qt's own QRgb has red and blue the other way round, so the two must not be mixed
// without conversion.
TEST(ColorButtonTest, PackedColoursKeepRedInTheLowestByte)
{
    struct SCase
    {
        QColor cColor;
        unsigned uPacked;
    };
    const SCase aCases[] = {
        {QColor(255, 0, 0), 0xFF0000FFu},
        {QColor(0, 255, 0), 0xFF00FF00u},
        {QColor(0, 0, 255), 0xFFFF0000u},
        {QColor(1, 2, 3, 4), 0x04030201u},
    };
    for (const SCase& c : aCases)
    {
        CColorButton cButton(nullptr, c.cColor);
        EXPECT_EQ(cButton.GetPackedColor(), c.uPacked) << c.cColor.name(QColor::HexArgb).toStdString();
        CColorButton cOther;
        // Unpacking is checked on a second button, and then packing and unpacking once more, so a
        // swap of channels in one direction alone would show. rgba() includes alpha in the
        // comparison.
        cOther.SetPackedColor(c.uPacked);
        EXPECT_EQ(cOther.GetColor().rgba(), c.cColor.rgba());
        cOther.SetPackedColor(cOther.GetPackedColor());
        EXPECT_EQ(cOther.GetColor().rgba(), c.cColor.rgba());
    }
}

// Chooses the entry of the next popup menu and remembers whether "Paste color" was enabled.
struct SMenuChoice
{
    // Must be created before the click that opens the menu. The timer can fire only while an event
    // loop runs, here the menu's own loop inside the click. The object has to live until the menu
    // is closed, because the timer calls back into it.
    explicit SMenuChoice(const QString& strEntry) : m_strEntry(strEntry)
    {
        QTimer::singleShot(0, [this]() { Choose(); });
    }
    void Choose()
    {
        auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (pMenu == nullptr)
        {
            // No menu is open yet, so it looks again 10 ms later.
            QTimer::singleShot(10, [this]() { Choose(); });
            return;
        }
        for (QAction* pAction : pMenu->actions())
        {
            if (pAction->text() == "Paste color")
                m_bPasteEnabled = pAction->isEnabled();
            // A disabled entry is not made active, so the check after the loop fails for it and
            // the menu is closed without a choice.
            if (pAction->text() == m_strEntry && pAction->isEnabled())
                pMenu->setActiveAction(pAction);
        }
        if (pMenu->activeAction() != nullptr && pMenu->activeAction()->text() == m_strEntry)
        {
            // Return triggers the active entry the way a user would. In the other branch the menu
            // has to be closed, or its event loop would keep the test waiting.
            QKeyEvent cReturn(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(pMenu, &cReturn);
        }
        else
            pMenu->close();
    }
    QString m_strEntry;
    bool m_bPasteEnabled = false;
};

// Sends just the press of the right button; the button's menu opens from it. The call comes back
// after the menu was closed, so callers can check the result straight away.
void RightClick(CColorButton& rButton)
{
    QMouseEvent cPress(QEvent::MouseButtonPress, QPoint(5, 5), rButton.mapToGlobal(QPoint(5, 5)),
                       Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(&rButton, &cPress);
}

TEST(ColorButtonTest, CopyOnOneButtonPastesOnAnotherAndPasteEmitsOnlyPasteColor)
{
    CColorButton cSource(nullptr, QColor(200, 10, 20));
    CColorButton cTarget(nullptr, QColor(0, 0, 0));
    cSource.resize(60, 20);
    cTarget.resize(60, 20);
    cSource.show();
    cTarget.show();
    QSignalSpy cPasted(&cTarget, &CColorButton::pasteColor);
    QSignalSpy cChanged(&cTarget, &CColorButton::colorChanged);
    // The copied colour is asked for through a static method and belongs to no single button. If
    // one is there already, the greyed-out state cannot be checked and this part is skipped.
    if (!CColorButton::HasClipboardColor())
    {
        // Before any copy the paste entry is greyed out and choosing it does nothing.
        SMenuChoice cChoice("Paste color");
        RightClick(cTarget);
        EXPECT_FALSE(cChoice.m_bPasteEnabled);
        EXPECT_EQ(cPasted.count(), 0);
    }
    {
        // Each choice serves one menu and has its own block, so the next one starts with a fresh
        // timer and flag.
        SMenuChoice cChoice("Copy color");
        RightClick(cSource);
    }
    ASSERT_TRUE(CColorButton::HasClipboardColor());
    {
        SMenuChoice cChoice("Paste color");
        RightClick(cTarget);
        EXPECT_TRUE(cChoice.m_bPasteEnabled);
    }
    EXPECT_EQ(cTarget.GetColor(), QColor(200, 10, 20));
    ASSERT_EQ(cPasted.count(), 1);
    EXPECT_EQ(qvariant_cast<QColor>(cPasted.front().front()), QColor(200, 10, 20));
    // A paste is announced through pasteColor alone. Code that must follow each change of the
    // colour has to connect to both signals.
    EXPECT_EQ(cChanged.count(), 0);
}

// Hands drag-and-drop events to the button's own handlers.
struct SDropTarget : CColorButton
{
    using CColorButton::dragEnterEvent;
    using CColorButton::dropEvent;
};

// The word "red" names a colour but is plain text. What counts is colour data in the QMimeData, so
// the text must be refused both on entering and on dropping.
TEST(ColorButtonTest, OnlyDropsCarryingAColourChangeTheButton)
{
    SDropTarget cButton;
    cButton.SetColor(QColor(0, 0, 0));
    QSignalSpy cChanged(&cButton, &CColorButton::colorChanged);
    QMimeData cText;
    cText.setText("red");
    QDragEnterEvent cTextEnter(QPoint(5, 5), Qt::CopyAction, &cText, Qt::LeftButton, Qt::NoModifier);
    cButton.dragEnterEvent(&cTextEnter);
    EXPECT_FALSE(cTextEnter.isAccepted());
    QDropEvent cTextDrop(QPointF(5, 5), Qt::CopyAction, &cText, Qt::LeftButton, Qt::NoModifier);
    // The drop is handed over although the enter was refused: the drop handler has to check the
    // data itself and leave the colour alone.
    cButton.dropEvent(&cTextDrop);
    EXPECT_EQ(cChanged.count(), 0);
    EXPECT_EQ(cButton.GetColor(), QColor(0, 0, 0));
    QMimeData cColour;
    // setColorData stores the colour in Qt's own format for colours, which is what makes these
    // events differ from the text ones.
    cColour.setColorData(QColor(0, 128, 255));
    QDragEnterEvent cColourEnter(QPoint(5, 5), Qt::CopyAction, &cColour, Qt::LeftButton, Qt::NoModifier);
    cButton.dragEnterEvent(&cColourEnter);
    EXPECT_TRUE(cColourEnter.isAccepted());
    QDropEvent cColourDrop(QPointF(5, 5), Qt::CopyAction, &cColour, Qt::LeftButton, Qt::NoModifier);
    cButton.dropEvent(&cColourDrop);
    EXPECT_EQ(cChanged.count(), 1);
    EXPECT_EQ(cButton.GetColor(), QColor(0, 128, 255));
}

// The checkerboard has to show through for half and for full transparency, and must be absent at
// alpha 255.
TEST(ColorButtonTest, TranslucentColoursShowACheckerboardAndOpaqueOnesDoNot)
{
    struct SCase
    {
        int nAlpha;
        bool bChecker;
    };
    for (const SCase& c : {SCase{255, false}, SCase{128, true}, SCase{0, true}})
    {
        CColorButton cButton(nullptr, QColor(0, 0, 255, c.nAlpha));
        cButton.resize(40, 10);
        // grab() draws the button into a picture without showing it on screen.
        const QImage cImage = cButton.grab().toImage();
        // 10 pixels high: inset 2, swatch 6 high, squares of 3: the first square is dark above and
        // light below.
        const QColor cUpper = cImage.pixelColor(4, 3);
        // The swatch covers rows 2 to 7, so row 3 lies in the upper square and row 6 in the lower
        // one of the same column. Both points differ in colour only if the checkerboard was drawn.
        const QColor cLower = cImage.pixelColor(4, 6);
        EXPECT_EQ(cUpper != cLower, c.bChecker) << "alpha " << c.nAlpha;
    }
}
} // namespace
