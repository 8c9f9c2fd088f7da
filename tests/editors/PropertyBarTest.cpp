// The property bar over small objects of its own: which row class each property gets, the group
// rows, the filter and the search field, the rows shared by several objects with "<multi>", the
// growth of the row pools, the tab remembered per class, the favourites tab (exact names, names with
// pattern characters), a rename as one undo step, and the rows of a node that frees its properties
// and of collection switches made anew, on the GUI thread or another.
#include "tests/app/MainWindowTestSupport.h"

#include "editors/PropertyBar.h"
#include "editors/PropertyRow.h"
#include "editors/PropertyRowCurve.h"
#include "editors/ScrollableToolbox.h"
#include "eye/EyeMultiProperty.h"
#include "eye/EyeProperty.h"
#include "eye/EyePropertyContainer.h"
#include "model/graph/ControlPoint.h"
#include "model/graph/GrovixBaseObject.h"
#include "model/graph/PropertySnapshot.h"
#include "model/graph/SplineProperty.h"
#include "support/HeadlessApp.h"
#include "support/NodeTestKinds.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <typeinfo>

namespace
{
// The application the bar talks to: records undo steps with the object's name at that moment.
class CBarTestApp : public EyeSysApp
{
  public:
    CBarTestApp() : EyeSysApp(this) {}
    EyeGuid CreateGuid() override { return EyeGuid::CreateRandom(); }
    void AddUndo(EyeBase* pObject, const std::string& strAction, bool) override
    {
        m_vUndo.emplace_back(pObject != nullptr ? pObject->GetName() : std::string(), strAction);
    }
    int GetEditMode() override { return m_nEditMode; }
    void Print(const std::string&) override {}
    bool IsBatchMode() override { return true; }

    std::vector<std::pair<std::string, std::string>> m_vUndo;
    int m_nEditMode = 0;
};

// An object with tabs, a driving Boolean and properties it hides on request.
class CBarObject : public EyePropertyContainer, public CGrovixBaseObject
{
  public:
    explicit CBarObject(std::string strClass = "Branch") : m_strClass(std::move(strClass)) {}
    EyeGuid GetClassGuid() const override
    {
        EyeGuid guid;
        guid.m_uData1 = 0x7BA2B0B1;
        return guid;
    }
    std::string GetClassName() const override { return m_strClass; }
    bool IsDrivingProperty(EyeProperty* pProperty) override { return pProperty->GetName() == "Actions:Run"; }
    bool IsPropertyVisible(EyeProperty* pProperty) override
    {
        return m_setHidden.count(pProperty->GetName()) == 0;
    }
    void GetPropertyTabs(std::vector<SPropertyTab>& vTabs, const std::vector<EyeProperty*>*) override
    {
        vTabs = {{"Skin", "Skin:", "", "Skin tip"}, {"Spine", "Spine:|Segments:", "", ""}};
    }
    EyeProperty* Add(const std::string& strName, int32_t eType)
    {
        return CreateProperty(strName, eType, true);
    }

    std::string m_strClass;
    std::set<std::string> m_setHidden;
};

class PropertyBarTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        {
            CCapturedOutput cQuiet(false);
            m_pApp = std::make_unique<CBarTestApp>();
        }
        m_pScope = std::make_unique<CSysAppScope>(m_pApp.get());
        m_pBar = std::make_unique<CPropertyBar>(nullptr);
        m_pBar->m_fnFavorites = [this](const std::string& strClass) { return m_mapFavorites[strClass]; };
        m_pBar->resize(400, 600);
        m_pBar->show();
    }
    void TearDown() override
    {
        m_pBar.reset();
        m_pScope.reset();
        m_pApp.reset();
    }

    // Gives both nodes their properties and the bar rEdited alone to edit; the rows it shows.
    size_t EditOneOfTwo(CTestNode& rEdited, CTestNode& rOther)
    {
        rEdited.CreateNodeProperties(rEdited.GetPropertyRecords());
        rOther.CreateNodeProperties(rOther.GetPropertyRecords());
        m_pBar->SetObjects({&rEdited}, false);
        return m_pBar->GetRows().size();
    }

    CScrollableToolboxItem* Row(const std::string& strKey)
    {
        auto it = m_pBar->GetRows().find(strKey);
        return it == m_pBar->GetRows().end() ? nullptr : it->second;
    }
    // The keys of the rows that edit a property, in map order.
    std::vector<std::string> PropertyRows()
    {
        std::vector<std::string> vKeys;
        for (const auto& [strKey, pRow] : m_pBar->GetRows())
            if (pRow->GetProperty() != nullptr)
                vKeys.push_back(strKey);
        return vKeys;
    }
    QAbstractButton* TabButton(int nId) { return m_pBar->findChild<QButtonGroup*>()->button(nId); }

    std::unique_ptr<CBarTestApp> m_pApp;
    std::unique_ptr<CSysAppScope> m_pScope;
    std::unique_ptr<CPropertyBar> m_pBar;
    std::map<std::string, std::string> m_mapFavorites;
};
} // namespace

TEST_F(PropertyBarTest, EachPropertyTypeGetsItsRowClass)
{
    CBarObject cObject;
    struct SCase
    {
        const char* m_szName;
        int32_t m_eType;
        const std::type_info& m_rRow;
    };
    const SCase aCases[] = {
        {"Actions:Run", EyeProperty::eBoolean, typeid(CGxiButton)},
        {"Actions:Enabled", EyeProperty::eBoolean, typeid(CGxiCheckbox)},
        {"Shape:Count", EyeProperty::eInteger, typeid(CGxiNumber)},
        {"Shape:Scale", EyeProperty::eReal, typeid(CGxiNumber)},
        {"Files:Title", EyeProperty::eString, typeid(CGxiString)},
        {"Files:Texture", EyeProperty::eFilename, typeid(CGxiString)},
        {"Files:Folder", EyeProperty::eFolder, typeid(CGxiString)},
        {"Shape:Tint", EyeProperty::eColor, typeid(CGxiColor)},
        {"Shape:Gradient", EyeProperty::eInterpolatedColor, typeid(CGxiProperty)},
    };
    for (const SCase& rCase : aCases)
        cObject.Add(rCase.m_szName, rCase.m_eType);
    cObject.CreateMultiProperty("Shape:Rows", {":%d:Id"}, {EyeProperty::eInteger}, true);
    AddSplineProperty(&cObject, "Shape:Length");
    m_pBar->SetObjects({&cObject}, false);

    for (const SCase& rCase : aCases)
    {
        CScrollableToolboxItem* pRow = Row(rCase.m_szName);
        ASSERT_NE(pRow, nullptr) << rCase.m_szName;
        EXPECT_EQ(std::string(typeid(*pRow).name()), rCase.m_rRow.name()) << rCase.m_szName;
    }
    ASSERT_NE(Row("Shape:Rows"), nullptr);
    EXPECT_NE(dynamic_cast<CGxiMultiGroup*>(Row("Shape:Rows")), nullptr);
    // A curve-valued property gets the curve row.
    ASSERT_NE(Row("Shape:Length"), nullptr);
    EXPECT_EQ(std::string(typeid(*Row("Shape:Length")).name()), typeid(CGxiSpline).name());
}

TEST_F(PropertyBarTest, GroupRowsFiltersAndSearch)
{
    CBarObject cObject;
    for (const char* szName :
         {"Common:Anchor:Axis X", "Common:Anchor:Axis Y", "Spine:Length", "Segments:Count", "Skin:Radius",
          "Skin:Radius scale", "Reserved:Secret", "Skin:Reserved:Hidden"})
        cObject.Add(szName, EyeProperty::eReal);
    m_pBar->SetObjects({&cObject}, false);

    // Every prefix is a group row made once; labels are the last part of the name.
    ASSERT_NE(Row("Common"), nullptr);
    ASSERT_NE(Row("Common:Anchor"), nullptr);
    ASSERT_NE(Row("Common:Anchor:Axis X"), nullptr);
    EXPECT_EQ(Row("Common")->m_strName, "Common");
    EXPECT_EQ(Row("Common:Anchor")->m_strName, "Anchor");
    EXPECT_EQ(Row("Common:Anchor:Axis X")->m_strName, "Axis X");
    EXPECT_EQ(Row("Common:Anchor:Axis X")->m_pParent, Row("Common:Anchor"));
    EXPECT_EQ(Row("Common:Anchor")->m_vChildren.size(), 2);
    EXPECT_EQ(Row("Reserved:Secret"), nullptr) << "never a row";
    EXPECT_EQ(Row("Skin:Reserved:Hidden"), nullptr);

    // A filter keeps the names that contain it or that its pattern matches (ignoring case), and only
    // their groups.
    struct SCase
    {
        const char* m_szFilter;
        std::vector<std::string> m_vRows;
    };
    const SCase aCases[] = {
        {"Spine:", {"Spine:Length"}},
        {"radius", {"Skin:Radius", "Skin:Radius scale"}},
        {"Spine:|Segments:", {"Segments:Count", "Spine:Length"}},
        {"^Skin:Radius$", {"Skin:Radius"}},
        // Not a valid pattern: only plain containment lets a name through.
        {"Skin:Radius(", {"Skin:Radius"}},
        {"",
         {"Common:Anchor:Axis X", "Common:Anchor:Axis Y", "Segments:Count", "Skin:Radius",
          "Skin:Radius scale", "Spine:Length"}},
    };
    QLineEdit* pSearch = m_pBar->GetFilterField();
    for (const SCase& rCase : aCases)
    {
        pSearch->clear();
        QTest::keyClicks(pSearch, rCase.m_szFilter);
        if (*rCase.m_szFilter == '\0')
            m_pBar->ClearFilter();
        EXPECT_EQ(PropertyRows(), rCase.m_vRows) << rCase.m_szFilter;
        EXPECT_TRUE(TabButton(0)->isChecked()) << "typing checks \" All \"";
    }
    m_pBar->SlotFilterChanged("Spine:");
    EXPECT_EQ(Row("Common"), nullptr) << "no group without a kept row";
    EXPECT_EQ(Row("Skin"), nullptr);
}

TEST_F(PropertyBarTest, SharedRowsAndMultiValues)
{
    CBarObject cFirst;
    CBarObject cSecond;
    EyeProperty* pScale1 = cFirst.Add("Shape:Scale", EyeProperty::eReal);
    EyeProperty* pScale2 = cSecond.Add("Shape:Scale", EyeProperty::eReal);
    cFirst.Add("Shape:Count", EyeProperty::eInteger)->SetInt(4);
    cSecond.Add("Shape:Count", EyeProperty::eInteger)->SetInt(4);
    cFirst.Add("Shape:Twist", EyeProperty::eReal);
    cFirst.Add("Shape:Hidden", EyeProperty::eReal);
    cSecond.Add("Shape:Hidden", EyeProperty::eReal);
    cSecond.m_setHidden.insert("Shape:Hidden");
    pScale1->SetReal(1.5);
    pScale2->SetReal(2.5);
    // A generated value: nodes point their property at the value the generator computed.
    float fGenerated = 0.25f;
    EyeProperty* pGenerated1 = cFirst.Add("Shape:Computed", EyeProperty::eReal);
    EyeProperty* pGenerated2 = cSecond.Add("Shape:Computed", EyeProperty::eReal);
    for (EyeProperty* pProperty : {pGenerated1, pGenerated2})
        pProperty->SetUserData(&fGenerated, EyeProperty::eReal);
    // A node's value is one 32-bit word whatever its type, a flag's too.
    uint32_t uGenerated = 1;
    EyeProperty* pFlag = cFirst.Add("Shape:Flag", EyeProperty::eBoolean);
    pFlag->SetUserData(&uGenerated, EyeProperty::eBoolean);

    m_pBar->SetObjects({&cFirst}, false);
    ASSERT_NE(Row("Shape:Computed"), nullptr);
    EXPECT_EQ(Row("Shape:Computed")->m_strValueText, "0.250");
    ASSERT_NE(Row("Shape:Flag"), nullptr);
    EXPECT_EQ(Row("Shape:Flag")->m_strValueText, "True");
    EXPECT_EQ(Row("Shape:Scale")->m_strValueText, "");
    EXPECT_EQ(m_pBar->windowTitle(), "Properties");

    m_pBar->SetObjects({&cFirst, &cSecond}, false);
    EXPECT_EQ(m_pBar->windowTitle(), "Properties (2 selected)");
    EXPECT_EQ(Row("Shape:Twist"), nullptr) << "the second object has none";
    EXPECT_EQ(Row("Shape:Hidden"), nullptr) << "the second object hides it";
    ASSERT_NE(Row("Shape:Scale"), nullptr);
    EXPECT_EQ(Row("Shape:Scale")->m_strValueText, "") << "1.5 and 2.5: only generated values say <multi>";
    ASSERT_NE(Row("Shape:Count"), nullptr);
    EXPECT_EQ(Row("Shape:Count")->m_strValueText, "") << "both 4";
    EXPECT_EQ(Row("Shape:Computed")->m_strValueText, "<multi>");
    // The row edits both objects' properties.
    EXPECT_EQ(Row("Shape:Scale")->m_vBoundProperties, (std::vector<EyeProperty*>{pScale1, pScale2}));
}

TEST_F(PropertyBarTest, RowPoolsGrowBySizePlusEight)
{
    CBarObject cObject;
    for (int n = 0; n < 8; ++n)
        cObject.Add("Numbers:Value " + std::to_string(n), EyeProperty::eReal);
    CScrollableToolbox* pToolbox = m_pBar->GetToolbox();
    m_pBar->SetObjects({&cObject}, false);
    EXPECT_EQ(pToolbox->GetPoolSize(typeid(CGxiNumber).name()), 8u);
    CScrollableToolboxItem* pFirstRow = Row("Numbers:Value 0");

    // The ninth number row: 8 + 16.
    cObject.Add("Numbers:Value 8", EyeProperty::eReal);
    m_pBar->SetObjects({&cObject}, true);
    EXPECT_EQ(pToolbox->GetPoolSize(typeid(CGxiNumber).name()), 24u);
    // A rebuild takes the same rows again, in the same order, and makes none.
    m_pBar->RebuildRows();
    EXPECT_EQ(pToolbox->GetPoolSize(typeid(CGxiNumber).name()), 24u);
    EXPECT_EQ(Row("Numbers:Value 0"), pFirstRow);
    // Clearing hands every row back without its properties.
    m_pBar->SetObjects({}, false);
    EXPECT_EQ(pFirstRow->GetProperty(), nullptr);
    EXPECT_TRUE(pFirstRow->m_vBoundProperties.empty());
}

TEST_F(PropertyBarTest, TabsAreRememberedPerClass)
{
    CBarObject cBranch;
    CBarObject cOther;
    CBarObject cLeaf("Leaf");
    for (CBarObject* pObject : {&cBranch, &cOther, &cLeaf})
    {
        pObject->Add("Skin:Radius", EyeProperty::eReal);
        pObject->Add("Spine:Length", EyeProperty::eReal);
    }
    m_pBar->SetObjects({&cBranch}, false);
    ASSERT_NE(TabButton(1), nullptr);
    EXPECT_EQ(TabButton(1)->text(), "Skin");
    EXPECT_EQ(TabButton(1)->toolTip(), "Skin tip");
    TabButton(1)->click();
    EXPECT_EQ(m_pBar->GetCurrentTabName(), "Skin");
    EXPECT_EQ(m_pBar->GetFilterField()->text(), "Skin:") << "the tab's filter shows in the search field";
    EXPECT_EQ(PropertyRows(), std::vector<std::string>{"Skin:Radius"});

    // Another object of the class gets the same tab; another class its own (" All " here).
    m_pBar->SetObjects({&cOther}, false);
    EXPECT_TRUE(TabButton(1)->isChecked());
    EXPECT_EQ(PropertyRows(), std::vector<std::string>{"Skin:Radius"});
    m_pBar->SetObjects({&cLeaf}, false);
    EXPECT_TRUE(TabButton(0)->isChecked());
    EXPECT_EQ(PropertyRows().size(), 2u);
    m_pBar->SetObjects({&cBranch}, false);
    EXPECT_TRUE(TabButton(1)->isChecked());
}

// The favourites tab shows its names and nothing else: a favourite that begins another property's
// name does not bring that one in, and a name with pattern characters is matched as it is.
TEST_F(PropertyBarTest, FavouritesTabMatchesExactNames)
{
    CBarObject cObject;
    for (const char* szName : {"Skin:Radius", "Skin:Radius scale", "Size (cm)", "Size cm", "Spine:Length"})
        cObject.Add(szName, EyeProperty::eReal);
    m_mapFavorites["Branch"] = "Skin:Radius|Size (cm)";
    m_pBar->SetObjects({&cObject}, false);
    ASSERT_EQ(m_pBar->GetTabs().back().m_strTabName, "Favorites");
    QAbstractButton* pFavorites = TabButton(static_cast<int>(m_pBar->GetTabs().size()));
    ASSERT_NE(pFavorites, nullptr);
    pFavorites->click();
    EXPECT_EQ(m_pBar->GetCurrentTabName(), "Favorites");
    EXPECT_EQ(PropertyRows(), (std::vector<std::string>{"Size (cm)", "Skin:Radius"}));

    // The favourites of the class change: the tab follows; once none are left, " All " is back.
    m_mapFavorites["Branch"] = "Spine:Length";
    m_pBar->RefreshFavorites();
    EXPECT_EQ(PropertyRows(), std::vector<std::string>{"Spine:Length"});
    m_mapFavorites["Branch"].clear();
    m_pBar->RefreshFavorites();
    EXPECT_EQ(m_pBar->GetCurrentTabName(), "");
    EXPECT_EQ(m_pBar->GetFilterField()->text(), "");
    EXPECT_EQ(PropertyRows().size(), 5u);
}

// A rename through the name field is recorded for undo, one step per renamed object, before the
// name changes; the same text again changes nothing.
TEST_F(PropertyBarTest, RenameIsOneUndoStep)
{
    CBarObject cFirst;
    CBarObject cSecond;
    cFirst.SetName("Oak");
    cSecond.SetName("Elm");
    m_pBar->SetObjects({&cFirst, &cSecond}, false);
    QLineEdit* pName = m_pBar->GetNameField();
    ASSERT_TRUE(pName->isEnabled());
    EXPECT_EQ(pName->text(), "Oak");
    pName->setText("Ash");
    emit pName->editingFinished();
    EXPECT_EQ(cFirst.GetName(), "Ash");
    EXPECT_EQ(cSecond.GetName(), "Ash");
    EXPECT_EQ(m_pApp->m_vUndo,
              (std::vector<std::pair<std::string, std::string>>{{"Oak", "rename"}, {"Elm", "rename"}}));
    emit pName->editingFinished();
    EXPECT_EQ(m_pApp->m_vUndo.size(), 2u) << "the same name again is no edit";
}

// The toolbox with many groups: rows 20 pixels high, a label column of at most 35 % of the width,
// one header button per top-level group, the headers of groups scrolled past pinned at the top and
// those below the view at the bottom; Tab moves between the rows' editors; a clear hides every
// pooled widget.
TEST_F(PropertyBarTest, ToolboxPinsHeadersAndTabsBetweenRows)
{
    CBarObject cObject;
    const int nGroups = 10;
    for (int nGroup = 0; nGroup < nGroups; ++nGroup)
        for (int nRow = 0; nRow < 6; ++nRow)
            cObject.Add("Group " + std::to_string(nGroup) + ":A rather long property name number " +
                            std::to_string(nRow),
                        EyeProperty::eReal);
    m_pBar->resize(400, 500);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pBar.get()));
    m_pBar->SetObjects({&cObject}, false);
    CScrollableToolbox* pToolbox = m_pBar->GetToolbox();
    pToolbox->viewport()->repaint();
    EXPECT_EQ(g_nToolboxRowHeight, 20);
    EXPECT_GT(pToolbox->m_nLabelWidth, 0);
    EXPECT_LE(pToolbox->m_nLabelWidth, int(pToolbox->viewport()->width() * 0.35));
    int nHeaders = 0;
    for (QPushButton* pButton : pToolbox->viewport()->findChildren<QPushButton*>("PropertyGroupButton"))
        nHeaders += pButton->isVisible() ? 1 : 0;
    EXPECT_EQ(nHeaders, nGroups);

    // Scrolled to the middle: the headers above the view stack at the top, one row each, and those
    // below it at the bottom.
    QScrollBar* pBar = pToolbox->verticalScrollBar();
    ASSERT_GT(pBar->maximum(), 0);
    pBar->setValue(pBar->maximum() / 2);
    pToolbox->viewport()->repaint();
    const int nBottom = pToolbox->viewport()->rect().bottom();
    int nPinnedTop = 0;
    int nPinnedBottom = 0;
    for (CScrollableToolboxItem* pGroup : pToolbox->GetItems())
    {
        if (pGroup->m_rcLayout.top() < 0 && pGroup->m_rcDisplay.top() != pGroup->m_rcLayout.top())
        {
            EXPECT_EQ(pGroup->m_rcDisplay.top(), 20 * nPinnedTop) << pGroup->m_strName.toStdString();
            ++nPinnedTop;
        }
        if (pGroup->m_rcDisplay.bottom() != pGroup->m_rcLayout.bottom() &&
            pGroup->m_rcLayout.bottom() > nBottom)
        {
            EXPECT_LE(pGroup->m_rcDisplay.bottom(), nBottom) << pGroup->m_strName.toStdString();
            ++nPinnedBottom;
        }
    }
    EXPECT_GT(nPinnedTop, 0);
    EXPECT_GT(nPinnedBottom, 0);

    // Tab from one row's spin box reaches the next row's.
    pBar->setValue(0);
    pToolbox->viewport()->repaint();
    QWidget* pFirst = Row("Group 0:A rather long property name number 0")->GetFocusWidget();
    QWidget* pSecond = Row("Group 0:A rather long property name number 1")->GetFocusWidget();
    ASSERT_TRUE(pFirst && pSecond);
    m_pBar->activateWindow();
    pFirst->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pFirst->hasFocus(); }, 2000));
    QTest::keyClick(pFirst, Qt::Key_Tab);
    EXPECT_TRUE(pSecond->hasFocus());

    // Nothing edited: no pooled widget stays visible.
    m_pBar->SetObjects({}, false);
    for (QWidget* pWidget : pToolbox->viewport()->findChildren<QWidget*>())
        EXPECT_FALSE(pWidget->isVisible()) << pWidget->objectName().toStdString();
}

// A node frees its properties when it is deselected, reset or read back from an undo step, and with
// itself when it is destroyed: a bar editing it lets go of every row at once (the rows come back
// with the next rebuild) and, for a destroyed node, of the node too. Other objects change nothing.
TEST_F(PropertyBarTest, RowsLetGoOfANodeThatFreesItsProperties)
{
    auto pNode = std::make_unique<CTestNode>(DefaultTestKindConfig());
    CTestNode cOther(DefaultTestKindConfig());
    const size_t nRows = EditOneOfTwo(*pNode, cOther);
    ASSERT_GT(nRows, 0u);

    cOther.DeleteNodeProperties();
    EXPECT_EQ(m_pBar->GetRows().size(), nRows) << "a node the bar does not edit";

    pNode->DeleteNodeProperties();
    EXPECT_TRUE(m_pBar->GetRows().empty());
    EXPECT_TRUE(m_pBar->GetToolbox()->GetItems().isEmpty());
    for (const CScrollableToolboxItem* pRow : m_pBar->GetToolbox()->GetAllPooledRows())
        EXPECT_TRUE(pRow->m_vBoundProperties.empty());
    EXPECT_EQ(m_pBar->GetObjects(), std::vector<EyePropertyContainer*>{pNode.get()})
        << "the node stays edited";

    pNode->CreateNodeProperties(pNode->GetPropertyRecords());
    m_pBar->RebuildRows();
    EXPECT_EQ(m_pBar->GetRows().size(), nRows);

    m_pBar->SetObjects({&cOther, pNode.get()}, false);
    pNode.reset();
    EXPECT_EQ(m_pBar->GetObjects(), std::vector<EyePropertyContainer*>{&cOther})
        << "the destroyed node leaves";
    EXPECT_TRUE(m_pBar->GetRows().empty());
}

// A compute worker frees what the bar shows: the rows are unbound from every property at once on that
// thread (no widget touched there), so that a paint in between reads nothing freed; the bar lets go
// of the row widgets on its own thread at the next event pass and shows the rows again at the next
// rebuild. A destroyed node leaves the edited objects at once. Objects the bar does not edit change
// nothing, whatever the thread.
TEST_F(PropertyBarTest, RowsLetGoOfANodeFreedOnAnotherThread)
{
    auto pNode = std::make_unique<CTestNode>(DefaultTestKindConfig());
    CTestNode cOther(DefaultTestKindConfig());
    const size_t nRows = EditOneOfTwo(*pNode, cOther);
    ASSERT_GT(nRows, 0u);
    const auto BoundRows = [&]
    {
        size_t n = 0;
        for (const CScrollableToolboxItem* pRow : m_pBar->GetToolbox()->GetAllPooledRows())
            n += pRow->m_vBoundProperties.empty() ? 0 : 1;
        return n;
    };
    ASSERT_GT(BoundRows(), 0u);
    const auto OnAnotherThread = [](const std::function<void()>& fnWork)
    {
        std::thread cWorker(fnWork);
        cWorker.join();
    };

    OnAnotherThread([&] { cOther.DeleteNodeProperties(); });
    EXPECT_GT(BoundRows(), 0u) << "a node the bar does not edit";
    QApplication::processEvents();
    EXPECT_EQ(m_pBar->GetRows().size(), nRows);

    OnAnotherThread([&] { pNode->DeleteNodeProperties(); });
    EXPECT_EQ(BoundRows(), 0u) << "no row is bound to a freed property";
    EXPECT_EQ(m_pBar->GetObjects(), std::vector<EyePropertyContainer*>{pNode.get()})
        << "the node stays edited";
    m_pBar->GetToolbox()->viewport()->repaint();
    QApplication::processEvents();
    EXPECT_TRUE(m_pBar->GetRows().empty()) << "the bar let go of the rows on its own thread";
    EXPECT_TRUE(m_pBar->GetToolbox()->GetItems().isEmpty());

    pNode->CreateNodeProperties(pNode->GetPropertyRecords());
    m_pBar->RebuildRows();
    EXPECT_EQ(m_pBar->GetRows().size(), nRows);
    EXPECT_GT(BoundRows(), 0u);

    // Destroyed on the worker: the node leaves at once; a rebuild before the bar's own pass keeps the
    // rows it makes of the objects left.
    cOther.CreateNodeProperties(cOther.GetPropertyRecords());
    m_pBar->SetObjects({&cOther, pNode.get()}, false);
    ASSERT_FALSE(m_pBar->GetRows().empty());
    OnAnotherThread([&] { pNode.reset(); });
    EXPECT_EQ(m_pBar->GetObjects(), std::vector<EyePropertyContainer*>{&cOther})
        << "the destroyed node leaves";
    EXPECT_EQ(BoundRows(), 0u);
    m_pBar->GetToolbox()->viewport()->repaint();
    m_pBar->RebuildRows();
    const size_t nOtherRows = m_pBar->GetRows().size();
    EXPECT_GT(nOtherRows, 0u);
    QApplication::processEvents();
    EXPECT_EQ(m_pBar->GetRows().size(), nOtherRows) << "the rows of the rebuild stay";
}

// A control point the bar edits goes with its stroke's points (a refit, a stroke made longer): the
// bar edits it no more from then on; the other edited objects stay.
TEST_F(PropertyBarTest, RowsLetGoOfAControlPointThatIsDestroyed)
{
    auto pPoint = std::make_unique<CControlPoint>();
    CBarObject cOther;
    cOther.Add("Skin:Radius", EyeProperty::eReal);
    m_pBar->SetObjects({&cOther, pPoint.get()}, false);
    ASSERT_TRUE(m_pBar->HasControlPoint());
    pPoint.reset();
    EXPECT_EQ(m_pBar->GetObjects(), std::vector<EyePropertyContainer*>{&cOther});
    EXPECT_FALSE(m_pBar->HasControlPoint());
    m_pBar->RebuildRows();
    EXPECT_NE(Row("Skin:Radius"), nullptr);
}

// A table the bar shows, given rows of its own, loses one: by the delete button of an entry (the
// first or the last) or by the head's - button. The row's cells are freed while the bar's rows are
// bound to them and the bar is not rebuilt at once: the bar lets go of every row first, so that a paint
// in between reads nothing freed, and the next rebuild shows the table with one entry fewer.
TEST_F(PropertyBarTest, RowsLetGoOfTableCellsTheirButtonsRemove)
{
    const struct
    {
        const char* szWhat;
        int nEntry; // the entry whose delete button is pressed; -1: the head's - button
        int nKept;  // the Id of the first entry left
    } aCases[] = {{"the first entry's delete button", 0, 11},
                  {"the last entry's delete button", 2, 10},
                  {"the head's - button", -1, 10}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szWhat);
        CBarObject cObject;
        cObject.Add("Skin:Radius", EyeProperty::eReal);
        EyeMultiProperty* pTable =
            cObject.CreateMultiProperty("Skin:Masks", {":%d:Id"}, {EyeProperty::eInteger}, true);
        ASSERT_NE(pTable, nullptr);
        pTable->m_bUserRows = 1;
        for (int n = 0; n < 3; ++n)
            pTable->AddRow()->SetInt(10 + n);
        m_pBar->SetObjects({&cObject}, false);
        auto* pHead = dynamic_cast<CGxiMultiGroup*>(Row("Skin:Masks"));
        ASSERT_NE(pHead, nullptr);
        ASSERT_EQ(pHead->m_vChildren.size(), 3);
        m_pBar->GetToolbox()->viewport()->repaint();

        CScrollableToolboxItem* pPressed = c.nEntry < 0 ? pHead : pHead->m_vChildren[c.nEntry];
        m_pBar->GetToolbox()->ScrollToItem(pPressed, true);
        QPushButton* pButton = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&]
            {
                if (c.nEntry < 0)
                    pButton = qobject_cast<QPushButton*>(pHead->m_pwRemoveButton);
                else if (auto* pEntry = dynamic_cast<CGxiProperty*>(pPressed))
                    pButton = pEntry->m_pwDeleteButton;
                return pButton != nullptr && pButton->isVisible();
            },
            3000));
        QTest::mouseClick(pButton, Qt::LeftButton);
        ASSERT_EQ(pTable->GetRowCount(), 2u);
        EXPECT_EQ(pTable->GetChild(0, 0)->GetInt(), c.nKept);

        std::vector<EyeProperty*> vLive;
        cObject.GetProperties(vLive, false);
        const std::set<const EyeProperty*> setLive(vLive.begin(), vLive.end());
        for (const CScrollableToolboxItem* pRow : m_pBar->GetToolbox()->GetAllPooledRows())
            for (const EyeProperty* pBound : pRow->m_vBoundProperties)
                ASSERT_EQ(setLive.count(pBound), 1u) << "a row of the bar is bound to a freed cell";
        m_pBar->GetToolbox()->viewport()->repaint();

        m_pBar->RebuildRows();
        pHead = dynamic_cast<CGxiMultiGroup*>(Row("Skin:Masks"));
        ASSERT_NE(pHead, nullptr);
        EXPECT_EQ(pHead->m_vChildren.size(), 2);
        EXPECT_NE(Row("Skin:Radius"), nullptr);
        m_pBar->SetObjects({}, false);
    }
}

// An object's collection switches are made anew whenever the model's collections change (one added,
// renamed or removed): a bar editing the object lets go of its rows first and shows the new switches
// at the next rebuild, the ticks kept by collection. An object the bar does not edit changes nothing.
TEST_F(PropertyBarTest, RowsLetGoOfCollectionSwitchesMadeAnew)
{
    CBarObject cShown, cOther;
    cShown.Add("Skin:Radius", EyeProperty::eReal);
    std::vector<SCollectionProperty> vShown, vOther;
    const std::vector<SCollectionRecord> vBefore = {{"Oaks", 1}, {"Pines", 2}};
    UpdateCollectionProperties(&cShown, vShown, vBefore, "Generation:Collections:");
    UpdateCollectionProperties(&cOther, vOther, vBefore, "Generation:Collections:");
    ASSERT_EQ(vShown.size(), 2u);
    vShown[1].m_pProperty->SetBool(true);
    m_pBar->SetObjects({&cShown}, false);
    ASSERT_NE(Row("Generation:Collections:Pines"), nullptr);
    const size_t nRows = m_pBar->GetRows().size();

    UpdateCollectionProperties(&cOther, vOther, {{"Oaks", 1}}, "Generation:Collections:");
    EXPECT_EQ(m_pBar->GetRows().size(), nRows) << "an object the bar does not edit";

    const struct
    {
        const char* szWhat;
        std::vector<SCollectionRecord> vCollections;
        const char* szGone;
        const char* szShown;
    } aCases[] = {
        {"one added", {{"Oaks", 1}, {"Pines", 2}, {"Palms", 3}}, "", "Generation:Collections:Palms"},
        {"one renamed",
         {{"Oaks", 1}, {"Firs", 2}, {"Palms", 3}},
         "Generation:Collections:Pines",
         "Generation:Collections:Firs"},
        {"one removed",
         {{"Firs", 2}, {"Palms", 3}},
         "Generation:Collections:Oaks",
         "Generation:Collections:Firs"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.szWhat);
        UpdateCollectionProperties(&cShown, vShown, c.vCollections, "Generation:Collections:");
        EXPECT_TRUE(m_pBar->GetRows().empty());
        for (const CScrollableToolboxItem* pRow : m_pBar->GetToolbox()->GetAllPooledRows())
            EXPECT_TRUE(pRow->m_vBoundProperties.empty());
        EXPECT_EQ(m_pBar->GetObjects(), std::vector<EyePropertyContainer*>{&cShown});

        m_pBar->RebuildRows();
        if (*c.szGone != '\0')
            EXPECT_EQ(Row(c.szGone), nullptr);
        ASSERT_NE(Row(c.szShown), nullptr);
        EXPECT_NE(Row("Skin:Radius"), nullptr);
        // The tick of collection 2 stays with it whatever its name.
        for (const SCollectionProperty& rEntry : vShown)
            EXPECT_EQ(rEntry.m_pProperty->GetBool(), rEntry.m_nCollectionId == 2) << rEntry.m_nCollectionId;
    }
}

// Nodes of several generators edited at once show "<multi>" beside each name: the names keep the room
// they need, and the value text beside them is what gets cut short.
TEST_F(PropertyBarTest, NamesBesideMultiValueTextsAreNotCutShort)
{
    CBarObject acObjects[2];
    uint32_t auValues[2] = {0, 0};
    const char* aszNames[] = {"Generation:Classic:Frequency", "Generation:Classic:Steps:Per step frequency",
                              "Generation:Classic:Orientation:Start angle", "Spine:Length:Absolute"};
    for (int n = 0; n < 2; ++n)
        for (const char* szName : aszNames)
            acObjects[n].Add(szName, EyeProperty::eReal)->SetUserData(&auValues[n], EyeProperty::eReal);
    m_pBar->resize(520, 600);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pBar.get()));
    for (size_t nObjects = 1; nObjects <= 2; ++nObjects)
    {
        m_pBar->SetObjects(nObjects == 1 ? std::vector<EyePropertyContainer*>{&acObjects[0]}
                                         : std::vector<EyePropertyContainer*>{&acObjects[0], &acObjects[1]},
                           false);
        CScrollableToolbox* pToolbox = m_pBar->GetToolbox();
        pToolbox->viewport()->repaint();
        const QFontMetrics cMetrics = pToolbox->viewport()->fontMetrics();
        for (const char* szName : aszNames)
        {
            CScrollableToolboxItem* pRow = Row(szName);
            ASSERT_NE(pRow, nullptr) << szName;
            EXPECT_EQ(pRow->m_strValueText.isEmpty(), false) << szName;
            QRect rcName = pRow->m_rcDisplay;
            rcName.setRight(pToolbox->m_nLabelRight);
            EXPECT_EQ(CScrollableToolbox::ElideToWidth(cMetrics, pRow->m_strName, rcName), pRow->m_strName)
                << szName << " beside the value text of " << nObjects
                << " object(s): " << pRow->m_strValueText.toStdString();
        }
    }
}
