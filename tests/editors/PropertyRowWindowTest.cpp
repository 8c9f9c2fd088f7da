// The rows in the real main window: a number row of the selected trunk dragged with the mouse is one
// undo step of the document, and undo gives the exact value back; every value widget of the number and
// curve rows (thumb wheel, slider, randomize button) makes one step per gesture, clamps to the range,
// records nothing for a gesture that leaves the stored value, and undo gives the value back.
#include "app/MainWindow.h"
#include "editors/PropertyBar.h"
#include "editors/PropertyRow.h"
#include "editors/PropertyRowCurve.h"
#include "model/graph/Generator.h"
#include "model/graph/GrovixBaseObject.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "render/DisplaySystemGroupWidget.h"
#include "render/DisplaySystemWidget.h"
#include "render/TreeWindow.h"
#include "support/HeadlessApp.h"
#include "support/SettledTree.h"
#include "widgets/DragSpinBox.h"
#include "widgets/ThumbWheel.h"

#include "tests/app/MainWindowTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace
{
void SendRowMouse(QWidget* pWidget, QEvent::Type eType, QPoint pt, Qt::MouseButtons eButtons)
{
    const Qt::MouseButton eButton = eType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent cEvent(eType, pt, pWidget->mapToGlobal(pt), eButton, eButtons, Qt::NoModifier);
    QApplication::sendEvent(pWidget, &cEvent);
}
// What the bar shows, for a failure message (and a picture of the window beside it).
std::string DescribeRows(MainWindow& rWindow)
{
    rWindow.grab().save("/tmp/propbar-rows-window-failure.png");
    std::string strText;
    for (const auto& [strName, pItem] : rWindow.GetPropertyBar()->GetRows())
    {
        auto* pRow = dynamic_cast<CGxiProperty*>(pItem);
        strText += strName + " (" + pItem->metaObject()->className() + ", " +
                   (pRow != nullptr && pRow->m_pMainWidget != nullptr
                        ? (pRow->m_pMainWidget->isVisible() ? "shown" : "hidden")
                        : "no editor") +
                   ")\n";
    }
    return strText;
}

// Counts the frames a widget paints while it is installed.
class CPaintCounter : public QObject
{
  public:
    explicit CPaintCounter(QWidget* pWidget) : m_pWidget(pWidget) { m_pWidget->installEventFilter(this); }
    ~CPaintCounter() override { m_pWidget->removeEventFilter(this); }
    int m_nPaints = 0;

  protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
        if (pObject == m_pWidget && pEvent->type() == QEvent::Paint)
            ++m_nPaints;
        return false;
    }

  private:
    QWidget* m_pWidget;
};
} // namespace

class PropertyRowWindowTest : public MainWindowFixture
{
  protected:
    void TearDown() override
    {
        m_pScope.reset();
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }
    bool WaitForTree(CTreeModel& rModel) { return WaitForSettledTree(*m_pWindow, rModel); }
    // The main window shown with a copy of the broadleaf sample open and computed.
    void OpenBroadleaf(CTreeWindow*& rpTreeWindow)
    {
        m_pWindow = MakeMainWindow(true);
        m_pScope = std::make_unique<CSysAppScope>(m_pWindow.get());
        m_pWindow->resize(1600, 1000);
        m_pWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
        {
            CCapturedOutput cQuiet(false);
            ASSERT_TRUE(
                m_pWindow->OpenModelFile(CopySampleInto(m_cModels.path(), "Broadleaf.gxm"), false, false));
        }
        rpTreeWindow = m_pWindow->GetCurrentTreeWindow(true);
        ASSERT_NE(rpTreeWindow, nullptr);
        ASSERT_TRUE(WaitForTree(rpTreeWindow->m_cTreeModel));
    }
    // The samples' copies the window opens (it writes its autosave copy beside its model).
    QTemporaryDir m_cModels;
    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pScope;
};

TEST_F(PropertyRowWindowTest, DraggingANumberRowOfTheTrunkIsOneUndoStepAndUndoGivesTheValueBack)
{
    CTreeWindow* pTreeWindow = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenBroadleaf(pTreeWindow));
    CTreeModel& rModel = pTreeWindow->m_cTreeModel;
    CGenerator* pTrunk = nullptr;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (pGenerator->GetName() == "Trunk")
            pTrunk = pGenerator;
    ASSERT_NE(pTrunk, nullptr);
    rModel.SetAllSelected(false, true);
    pTrunk->SetSelected(true);
    m_pWindow->SelectionChanged(true);

    CPropertyBar* pBar = m_pWindow->GetPropertyBar();
    ASSERT_NE(pBar, nullptr);
    // The first number row of the trunk with a spin box; typing its name in the search field leaves
    // it alone in view.
    std::string strKey;
    ASSERT_TRUE(QTest::qWaitFor(
        [&]
        {
            for (const auto& [strName, pItem] : pBar->GetRows())
                if (auto* pNumber = dynamic_cast<CGxiNumber*>(pItem);
                    pNumber != nullptr && pNumber->GetProperty() != nullptr &&
                    !pNumber->GetProperty()->HasChoices() && pNumber->GetProperty()->m_bEditable)
                {
                    strKey = strName;
                    return true;
                }
            return false;
        },
        20000))
        << DescribeRows(*m_pWindow);
    QLineEdit* pSearch = pBar->GetFilterField();
    ASSERT_NE(pSearch, nullptr);
    pSearch->setFocus();
    QTest::keyClicks(pSearch, QString::fromStdString(strKey));
    CGxiNumber* pRow = nullptr;
    auto RowShown = [&]
    {
        return QTest::qWaitFor(
            [&]
            {
                // The main window computes only its active tree: another program's window on the same
                // display must not keep it waiting.
                if (!m_pWindow->isActiveWindow())
                    QApplication::setActiveWindow(m_pWindow.get());
                const auto it = pBar->GetRows().find(strKey);
                pRow = it != pBar->GetRows().end() ? dynamic_cast<CGxiNumber*>(it->second) : nullptr;
                return pRow != nullptr && pRow->m_pwSpinBox != nullptr && pRow->m_pwSpinBox->isVisible();
            },
            20000);
    };
    ASSERT_TRUE(RowShown()) << DescribeRows(*m_pWindow);
    // A compute still running may rebuild the bar: the row is looked up again once the tree stands.
    ASSERT_TRUE(WaitForTree(rModel));
    QTest::qWait(100);
    ASSERT_TRUE(RowShown()) << DescribeRows(*m_pWindow);
    EyeProperty* pProperty = pRow->GetProperty();
    ASSERT_EQ(pProperty->GetContainer(), pTrunk);

    auto Value = [](EyeProperty* p)
    { return p->GetType() == EyeProperty::eReal ? p->GetReal() : p->GetInt(); };
    const double dBefore = Value(pProperty);
    const std::string strUndoBefore = pTreeWindow->GetUndoName();
    CDoubleSpinBox* pBox = pRow->m_pwSpinBox;
    const QPoint pt(pBox->width() / 2, pBox->height() / 2);
    SendRowMouse(pBox, QEvent::MouseButtonPress, pt, Qt::LeftButton);
    for (int n = 0; n < 4; ++n)
        SendRowMouse(pBox, QEvent::MouseMove, pt - QPoint(0, 40), Qt::LeftButton);
    SendRowMouse(pBox, QEvent::MouseButtonRelease, pt, Qt::NoButton);
    const double dAfter = Value(pProperty);
    EXPECT_NE(dAfter, dBefore);
    EXPECT_EQ(pTreeWindow->GetUndoName(), "property change");
    ASSERT_TRUE(WaitForTree(rModel));

    // One undo gives the exact value back: the drag left one step, not one per move.
    const std::string strName = pProperty->GetName();
    m_pWindow->SlotUndo();
    ASSERT_TRUE(WaitForTree(rModel));
    CGenerator* pRestored = nullptr;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (pGenerator->GetName() == "Trunk")
            pRestored = pGenerator;
    ASSERT_NE(pRestored, nullptr);
    ASSERT_NE(pRestored->FindProperty(strName), nullptr);
    EXPECT_EQ(Value(pRestored->FindProperty(strName)), dBefore);
    EXPECT_EQ(pTreeWindow->GetUndoName(), strUndoBefore);
}

namespace
{
enum class EGesture
{
    eWheel,     // the thumb wheel dragged far to the right
    eSlider,    // the slider pressed, dragged and released
    eRandomize, // the randomize button pressed
};

struct SWidgetCase
{
    const char* m_szName;
    bool m_bCurve;
    EGesture m_eGesture;
};

bool IsSeed(EyeProperty* pProperty)
{
    auto* pObject = dynamic_cast<CGrovixBaseObject*>(pProperty->GetContainer());
    return pObject != nullptr && pObject->HasRandomizeButton(pProperty);
}

// The properties each case's row edits: a plain number or a curve's Value, with the side control the
// gesture needs; a wheel row has a finite maximum within the drag's reach (40 moves of 400 pixels: 800
// whole steps, or 160 for a real curve Value) for the drag to run into.
bool FitsCase(const SWidgetCase& c, EyeProperty* pProperty)
{
    if (!pProperty->m_bEditable || pProperty->IsMultiProperty() || pProperty->HasChoices())
        return false;
    if (c.m_bCurve != pProperty->IsSplineProperty())
        return false;
    if (c.m_eGesture == EGesture::eRandomize)
        return IsSeed(pProperty);
    if (IsSeed(pProperty))
        return false;
    const bool bSlider = CGxiProperty::HasSliderRange(pProperty);
    if (c.m_bCurve)
    {
        auto* pCurve = static_cast<CSplineProperty*>(pProperty);
        if (!pCurve->m_bUseValue)
            return false;
        return c.m_eGesture == EGesture::eSlider ? bSlider
                                                 : !bSlider && pCurve->m_fValue < pCurve->m_fValueMax &&
                                                       pCurve->m_fValueMax - pCurve->m_fValue < 100.0f;
    }
    if (c.m_eGesture == EGesture::eSlider)
        return pProperty->GetType() == EyeProperty::eReal && bSlider;
    float fMin = 0.0f, fMax = 0.0f;
    return pProperty->GetType() == EyeProperty::eInteger && (pProperty->GetClamp(fMin, fMax) & 2) != 0 &&
           pProperty->GetInt() < pProperty->ClampInt(2147483647) &&
           pProperty->ClampInt(2147483647) - pProperty->GetInt() < 100;
}

double StoredValue(EyeProperty* pProperty)
{
    if (pProperty->IsSplineProperty())
        return static_cast<CSplineProperty*>(pProperty)->m_fValue;
    return pProperty->GetType() == EyeProperty::eReal ? pProperty->GetReal() : pProperty->GetInt();
}

double MaximumOf(EyeProperty* pProperty)
{
    if (pProperty->IsSplineProperty())
        return static_cast<CSplineProperty*>(pProperty)->m_fValueMax;
    return pProperty->ClampInt(2147483647);
}
} // namespace

TEST_F(PropertyRowWindowTest, EveryValueWidgetIsOneStepPerGestureClampsAndRecordsNothingWithoutAChange)
{
    CTreeWindow* pTreeWindow = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenBroadleaf(pTreeWindow));
    CTreeModel& rModel = pTreeWindow->m_cTreeModel;
    CPropertyBar* pBar = m_pWindow->GetPropertyBar();
    ASSERT_NE(pBar, nullptr);
    auto FindGenerator = [&](const std::string& strName) -> CGenerator*
    {
        for (CGenerator* pGenerator : rModel.m_vGenerators)
            if (pGenerator->GetName() == strName)
                return pGenerator;
        return nullptr;
    };
    // Lets the window run as it does between the user's events: it computes and closes the open undo
    // step at idle.
    auto Settle = [&]
    {
        if (!m_pWindow->isActiveWindow())
            QApplication::setActiveWindow(m_pWindow.get());
        QTest::qWait(30);
    };

    const SWidgetCase asCases[] = {
        {"number row thumb wheel", false, EGesture::eWheel},
        {"number row slider", false, EGesture::eSlider},
        {"number row randomize", false, EGesture::eRandomize},
        {"curve row thumb wheel", true, EGesture::eWheel},
        {"curve row slider", true, EGesture::eSlider},
        {"curve row randomize", true, EGesture::eRandomize},
    };
    for (const SWidgetCase& c : asCases)
    {
        SCOPED_TRACE(c.m_szName);
        // The first generator with a shown row of the kind.
        std::string strGenerator;
        std::string strProperty;
        for (CGenerator* pGenerator : rModel.m_vGenerators)
        {
            for (size_t n = 0; n < pGenerator->GetPropertyCount() && strProperty.empty(); ++n)
            {
                EyeProperty* pProperty = pGenerator->GetProperty(n);
                if (pProperty != nullptr && pGenerator->IsPropertyVisible(pProperty) &&
                    pProperty->GetName().find("Reserved:") == std::string::npos && FitsCase(c, pProperty))
                    strProperty = pProperty->GetName();
            }
            if (!strProperty.empty())
            {
                strGenerator = pGenerator->GetName();
                break;
            }
        }
        ASSERT_FALSE(strProperty.empty()) << "the sample has no such row";
        SCOPED_TRACE(strGenerator + " " + strProperty);
        std::printf("[ row      ] %s: %s %s\n", c.m_szName, strGenerator.c_str(), strProperty.c_str());
        rModel.SetAllSelected(false, true);
        FindGenerator(strGenerator)->SetSelected(true);
        m_pWindow->SelectionChanged(true);
        ASSERT_TRUE(WaitForTree(rModel));

        // The row, alone in view through the search field.
        std::string strKey;
        ASSERT_TRUE(QTest::qWaitFor(
            [&]
            {
                for (const auto& [strName, pItem] : pBar->GetRows())
                    if (auto* pRow = dynamic_cast<CGxiProperty*>(pItem);
                        pRow != nullptr && pRow->GetProperty() != nullptr &&
                        pRow->GetProperty()->GetName() == strProperty)
                        strKey = strName;
                return !strKey.empty();
            },
            20000))
            << strGenerator << " " << strProperty << "\n"
            << DescribeRows(*m_pWindow);
        QLineEdit* pSearch = pBar->GetFilterField();
        ASSERT_NE(pSearch, nullptr);
        pSearch->clear();
        pSearch->setFocus();
        QTest::keyClicks(pSearch, QString::fromStdString(strKey));
        // The widget the gesture works, looked up again whenever the bar may have been rebuilt.
        auto Widget = [&]() -> QWidget*
        {
            QWidget* pWidget = nullptr;
            const bool bShown = QTest::qWaitFor(
                [&]
                {
                    Settle();
                    const auto it = pBar->GetRows().find(strKey);
                    if (it == pBar->GetRows().end())
                        return false;
                    if (auto* pNumber = dynamic_cast<CGxiNumber*>(it->second))
                        pWidget =
                            c.m_eGesture == EGesture::eWheel ? static_cast<QWidget*>(pNumber->m_pwThumbWheel)
                            : c.m_eGesture == EGesture::eSlider ? static_cast<QWidget*>(pNumber->m_pwSlider)
                                                                : pNumber->m_pwRandomize;
                    else if (auto* pCurve = dynamic_cast<CGxiSpline*>(it->second))
                        pWidget =
                            c.m_eGesture == EGesture::eWheel ? static_cast<QWidget*>(pCurve->m_pwThumbWheel)
                            : c.m_eGesture == EGesture::eSlider ? static_cast<QWidget*>(pCurve->m_pwSlider)
                                                                : pCurve->m_pwRandomize;
                    return pWidget != nullptr && pWidget->isVisible();
                },
                20000);
            return bShown ? pWidget : nullptr;
        };
        auto Property = [&]() -> EyeProperty*
        {
            CGenerator* pGenerator = FindGenerator(strGenerator);
            return pGenerator != nullptr ? pGenerator->FindProperty(strProperty) : nullptr;
        };
        ASSERT_NE(Widget(), nullptr) << strKey << "\n" << DescribeRows(*m_pWindow);
        ASSERT_TRUE(WaitForTree(rModel));
        Settle();

        // One gesture as the user makes it, with the window running between the events.
        auto Gesture = [&](int nPass)
        {
            QWidget* pWidget = Widget();
            ASSERT_NE(pWidget, nullptr);
            const int y = pWidget->height() / 2;
            if (c.m_eGesture == EGesture::eRandomize)
            {
                static_cast<QPushButton*>(pWidget)->click();
                Settle();
                return;
            }
            if (c.m_eGesture == EGesture::eWheel)
            {
                // Far beyond the maximum: 400 pixels a move.
                int x = 5;
                SendRowMouse(pWidget, QEvent::MouseButtonPress, QPoint(x, y), Qt::LeftButton);
                for (int n = 0; n < 40; ++n)
                {
                    x += 400;
                    SendRowMouse(pWidget, QEvent::MouseMove, QPoint(x, y), Qt::LeftButton);
                    Settle();
                }
                SendRowMouse(pWidget, QEvent::MouseButtonRelease, QPoint(x, y), Qt::NoButton);
                Settle();
                return;
            }
            // The slider: pressed at three quarters of the groove, dragged to a quarter; the second
            // gesture presses and lets go where the first one ended.
            const int w = pWidget->width() - 19;
            const QPoint ptEnd(w / 4, y);
            SendRowMouse(pWidget, QEvent::MouseButtonPress, nPass == 0 ? QPoint(3 * w / 4, y) : ptEnd,
                         Qt::LeftButton);
            Settle();
            if (nPass == 0)
            {
                SendRowMouse(pWidget, QEvent::MouseMove, QPoint(w / 2, y), Qt::LeftButton);
                Settle();
                SendRowMouse(pWidget, QEvent::MouseMove, ptEnd, Qt::LeftButton);
                Settle();
            }
            SendRowMouse(pWidget, QEvent::MouseButtonRelease, ptEnd, Qt::NoButton);
            Settle();
        };

        ASSERT_NE(Property(), nullptr);
        const double dBefore = StoredValue(Property());
        const size_t nStepsBefore = pTreeWindow->m_vUndo.size();
        Gesture(0);
        ASSERT_NE(Property(), nullptr);
        const double dAfter = StoredValue(Property());
        EXPECT_NE(dAfter, dBefore);
        EXPECT_EQ(pTreeWindow->m_vUndo.size(), nStepsBefore + 1) << "one step for the whole gesture";
        EXPECT_EQ(pTreeWindow->GetUndoName(),
                  c.m_eGesture == EGesture::eRandomize ? "randomize" : "property change");
        if (c.m_eGesture == EGesture::eWheel)
        {
            EXPECT_EQ(dAfter, MaximumOf(Property())) << "the drag stops at the maximum";
        }
        if (c.m_eGesture == EGesture::eRandomize)
        {
            EXPECT_GE(dAfter, 0.0);
            EXPECT_LT(dAfter, 30000.0);
        }
        else
        {
            // The same gesture again leaves the stored value (at the maximum, or where the slider
            // already is): no step, and the settled tree is not drawn again.
            ASSERT_TRUE(WaitForTree(rModel));
            auto* pGroup = dynamic_cast<CDisplaySystemGroupWidget*>(
                m_pWindow->GetMdiArea()->currentSubWindow()->widget());
            ASSERT_NE(pGroup, nullptr);
            CPaintCounter cFrames(pGroup->GetView());
            Gesture(1);
            ASSERT_NE(Property(), nullptr);
            EXPECT_EQ(StoredValue(Property()), dAfter);
            EXPECT_EQ(pTreeWindow->m_vUndo.size(), nStepsBefore + 1)
                << "a gesture without a change records nothing";
            EXPECT_EQ(cFrames.m_nPaints, 0) << "a gesture without a change draws no frame";
        }

        ASSERT_TRUE(WaitForTree(rModel));
        m_pWindow->SlotUndo();
        ASSERT_TRUE(WaitForTree(rModel));
        ASSERT_NE(Property(), nullptr);
        EXPECT_EQ(StoredValue(Property()), dBefore) << "undo gives the value back";
        EXPECT_EQ(pTreeWindow->m_vUndo.size(), nStepsBefore);
        pSearch->clear();
    }
}
