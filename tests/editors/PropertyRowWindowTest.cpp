// The rows in the real main window: a number row of the selected trunk dragged with the mouse is one
// undo step of the document, and undo gives the exact value back.
#include "app/MainWindow.h"
#include "editors/PropertyBar.h"
#include "editors/PropertyRow.h"
#include "model/graph/Generator.h"
#include "model/tree/TreeModel.h"
#include "render/TreeWindow.h"
#include "support/HeadlessApp.h"
#include "support/SettledTree.h"
#include "widgets/DragSpinBox.h"

#include "tests/app/MainWindowTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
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
    // The samples' copies the window opens (it writes its autosave copy beside its model).
    QTemporaryDir m_cModels;
    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pScope;
};

TEST_F(PropertyRowWindowTest, DraggingANumberRowOfTheTrunkIsOneUndoStepAndUndoGivesTheValueBack)
{
    m_pWindow = MakeMainWindow(true);
    m_pScope = std::make_unique<CSysAppScope>(m_pWindow.get());
    m_pWindow->resize(1600, 1000);
    m_pWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
    {
        CCapturedOutput cQuiet(false);
        ASSERT_TRUE(m_pWindow->OpenModelFile(CopySampleInto(m_cModels.path(), "Broadleaf.gxm"),
                                             false, false));
    }
    CTreeWindow* pTreeWindow = m_pWindow->GetCurrentTreeWindow(true);
    ASSERT_NE(pTreeWindow, nullptr);
    CTreeModel& rModel = pTreeWindow->m_cTreeModel;
    ASSERT_TRUE(WaitForTree(rModel));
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
