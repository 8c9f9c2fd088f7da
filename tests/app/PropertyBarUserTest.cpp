// The property bar as a new user meets it, in the real main window with real mouse and key events:
// with nothing selected it shows its start panel; the trunk selected shows its rows; dragging the
// spin box of "Segments:Accuracy" and typing into it grows the tree, and Ctrl+Z gives the exact tree back;
// two generators whose plain values differ show no "<multi>" (it stands for computed values); typing "radius"
// finds "Skin:Radius"; a favourite stays over a restart of the program.
#include "MainWindowTestSupport.h"

#include "UrlCatcher.h"
#include "assets/Assets.h"
#include "editors/GenerationEditor.h"
#include "editors/PropertyBar.h"
#include "editors/PropertyRow.h"
#include "editors/PropertyRowCurve.h"
#include "editors/ScrollableToolbox.h"
#include "editors/VarianceSettingsDialog.h"
#include "eye/EyeProperty.h"
#include "model/geometry/SkinVertex.h"
#include "model/graph/Generator.h"
#include "model/graph/PropertySnapshot.h"
#include "model/graph/SplineProperty.h"
#include "render/TreeWindow.h"
#include "scene/EyeLight.h"
#include "scene/Fan.h"
#include "support/HeadlessApp.h"
#include "support/SettledTree.h"
#include "support/VertexWords.h"
#include "widgets/DragSpinBox.h"
#include "widgets/MessageConsole.h"
#include "widgets/NoWheelComboBox.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <chrono>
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
        m_pWindow->resize(1100, 800);
        m_pWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
        Activate();
    }

    // The main window with the Broadleaf sample open.
    void OpenBroadleaf()
    {
        ASSERT_NO_FATAL_FAILURE(OpenWindow());
        CCapturedOutput cQuiet(false);
        ASSERT_TRUE(
            m_pWindow->OpenModelFile(CopySampleInto(m_cModels.path(), "Broadleaf.gxm"), false, false));
    }

    void Activate()
    {
        m_pWindow->activateWindow();
        QApplication::setActiveWindow(m_pWindow.get());
        (void)QTest::qWaitFor([&] { return m_pWindow->isActiveWindow(); }, 2000);
    }

    bool WaitForTree(CTreeModel& rModel) { return WaitForSettledTree(*m_pWindow, rModel); }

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

    // Opens the row menu of the item and chooses the entry with the keyboard (or, with a button,
    // by clicking that button); answers whether the entry was enabled.
    bool ChooseFromRowMenu(CScrollableToolboxItem* pItem, const QString& strEntry,
                           QPushButton* pOpener = nullptr)
    {
        bool bEnabled = false;
        bool bSeen = false;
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
                                       bSeen = true;
                                       bEnabled = pAction->isEnabled();
                                       if (bEnabled)
                                           pMenu->setActiveAction(pAction);
                                   }
                               if (bEnabled)
                                   QTest::keyClick(pMenu, Qt::Key_Return);
                               else
                                   pMenu->close();
                           });
        if (pOpener != nullptr)
            QTest::mouseClick(pOpener, Qt::LeftButton);
        else
            m_pWindow->GetPropertyBar()->GetToolbox()->ShowContextMenu(pItem);
        QTest::qWait(50);
        EXPECT_TRUE(bSeen) << strEntry.toStdString();
        return bEnabled;
    }

    // The start panel's button with the text.
    QPushButton* StartButton(const QString& strText)
    {
        QWidget* pStartPanel = m_pWindow->GetPropertyBar()->findChild<QWidget*>("SimpleWidget");
        if (pStartPanel == nullptr)
            return nullptr;
        for (QPushButton* pButton : pStartPanel->findChildren<QPushButton*>())
            if (pButton->text() == strText)
                return pButton;
        return nullptr;
    }
    // The samples' copies the window opens (it writes its autosave copy beside its model).
    QTemporaryDir m_cModels;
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

    const QString strSample = CopySampleInto(m_cModels.path(), "Broadleaf.gxm");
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

    // Pressing the spin box's arrows refines the trunk: more segments, one undo step. (The curve row
    // of the trunk's length is dragged and typed into in DraggingTheSpineLengthIsOneUndoStep.)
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
    // Two generators: the title counts them; a plain value they do not share (the typed one among
    // them) shows no "<multi>", which only stands for values the generators computed.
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
        EXPECT_NE(pRow->m_strValueText, "<multi>") << strKey << (bDiffer ? " (values differ)" : "");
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
    const QString strSample = CopySampleInto(m_cModels.path(), "Broadleaf.gxm");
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

// The row menu copies a row's value into the property clipboard and pastes it back; a number is
// converted between Real and Integer, and a value of another type (a colour's bits) never lands in an
// Integer of the same name.
TEST_F(PropertyBarUserTest, RowMenuPastesNumbersConvertedAndRefusesOtherTypes)
{
    OpenWindow();
    const QString strSample = CopySampleInto(m_cModels.path(), "Broadleaf.gxm");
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

    auto choose = [&](const QString& strEntry)
    { return ChooseFromRowMenu(Row(pBar, "Segments:Accuracy"), strEntry); };

    ASSERT_TRUE(choose("Copy 'Accuracy'"));
    EXPECT_EQ(g_strClipboardSource, "Accuracy");
    ASSERT_EQ(g_vecPropertyClipboard.size(), 1u);
    EXPECT_EQ(g_vecPropertyClipboard[0].m_nType, EyeProperty::eInteger);
    EXPECT_EQ(g_vecPropertyClipboard[0].m_Value.GetInt(), nBefore);

    // A colour of the same name fits nothing here (its bits are no number): "Paste" is greyed out and
    // the value stays.
    SPropertyValue sColour = g_vecPropertyClipboard[0];
    sColour.m_nType = EyeProperty::eColor;
    sColour.m_Value.SetInt(0x3F2F1F0F);
    g_vecPropertyClipboard = {sColour};
    EXPECT_FALSE(choose("Paste"));
    pBar->GetToolbox()->PasteToItem(Row(pBar, "Segments:Accuracy"));
    EXPECT_EQ(pAccuracy->GetInt(), nBefore);
    QTest::qWait(50);
    EXPECT_FALSE(pUndo->isEnabled()) << "nothing pasted, nothing to undo";

    // Numbers cross between Real and Integer converted: a Real is rounded into the Integer row, and
    // an Integer is taken as it is, each as one undo step that Ctrl+Z takes back.
    struct SNumber
    {
        int32_t m_eType;
        double m_dValue;
        int32_t m_nExpected;
    };
    const SNumber aNumbers[] = {{EyeProperty::eReal, nBefore + 12.4, nBefore + 12},
                                {EyeProperty::eInteger, nBefore + 20.0, nBefore + 20}};
    CTreeWindow* pTreeWindow = m_pWindow->GetCurrentTreeWindow(true);
    for (const SNumber& rNumber : aNumbers)
    {
        SCOPED_TRACE(rNumber.m_nExpected - nBefore);
        SPropertyValue sNumber = sColour;
        sNumber.m_nType = rNumber.m_eType;
        if (rNumber.m_eType == EyeProperty::eInteger)
            sNumber.m_Value.SetInt(static_cast<int32_t>(rNumber.m_dValue));
        else
            sNumber.m_Value.SetFloat(rNumber.m_dValue);
        g_vecPropertyClipboard = {sNumber};
        pTreeWindow->FlushPendingUndo();
        const size_t nSteps = pTreeWindow->m_vUndo.size();
        ASSERT_TRUE(choose("Paste"));
        EXPECT_EQ(pAccuracy->GetInt(), rNumber.m_nExpected);
        ASSERT_TRUE(WaitForTree(rModel));
        pTreeWindow->FlushPendingUndo();
        EXPECT_EQ(pTreeWindow->m_vUndo.size(), nSteps + 1);
        EXPECT_EQ(pTreeWindow->GetUndoName(), "Paste");
        Activate();
        QTest::keyClick(m_pWindow.get(), Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(WaitForTree(rModel));
        EXPECT_EQ(pAccuracy->GetInt(), nBefore);
        ASSERT_TRUE(Select(rModel, {pTrunk}));
    }
}

// "Copy all visible" copies every row of the trunk; pasted onto the limbs, every row of the limbs
// that the trunk shares takes the trunk's value, in one undo step that Ctrl+Z takes back.
TEST_F(PropertyBarUserTest, CopyAllVisiblePastesEveryRowIntoTheSelection)
{
    ASSERT_NO_FATAL_FAILURE(OpenBroadleaf());
    CTreeWindow* pTreeWindow = m_pWindow->GetCurrentTreeWindow(true);
    CTreeModel& rModel = pTreeWindow->m_cTreeModel;
    ASSERT_TRUE(WaitForTree(rModel));
    CGenerator* pTrunk = FindGenerator(rModel, "Trunk");
    CGenerator* pLimbs = FindGenerator(rModel, "Limbs");
    ASSERT_TRUE(pTrunk && pLimbs);
    ASSERT_TRUE(Select(rModel, {pTrunk}));
    CPropertyBar* pBar = m_pWindow->GetPropertyBar();
    ASSERT_TRUE(ChooseFromRowMenu(Row(pBar, "Segments:Accuracy"), "Copy all visible"));
    EXPECT_EQ(g_strClipboardSource, "All");
    // Every row in use copied itself: the clipboard holds the trunk's accuracy among many.
    EXPECT_GT(g_vecPropertyClipboard.size(), 10u);
    const auto itAccuracy =
        std::find_if(g_vecPropertyClipboard.begin(), g_vecPropertyClipboard.end(),
                     [](const SPropertyValue& r) { return r.m_strName == "Segments:Accuracy"; });
    ASSERT_NE(itAccuracy, g_vecPropertyClipboard.end());

    // The number and curve rows the limbs differ in from the trunk (a curve row by its value).
    auto Value = [](EyeProperty* p)
    { return p->IsSplineProperty() ? double(static_cast<CSplineProperty*>(p)->m_fValue) : Number(p); };
    struct SDiffering
    {
        EyeProperty* m_pLimb;
        std::string m_strLabel;
        double m_dLimb;
        double m_dTrunk;
    };
    std::vector<SDiffering> vDiffering;
    for (const SPropertyValue& rValue : g_vecPropertyClipboard)
    {
        EyeProperty* pTrunkValue = FindLabelled(pTrunk, rValue.m_strName);
        EyeProperty* pLimbValue = FindLabelled(pLimbs, rValue.m_strName);
        if (pTrunkValue == nullptr || pLimbValue == nullptr || pTrunkValue->HasChoices() ||
            pTrunkValue->IsMultiProperty() ||
            pTrunkValue->IsSplineProperty() != pLimbValue->IsSplineProperty() ||
            (!pTrunkValue->IsSplineProperty() && (!(pTrunkValue->GetType() == EyeProperty::eInteger ||
                                                    pTrunkValue->GetType() == EyeProperty::eReal) ||
                                                  pTrunkValue->GetType() != pLimbValue->GetType())) ||
            !pLimbValue->m_bEditable)
            continue;
        if (Value(pTrunkValue) != Value(pLimbValue))
            vDiffering.push_back({pLimbValue, pLimbValue->GetLabel(), Value(pLimbValue), Value(pTrunkValue)});
    }
    ASSERT_FALSE(vDiffering.empty()) << "the limbs differ from the trunk in some number";

    ASSERT_TRUE(Select(rModel, {pLimbs}));
    pTreeWindow->FlushPendingUndo();
    const size_t nSteps = pTreeWindow->m_vUndo.size();
    ASSERT_TRUE(ChooseFromRowMenu(Row(pBar, "Segments:Accuracy"), "Paste"));
    for (const SDiffering& r : vDiffering)
        EXPECT_DOUBLE_EQ(Value(r.m_pLimb), r.m_dTrunk) << r.m_strLabel;
    ASSERT_TRUE(WaitForTree(rModel));
    pTreeWindow->FlushPendingUndo();
    EXPECT_EQ(pTreeWindow->m_vUndo.size(), nSteps + 1);
    Activate();
    QTest::keyClick(m_pWindow.get(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(rModel));
    for (const SDiffering& r : vDiffering)
    {
        EyeProperty* pRestored = FindLabelled(FindGenerator(rModel, "Limbs"), r.m_strLabel);
        ASSERT_NE(pRestored, nullptr);
        EXPECT_DOUBLE_EQ(Value(pRestored), r.m_dLimb) << r.m_strLabel;
    }
}

// The start panel's commands: New opens the new-tree chooser, Randomize gives the open model new
// seeds in one undo step, and the Help buttons open the pages the Help menu opens.
TEST_F(PropertyBarUserTest, StartPanelButtonsRunTheirCommands)
{
    OpenWindow();
    CUrlCatcher cUrls;

    // New...: the new-tree chooser opens (and is closed here).
    QPushButton* pNew = StartButton("New...");
    ASSERT_NE(pNew, nullptr);
    QString strModal;
    QTimer cCloser;
    cCloser.setInterval(10);
    QObject::connect(&cCloser, &QTimer::timeout,
                     [&]
                     {
                         if (QWidget* pModal = QApplication::activeModalWidget())
                         {
                             strModal = pModal->metaObject()->className();
                             if (auto* pDialog = qobject_cast<QDialog*>(pModal))
                                 pDialog->reject();
                         }
                     });
    cCloser.start();
    QTest::mouseClick(pNew, Qt::LeftButton);
    cCloser.stop();
    EXPECT_EQ(strModal, "CNewTreeDialog");

    // Help: each button opens the page of its Help menu entry.
    struct SPage
    {
        const char* m_szButton;
        const char* m_szMenuEntry;
    };
    const SPage aPages[] = {{"Forum...", "actionSupport_for_modeling_issues"},
                            {"Documentation...", "actionUser_manual"},
                            {"Shop for models...", "actionShop_for_tree_models_2"}};
    for (const SPage& rPage : aPages)
    {
        SCOPED_TRACE(rPage.m_szButton);
        QAction* pMenuEntry = m_pWindow->findChild<QAction*>(rPage.m_szMenuEntry);
        ASSERT_NE(pMenuEntry, nullptr);
        cUrls.m_astrUrls.clear();
        QTest::mouseClick(StartButton(rPage.m_szButton), Qt::LeftButton);
        ASSERT_EQ(cUrls.m_astrUrls.size(), 1);
        const QString strButtonPage = cUrls.m_astrUrls.front();
        cUrls.m_astrUrls.clear();
        pMenuEntry->trigger();
        ASSERT_EQ(cUrls.m_astrUrls.size(), 1);
        EXPECT_EQ(strButtonPage, cUrls.m_astrUrls.front());
    }

    // Randomize: every generator draws new seeds; undo gives the old ones back.
    {
        CCapturedOutput cQuiet(false);
        ASSERT_TRUE(m_pWindow->OpenModelFile(CopySampleInto(m_cModels.path(), "Sapling.gxm"), false, false));
    }
    CTreeWindow* pTreeWindow = m_pWindow->GetCurrentTreeWindow(true);
    CTreeModel& rModel = pTreeWindow->m_cTreeModel;
    ASSERT_TRUE(WaitForTree(rModel));
    ASSERT_TRUE(Select(rModel, {}));
    auto Seeds = [&]
    {
        std::vector<int32_t> v;
        for (CGenerator* pGenerator : rModel.m_vGenerators)
            for (const SSeedProperty& rSeed : pGenerator->GetSeedProperties())
                if (rSeed.m_pProperty != nullptr)
                    v.push_back(rSeed.m_pProperty->GetInt());
        return v;
    };
    const std::vector<int32_t> vBefore = Seeds();
    ASSERT_FALSE(vBefore.empty());
    QPushButton* pRandomize = StartButton("Randomize");
    ASSERT_NE(pRandomize, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pRandomize->isEnabled() && pRandomize->isVisible(); }, 3000));
    pTreeWindow->FlushPendingUndo();
    const size_t nSteps = pTreeWindow->m_vUndo.size();
    QTest::mouseClick(pRandomize, Qt::LeftButton);
    EXPECT_NE(Seeds(), vBefore);
    pTreeWindow->FlushPendingUndo();
    EXPECT_EQ(pTreeWindow->m_vUndo.size(), nSteps + 1);
    EXPECT_EQ(pTreeWindow->GetUndoName(), "randomize");
    m_pWindow->SlotUndo();
    EXPECT_EQ(Seeds(), vBefore);
}

// A material choice list ends with "----Import new material----": choosing it imports a picture as a
// new material and chooses it (one undo step); cancelling the file dialog changes nothing.
TEST_F(PropertyBarUserTest, ChoosingImportNewMaterialAddsAndChoosesThePicture)
{
    OpenWindow();
    {
        CCapturedOutput cQuiet(false);
        ASSERT_TRUE(m_pWindow->OpenModelFile(CopySampleInto(m_cModels.path(), "Sapling.gxm"), false, false));
    }
    CTreeWindow* pTreeWindow = m_pWindow->GetCurrentTreeWindow(true);
    CTreeModel& rModel = pTreeWindow->m_cTreeModel;
    ASSERT_TRUE(WaitForTree(rModel));
    // The stem's branch material, in a row of a toolbox of its own (the sample's bar does not list
    // the material rows of its generators).
    EyeProperty* pMaterial = nullptr;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        if (EyeProperty* pFound = pGenerator->FindProperty("Materials:Branch:0:Material"))
            pMaterial = pFound;
    ASSERT_NE(pMaterial, nullptr);
    ASSERT_TRUE(pMaterial->HasChoices());
    CScrollableToolbox cToolbox(nullptr);
    cToolbox.resize(420, 300);
    cToolbox.show();
    auto* pGroup = cToolbox.AcquirePooledRow<CGxiProperty>();
    pGroup->m_strName = "Materials";
    CGxiNumber* pRow = cToolbox.AcquirePooledRow<CGxiNumber>();
    pRow->m_strName = "Material";
    pRow->SetProperties({pMaterial});
    pGroup->AddChild(pRow);
    cToolbox.AddItem(pGroup);
    auto Layout = [&]
    {
        QImage cImage(8, 8, QImage::Format_ARGB32);
        QPainter cPainter(&cImage);
        cToolbox.Layout(true, &cPainter);
    };
    Layout();
    ASSERT_NE(pRow->m_pwCombo, nullptr);
    QComboBox* pCombo = pRow->m_pwCombo;
    ASSERT_GT(pCombo->count(), 1);
    EXPECT_EQ(pCombo->itemText(pCombo->count() - 1), "----Import new material----");
    EXPECT_EQ(pCombo->itemData(pCombo->count() - 1).toInt(), -100);
    EyeProperty* pProperty = pRow->GetProperty();
    const int32_t nChosen = pProperty->GetInt();
    CAssets* pAssets = rModel.GetAssets();
    ASSERT_NE(pAssets, nullptr);
    const size_t nMaterials = pAssets->GetMaterials().size();

    // Cancelled: nothing changes, the list shows the stored choice again.
    {
        CModalAnswerer cAnswer;
        pCombo->setCurrentIndex(pCombo->count() - 1);
        EXPECT_EQ(cAnswer.m_astrFileDialogs.size(), 1);
    }
    EXPECT_EQ(pProperty->GetInt(), nChosen);
    EXPECT_EQ(pAssets->GetMaterials().size(), nMaterials);
    EXPECT_EQ(pRow->m_pwCombo->currentData().toInt(), nChosen) << "the list shows the stored choice again";

    // A picture chosen: a new material named after it is chosen, in one undo step.
    pTreeWindow->FlushPendingUndo();
    const size_t nSteps = pTreeWindow->m_vUndo.size();
    {
        CModalAnswerer cAnswer;
        cAnswer.m_strFile = QString(GROVIX_TEST_DATA_DIR) + "/../../samples/textures/Leaf.png";
        pRow->m_pwCombo->setCurrentIndex(pRow->m_pwCombo->count() - 1);
    }
    ASSERT_EQ(pAssets->GetMaterials().size(), nMaterials + 1);
    const CAssets::SMaterial& rNew = pAssets->GetMaterials().back();
    EXPECT_EQ(pProperty->GetInt(), rNew.m_nID);
    pTreeWindow->FlushPendingUndo();
    EXPECT_EQ(pTreeWindow->m_vUndo.size(), nSteps + 1);
    m_pWindow->SlotUndo();
    EXPECT_EQ(pMaterial->GetInt(), nChosen);
    cToolbox.Clear();
}

// The variance button of a curve row in the real bar opens the variance settings for every selected
// generator; the changes of one opening are one undo step that undo takes back for all of them.
TEST_F(PropertyBarUserTest, TheVarianceSettingsEditEverySelectedGenerator)
{
    ASSERT_NO_FATAL_FAILURE(OpenBroadleaf());
    CTreeWindow* pTreeWindow = m_pWindow->GetCurrentTreeWindow(true);
    CTreeModel& rModel = pTreeWindow->m_cTreeModel;
    ASSERT_TRUE(WaitForTree(rModel));
    CGenerator* pLimbs = FindGenerator(rModel, "Limbs");
    CGenerator* pTrunk = FindGenerator(rModel, "Trunk");
    ASSERT_TRUE(pLimbs && pTrunk);
    ASSERT_TRUE(Select(rModel, {pTrunk, pLimbs}));
    CPropertyBar* pBar = m_pWindow->GetPropertyBar();
    CGxiSpline* pRow = nullptr;
    for (const auto& [strKey, pItem] : pBar->GetRows())
        if (auto* pCurveRow = dynamic_cast<CGxiSpline*>(pItem);
            pCurveRow != nullptr && pCurveRow->m_vBoundProperties.size() == 2)
        {
            pBar->GetToolbox()->ScrollToItem(pCurveRow, true);
            if (QTest::qWaitFor(
                    [&] {
                        return pCurveRow->m_pwVarianceButton != nullptr &&
                               pCurveRow->m_pwVarianceButton->isVisible();
                    },
                    500))
            {
                pRow = pCurveRow;
                break;
            }
        }
    ASSERT_NE(pRow, nullptr) << "a shared curve with a variance";
    std::vector<CSplineProperty*> vCurves;
    float fTrunkCohesion = -1.0f;
    for (EyeProperty* pProperty : pRow->m_vBoundProperties)
    {
        vCurves.push_back(static_cast<CSplineProperty*>(pProperty));
        if (pProperty->GetContainer() == pTrunk)
            fTrunkCohesion = vCurves.back()->m_fCohesion;
    }
    ASSERT_NE(fTrunkCohesion, 1.0f) << "the test changes the cohesion";
    const std::string strCurve = vCurves.front()->GetName();
    pTreeWindow->FlushPendingUndo();
    const size_t nSteps = pTreeWindow->m_vUndo.size();

    QTest::mouseClick(pRow->m_pwVarianceButton, Qt::LeftButton);
    CVarianceSettingsDialog* pDialog = CVarianceSettingsDialog::Shared();
    ASSERT_NE(pDialog, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pDialog->isVisible(); }, 2000));
    EXPECT_EQ(pDialog->GetProperties().size(), 2u);
    // A click at the left end of the cohesion slider: fully cohesive; then a typed variance.
    CClickSlider* pCohesion = pDialog->GetForm()->m_pwCohesion;
    QTest::mouseClick(pCohesion, Qt::LeftButton, Qt::NoModifier, QPoint(0, pCohesion->height() / 2));
    m_pWindow->OnIdle();
    pDialog->GetForm()->m_pwVariance->setValue(0.5);
    for (CSplineProperty* pCurve : vCurves)
    {
        EXPECT_FLOAT_EQ(pCurve->m_fCohesion, 1.0f);
        EXPECT_FLOAT_EQ(pCurve->m_fVariance, 0.5f);
    }
    pTreeWindow->FlushPendingUndo();
    EXPECT_EQ(pTreeWindow->m_vUndo.size(), nSteps + 1);
    EXPECT_EQ(pTreeWindow->GetUndoName(), "Variance edit");
    pDialog->hide();
    m_pWindow->SlotUndo();
    auto* pRestored = dynamic_cast<CSplineProperty*>(FindGenerator(rModel, "Trunk")->FindProperty(strCurve));
    ASSERT_NE(pRestored, nullptr);
    EXPECT_FLOAT_EQ(pRestored->m_fCohesion, fTrunkCohesion);
}

// A click into a number field changes nothing and records nothing; the value typed after it is one
// undo step, which Ctrl+Z takes back; confirming an unchanged value records nothing.
TEST_F(PropertyBarUserTest, AClickIntoAFieldRecordsNothingAndTheTypedValueIsOneStep)
{
    ASSERT_NO_FATAL_FAILURE(OpenBroadleaf());
    CTreeWindow* pTreeWindow = m_pWindow->GetCurrentTreeWindow(true);
    CTreeModel& rModel = pTreeWindow->m_cTreeModel;
    ASSERT_TRUE(WaitForTree(rModel));
    CGenerator* pTrunk = FindGenerator(rModel, "Trunk");
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_TRUE(Select(rModel, {pTrunk}));
    CPropertyBar* pBar = m_pWindow->GetPropertyBar();
    EyeProperty* pAccuracy = FindLabelled(pTrunk, "Segments:Accuracy");
    ASSERT_NE(pAccuracy, nullptr);
    const int32_t nBefore = pAccuracy->GetInt();
    CDoubleSpinBox* pSpin = ShowSpinBox(pBar, "Segments:Accuracy");
    ASSERT_NE(pSpin, nullptr);
    Activate();
    pTreeWindow->FlushPendingUndo();
    const size_t nSteps = pTreeWindow->m_vUndo.size();
    const auto vBefore = CollectTreePositions(rModel);

    // The click lands on the field's frame, which belongs to the spin box itself (not its text).
    const QPoint cFrame(1, pSpin->height() / 2);
    ASSERT_EQ(pSpin->childAt(cFrame), nullptr);
    QTest::mouseClick(pSpin, Qt::LeftButton, Qt::NoModifier, cFrame);
    QTest::qWait(50);
    m_pWindow->OnIdle();
    pTreeWindow->FlushPendingUndo();
    EXPECT_EQ(pTreeWindow->m_vUndo.size(), nSteps) << "a click alone is no edit";
    EXPECT_EQ(pAccuracy->GetInt(), nBefore);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    const size_t nBeforeTyping = nSteps;

    // Click, then type a value and Enter: one step.
    Activate();
    QTest::mouseClick(pSpin, Qt::LeftButton, Qt::NoModifier, cFrame);
    m_pWindow->OnIdle();
    pSpin->selectAll();
    QTest::keyClicks(pSpin, QString::number(nBefore + 3));
    QTest::keyClick(pSpin, Qt::Key_Return);
    EXPECT_EQ(pAccuracy->GetInt(), nBefore + 3);
    ASSERT_TRUE(WaitForTree(rModel));
    pTreeWindow->FlushPendingUndo();
    EXPECT_EQ(pTreeWindow->m_vUndo.size(), nBeforeTyping + 1) << "click and typed value: one step";
    EXPECT_NE(CollectTreePositions(rModel), vBefore);
    // Enter once more on the unchanged value records nothing.
    QTest::keyClick(pSpin, Qt::Key_Return);
    m_pWindow->OnIdle();
    pTreeWindow->FlushPendingUndo();
    EXPECT_EQ(pTreeWindow->m_vUndo.size(), nBeforeTyping + 1);

    // The first Ctrl+Z gives the value and the exact tree back.
    Activate();
    QTest::keyClick(m_pWindow.get(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_EQ(pAccuracy->GetInt(), nBefore);
    EXPECT_EQ(CollectTreePositions(rModel), vBefore);
}

// The "Randomize all" button of a generator with an edited node draws new seeds at once, unasked, in one
// undo step, and Ctrl+Z gives the node back as the user left it (hidden, with its offset), not made anew.
TEST_F(PropertyBarUserTest, RandomizeAllDrawsUnaskedAndItsUndoGivesTheNodesTheirEdits)
{
    ASSERT_NO_FATAL_FAILURE(OpenBroadleaf());
    CTreeWindow* pTreeWindow = m_pWindow->GetCurrentTreeWindow(true);
    CTreeModel& rModel = pTreeWindow->m_cTreeModel;
    ASSERT_TRUE(WaitForTree(rModel));
    CGenerator* pLimbs = FindGenerator(rModel, "Limbs");
    ASSERT_TRUE(pLimbs != nullptr && !pLimbs->GetNodes().empty());
    ASSERT_TRUE(m_pWindow->GetWarnAboutNodeEditLosses());
    CNode* pEdited = pLimbs->GetNodes().front();
    pEdited->EnsureCommonEdit(CNode::eEditX).SetOffsetFloat(0.5f);
    pEdited->SetHidden(true);
    // As the window's own edit commands do: the view redraws and computes what the edits changed
    // (without, the wait ran out once before a paint computed it).
    m_pWindow->RequestRedraw();
    const EyeGuid guidEdited = pEdited->m_guid;
    const int32_t nSeed = pLimbs->m_pGenerationSeedProperty->GetInt();
    ASSERT_TRUE(WaitForTree(rModel));
    pTreeWindow->FlushPendingUndo();
    const size_t nSteps = pTreeWindow->m_vUndo.size();

    ASSERT_TRUE(Select(rModel, {pLimbs}));
    CPropertyBar* pBar = m_pWindow->GetPropertyBar();
    CGxiButton* pRow = nullptr;
    for (const auto& [strKey, pItem] : pBar->GetRows())
        if (auto* pButtonRow = dynamic_cast<CGxiButton*>(pItem);
            pButtonRow != nullptr && pButtonRow->GetProperty() == pLimbs->m_pRandomizeAllProperty)
            pRow = pButtonRow;
    ASSERT_NE(pRow, nullptr);
    const auto Press = [&]
    {
        pBar->GetToolbox()->ScrollToItem(pRow, true);
        QPushButton* pButton = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&]
            {
                pButton = qobject_cast<QPushButton*>(pRow->GetFocusWidget());
                return pButton != nullptr && pButton->isVisible() && pButton->isEnabled();
            },
            3000));
        Activate();
        QTest::mouseClick(pButton, Qt::LeftButton);
    };
    {
        // Any box would be answered "No": none may come.
        CModalAnswerer cAnswerer;
        cAnswerer.m_strButton = "No";
        ASSERT_NO_FATAL_FAILURE(Press());
        EXPECT_TRUE(cAnswerer.m_astrBoxes.isEmpty()) << cAnswerer.m_astrBoxes.join("\n").toStdString();
    }
    ASSERT_TRUE(WaitForTree(rModel));
    m_pWindow->OnIdle();
    pTreeWindow->FlushPendingUndo();
    EXPECT_EQ(pTreeWindow->m_vUndo.size(), nSteps + 1);
    EXPECT_NE(pLimbs->m_pGenerationSeedProperty->GetInt(), nSeed);
    EXPECT_EQ(pTreeWindow->FindNodeByGuid(guidEdited), nullptr);
    EXPECT_EQ(pTreeWindow->GetUndoName(), "randomize");

    Activate();
    QTest::keyClick(m_pWindow.get(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_EQ(pLimbs->m_pGenerationSeedProperty->GetInt(), nSeed);
    auto* pBack = dynamic_cast<CNode*>(pTreeWindow->FindNodeByGuid(guidEdited));
    ASSERT_NE(pBack, nullptr) << "the undo makes the node anew";
    EXPECT_TRUE(pBack->IsHidden());
    EXPECT_TRUE(pBack->HasNodeEdits());
    EXPECT_EQ(pBack->GetCommonEditFloat(CNode::eEditX), 0.5f);
}

// Dragging the value spin box of the curve row "Spine:Length:Absolute" (the value row of the
// "Spine:Length" group) shortens the trunk in one undo step, and so does a typed length
// however many moves the drag has; Ctrl+Z gives the exact tree back.
TEST_F(PropertyBarUserTest, DraggingTheSpineLengthIsOneUndoStep)
{
    ASSERT_NO_FATAL_FAILURE(OpenBroadleaf());
    CTreeWindow* pTreeWindow = m_pWindow->GetCurrentTreeWindow(true);
    CTreeModel& rModel = pTreeWindow->m_cTreeModel;
    ASSERT_TRUE(WaitForTree(rModel));
    CGenerator* pTrunk = FindGenerator(rModel, "Trunk");
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_TRUE(Select(rModel, {pTrunk}));
    CPropertyBar* pBar = m_pWindow->GetPropertyBar();
    auto* pRow = dynamic_cast<CGxiSpline*>(Row(pBar, "Spine:Length:Absolute"));
    ASSERT_NE(pRow, nullptr) << "the length is a curve row";
    auto* pLength = dynamic_cast<CSplineProperty*>(FindLabelled(pTrunk, "Spine:Length:Absolute"));
    ASSERT_NE(pLength, nullptr);
    const float fBefore = pLength->m_fValue;
    CDoubleSpinBox* pSpin = ShowSpinBox(pBar, "Spine:Length:Absolute");
    ASSERT_NE(pSpin, nullptr);
    const auto vBefore = CollectTreePositions(rModel);
    pTreeWindow->FlushPendingUndo();
    const size_t nSteps = pTreeWindow->m_vUndo.size();

    Activate();
    const QPoint cArrows(pSpin->width() - 4, pSpin->height() / 2);
    QTest::mousePress(pSpin, Qt::LeftButton, Qt::NoModifier, cArrows);
    for (int i = 1; i <= 12; ++i)
    {
        // Downwards and fast (Shift): shorter (the sample's trunk is at the top of its range), with
        // the button held. Every move lets the idle pass run, which closes pending undo steps.
        const QPoint cAt = cArrows + QPoint(0, 20);
        QMouseEvent cMove(QEvent::MouseMove, cAt, pSpin->mapToGlobal(cAt), Qt::NoButton, Qt::LeftButton,
                          Qt::ShiftModifier);
        QApplication::sendEvent(pSpin, &cMove);
        m_pWindow->OnIdle();
    }
    QTest::mouseRelease(pSpin, Qt::LeftButton, Qt::NoModifier, cArrows);
    EXPECT_LT(pLength->m_fValue, fBefore - 0.5f);
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_NE(CollectTreePositions(rModel), vBefore) << "the trunk is built anew";
    pTreeWindow->FlushPendingUndo();
    EXPECT_EQ(pTreeWindow->m_vUndo.size(), nSteps + 1) << "the whole drag is one step";

    Activate();
    QTest::keyClick(m_pWindow.get(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(rModel));
    auto* pRestored =
        dynamic_cast<CSplineProperty*>(FindLabelled(FindGenerator(rModel, "Trunk"), "Spine:Length:Absolute"));
    ASSERT_NE(pRestored, nullptr);
    EXPECT_FLOAT_EQ(pRestored->m_fValue, fBefore);
    EXPECT_EQ(CollectTreePositions(rModel), vBefore);

    // Typing a length: taken on Enter as one step, the trunk grows anew, and Ctrl+Z gives it back.
    ASSERT_TRUE(Select(rModel, {FindGenerator(rModel, "Trunk")}));
    pSpin = ShowSpinBox(pBar, "Spine:Length:Absolute");
    ASSERT_NE(pSpin, nullptr);
    pTreeWindow->FlushPendingUndo();
    const size_t nTypedSteps = pTreeWindow->m_vUndo.size();
    Activate();
    pSpin->setFocus();
    pSpin->selectAll();
    QTest::keyClicks(pSpin, "12.5");
    QTest::keyClick(pSpin, Qt::Key_Return);
    EXPECT_FLOAT_EQ(pRestored->m_fValue, 12.5f);
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_NE(CollectTreePositions(rModel), vBefore);
    pTreeWindow->FlushPendingUndo();
    EXPECT_EQ(pTreeWindow->m_vUndo.size(), nTypedSteps + 1);
    Activate();
    QTest::keyClick(m_pWindow.get(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_EQ(CollectTreePositions(rModel), vBefore);
}

// The row menu's "Help" and a group's help button open the manual's page of the generator's kind at
// the clicked row's or group's anchor; nothing leaves the machine (the addresses are caught).
TEST_F(PropertyBarUserTest, HelpOpensThePageOfTheRow)
{
    OpenWindow();
    CUrlCatcher cUrls;
    {
        CCapturedOutput cQuiet(false);
        ASSERT_TRUE(
            m_pWindow->OpenModelFile(CopySampleInto(m_cModels.path(), "Broadleaf.gxm"), false, false));
    }
    CTreeModel& rModel = m_pWindow->GetCurrentTreeWindow(true)->m_cTreeModel;
    ASSERT_TRUE(WaitForTree(rModel));
    CGenerator* pTrunk = FindGenerator(rModel, "Trunk");
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_TRUE(Select(rModel, {pTrunk}));
    CPropertyBar* pBar = m_pWindow->GetPropertyBar();
    const QString strPage = QString::fromStdString(pTrunk->GetClassName()).toLower().replace(' ', '_');
    const QString strExpectedPage = strPage.contains("generator") ? strPage : strPage + "_generator";
    const QString strSite = "https://docs.grovix.example/vurudiz/doku.php?id=";

    CScrollableToolboxItem* pRow = Row(pBar, "Segments:Accuracy");
    ASSERT_NE(pRow, nullptr);
    ASSERT_TRUE(ChooseFromRowMenu(pRow, "Help"));
    ASSERT_EQ(cUrls.m_astrUrls.size(), 1);
    EXPECT_EQ(cUrls.m_astrUrls.front(), strSite + strExpectedPage + "#accuracy");

    // The group's help button opens the same menu; its "Help" follows the group down to a row.
    CScrollableToolboxItem* pGroup = pRow->m_pParent;
    ASSERT_NE(pGroup, nullptr);
    pBar->GetToolbox()->ScrollToItem(pGroup, true);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return pGroup->m_pHelpButton != nullptr && pGroup->m_pHelpButton->isVisible(); }, 3000));
    cUrls.m_astrUrls.clear();
    ASSERT_TRUE(ChooseFromRowMenu(pGroup, "Help", pGroup->m_pHelpButton));
    ASSERT_EQ(cUrls.m_astrUrls.size(), 1);
    EXPECT_EQ(cUrls.m_astrUrls.front(),
              strSite + strExpectedPage + "#" + pGroup->m_strName.toLower().replace(' ', '_'));
}

// The page rule of the other objects the bar edits: the tree window's own properties.
TEST_F(PropertyBarUserTest, HelpPagesOfSceneObjects)
{
    OpenWindow();
    {
        CCapturedOutput cQuiet(false);
        ASSERT_TRUE(m_pWindow->OpenModelFile(CopySampleInto(m_cModels.path(), "Sapling.gxm"), false, false));
    }
    CTreeWindow* pTreeWindow = m_pWindow->GetCurrentTreeWindow(true);
    EXPECT_EQ(MainWindow::PropertyHelpUrl(pTreeWindow, "Background Color"),
              "https://docs.grovix.example/vurudiz/doku.php?id=tree_window#background_color");
    // A name that holds address characters cannot change the address.
    EXPECT_EQ(MainWindow::PropertyHelpUrl(pTreeWindow, "A&B#C"),
              "https://docs.grovix.example/vurudiz/doku.php?id=tree_window#a%26b%23c");
}

// A rename typed into the bar's name field is one undo step, and Ctrl+Z gives the old name back.
TEST_F(PropertyBarUserTest, ARenameIsUndoneByCtrlZ)
{
    ASSERT_NO_FATAL_FAILURE(OpenBroadleaf());
    CTreeWindow* pTreeWindow = m_pWindow->GetCurrentTreeWindow(true);
    CTreeModel& rModel = pTreeWindow->m_cTreeModel;
    ASSERT_TRUE(WaitForTree(rModel));
    CGenerator* pTrunk = FindGenerator(rModel, "Trunk");
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_TRUE(Select(rModel, {pTrunk}));
    CPropertyBar* pBar = m_pWindow->GetPropertyBar();
    QLineEdit* pName = pBar->GetNameField();
    ASSERT_TRUE(pName->isVisible() && pName->isEnabled());
    pTreeWindow->FlushPendingUndo();
    const size_t nSteps = pTreeWindow->m_vUndo.size();
    Activate();
    QTest::mouseClick(pName, Qt::LeftButton);
    pName->selectAll();
    QTest::keyClicks(pName, "Stem");
    QTest::keyClick(pName, Qt::Key_Return);
    EXPECT_EQ(pTrunk->GetName(), "Stem");
    m_pWindow->OnIdle();
    pTreeWindow->FlushPendingUndo();
    EXPECT_EQ(pTreeWindow->m_vUndo.size(), nSteps + 1);

    Activate();
    QTest::keyClick(m_pWindow.get(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_NE(FindGenerator(rModel, "Trunk"), nullptr);
    EXPECT_EQ(FindGenerator(rModel, "Stem"), nullptr);
    ASSERT_TRUE(Select(rModel, {FindGenerator(rModel, "Trunk")}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return pBar->GetNameField()->text() == "Trunk"; }, 3000))
        << pBar->GetNameField()->text().toStdString();
}

// An edit through the bar marks for computing only the generator it changed and what grows from
// it: right after the typed value, the trunk's nodes still hold their result when the limbs change.
TEST_F(PropertyBarUserTest, AnEditRecomputesOnlyWhatItTouched)
{
    ASSERT_NO_FATAL_FAILURE(OpenBroadleaf());
    CTreeModel& rModel = m_pWindow->GetCurrentTreeWindow(true)->m_cTreeModel;
    ASSERT_TRUE(WaitForTree(rModel));
    CGenerator* pTrunk = FindGenerator(rModel, "Trunk");
    CGenerator* pLimbs = FindGenerator(rModel, "Limbs");
    ASSERT_TRUE(pTrunk && pLimbs);
    ASSERT_TRUE(Select(rModel, {pLimbs}));
    CPropertyBar* pBar = m_pWindow->GetPropertyBar();
    EyeProperty* pAccuracy = FindLabelled(pLimbs, "Segments:Accuracy");
    ASSERT_NE(pAccuracy, nullptr);
    CDoubleSpinBox* pSpin = ShowSpinBox(pBar, "Segments:Accuracy");
    ASSERT_NE(pSpin, nullptr);
    auto Waiting = [](CGenerator* pGenerator)
    {
        int n = 0;
        for (CNode* pNode : pGenerator->GetNodes())
            n += pNode->m_bNeedsCompute ? 1 : 0;
        return n;
    };
    ASSERT_EQ(Waiting(pTrunk), 0);
    ASSERT_EQ(Waiting(pLimbs), 0);
    ASSERT_FALSE(pLimbs->GetNodes().empty());

    Activate();
    pSpin->setFocus();
    pSpin->selectAll();
    QTest::keyClicks(pSpin, QString::number(pAccuracy->GetInt() + 2));
    QTest::keyClick(pSpin, Qt::Key_Return);
    EXPECT_GT(Waiting(pLimbs), 0) << "the limbs compute again";
    EXPECT_EQ(Waiting(pTrunk), 0) << "the trunk keeps what it made";
    ASSERT_TRUE(WaitForTree(rModel));
}

// A value typed into a curve row and confirmed with Enter, as a user edits the Broadleaf's twigs: the
// value is taken, the twigs compute anew within a few seconds and the window goes on answering.
TEST_F(PropertyBarUserTest, ATypedTwigDisplacementComputesAndTheWindowAnswers)
{
    ASSERT_NO_FATAL_FAILURE(OpenBroadleaf());
    CTreeModel& rModel = m_pWindow->GetCurrentTreeWindow(true)->m_cTreeModel;
    ASSERT_TRUE(WaitForTree(rModel));
    CGenerator* pTwigs = FindGenerator(rModel, "Twigs");
    ASSERT_NE(pTwigs, nullptr);
    ASSERT_TRUE(Select(rModel, {pTwigs}));
    EyeProperty* pAmount = FindLabelled(pTwigs, "Displacement:Shape:Amount");
    ASSERT_NE(pAmount, nullptr);
    ASSERT_TRUE(pAmount->IsSplineProperty());
    auto* pCurve = static_cast<CSplineProperty*>(pAmount);
    const auto vBefore = CollectTreePositions(rModel);
    QAction* pUndo = m_pWindow->findChild<QAction*>("actionUndo");
    ASSERT_NE(pUndo, nullptr);

    for (const double dTyped : {pCurve->m_fValue + 0.25, pCurve->m_fValue + 0.5})
    {
        CDoubleSpinBox* pSpin = ShowSpinBox(m_pWindow->GetPropertyBar(), "Displacement:Shape:Amount");
        ASSERT_NE(pSpin, nullptr);
        Activate();
        pSpin->setFocus();
        pSpin->selectAll();
        QTest::keyClicks(pSpin, QString::number(dTyped, 'f', 2));
        QTest::keyClick(pSpin, Qt::Key_Return);
        EXPECT_NEAR(pCurve->m_fValue, dTyped, 1e-4) << "Enter takes the typed value";
        // The window keeps its events flowing: a timer set now fires while the tree computes.
        bool bTicked = false;
        QTimer::singleShot(50, [&] { bTicked = true; });
        const auto tStart = std::chrono::steady_clock::now();
        const bool bComputed =
            QTest::qWaitFor([&] { return bTicked && !rModel.NeedsCompute() && !rModel.m_bComputing; }, 20000);
        const double dSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
        ASSERT_TRUE(bComputed) << "still computing after " << dSeconds << " s (ticked " << bTicked << ")";
        EXPECT_TRUE(pUndo->isEnabled());
    }
    EXPECT_NE(CollectTreePositions(rModel), vBefore) << "the twigs are displaced anew";
}

// Every picture the bar and the curve editor show is there: the start panel's buttons, the rows'
// and the dialog's pictures in "Property Bar", and the presets list's resources.
TEST_F(PropertyBarUserTest, ThePicturesOfTheBarLoad)
{
    OpenWindow();
    QWidget* pStartPanel = m_pWindow->GetPropertyBar()->findChild<QWidget*>("SimpleWidget");
    ASSERT_NE(pStartPanel, nullptr);
    int nButtons = 0;
    for (QPushButton* pButton : pStartPanel->findChildren<QPushButton*>("SimpleModeButton"))
    {
        ++nButtons;
        EXPECT_FALSE(pButton->icon().pixmap(22, 25).isNull()) << pButton->text().toStdString();
    }
    EXPECT_EQ(nButtons, 15);

    const QString strFolder =
        QString::fromStdString(m_pWindow->GetApplicationFolder()) + "/../app_data/Property Bar/";
    for (const char* szFile :
         {"ParentCurve.png", "Presets.png", "pin.png", "RandomizeButton.png", "VarianceIcon.png",
          "Property_Delete_dark.png", "Note.png", "error.png", "warning.png"})
        EXPECT_FALSE(QImage(strFolder + szFile).isNull()) << szFile;

    const QStringList astrPresets = QDir(":/").entryList({"PRESET_*"});
    EXPECT_EQ(astrPresets.size(), 13);
    for (const QString& strPreset : astrPresets)
        EXPECT_FALSE(QIcon(":/" + strPreset).pixmap(24, 16).isNull()) << strPreset.toStdString();
}

// A jump to a far row scrolls in steps of 7/12 of the way left (at least 5 pixels) and ends on the
// target; without smooth scrolling one step gets there. In the middle of the list the headers pinned
// at the top cast a shadow that is darkest next to them and fades downwards; at the top of the list
// there is none.
TEST_F(PropertyBarUserTest, ScrollingAnimatesAndPinnedHeadersCastShadows)
{
    ASSERT_NO_FATAL_FAILURE(OpenBroadleaf());
    CTreeModel& rModel = m_pWindow->GetCurrentTreeWindow(true)->m_cTreeModel;
    ASSERT_TRUE(WaitForTree(rModel));
    ASSERT_TRUE(Select(rModel, {FindGenerator(rModel, "Trunk")}));
    CScrollableToolbox* pToolbox = m_pWindow->GetPropertyBar()->GetToolbox();
    ASSERT_TRUE(pToolbox->GetGroupStacking());
    ASSERT_GT(pToolbox->GetItems().size(), 6);
    QScrollBar* pBar = pToolbox->verticalScrollBar();
    pToolbox->SetSmoothScrolling(true);
    pBar->setValue(0);
    QTest::qWait(100);
    EXPECT_FALSE(pToolbox->m_pTopShadow->isVisible()) << "nothing is pushed at the top of the list";

    std::vector<int> vPositions;
    QMetaObject::Connection cTrack =
        QObject::connect(pBar, &QScrollBar::valueChanged, [&](int nValue) { vPositions.push_back(nValue); });
    CScrollableToolboxItem* pFar = pToolbox->GetItems()[pToolbox->GetItems().size() / 2];
    pToolbox->ScrollToItem(pFar, false);
    const int nTarget = pToolbox->m_nScrollTarget;
    ASSERT_GT(nTarget, 100) << "the middle of the list lies well below the view";
    ASSERT_TRUE(QTest::qWaitFor([&] { return pBar->value() == nTarget; }, 5000));
    ASSERT_GE(vPositions.size(), 3u) << "smooth scrolling takes several steps";
    int nPrevious = 0;
    for (int nPosition : vPositions)
    {
        const int nExpected = std::min(nPrevious + std::max((nTarget - nPrevious) * 7 / 12, 5), nTarget);
        EXPECT_EQ(nPosition, nExpected) << "from " << nPrevious;
        nPrevious = nPosition;
    }
    EXPECT_EQ(vPositions.back(), nTarget);

    // A group scrolled two rows past its place: its header is pinned and pushed two rows from its
    // natural place, so its shadow over the group's rows shows at full strength.
    QGroupShadow* pShadow = pToolbox->m_pTopShadow;
    bool bShadow = false;
    for (int n = 1; n < pToolbox->GetItems().size() - 1 && !bShadow; ++n)
    {
        CScrollableToolboxItem* pGroup = pToolbox->GetItems()[n];
        if (pGroup->m_vChildren.size() < 6)
            continue;
        pToolbox->ScrollToItem(pGroup, true);
        const int g = pGroup->m_rcDisplay.height();
        pBar->setValue(pBar->value() + 2 * g);
        QTest::qWait(50);
        bShadow = pShadow->isVisible() && pShadow->height() > 4;
    }
    ASSERT_TRUE(bShadow) << "a pushed header with rows under it";
    EXPECT_EQ(pShadow->m_nAlphaMax, 255) << "((min(d, 2g) x 255) / g) / 2 at two rows or more";
    QImage cImage(pShadow->size(), QImage::Format_ARGB32);
    cImage.fill(Qt::transparent);
    pShadow->render(&cImage, QPoint(), QRegion(), QWidget::DrawChildren);
    const int x = cImage.width() / 2;
    EXPECT_GT(qAlpha(cImage.pixel(x, 0)), 100);
    EXPECT_LT(qAlpha(cImage.pixel(x, cImage.height() - 1)), 20);
    for (int y = 1; y < cImage.height(); ++y)
        EXPECT_LE(qAlpha(cImage.pixel(x, y)), qAlpha(cImage.pixel(x, y - 1))) << y;

    // Without smooth scrolling the way back is one step.
    vPositions.clear();
    pToolbox->SetSmoothScrolling(false);
    pToolbox->ScrollToItem(pToolbox->GetItems().front(), false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pBar->value() == pToolbox->m_nScrollTarget; }, 3000));
    EXPECT_EQ(vPositions.size(), 1u);
    QObject::disconnect(cTrack);
    pToolbox->SetSmoothScrolling(true);
}

// A mesh choice list ends with "----Import new mesh----": choosing it reads a mesh file into the
// library and chooses the new mesh (one undo step); cancelling the file dialog changes nothing.
TEST_F(PropertyBarUserTest, ChoosingImportNewMeshAddsAndChoosesTheMesh)
{
    ASSERT_NO_FATAL_FAILURE(OpenBroadleaf());
    CTreeWindow* pTreeWindow = m_pWindow->GetCurrentTreeWindow(true);
    CTreeModel& rModel = pTreeWindow->m_cTreeModel;
    ASSERT_TRUE(WaitForTree(rModel));
    // A mesh choice of some generator (the leaves' geometry), in a row of a toolbox of its own.
    EyeProperty* pMesh = nullptr;
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        for (size_t n = 0; n < pGenerator->GetPropertyCount() && pMesh == nullptr; ++n)
        {
            EyeProperty* pProperty = pGenerator->GetProperty(n);
            const std::string& strName = pProperty->GetName();
            if (pProperty->HasChoices() && strName.find(":Geometry") != std::string::npos &&
                strName.find("Generation:") == std::string::npos)
                pMesh = pProperty;
        }
    ASSERT_NE(pMesh, nullptr) << "the sample has a mesh choice";
    CScrollableToolbox cToolbox(nullptr);
    cToolbox.resize(420, 300);
    cToolbox.show();
    auto* pGroup = cToolbox.AcquirePooledRow<CGxiProperty>();
    pGroup->m_strName = "Materials";
    CGxiNumber* pRow = cToolbox.AcquirePooledRow<CGxiNumber>();
    pRow->m_strName = "Geometry";
    pRow->SetProperties({pMesh});
    pGroup->AddChild(pRow);
    cToolbox.AddItem(pGroup);
    QImage cImage(8, 8, QImage::Format_ARGB32);
    {
        QPainter cPainter(&cImage);
        cToolbox.Layout(true, &cPainter);
    }
    ASSERT_NE(pRow->m_pwCombo, nullptr);
    QComboBox* pCombo = pRow->m_pwCombo;
    EXPECT_EQ(pCombo->itemText(pCombo->count() - 1), "----Import new mesh----");
    EXPECT_EQ(pCombo->itemData(pCombo->count() - 1).toInt(), -200);
    const int32_t nChosen = pMesh->GetInt();
    CAssets* pAssets = rModel.GetAssets();
    ASSERT_NE(pAssets, nullptr);
    const size_t nMeshes = pAssets->GetMeshes().size();

    // Cancelled: nothing changes.
    {
        CModalAnswerer cAnswer;
        pCombo->setCurrentIndex(pCombo->count() - 1);
        EXPECT_EQ(cAnswer.m_astrFileDialogs.size(), 1);
    }
    EXPECT_EQ(pMesh->GetInt(), nChosen);
    EXPECT_EQ(pAssets->GetMeshes().size(), nMeshes);

    // A mesh file chosen: a new mesh named after it is chosen, in one undo step.
    pTreeWindow->FlushPendingUndo();
    const size_t nSteps = pTreeWindow->m_vUndo.size();
    {
        CModalAnswerer cAnswer;
        CCapturedOutput cQuiet(false);
        cAnswer.m_strFile = QString(GROVIX_TEST_DATA_DIR) + "/../../app_data/closest.obj";
        pRow->m_pwCombo->setCurrentIndex(pRow->m_pwCombo->count() - 1);
    }
    ASSERT_EQ(pAssets->GetMeshes().size(), nMeshes + 1);
    EXPECT_EQ(pAssets->GetMeshes().back().m_strName, "closest");
    EXPECT_EQ(pMesh->GetInt(), pAssets->GetMeshes().back().m_nID);
    pTreeWindow->FlushPendingUndo();
    EXPECT_EQ(pTreeWindow->m_vUndo.size(), nSteps + 1);
    m_pWindow->SlotUndo();
    EXPECT_EQ(pMesh->GetInt(), nChosen);
    cToolbox.Clear();
}

// The light's own copy holds every setting; "Paste" on one row of the light takes the row's own value
// from it, whatever other settings share the row's title ("Intensity" of the key light and of the
// ambient light), and leaves the others alone, as one undo step.
TEST_F(PropertyBarUserTest, ARowPasteOfAWholeObjectCopyTakesOnlyTheRowsValue)
{
    ASSERT_NO_FATAL_FAILURE(OpenBroadleaf());
    CTreeWindow* pTreeWindow = m_pWindow->GetCurrentTreeWindow(true);
    CTreeModel& rModel = pTreeWindow->m_cTreeModel;
    ASSERT_TRUE(WaitForTree(rModel));
    ASSERT_NE(rModel.m_pLight, nullptr);
    ASSERT_NE(rModel.m_pFan, nullptr);
    CPropertyBar* pBar = m_pWindow->GetPropertyBar();
    // Two settings of one object that share the row's title and label: the row paste must write only
    // its own one.
    struct SCase
    {
        EyeDisplayObject* m_pObject;
        const char* m_szCopy;
        const char* m_szSource;
        const char* m_aszNames[2];
        // A third setting of the same label that no row pasted here may take the value (or null).
        const char* m_szWitness;
        double m_afChanged[2];
        // A choice set before the copy (the wind mode shows the rows of its own mode), or null.
        const char* m_szMode;
        int32_t m_nMode;
        // The rows' keys where the bar shows the settings under other names.
        const char* m_aszRows[2];
    };
    const SCase asCases[] = {
        {rModel.m_pLight,
         "Commands:Copy",
         "Light object",
         {"Environment:Directional:Intensity", "Environment:Ambient:Intensity"},
         nullptr,
         {3.5, 1.5},
         nullptr,
         0,
         {}},
        {rModel.m_pFan,
         "Wind Commands:Copy",
         "Fan object",
         {"VFX Branch Motion:Level 1:Chaos", "VFX Branch Motion:Level 2:Chaos"},
         "VFX Branch Motion:Shared:Chaos",
         {0.75, 0.25},
         nullptr,
         0,
         {}},
        // The games mode's rows come after the visual-effects settings of the same labels.
        {rModel.m_pFan,
         "Wind Commands:Copy",
         "Fan object",
         {"SDK Branch Motion:Level 1:Independence", "SDK Branch Motion:Level 2:Independence"},
         "VFX Branch Motion:Level 1:Independence",
         {0.75, 0.25},
         "Settings:Mode",
         1,
         {"Games Branch Motion:Level 1:Independence", "Games Branch Motion:Level 2:Independence"}},
    };
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szSource);
        EyeDisplayObject* pObject = sCase.m_pObject;
        if (sCase.m_szMode != nullptr)
        {
            ASSERT_NE(pObject->FindProperty(sCase.m_szMode), nullptr);
            pObject->FindProperty(sCase.m_szMode)->SetInt(sCase.m_nMode);
            // The bar shows the rows of the new mode when it shows the object again.
            m_pWindow->SetAllSelected(false);
            m_pWindow->SelectionChanged(false);
            ASSERT_TRUE(QTest::qWaitFor([&] { return pBar->GetObjects().empty(); }, 5000));
        }
        auto SelectTheObject = [&]
        {
            m_pWindow->SetAllSelected(false);
            pObject->SetSelected(true);
            m_pWindow->SelectionChanged(false);
            return QTest::qWaitFor(
                [&]
                {
                    return pBar->GetObjects().size() == 1 &&
                           pBar->GetObjects()[0] == static_cast<EyePropertyContainer*>(pObject);
                },
                5000);
        };
        std::vector<double> vCopied;
        for (const char* szName : sCase.m_aszNames)
        {
            ASSERT_NE(pObject->FindProperty(szName), nullptr) << szName;
            vCopied.push_back(pObject->FindProperty(szName)->GetReal());
        }
        const std::vector<double> vChanged(std::begin(sCase.m_afChanged), std::end(sCase.m_afChanged));
        ASSERT_NE(vCopied, vChanged);
        EyeProperty* pWitness =
            sCase.m_szWitness != nullptr ? pObject->FindProperty(sCase.m_szWitness) : nullptr;
        const double fWitness = pWitness != nullptr ? pWitness->GetReal() : 0.0;
        if (sCase.m_szWitness != nullptr)
            ASSERT_NE(pWitness, nullptr) << sCase.m_szWitness;
        EyeProperty* pCopy = pObject->FindProperty(sCase.m_szCopy);
        ASSERT_NE(pCopy, nullptr);
        pCopy->SetBool(!pCopy->GetBool());
        ASSERT_EQ(g_strClipboardSource, sCase.m_szSource);
        for (size_t nRow = 0; nRow < 2; ++nRow)
        {
            SCOPED_TRACE(sCase.m_aszNames[nRow]);
            ASSERT_TRUE(SelectTheObject());
            for (size_t i = 0; i < 2; ++i)
                pObject->FindProperty(sCase.m_aszNames[i])->SetReal(vChanged[i]);
            pTreeWindow->FlushPendingUndo();
            const size_t nSteps = pTreeWindow->m_vUndo.size();
            CScrollableToolboxItem* pRow =
                Row(pBar, sCase.m_aszRows[nRow] != nullptr ? sCase.m_aszRows[nRow] : sCase.m_aszNames[nRow]);
            ASSERT_NE(pRow, nullptr);
            ASSERT_TRUE(ChooseFromRowMenu(pRow, "Paste"));
            for (size_t i = 0; i < 2; ++i)
                EXPECT_DOUBLE_EQ(pObject->FindProperty(sCase.m_aszNames[i])->GetReal(),
                                 i == nRow ? vCopied[i] : vChanged[i])
                    << sCase.m_aszNames[i];
            if (pWitness != nullptr)
                EXPECT_DOUBLE_EQ(pWitness->GetReal(), fWitness) << sCase.m_szWitness;
            pTreeWindow->FlushPendingUndo();
            EXPECT_EQ(pTreeWindow->m_vUndo.size(), nSteps + 1);
            EXPECT_EQ(pTreeWindow->GetUndoName(), "Paste");
            m_pWindow->SlotUndo();
            EXPECT_DOUBLE_EQ(pObject->FindProperty(sCase.m_aszNames[nRow])->GetReal(), vChanged[nRow])
                << "undone";
        }
    }
}

// A knot and a mesh detail added under the trunk from the generation editor show their own rows in the
// bar (the resolution curve hidden, the material list under its label); a typed "Outer:Size" is one
// step that Ctrl+Z takes back, and a saved value comes back when the model is opened again.
TEST_F(PropertyBarUserTest, KnotAndMeshDetailRowsTypeUndoAndOpenAgain)
{
    ASSERT_NO_FATAL_FAILURE(OpenBroadleaf());
    CTreeWindow* pTreeWindow = m_pWindow->GetCurrentTreeWindow(true);
    CTreeModel& rModel = pTreeWindow->m_cTreeModel;
    ASSERT_TRUE(WaitForTree(rModel));
    CGenerator* pTrunk = FindGenerator(rModel, "Trunk");
    ASSERT_NE(pTrunk, nullptr);
    CGenerationEditor* pEditor = m_pWindow->GetGenerationEditor();
    ASSERT_NE(pEditor, nullptr);
    auto AddUnderTrunk = [&](const std::string& strKind) -> CGenerator*
    {
        int nIndex = -1;
        for (uint32_t i = 0; i < rModel.GetNodeTemplateCount(); ++i)
            if (CNode* pTemplate = rModel.GetNodeTemplate(i);
                pTemplate != nullptr && pTemplate->GetClassName() == strKind)
                nIndex = int(i);
        EXPECT_GE(nIndex, 0) << strKind;
        EXPECT_TRUE(Select(rModel, {pTrunk}));
        pEditor->AddDefaultGenerator(nIndex);
        pTreeWindow->FlushPendingUndo();
        std::vector<CGenerator*> vSelected;
        rModel.GetSelectedGenerators(vSelected);
        return vSelected.size() == 1 ? vSelected.front() : nullptr;
    };
    CGenerator* pDetails = AddUnderTrunk("MeshDetail");
    ASSERT_NE(pDetails, nullptr);
    const std::string strDetails = pDetails->GetName();
    CGenerator* pKnots = AddUnderTrunk("Knot");
    ASSERT_NE(pKnots, nullptr);
    const std::string strKnots = pKnots->GetName();
    ASSERT_TRUE(WaitForTree(rModel));
    EXPECT_FALSE(pKnots->GetNodes().empty());

    CPropertyBar* pBar = m_pWindow->GetPropertyBar();

    ASSERT_TRUE(Select(rModel, {pKnots}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Row(pBar, "Outer:Size") != nullptr; }, 5000));
    EXPECT_NE(dynamic_cast<CGxiSpline*>(Row(pBar, "Outer:Size")), nullptr);
    EXPECT_NE(Row(pBar, "Core:UV:Style"), nullptr);
    EXPECT_EQ(Row(pBar, "Segments:Resolution"), nullptr);
    auto* pSize = dynamic_cast<CSplineProperty*>(pKnots->FindProperty("Outer:Size"));
    ASSERT_NE(pSize, nullptr);
    EXPECT_FLOAT_EQ(pSize->m_fValue, 0.25f);

    auto TypeSize = [&](const char* szValue)
    {
        CDoubleSpinBox* pSpin = ShowSpinBox(pBar, "Outer:Size");
        ASSERT_NE(pSpin, nullptr);
        Activate();
        pSpin->setFocus();
        pSpin->selectAll();
        QTest::keyClicks(pSpin, szValue);
        QTest::keyClick(pSpin, Qt::Key_Return);
    };
    pTreeWindow->FlushPendingUndo();
    const size_t nSteps = pTreeWindow->m_vUndo.size();
    ASSERT_NO_FATAL_FAILURE(TypeSize("0.6"));
    EXPECT_FLOAT_EQ(pSize->m_fValue, 0.6f);
    ASSERT_TRUE(WaitForTree(rModel));
    pTreeWindow->FlushPendingUndo();
    EXPECT_EQ(pTreeWindow->m_vUndo.size(), nSteps + 1);
    Activate();
    QTest::keyClick(m_pWindow.get(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitForTree(rModel));
    pKnots = FindGenerator(rModel, strKnots);
    ASSERT_NE(pKnots, nullptr);
    pSize = dynamic_cast<CSplineProperty*>(pKnots->FindProperty("Outer:Size"));
    ASSERT_NE(pSize, nullptr);
    EXPECT_FLOAT_EQ(pSize->m_fValue, 0.25f);

    // A value typed again is saved with the model and read back from the file.
    ASSERT_TRUE(Select(rModel, {pKnots}));
    ASSERT_NO_FATAL_FAILURE(TypeSize("0.45"));
    ASSERT_TRUE(WaitForTree(rModel));

    pDetails = FindGenerator(rModel, strDetails);
    ASSERT_NE(pDetails, nullptr);
    ASSERT_TRUE(Select(rModel, {pDetails}));
    // The bar showed one object already: wait for the mesh detail's own rows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Row(pBar, "Blend:Vertex:Style") != nullptr; }, 5000));
    EXPECT_NE(Row(pBar, "Material:Material"), nullptr);
    EXPECT_EQ(Row(pBar, "Forces:Allow forces"), nullptr);
    const QString strPath = QDir(m_cModels.path()).filePath("Broadleaf.gxm");
    ASSERT_TRUE(m_pWindow->Save());
    {
        CCapturedOutput cQuiet(false);
        ASSERT_TRUE(m_pWindow->OpenModelFile(strPath, true, false));
    }
    CTreeWindow* pReopened = m_pWindow->GetCurrentTreeWindow(true);
    ASSERT_NE(pReopened, nullptr);
    ASSERT_NE(pReopened, pTreeWindow);
    CTreeModel& rReopened = pReopened->m_cTreeModel;
    ASSERT_TRUE(WaitForTree(rReopened));
    CGenerator* pReadKnots = FindGenerator(rReopened, strKnots);
    CGenerator* pReadDetails = FindGenerator(rReopened, strDetails);
    ASSERT_TRUE(pReadKnots && pReadDetails);
    auto* pReadSize = dynamic_cast<CSplineProperty*>(pReadKnots->FindProperty("Outer:Size"));
    ASSERT_NE(pReadSize, nullptr);
    EXPECT_FLOAT_EQ(pReadSize->m_fValue, 0.45f);
    EXPECT_EQ(pReadKnots->GetNodes().size(), pKnots->GetNodes().size());
    auto* pNormals = dynamic_cast<CSplineProperty*>(pReadDetails->FindProperty("Blend:Normals"));
    ASSERT_NE(pNormals, nullptr);
    EXPECT_FLOAT_EQ(pNormals->m_fValue, 0.1f);
}
