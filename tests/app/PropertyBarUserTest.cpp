// The property bar as a new user meets it, in the real main window with real mouse and key events:
// with nothing selected it shows its start panel; the trunk selected shows its rows; dragging the
// spin box of "Segments:Accuracy" and typing into it grows the tree, and Ctrl+Z gives the exact tree back;
// two generators show "<multi>" where their values differ; typing "radius" finds "Skin:Radius"; a
// favourite stays over a restart of the program.
#include "MainWindowTestSupport.h"

#include "editors/PropertyBar.h"
#include "editors/PropertyRow.h"
#include "editors/ScrollableToolbox.h"
#include "eye/EyeProperty.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/Generator.h"
#include "model/graph/PropertySnapshot.h"
#include "render/TreeWindow.h"
#include "support/HeadlessApp.h"
#include "support/VertexWords.h"
#include "widgets/DragSpinBox.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <cstring>

namespace
{
CGenerator* FindGenerator(CTreeModel& rModel, const std::string& strName)
{
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (pGenerator->GetName() == strName)
            return pGenerator;
    return nullptr;
}

EyeProperty* FindLabelled(EyePropertyContainer* pObject, const std::string& strLabel)
{
    for (size_t n = 0; n < pObject->GetPropertyCount(); ++n)
        if (pObject->GetProperty(n)->GetLabel() == strLabel)
            return pObject->GetProperty(n);
    return nullptr;
}

// A number property's value, Integer or Real.
double Number(EyeProperty* pProperty)
{
    return pProperty->GetType() == EyeProperty::eInteger ? double(pProperty->GetInt()) : pProperty->GetReal();
}

CScrollableToolboxItem* Row(CPropertyBar* pBar, const std::string& strKey)
{
    auto it = pBar->GetRows().find(strKey);
    return it == pBar->GetRows().end() ? nullptr : it->second;
}
} // namespace

class PropertyBarUserTest : public MainWindowFixture
{
  protected:
    void TearDown() override
    {
        m_pScope.reset();
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }

    void OpenWindow()
    {
        m_pWindow = MakeMainWindow(true);
        m_pScope = std::make_unique<CSysAppScope>(m_pWindow.get());
        m_pWindow->resize(1600, 1000);
        m_pWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
        Activate();
    }

    void Activate()
    {
        m_pWindow->activateWindow();
        QApplication::setActiveWindow(m_pWindow.get());
        (void)QTest::qWaitFor([&] { return m_pWindow->isActiveWindow(); }, 2000);
    }

    bool WaitForTree(CTreeModel& rModel)
    {
        for (int nTry = 0; nTry < 4; ++nTry)
        {
            const bool bDone = QTest::qWaitFor(
                [&]
                {
                    if (!m_pWindow->isActiveWindow())
                        QApplication::setActiveWindow(m_pWindow.get());
                    return !rModel.NeedsCompute() && !rModel.m_bComputing;
                },
                60000);
            QTest::qWait(200);
            if (bDone && !rModel.NeedsCompute())
                return true;
        }
        return false;
    }

    // Selects the generators the way the generation editor does and waits for the bar to show them.
    bool Select(CTreeModel& rModel, const std::vector<CGenerator*>& vGenerators)
    {
        rModel.SetAllSelected(false, true);
        for (CGenerator* pGenerator : vGenerators)
            pGenerator->SetSelected(true);
        m_pWindow->SelectionChanged(false);
        CPropertyBar* pBar = m_pWindow->GetPropertyBar();
        return QTest::qWaitFor([&] { return pBar->GetObjects().size() == vGenerators.size(); }, 5000);
    }

    // Scrolls the row into view and waits until its spin box shows.
    CDoubleSpinBox* ShowSpinBox(CPropertyBar* pBar, const std::string& strKey)
    {
        CScrollableToolboxItem* pRow = Row(pBar, strKey);
        if (pRow == nullptr)
            return nullptr;
        pBar->GetToolbox()->ScrollToItem(pRow, true);
        CDoubleSpinBox* pSpin = nullptr;
        (void)QTest::qWaitFor(
            [&]
            {
                pSpin = qobject_cast<CDoubleSpinBox*>(pRow->GetFocusWidget());
                return pSpin != nullptr && pSpin->isVisible();
            },
            3000);
        return pSpin;
    }

    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CSysAppScope> m_pScope;
};

TEST_F(PropertyBarUserTest, EditTheTrunkFromTheBar)
{
    OpenWindow();
    CPropertyBar* pBar = m_pWindow->GetPropertyBar();
    ASSERT_NE(pBar, nullptr);
    EXPECT_EQ(pBar->windowTitle(), "Properties");
    QWidget* pStartPanel = pBar->findChild<QWidget*>("SimpleWidget");
    ASSERT_NE(pStartPanel, nullptr);
    EXPECT_TRUE(pStartPanel->isVisible()) << "nothing selected: the start panel";
    EXPECT_FALSE(pBar->GetToolbox()->isVisible());

    const QString strSample = QString(GROVIX_TEST_DATA_DIR) + "/../../samples/Broadleaf.gxm";
    {
        CCapturedOutput cQuiet(false);
        ASSERT_TRUE(m_pWindow->OpenModelFile(strSample, false, false));
    }
    CTreeWindow* pTreeWindow = m_pWindow->GetCurrentTreeWindow(true);
    ASSERT_NE(pTreeWindow, nullptr);
    CTreeModel& rModel = pTreeWindow->m_cTreeModel;
    ASSERT_TRUE(WaitForTree(rModel));
    CGenerator* pTrunk = FindGenerator(rModel, "Trunk");
    CGenerator* pLimbs = FindGenerator(rModel, "Limbs");
    ASSERT_TRUE(pTrunk && pLimbs);

    // The trunk selected: its rows replace the start panel.
    ASSERT_TRUE(Select(rModel, {pTrunk}));
    EXPECT_FALSE(pStartPanel->isVisible());
    EXPECT_TRUE(pBar->GetToolbox()->isVisible());
    EXPECT_EQ(pBar->GetNameField()->text(), "Trunk");
    EyeProperty* pLength = FindLabelled(pTrunk, "Segments:Accuracy");
    ASSERT_NE(pLength, nullptr);
    ASSERT_NE(Row(pBar, "Segments:Accuracy"), nullptr);
    EXPECT_NE(dynamic_cast<CGxiNumber*>(Row(pBar, "Segments:Accuracy")), nullptr);

    // Dragging the spin box's arrows upwards refines the trunk: more segments, one undo step. (The
    // length of a branch is a curve-valued property, whose row is a placeholder for now.)
    const auto vBefore = CollectTreePositions(rModel);
    const double dLengthBefore = Number(pLength);
    CDoubleSpinBox* pSpin = ShowSpinBox(pBar, "Segments:Accuracy");
    ASSERT_NE(pSpin, nullptr) << typeid(*Row(pBar, "Segments:Accuracy")).name() << " "
                              << (Row(pBar, "Segments:Accuracy")->GetFocusWidget() != nullptr) << " "
                              << pBar->GetToolbox()->m_bRebuildPending << " "
                              << pBar->GetToolbox()->isVisible();
    Activate();
    const QPoint cArrows(pSpin->width() - 4, pSpin->height() / 2);
    QTest::mousePress(pSpin, Qt::LeftButton, Qt::NoModifier, cArrows);
    for (int i = 1; i <= 20; ++i)
    {
        QTest::mouseMove(pSpin, cArrows + QPoint(0, 8 * i));
        QTest::qWait(15);
    }
    QTest::mouseRelease(pSpin, Qt::LeftButton, Qt::NoModifier, cArrows + QPoint(0, 160));
    const double dDragged = Number(pLength);
    EXPECT_NE(dDragged, dLengthBefore) << "the drag changes the value";
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_NE(CollectTreePositions(rModel), vBefore) << "the trunk is built anew";
    QAction* pUndo = m_pWindow->findChild<QAction*>("actionUndo");
    ASSERT_NE(pUndo, nullptr);
    EXPECT_TRUE(pUndo->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the drag's blank cursor is gone";

    // Ctrl+Z once gives the exact tree back: the whole drag was one step.
    Activate();
    QTest::keyClick(m_pWindow.get(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_DOUBLE_EQ(Number(pLength), dLengthBefore);
    EXPECT_EQ(CollectTreePositions(rModel), vBefore);

    // Typing a length: the value is taken on Enter and the tree grows again.
    ASSERT_TRUE(Select(rModel, {pTrunk}));
    pSpin = ShowSpinBox(pBar, "Segments:Accuracy");
    ASSERT_NE(pSpin, nullptr);
    Activate();
    pSpin->setFocus();
    pSpin->selectAll();
    const double dTyped = dLengthBefore * 3.0;
    QTest::keyClicks(pSpin, QString::number(dTyped, 'f', 0));
    QTest::keyClick(pSpin, Qt::Key_Return);
    EXPECT_NEAR(Number(pLength), dTyped, 0.05);
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_NE(CollectTreePositions(rModel), vBefore);
    // Two generators: the title counts them, and a value they do not share (the typed one among
    // them) shows "<multi>".
    ASSERT_TRUE(Select(rModel, {pTrunk, pLimbs}));
    EXPECT_EQ(pBar->windowTitle(), "Properties (2 selected)");
    int nDiffering = 0;
    for (const auto& [strKey, pRow] : pBar->GetRows())
    {
        EyeProperty* pTrunkValue = FindLabelled(pTrunk, strKey);
        EyeProperty* pLimbValue = FindLabelled(pLimbs, strKey);
        if (pTrunkValue == nullptr || pLimbValue == nullptr || pTrunkValue->IsSplineProperty() ||
            pTrunkValue->IsMultiProperty())
            continue;
        const bool bDiffer = pTrunkValue->GetType() == EyeProperty::eString
                                 ? pTrunkValue->GetString() != pLimbValue->GetString()
                                 : pTrunkValue->GetValue() != pLimbValue->GetValue();
        nDiffering += bDiffer ? 1 : 0;
        EXPECT_EQ(pRow->m_strValueText == "<multi>", bDiffer) << strKey;
    }
    EXPECT_GT(nDiffering, 0) << "the trunk and the limbs differ somewhere";

    Activate();
    QTest::keyClick(m_pWindow.get(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_EQ(CollectTreePositions(rModel), vBefore);

    // Typing "radius" into the search field finds "Skin:Radius" and checks " All ".
    ASSERT_TRUE(Select(rModel, {pTrunk}));
    QLineEdit* pSearch = pBar->GetFilterField();
    ASSERT_TRUE(pSearch->isVisible());
    pSearch->setFocus();
    pSearch->clear();
    QTest::keyClicks(pSearch, "radius");
    EXPECT_EQ(pBar->GetFilter(), "radius");
    EXPECT_NE(Row(pBar, "Skin:Radius"), nullptr);
    EXPECT_EQ(Row(pBar, "Segments:Accuracy"), nullptr);
    EXPECT_NE(Row(pBar, "Skin:Radius:Absolute"), nullptr);
    for (const auto& [strKey, pRow] : pBar->GetRows())
    {
        if (pRow->GetProperty() != nullptr)
        {
            EXPECT_NE(QString::fromStdString(strKey).indexOf("radius", 0, Qt::CaseInsensitive), -1) << strKey;
        }
    }
    QButtonGroup* pTabs = pBar->findChild<QButtonGroup*>();
    ASSERT_NE(pTabs, nullptr);
    ASSERT_NE(pTabs->button(0), nullptr);
    EXPECT_TRUE(pTabs->button(0)->isChecked());
}

// A favourite added from the row menu is kept over a restart; a class whose favourites were cleared
// leaves the stored group.
TEST_F(PropertyBarUserTest, FavouritesOutliveTheProgram)
{
    const QString strSample = QString(GROVIX_TEST_DATA_DIR) + "/../../samples/Broadleaf.gxm";
    std::string strClass;
    for (int nRun = 0; nRun < 2; ++nRun)
    {
        OpenWindow();
        {
            CCapturedOutput cQuiet(false);
            ASSERT_TRUE(m_pWindow->OpenModelFile(strSample, false, false));
        }
        CTreeModel& rModel = m_pWindow->GetCurrentTreeWindow(true)->m_cTreeModel;
        ASSERT_TRUE(WaitForTree(rModel));
        CGenerator* pTrunk = FindGenerator(rModel, "Trunk");
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_TRUE(Select(rModel, {pTrunk}));
        CPropertyBar* pBar = m_pWindow->GetPropertyBar();
        strClass = pTrunk->GetClassName();
        CScrollableToolboxItem* pRow = Row(pBar, "Skin:Radius:Clamp to parent");
        ASSERT_NE(pRow, nullptr);
        if (nRun == 0)
        {
            // The row menu's "Add to 'Favorites'", chosen with the keyboard as soon as it opens.
            QTimer::singleShot(200,
                               [&]
                               {
                                   QMenu* pMenu = nullptr;
                                   for (QWidget* pTop : QApplication::topLevelWidgets())
                                       if (QMenu* pCandidate = qobject_cast<QMenu*>(pTop);
                                           pCandidate != nullptr && pCandidate->isVisible())
                                           pMenu = pCandidate;
                                   if (pMenu == nullptr)
                                       return;
                                   for (QAction* pAction : pMenu->actions())
                                       if (pAction->text() == "Add to 'Favorites'")
                                           pMenu->setActiveAction(pAction);
                                   QTest::keyClick(pMenu, Qt::Key_Return);
                               });
            pBar->GetToolbox()->ShowContextMenu(pRow);
            QTest::qWait(50);
            EXPECT_EQ(m_pWindow->GetFavoriteProperties(strClass), "Skin:Radius:Clamp to parent");
            // The "Favorites" tab shows that row alone: "Skin:Radius scale" and the like stay out.
            ASSERT_FALSE(pBar->GetTabs().empty());
            EXPECT_EQ(pBar->GetTabs().back().m_strTabName, "Favorites");
            // A class that gets a favourite and loses it again is not stored.
            m_pWindow->AddFavoriteProperty("ClearedKind", "Segments:Accuracy");
            m_pWindow->ClearFavoriteProperties("ClearedKind");
        }
        else
        {
            // After the restart the favourites tab is there again and shows exactly the favourite.
            ASSERT_FALSE(pBar->GetTabs().empty());
            const SPropertyTab& rTab = pBar->GetTabs().back();
            EXPECT_EQ(rTab.m_strTabName, "Favorites");
            QButtonGroup* pTabs = pBar->findChild<QButtonGroup*>();
            ASSERT_NE(pTabs, nullptr);
            QAbstractButton* pFavorites = pTabs->button(static_cast<int>(pBar->GetTabs().size()));
            ASSERT_NE(pFavorites, nullptr);
            pFavorites->click();
            EXPECT_EQ(pBar->GetCurrentTabName(), "Favorites");
            std::vector<std::string> vShown;
            for (const auto& [strKey, pShown] : pBar->GetRows())
                if (pShown->GetProperty() != nullptr)
                    vShown.push_back(strKey);
            EXPECT_EQ(vShown, std::vector<std::string>{"Skin:Radius:Clamp to parent"});
        }
        m_pScope.reset();
        m_pWindow.reset();
    }
    QSettings cSettings;
    cSettings.beginGroup("PropertyFavorites");
    EXPECT_EQ(cSettings.value(QString::fromStdString(strClass)).toString(), "Skin:Radius:Clamp to parent");
    EXPECT_FALSE(cSettings.contains("ClearedKind"));
}

// The row menu copies a row's value into the property clipboard and pastes it back; a value is pasted
// only into a property of its own type: a Real's bits never land in an Integer of the same name.
TEST_F(PropertyBarUserTest, RowMenuCopiesAndPastesOnlyTheSameType)
{
    OpenWindow();
    const QString strSample = QString(GROVIX_TEST_DATA_DIR) + "/../../samples/Broadleaf.gxm";
    {
        CCapturedOutput cQuiet(false);
        ASSERT_TRUE(m_pWindow->OpenModelFile(strSample, false, false));
    }
    CTreeModel& rModel = m_pWindow->GetCurrentTreeWindow(true)->m_cTreeModel;
    ASSERT_TRUE(WaitForTree(rModel));
    CGenerator* pTrunk = FindGenerator(rModel, "Trunk");
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_TRUE(Select(rModel, {pTrunk}));
    CPropertyBar* pBar = m_pWindow->GetPropertyBar();
    CScrollableToolboxItem* pRow = Row(pBar, "Segments:Accuracy");
    ASSERT_NE(pRow, nullptr);
    EyeProperty* pAccuracy = FindLabelled(pTrunk, "Segments:Accuracy");
    ASSERT_EQ(pAccuracy->GetType(), EyeProperty::eInteger);
    const int32_t nBefore = pAccuracy->GetInt();
    QAction* pUndo = m_pWindow->findChild<QAction*>("actionUndo");

    // Chooses an entry of the row menu with the keyboard; answers whether the entry was enabled.
    auto choose = [&](const QString& strEntry)
    {
        bool bEnabled = false;
        QTimer::singleShot(200,
                           [&]
                           {
                               QMenu* pMenu = nullptr;
                               for (QWidget* pTop : QApplication::topLevelWidgets())
                                   if (QMenu* pCandidate = qobject_cast<QMenu*>(pTop);
                                       pCandidate != nullptr && pCandidate->isVisible())
                                       pMenu = pCandidate;
                               if (pMenu == nullptr)
                                   return;
                               for (QAction* pAction : pMenu->actions())
                                   if (pAction->text() == strEntry)
                                   {
                                       bEnabled = pAction->isEnabled();
                                       if (bEnabled)
                                           pMenu->setActiveAction(pAction);
                                   }
                               if (bEnabled)
                                   QTest::keyClick(pMenu, Qt::Key_Return);
                               else
                                   pMenu->close();
                           });
        pBar->GetToolbox()->ShowContextMenu(Row(pBar, "Segments:Accuracy"));
        QTest::qWait(50);
        return bEnabled;
    };

    ASSERT_TRUE(choose("Copy 'Accuracy'"));
    EXPECT_EQ(g_strClipboardSource, "Accuracy");
    ASSERT_EQ(g_vecPropertyClipboard.size(), 1u);
    EXPECT_EQ(g_vecPropertyClipboard[0].m_nType, EyeProperty::eInteger);
    EXPECT_EQ(g_vecPropertyClipboard[0].m_Value.GetInt(), nBefore);

    // A Real of the same name fits nothing here: "Paste" is greyed out and the value stays.
    SPropertyValue sReal = g_vecPropertyClipboard[0];
    sReal.m_nType = EyeProperty::eReal;
    sReal.m_Value.SetFloat(2.5);
    g_vecPropertyClipboard = {sReal};
    EXPECT_FALSE(choose("Paste"));
    pBar->GetToolbox()->PasteToItem(Row(pBar, "Segments:Accuracy"));
    EXPECT_EQ(pAccuracy->GetInt(), nBefore);
    QTest::qWait(50);
    EXPECT_FALSE(pUndo->isEnabled()) << "nothing pasted, nothing to undo";

    // An Integer is pasted, as one undo step.
    SPropertyValue sInteger = sReal;
    sInteger.m_nType = EyeProperty::eInteger;
    sInteger.m_Value.SetInt(nBefore + 20);
    g_vecPropertyClipboard = {sInteger};
    ASSERT_TRUE(choose("Paste"));
    EXPECT_EQ(pAccuracy->GetInt(), nBefore + 20);
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_TRUE(pUndo->isEnabled());
    Activate();
    QTest::keyClick(m_pWindow.get(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_EQ(pAccuracy->GetInt(), nBefore);
}
