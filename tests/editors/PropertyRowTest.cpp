// The property rows in a real toolbox, bound to real properties of two objects: which editors each
// kind of property gets, the marks for differing values, and that every edit writes all objects and
// records one undo step per object (one per drag, however many values it passes).
#include "editors/PropertyRow.h"
#include "editors/PropertyRowCurve.h"
#include "editors/ScrollableToolbox.h"
#include "editors/UvPatchDialog.h"
#include "editors/VarianceSettingsDialog.h"
#include "eye/EyeMultiProperty.h"
#include "eye/EyePropertyContainer.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/GrovixBaseObject.h"
#include "model/graph/PropertySnapshot.h"
#include "model/graph/SplineProperty.h"
#include "model/graph/UvPatchProperty.h"
#include "widgets/ColorButton.h"
#include "widgets/DragSpinBox.h"
#include "widgets/NoWheelComboBox.h"
#include "widgets/ThumbWheel.h"

#include "support/NodeTestKinds.h"
#include "support/StandInApp.h"
#include "tests/app/MainWindowTestSupport.h"
#include "widgets/MiniColorDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <cfloat>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace
{
// An object with properties; "Seed" is its random seed.
class CRowTestObject : public EyePropertyContainer, public CGrovixBaseObject
{
  public:
    EyeGuid GetClassGuid() const override { return EyeGuid(); }
    std::string GetClassName() const override { return "RowTestObject"; }
    // The match is on the exact property name, so a test gets a randomize button only by creating
    // its property as "Seed"; other names leave the side control to type and range.
    bool HasRandomizeButton(EyeProperty* pProperty) override { return pProperty->GetName() == "Seed"; }
    // A written value makes the object compute again at the next read.
    void Compute() override { ++m_nComputes; }

    // Counts calls since the last reset. Nothing in the fixtures sets it back, so a test that
    // measures a stretch must zero it right before that stretch.
    int m_nComputes = 0;
};

// Records the undo steps and notifications the rows send.
class CRowRecordingApp : public CStandInApp
{
  public:
    void AddUndo(EyeBase* pObject, const std::string& strActionName, bool /*bCreated*/) override
    {
        // The address is stored for comparison only. The entries can outlive the objects they
        // point to, as with the objects local to the picker test, so they must not be dereferenced
        // later. The order of arrival is kept, and the picker test reads entries by index.
        m_vUndo.emplace_back(pObject, strActionName);
    }
    void NotifyPropertyEdited() override { ++m_nEdited; }
    void RequestPropertyBarUpdate(bool /*bRebuild*/, bool /*bImmediate*/) override { ++m_nBarUpdates; }
    void RequestRedraw() override { ++m_nRedraws; }
    // Messages are appended, not replaced, so a test searches the collected text with find and
    // does not depend on which message came last.
    void Print(const std::string& strText) override { m_strPrinted += strText; }

    std::vector<std::pair<EyeBase*, std::string>> m_vUndo;
    int m_nEdited = 0;
    int m_nBarUpdates = 0;
    int m_nRedraws = 0;
    std::string m_strPrinted;
};

// Delivers one left-button mouse event directly to the widget. sendEvent is synchronous, so the
// handlers have run when this returns and the caller can check the result at once. eButtons is the
// set of buttons held after the event: left for a press or a move of a drag, none for a release.
void SendMouse(QWidget* pWidget, QEvent::Type eType, QPoint pt, Qt::MouseButtons eButtons)
{
    // Qt reports no causing button for a move; the held buttons travel separately in eButtons. A
    // press or a release names the left button as its cause.
    const Qt::MouseButton eButton = eType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent cEvent(eType, pt, pWidget->mapToGlobal(pt), eButton, eButtons, Qt::NoModifier);
    QApplication::sendEvent(pWidget, &cEvent);
}

// Two objects with the same-named property, a toolbox showing one group with one row for it.
class PropertyRowFixture : public ::testing::Test
{
  public:
    void SetUp() override
    {
        m_pToolbox = std::make_unique<CScrollableToolbox>(nullptr);
        m_pToolbox->resize(420, 400);
        // The tests check isVisible() on the editors, and Qt reports a child as hidden while its
        // parent is not shown.
        m_pToolbox->show();
        // The mode is a global that outlives the fixture, so each test starts from a known state
        // instead of what an earlier one left.
        g_bVarianceMode = false;
    }
    void TearDown() override
    {
        // Rows hold raw pointers to properties of the test objects; they are let go here, while
        // the objects, which are members of the fixture, still exist.
        m_pToolbox->Clear();
        // Override cursors form a stack shared by the whole application. One restore removes one
        // entry, so the loop runs until overrideCursor() returns null and later tests start with
        // an empty stack.
        while (QApplication::overrideCursor() != nullptr)
            QApplication::restoreOverrideCursor();
    }

    // The property on both objects, with a setup applied to each (type, clamp, choices ...).
    std::vector<EyeProperty*> MakeProperties(const std::string& strName, int32_t eType,
                                             const std::function<void(EyeProperty*, int)>& fnSetup = {})
    {
        std::vector<EyeProperty*> vProperties;
        // The setup gets the object index 0 or 1 as its second argument, which lets a test give
        // the two objects different values, for example SetInt(n). An empty setup leaves the
        // property as created.
        for (int n = 0; n < 2; ++n)
        {
            // The object creates the property and the caller gets a raw pointer that it must not
            // delete. The pointers stay usable after the toolbox is cleared.
            EyeProperty* pProperty = m_aObjects[n].CreateProperty(strName, eType, true);
            if (fnSetup)
                fnSetup(pProperty, n);
            vProperties.push_back(pProperty);
        }
        return vProperties;
    }

    // A curve on both objects that shows only its Value, with the Value range fMin..fMax, holding fValue.
    std::vector<EyeProperty*> MakeValueCurves(const std::string& strName, float fMin, float fMax,
                                              float fValue, bool bIntegerValued = false)
    {
        std::vector<EyeProperty*> vCurves;
        for (CRowTestObject& rObject : m_aObjects)
        {
            CSplineProperty* pCurve = AddSplineProperty(&rObject, "Shape:" + strName);
            // A fatal ASSERT needs a function returning void, so this helper records a failure and
            // skips the null. The result is then shorter than two, which callers can test with
            // ASSERT_EQ on the size before they build a row.
            EXPECT_NE(pCurve, nullptr);
            if (pCurve == nullptr)
                continue;
            // With variance, parent curves and profile curve switched off, the row is left with
            // its value controls, which are what the callers drive.
            pCurve->m_bUseValue = true;
            pCurve->m_bUseVariance = false;
            pCurve->m_bUseParentCurves = false;
            pCurve->m_bUseProfileCurve = false;
            pCurve->m_bIntegerValued = bIntegerValued;
            // The range and the value are assigned as plain fields, with no clamping on the way. A
            // caller passes -FLT_MAX or FLT_MAX to leave an end open.
            pCurve->m_fValueMin = fMin;
            pCurve->m_fValueMax = fMax;
            pCurve->m_fValue = fValue;
            vCurves.push_back(pCurve);
        }
        return vCurves;
    }
    // An Integer or a Real on both objects, clamped to 0..10, holding dValue.
    std::vector<EyeProperty*> MakeRangedNumbers(const std::string& strName, bool bInteger, double dValue)
    {
        return MakeProperties(strName, bInteger ? EyeProperty::eInteger : EyeProperty::eReal,
                              [&](EyeProperty* p, int)
                              {
                                  if (bInteger)
                                  {
                                      // The range is set before the value, so the stored value
                                      // already lies under the clamp the test is about. The cast
                                      // below truncates, which is harmless for the whole numbers
                                      // the integer cases use.
                                      p->SetClamp(0, 10);
                                      p->SetInt(int32_t(dValue));
                                  }
                                  else
                                  {
                                      p->SetClamp(0.0f, 10.0f);
                                      p->SetReal(dValue);
                                  }
                              });
    }

    // A group "Group" holding one row of class T bound to the properties; laid out and placed.
    template <class T> T* MakeRow(const std::vector<EyeProperty*>& vProperties, const char* szName = "Value")
    {
        // Rows come from the toolbox's pool and belong to it, so nothing here deletes them. A
        // returned row is used only until the next Clear(), and its widgets may carry state from
        // an earlier use.
        auto* pGroup = m_pToolbox->AcquirePooledRow<CGxiProperty>();
        pGroup->m_strName = "Group";
        auto* pRow = m_pToolbox->AcquirePooledRow<T>();
        pRow->m_strName = szName;
        // The properties are bound before the row enters the toolbox and before the layout,
        // because the tests read the finished editors as soon as this function returns.
        pRow->SetProperties(vProperties);
        pGroup->AddChild(pRow);
        m_pToolbox->AddItem(pGroup);
        Layout();
        return pRow;
    }
    void Layout()
    {
        // The layout wants a painter, and a painter needs a device. The tiny image serves as one
        // and its pixels are not looked at. It is declared before the painter so that the painter
        // ends first.
        QImage cImage(8, 8, QImage::Format_ARGB32);
        QPainter cPainter(&cImage);
        m_pToolbox->Layout(true, &cPainter);
    }
    size_t UndoCount(const std::string& strName) const
    {
        // count_if returns a signed count; the cast lets callers compare it with unsigned literals
        // such as 2u without a sign warning.
        return static_cast<size_t>(std::count_if(m_cApp.m_vUndo.begin(), m_cApp.m_vUndo.end(),
                                                 [&](const auto& r) { return r.second == strName; }));
    }
    // Every object got exactly one step of that name.
    void ExpectOneStepPerObject(const std::string& strName) const
    {
        // The three checks work together: the total rules out steps of another name, the name
        // count rules out a wrong name, and the count per object rules out two steps for one
        // object and none for the other. All count from the last clear, so earlier steps must be
        // cleared before the edit under test.
        EXPECT_EQ(m_cApp.m_vUndo.size(), 2u);
        EXPECT_EQ(UndoCount(strName), 2u);
        // Comparing the recorded EyeBase pointer with &rObject converts the derived pointer to its
        // base first, so the match holds although the object has more than one base class.
        for (const CRowTestObject& rObject : m_aObjects)
            EXPECT_EQ(std::count_if(m_cApp.m_vUndo.begin(), m_cApp.m_vUndo.end(),
                                    [&](const auto& r) { return r.first == &rObject; }),
                      1);
    }

    // Members are destroyed in reverse order of declaration: the toolbox with its rows first, then
    // the objects owning the properties, then the recorder. Keep this order, since rows point at
    // properties.
    CRowRecordingApp m_cApp;
    CRowTestObject m_aObjects[2];
    std::unique_ptr<CScrollableToolbox> m_pToolbox;
};

TEST_F(PropertyRowFixture, NumberRowsChooseTheirSideControlByTypeRangeAndSeed)
{
    struct SCase
    {
        const char* szName;
        int32_t eType;
        std::function<void(EyeProperty*, int)> fnSetup;
        bool bCombo, bSlider, bWheel, bRandomize;
    };
    // A Real closed at both ends gets a slider, and one open end (FLT_MAX) is enough to turn that
    // into a thumb wheel. An Integer gets the wheel even when closed, and choices replace the spin
    // box and side control by a combo box.
    const SCase aCases[] = {
        {"Real with both bounds", EyeProperty::eReal, [](EyeProperty* p, int) { p->SetClamp(0.0f, 2.0f); },
         false, true, false, false},
        {"Real with an open bound", EyeProperty::eReal,
         [](EyeProperty* p, int) { p->SetClamp(0.0f, FLT_MAX); }, false, false, true, false},
        {"Real without bounds", EyeProperty::eReal, {}, false, false, true, false},
        {"Integer with bounds", EyeProperty::eInteger, [](EyeProperty* p, int) { p->SetClamp(0, 10); }, false,
         false, true, false},
        {"Integer with choices", EyeProperty::eInteger,
         [](EyeProperty* p, int) {
             p->SetChoices({"a", "b", "c"});
         },
         true, false, false, false},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        // Each case starts from an empty toolbox, so the row under test is the only one in it and
        // the previous row is back in the pool.
        m_pToolbox->Clear();
        auto* pRow = MakeRow<CGxiNumber>(MakeProperties(c.szName, c.eType, c.fnSetup));
        EXPECT_EQ(pRow->m_pwCombo != nullptr, c.bCombo);
        // Combo box and spin box exclude each other: exactly one of them is the row's value
        // editor.
        EXPECT_EQ(pRow->m_pwSpinBox != nullptr, !c.bCombo);
        EXPECT_EQ(pRow->m_pwSlider != nullptr, c.bSlider);
        EXPECT_EQ(pRow->m_pwThumbWheel != nullptr, c.bWheel);
        EXPECT_EQ(pRow->m_pwRandomize != nullptr, c.bRandomize);
        ASSERT_NE(pRow->GetFocusWidget(), nullptr);
        EXPECT_TRUE(pRow->GetFocusWidget()->isVisible());
        // The focus widget is the value editor itself, not the slider, wheel or button beside it.
        EXPECT_EQ(pRow->GetFocusWidget(), pRow->m_pMainWidget);
    }
    m_pToolbox->Clear();
    // The object offers a randomize button for this name, and the button takes the place of the
    // side control: an Integer without bounds would otherwise show a thumb wheel.
    auto* pSeed = MakeRow<CGxiNumber>(MakeProperties("Seed", EyeProperty::eInteger));
    EXPECT_NE(pSeed->m_pwRandomize, nullptr);
    EXPECT_EQ(pSeed->m_pwSlider, nullptr);
    EXPECT_EQ(pSeed->m_pwThumbWheel, nullptr);
}

TEST_F(PropertyRowFixture, EachRowKindCreatesItsEditor)
{
    struct SCase
    {
        const char* szName;
        int32_t eType;
        // The row class is a template argument, which a table cannot hold as data, so each case
        // stores a function that makes its row. The lambdas take generic parameters, hence the
        // "template" keyword before MakeRow.
        std::function<CGxiProperty*(PropertyRowFixture&, const std::vector<EyeProperty*>&)> fnMake;
        const char* szMainClass;
        bool bBrowse;
    };
    const SCase aCases[] = {
        {"Boolean", EyeProperty::eBoolean,
         [](auto& f, const auto& v) { return f.template MakeRow<CGxiCheckbox>(v); }, "QCheckBox", false},
        {"action", EyeProperty::eBoolean,
         [](auto& f, const auto& v) { return f.template MakeRow<CGxiButton>(v); }, "QPushButton", false},
        {"String", EyeProperty::eString,
         [](auto& f, const auto& v) { return f.template MakeRow<CGxiString>(v); }, "QLineEdit", false},
        {"Filename", EyeProperty::eFilename,
         [](auto& f, const auto& v) { return f.template MakeRow<CGxiString>(v); }, "QLineEdit", true},
        {"Folder", EyeProperty::eFolder,
         [](auto& f, const auto& v) { return f.template MakeRow<CGxiString>(v); }, "QLineEdit", true},
        {"Color", EyeProperty::eColor,
         [](auto& f, const auto& v) { return f.template MakeRow<CGxiColor>(v); }, "CColorButton", false},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        m_pToolbox->Clear();
        CGxiProperty* pRow = c.fnMake(*this, MakeProperties(c.szName, c.eType));
        ASSERT_NE(pRow->m_pMainWidget, nullptr);
        // The meta object gives the class name as text, which lets one loop check unrelated widget
        // types. It names the nearest class that has a meta object of its own.
        EXPECT_STREQ(pRow->m_pMainWidget->metaObject()->className(), c.szMainClass);
        EXPECT_TRUE(pRow->m_pMainWidget->isVisible());
        // Only text rows have a browse button, so for other rows the cast gives null and the check
        // is skipped. Filename and Folder have the button, a plain String does not.
        if (auto* pString = dynamic_cast<CGxiString*>(pRow))
        {
            EXPECT_EQ(pString->m_pwBrowseButton != nullptr, c.bBrowse);
        }
    }
    // A group row and a row without properties create no editor.
    m_pToolbox->Clear();
    // An empty property list is valid input: the row is laid out but its main widget stays null,
    // so code that walks rows has to expect that.
    auto* pEmpty = MakeRow<CGxiNumber>({});
    EXPECT_EQ(pEmpty->m_pMainWidget, nullptr);
}

TEST_F(PropertyRowFixture, DifferingValuesAreMarkedAndEqualOnesAreNot)
{
    struct SCase
    {
        const char* szName;
        int32_t eType;
        std::function<void(EyeProperty*, int)> fnSetup;
        bool bDiffer;
    };
    // The differing integers are 3 and -3, which a comparison by magnitude would take for equal.
    // The differing reals are 0 and 0.5, so a first value of zero must not hide the difference.
    const SCase aCases[] = {
        {"Integers differ", EyeProperty::eInteger, [](EyeProperty* p, int n) { p->SetInt(n == 0 ? 3 : -3); },
         true},
        {"Integers equal", EyeProperty::eInteger, [](EyeProperty* p, int) { p->SetInt(-3); }, false},
        {"Reals differ", EyeProperty::eReal, [](EyeProperty* p, int n) { p->SetReal(n * 0.5); }, true},
        {"Reals equal", EyeProperty::eReal, [](EyeProperty* p, int) { p->SetReal(0.25); }, false},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        m_pToolbox->Clear();
        auto* pRow = MakeRow<CGxiNumber>(MakeProperties(c.szName, c.eType, c.fnSetup));
        // Number rows mark a difference with some rgb background; the test looks for that part of
        // the style and leaves the exact colour open.
        EXPECT_EQ(pRow->m_pMainWidget->styleSheet().contains("background-color:rgb("), c.bDiffer)
            << pRow->m_pMainWidget->styleSheet().toStdString();
    }
    for (bool bDiffer : {true, false})
    {
        m_pToolbox->Clear();
        // Colours are packed with red in the lowest byte: 0xFF0000FF is opaque red and 0xFF00FF00
        // opaque green. With bDiffer only the second object turns green, so the first keeps red in
        // both rounds.
        auto* pColour = MakeRow<CGxiColor>(MakeProperties(
            "Colour", EyeProperty::eColor,
            [&](EyeProperty* p, int n) { p->SetColor(bDiffer && n ? 0xFF00FF00u : 0xFF0000FFu); }));
        // The comparison with the style is itself a bool, so this line demands the grey mark in
        // the differing round and its absence in the other.
        EXPECT_EQ(pColour->m_pMainWidget->styleSheet() == "background-color:lightgrey;", bDiffer);
        // With differing values the row shows the first object's value, here red in both rounds;
        // the text row below likewise shows "a".
        EXPECT_EQ(static_cast<CColorButton*>(pColour->m_pMainWidget)->GetColor(), QColor(255, 0, 0));
        m_pToolbox->Clear();
        auto* pText = MakeRow<CGxiString>(MakeProperties("Text", EyeProperty::eString,
                                                         [&](EyeProperty* p, int n)
                                                         { p->SetString(bDiffer && n ? "b" : "a"); }));
        EXPECT_EQ(pText->m_pMainWidget->styleSheet() == "background-color:lightgrey;", bDiffer);
        EXPECT_EQ(static_cast<QLineEdit*>(pText->m_pMainWidget)->text().toStdString(), "a");
    }
}

TEST_F(PropertyRowFixture, NodeValuesThatAreNotNeutralAreHighlighted)
{
    struct SCase
    {
        const char* szName;
        bool bNode;
        double dValue;
        bool bHighlight;
    };
    const SCase aCases[] = {
        {"node at 0", true, 0.0, false},
        {"node at 0.5", true, 0.5, true},
        {"generator-level object at 0.5", false, 0.5, false},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        m_pToolbox->Clear();
        // The objects live for one round of the loop, so the row bound to their property must be
        // gone before the round ends; the Clear() at the bottom of the loop does that.
        CTestNode cNode(DefaultTestKindConfig());
        CRowTestObject cObject;
        // The two branches have different pointer types, so one is cast to the common base and the
        // other converts to it.
        EyePropertyContainer* pOwner = c.bNode ? static_cast<EyePropertyContainer*>(&cNode) : &cObject;
        EyeProperty* pProperty = pOwner->CreateProperty("Node offset", EyeProperty::eReal, true);
        pProperty->SetReal(c.dValue);
        auto* pRow = MakeRow<CGxiNumber>({pProperty});
        // The same value 0.5 is highlighted on a node and not on the plain object, so the mark
        // depends on the owner as well as on the value; 0 counts as neutral.
        EXPECT_EQ(pRow->m_pMainWidget->styleSheet() == "background-color:rgb(124,117,88);", c.bHighlight)
            << pRow->m_pMainWidget->styleSheet().toStdString();
        m_pToolbox->Clear();
    }
}

TEST_F(PropertyRowFixture, ATypedValueIsClampedWrittenToEveryObjectAndRecordedOncePerObject)
{
    auto vProperties =
        MakeProperties("Length", EyeProperty::eReal, [](EyeProperty* p, int) { p->SetClamp(0.0f, 2.0f); });
    auto* pRow = MakeRow<CGxiNumber>(vProperties);
    // setValue changes only the box. The editingFinished signal emitted further down stands for
    // the user leaving the field, which is the moment the row writes to the properties.
    pRow->m_pwSpinBox->setValue(5.0);
    // Typing alone applies nothing; the end of editing does.
    EXPECT_EQ(vProperties[0]->GetReal(), 0.0);
    EXPECT_TRUE(m_cApp.m_vUndo.empty());
    emit pRow->m_pwSpinBox->editingFinished();
    for (EyeProperty* pProperty : vProperties)
        EXPECT_EQ(pProperty->GetReal(), 2.0);
    // The box is loaded back from the property, so the typed 5 turns into the clamped 2 instead of
    // staying on screen.
    EXPECT_EQ(pRow->m_pwSpinBox->value(), 2.0);
    ExpectOneStepPerObject("property change");
    // The notification is sent once for the whole edit, while undo steps are recorded per object.
    EXPECT_EQ(m_cApp.m_nEdited, 1);
    // The slider follows the stored value: 2 on 0..2 is the end.
    EXPECT_EQ(pRow->m_pwSlider->value(), 1000);
}

// A typed value beyond the range that the property clamps back to the value it holds changes nothing
// and records no step; one that clamps to another value is one step per object. Numbers and curve
// values alike.
TEST_F(PropertyRowFixture, ATypedValueThatClampsBackToTheStoredOneRecordsNothing)
{
    enum class EKind
    {
        Real,
        Integer,
        Curve
    };
    struct SCase
    {
        const char* m_szName;
        EKind m_eKind;
        double m_dStored;
        double m_dTyped;
        // True if the clamped value differs from the stored one, which is what decides between two
        // undo steps and none.
        bool m_bChanges;
    };
    // Every range is 0..10.
    const SCase asCases[] = {
        {"real above its maximum", EKind::Real, 10.0, 12.0, false},
        {"real below its minimum", EKind::Real, 0.0, -1.0, false},
        {"real clamped to its other end", EKind::Real, 0.0, 12.0, true},
        {"integer above its maximum", EKind::Integer, 10.0, 25.0, false},
        {"integer below its minimum", EKind::Integer, 0.0, -3.0, false},
        {"curve value below its minimum", EKind::Curve, 0.0, -1.0, false},
        {"curve value above its maximum", EKind::Curve, 10.0, 11.5, false},
        {"curve value inside", EKind::Curve, 10.0, 4.0, true},
    };
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szName);
        m_pToolbox->Clear();
        m_cApp.m_vUndo.clear();
        // The case name is part of the property name, so the cases do not share one property on
        // objects that live for the whole test.
        const std::string strName = std::string("Value ") + sCase.m_szName;
        std::vector<EyeProperty*> vProperties;
        QDoubleSpinBox* pSpin = nullptr;
        std::function<double(EyeProperty*)> fnStored;
        if (sCase.m_eKind == EKind::Curve)
        {
            vProperties = MakeValueCurves(strName, 0.0f, 10.0f, static_cast<float>(sCase.m_dStored));
            ASSERT_EQ(vProperties.size(), 2u);
            pSpin = MakeRow<CGxiSpline>(vProperties)->m_pwSpinBox;
            // A curve keeps its number in m_fValue, so the generic reads for integers and reals do
            // not apply; this function hides the difference from the checks below.
            fnStored = [](EyeProperty* p) { return double(static_cast<CSplineProperty*>(p)->m_fValue); };
        }
        else
        {
            const bool bInteger = sCase.m_eKind == EKind::Integer;
            vProperties = MakeRangedNumbers(strName, bInteger, sCase.m_dStored);
            pSpin = MakeRow<CGxiNumber>(vProperties)->m_pwSpinBox;
            fnStored = [bInteger](EyeProperty* p) { return bInteger ? double(p->GetInt()) : p->GetReal(); };
        }
        ASSERT_NE(pSpin, nullptr);
        pSpin->setValue(sCase.m_dTyped);
        emit pSpin->editingFinished();
        // Computed independently of the rows from the common range: 25 gives 10, -3 gives 0 and 4
        // stays 4.
        const double dExpected = std::clamp(sCase.m_dTyped, 0.0, 10.0);
        for (EyeProperty* pProperty : vProperties)
            EXPECT_EQ(fnStored(pProperty), dExpected);
        EXPECT_EQ(pSpin->value(), dExpected) << "the row shows what is stored";
        // Two objects give two steps for a change. Without a change the list must be empty, or the
        // user would have an undo step that does nothing visible.
        EXPECT_EQ(m_cApp.m_vUndo.size(), sCase.m_bChanges ? 2u : 0u);
    }
}

TEST_F(PropertyRowFixture, AnIntegerRowShowsTheClampedStoredValue)
{
    auto vProperties =
        MakeProperties("Count", EyeProperty::eInteger, [](EyeProperty* p, int) { p->SetClamp(0, 10); });
    auto* pRow = MakeRow<CGxiNumber>(vProperties);
    // An integer row uses the same floating-point spin box as a real one, with no decimals, so
    // fractions cannot be typed.
    EXPECT_EQ(pRow->m_pwSpinBox->decimals(), 0);
    pRow->m_pwSpinBox->setValue(25.0);
    emit pRow->m_pwSpinBox->editingFinished();
    for (EyeProperty* pProperty : vProperties)
        EXPECT_EQ(pProperty->GetInt(), 10);
    EXPECT_EQ(pRow->m_pwSpinBox->value(), 10.0);
    ExpectOneStepPerObject("property change");
}

TEST_F(PropertyRowFixture, ADragOfAnyValueWidgetIsOneUndoStepPerObject)
{
    enum EWidget
    {
        eSpinBox,
        eSlider,
        eThumbWheel
    };
    for (EWidget eWidget : {eSpinBox, eSlider, eThumbWheel})
    {
        SCOPED_TRACE(eWidget);
        m_pToolbox->Clear();
        m_cApp.m_vUndo.clear();
        // The widget number goes into the name ("Drag0", "Drag1", "Drag2"), so each round has its
        // own properties.
        auto vProperties = MakeProperties("Drag" + std::to_string(eWidget), EyeProperty::eReal,
                                          [&](EyeProperty* p, int)
                                          {
                                              // Only the slider round closes the range, because a
                                              // Real needs both bounds to get a slider. The other
                                              // rounds stay unbounded, which gives the thumb
                                              // wheel.
                                              if (eWidget == eSlider)
                                                  p->SetClamp(0.0f, 2.0f);
                                              p->SetReal(1.0);
                                          });
        auto* pRow = MakeRow<CGxiNumber>(vProperties);
        if (eWidget == eSpinBox)
        {
            CDoubleSpinBox* pBox = pRow->m_pwSpinBox;
            const QPoint pt(pBox->width() / 2, pBox->height() / 2);
            // The five moves all report the same point, 30 pixels above the press, and each is
            // expected to add 0.009 again: 1 + 5 * 0.009 = 1.045. The box thus counts each move
            // from the press point and not from the move before.
            SendMouse(pBox, QEvent::MouseButtonPress, pt, Qt::LeftButton);
            // 30 pixels up at step 0.001: 0.009 per move.
            for (int n = 0; n < 5; ++n)
                SendMouse(pBox, QEvent::MouseMove, pt - QPoint(0, 30), Qt::LeftButton);
            SendMouse(pBox, QEvent::MouseButtonRelease, pt, Qt::NoButton);
            for (EyeProperty* pProperty : vProperties)
                EXPECT_NEAR(pProperty->GetReal(), 1.045, 1e-6);
        }
        else if (eWidget == eSlider)
        {
            QSlider* pSlider = pRow->m_pwSlider;
            ASSERT_NE(pSlider, nullptr);
            // The slider runs from 0 to 1000 over the range 0..2, so the stored 1.0 stands at 500.
            EXPECT_EQ(pSlider->value(), 500);
            // In Qt, setSliderDown(true) emits sliderPressed and setSliderDown(false) emits
            // sliderReleased, so these calls frame a drag without real mouse events. The positions
            // in between are one drag; the last, 250, leaves 250 / 1000 * 2 = 0.5.
            pSlider->setSliderDown(true);
            for (int nPosition : {600, 700, 250})
                pSlider->setSliderPosition(nPosition);
            pSlider->setSliderDown(false);
            for (EyeProperty* pProperty : vProperties)
                EXPECT_NEAR(pProperty->GetReal(), 0.5, 1e-6);
            EXPECT_NEAR(pRow->m_pwSpinBox->value(), 0.5, 1e-6);
        }
        else
        {
            CThumbWheel* pWheel = pRow->m_pwThumbWheel;
            ASSERT_NE(pWheel, nullptr);
            SendMouse(pWheel, QEvent::MouseButtonPress, QPoint(10, 5), Qt::LeftButton);
            // The moves go from 10 to 30 and on to 35, so 25 pixels in all. At a hundredth per
            // pixel this adds 0.25 to the stored 1.0, in two parts that must share one undo step.
            SendMouse(pWheel, QEvent::MouseMove, QPoint(30, 5), Qt::LeftButton);
            SendMouse(pWheel, QEvent::MouseMove, QPoint(35, 5), Qt::LeftButton);
            SendMouse(pWheel, QEvent::MouseButtonRelease, QPoint(35, 5), Qt::NoButton);
            // 25 pixels: a quarter.
            for (EyeProperty* pProperty : vProperties)
                EXPECT_NEAR(pProperty->GetReal(), 1.25, 1e-6);
        }
        ExpectOneStepPerObject("property change");
        // The flag marks a drag in progress. If it stayed set after the release, the next drag
        // could not be told from this one.
        EXPECT_FALSE(pRow->m_bSpinning);
    }
}

// A drag that never moves the stored value records no step: a thumb wheel move of less than one whole
// step of an Integer or an integer-valued curve, a wheel pushed on against the maximum it stands at (the
// value clamps there), a slider pressed where it stands.
TEST_F(PropertyRowFixture, ADragThatLeavesTheStoredValueRecordsNothing)
{
    enum class EKind
    {
        Integer,
        IntegerCurve,
        RealCurve,
        Real,
    };
    struct SCase
    {
        const char* m_szName;
        EKind m_eKind;
        bool m_bSlider;
        int m_nPixels; // the wheel's move to the right
        double m_dStored;
    };
    // Every range ends at 10 (the real curve's is open below, the others start at 0).
    const SCase asCases[] = {
        {"integer wheel within a step", EKind::Integer, false, 15, 4.0},
        {"integer wheel at its maximum", EKind::Integer, false, 300, 10.0},
        {"integer-valued curve wheel within a step", EKind::IntegerCurve, false, 15, 4.0},
        {"integer-valued curve wheel at its maximum", EKind::IntegerCurve, false, 300, 10.0},
        {"curve wheel at its maximum", EKind::RealCurve, false, 300, 10.0},
        {"real slider pressed where it stands", EKind::Real, true, 0, 5.0},
    };
    for (const SCase& c : asCases)
    {
        SCOPED_TRACE(c.m_szName);
        m_pToolbox->Clear();
        m_cApp.m_vUndo.clear();
        const std::string strName = std::string("Held ") + c.m_szName;
        std::vector<EyeProperty*> vProperties;
        CThumbWheel* pWheel = nullptr;
        QSlider* pSlider = nullptr;
        std::function<double(EyeProperty*)> fnStored;
        if (c.m_eKind == EKind::IntegerCurve || c.m_eKind == EKind::RealCurve)
        {
            const bool bInteger = c.m_eKind == EKind::IntegerCurve;
            // A real curve on a closed range would get a slider.
            vProperties = MakeValueCurves(strName, bInteger ? 0.0f : -FLT_MAX, 10.0f,
                                          static_cast<float>(c.m_dStored), bInteger);
            ASSERT_EQ(vProperties.size(), 2u);
            auto* pRow = MakeRow<CGxiSpline>(vProperties);
            pWheel = pRow->m_pwThumbWheel;
            fnStored = [](EyeProperty* p) { return double(static_cast<CSplineProperty*>(p)->m_fValue); };
        }
        else
        {
            const bool bInteger = c.m_eKind == EKind::Integer;
            vProperties = MakeRangedNumbers(strName, bInteger, c.m_dStored);
            auto* pRow = MakeRow<CGxiNumber>(vProperties);
            pWheel = pRow->m_pwThumbWheel;
            pSlider = pRow->m_pwSlider;
            fnStored = [bInteger](EyeProperty* p) { return bInteger ? double(p->GetInt()) : p->GetReal(); };
        }
        // A write would make the objects compute again (a generator recomputes) though nothing changes.
        for (CRowTestObject& rObject : m_aObjects)
            rObject.m_nComputes = 0;
        if (c.m_bSlider)
        {
            ASSERT_NE(pSlider, nullptr);
            // The stored 5 on the range 0..10 is the middle of the slider, position 500. The press
            // below uses this same position, so the drag starts and ends without any change of
            // value.
            ASSERT_EQ(pSlider->value(), 500);
            pSlider->setSliderDown(true);
            pSlider->setSliderPosition(500);
            pSlider->setSliderDown(false);
        }
        else
        {
            ASSERT_NE(pWheel, nullptr);
            // The pooled wheel carries the partial step of its last drag: none here.
            pWheel->m_nRemainder = 0;
            SendMouse(pWheel, QEvent::MouseButtonPress, QPoint(0, 5), Qt::LeftButton);
            SendMouse(pWheel, QEvent::MouseMove, QPoint(c.m_nPixels, 5), Qt::LeftButton);
            SendMouse(pWheel, QEvent::MouseButtonRelease, QPoint(c.m_nPixels, 5), Qt::NoButton);
        }
        for (EyeProperty* pProperty : vProperties)
            EXPECT_EQ(fnStored(pProperty), c.m_dStored);
        // This comes after the reads above because a written value makes the object compute only
        // at the next read; checked earlier, the counter could still be 0 after a write.
        for (const CRowTestObject& rObject : m_aObjects)
            EXPECT_EQ(rObject.m_nComputes, 0) << "a value that stays was written";
        // The drag is known to be empty only at its end, so the step must be recorded when a value
        // first changes and not at the press.
        EXPECT_TRUE(m_cApp.m_vUndo.empty()) << m_cApp.m_vUndo.size() << " steps";
    }
}

// The slider of a bounded value jumps to the click and follows the mouse; the whole drag is one
// step per object.
TEST_F(PropertyRowFixture, TheSliderJumpsToTheClickAndADragIsOneStepPerObject)
{
    auto vProperties = MakeProperties("Bounded", EyeProperty::eReal,
                                      [](EyeProperty* p, int)
                                      {
                                          p->SetClamp(0.0f, 2.0f);
                                          // The start value 0.2 lies away from the quarter that is
                                          // pressed first, so the press has to move the value to
                                          // pass.
                                          p->SetReal(0.2);
                                      });
    auto* pRow = MakeRow<CGxiNumber>(vProperties);
    QSlider* pSlider = pRow->m_pwSlider;
    ASSERT_NE(pSlider, nullptr);
    ASSERT_TRUE(pSlider->isVisible());
    const int w = pSlider->width() - 19;
    // The click points are fractions of this length; a slider laid out too narrow would make them
    // meaningless, so the test stops here.
    ASSERT_GT(w, 40);
    const int y = pSlider->height() / 2;
    // A press at a quarter of the groove sets a quarter of the range at once.
    SendMouse(pSlider, QEvent::MouseButtonPress, QPoint(w / 4, y), Qt::LeftButton);
    // A quarter of 0..2 is 0.5. The tolerance allows for the rounding to whole pixels and to
    // slider positions. The value is written by the press itself, before any move.
    for (EyeProperty* pProperty : vProperties)
        EXPECT_NEAR(pProperty->GetReal(), 0.5, 0.02);
    SendMouse(pSlider, QEvent::MouseMove, QPoint(w / 2, y), Qt::LeftButton);
    SendMouse(pSlider, QEvent::MouseMove, QPoint(3 * w / 4, y), Qt::LeftButton);
    SendMouse(pSlider, QEvent::MouseButtonRelease, QPoint(3 * w / 4, y), Qt::NoButton);
    for (EyeProperty* pProperty : vProperties)
        EXPECT_NEAR(pProperty->GetReal(), 1.5, 0.02);
    // The press, the two moves and the release belong to one drag, so the write at the press must
    // already open the step that the moves share.
    ExpectOneStepPerObject("property change");
    EXPECT_FALSE(pRow->m_bSpinning);
}

// The variance button of a curve row opens the one variance popup for every bound curve, loaded from
// the first; each opening is one "Variance edit" per object however many changes follow, and every
// change writes all six values into every curve.
TEST_F(PropertyRowFixture, TheVarianceButtonEditsTheVarianceOfEveryBoundCurveInOneStep)
{
    std::vector<EyeProperty*> vCurves;
    for (int n = 0; n < 2; ++n)
    {
        CSplineProperty* pCurve = AddSplineProperty(&m_aObjects[n], "Shape:Length");
        ASSERT_NE(pCurve, nullptr);
        pCurve->m_bUseValue = true;
        pCurve->m_bUseVariance = true;
        pCurve->m_bUseParentCurves = false;
        pCurve->m_bUseProfileCurve = false;
        // The second curve gets a different variance and cohesion offset on purpose. When both
        // curves later hold 0.25 and 0.125, that shows the first curve's values were written to
        // both, including the ones nobody touched.
        pCurve->m_fVariance = n == 0 ? 0.25f : 3.0f;
        pCurve->m_fOutliers = 0.5f;
        pCurve->m_fCohesion = 0.25f;
        pCurve->m_fCohesionScale = 2.0f;
        pCurve->m_fCohesionOffset = n == 0 ? 0.125f : -4.0f;
        pCurve->m_eDistribution = 1;
        vCurves.push_back(pCurve);
    }
    auto* pRow = MakeRow<CGxiSpline>(vCurves, "Length");
    ASSERT_NE(pRow->m_pwVarianceButton, nullptr);
    // The button shows the first curve's variance, without the leading zero.
    EXPECT_EQ(pRow->m_pwVarianceButton->text(), ".25");
    QTest::mouseClick(pRow->m_pwVarianceButton, Qt::LeftButton);
    CVarianceSettingsDialog* pDialog = CVarianceSettingsDialog::Shared();
    ASSERT_NE(pDialog, nullptr);
    EXPECT_TRUE(pDialog->isVisible());
    EXPECT_EQ(pDialog->windowTitle(), "Variance Settings");
    ASSERT_EQ(pDialog->GetProperties().size(), 2u);
    Ui_CVarianceSettingsDialog* pUi = pDialog->GetForm();
    // The first curve's values: Outliers 0.5 is position 500 (499.5 + 0.5), Cohesion 0.25 is 749.
    EXPECT_DOUBLE_EQ(pUi->m_pwVariance->value(), 0.25);
    // The positions run from 0 to 999. Cohesion runs the other way round: (1 - 0.25) * 999 + 0.5 =
    // 749.75, cut to 749.
    EXPECT_EQ(pUi->m_pwFavorOutliers->value(), 500);
    EXPECT_EQ(pUi->m_pwCohesion->value(), 749);
    EXPECT_EQ(pUi->m_pwDistribution->currentIndex(), 1);
    EXPECT_DOUBLE_EQ(pUi->m_pwCohesionOffset->value(), 0.125);
    EXPECT_TRUE(m_cApp.m_vUndo.empty()) << "opening changes nothing";

    // Cohesion to "Random": every value of the first goes into both curves.
    pUi->m_pwCohesion->setValue(999);
    // 999 is the far end of both sliders. It means 1 for the outliers but 0 for the cohesion,
    // whose slider is reversed.
    pUi->m_pwFavorOutliers->setValue(999);
    for (EyeProperty* pProperty : vCurves)
    {
        auto* pCurve = static_cast<CSplineProperty*>(pProperty);
        EXPECT_FLOAT_EQ(pCurve->m_fCohesion, 0.0f);
        EXPECT_FLOAT_EQ(pCurve->m_fOutliers, 1.0f);
        EXPECT_FLOAT_EQ(pCurve->m_fVariance, 0.25f);
        EXPECT_FLOAT_EQ(pCurve->m_fCohesionOffset, 0.125f);
        EXPECT_EQ(pCurve->m_eDistribution, 1);
    }
    // A thumb-wheel step of +3 raises the variance by 0.003.
    emit pUi->m_pwVarianceWheel->SignalValueChanged(3);
    EXPECT_NEAR(pUi->m_pwVariance->value(), 0.253, 1e-6);
    for (EyeProperty* pProperty : vCurves)
        EXPECT_NEAR(static_cast<CSplineProperty*>(pProperty)->m_fVariance, 0.253f, 1e-6f);
    // This is the fourth change since the dialog was opened: two sliders, the wheel and now the
    // distribution. They still share one step per object, as checked below.
    pUi->m_pwDistribution->setCurrentIndex(0);
    EXPECT_EQ(static_cast<CSplineProperty*>(vCurves[1])->m_eDistribution, 0);
    ExpectOneStepPerObject("Variance edit");

    // The next opening is a step of its own; a list without curves edits nothing.
    m_cApp.m_vUndo.clear();
    // The dialog is not closed in between. Calling PopUp again is enough to end the previous edit,
    // so the next change records a new step for each object.
    pDialog->PopUp(vCurves, QPoint(10, 10));
    pUi->m_pwCohesionScale->setValue(5.0);
    ExpectOneStepPerObject("Variance edit");
    EXPECT_FLOAT_EQ(static_cast<CSplineProperty*>(vCurves[1])->m_fCohesionScale, 5.0f);
    m_cApp.m_vUndo.clear();
    // A plain Real is no curve, so PopUp drops it and the dialog holds an empty list. The controls
    // then keep their last numbers: the scale still shows 5, and setting 6 reaches neither a curve
    // nor the undo list.
    EyeProperty* pPlain = m_aObjects[0].CreateProperty("Plain", EyeProperty::eReal, true);
    pDialog->PopUp({pPlain}, QPoint(10, 10));
    EXPECT_TRUE(pDialog->GetProperties().empty());
    EXPECT_DOUBLE_EQ(pUi->m_pwCohesionScale->value(), 5.0);
    pUi->m_pwCohesionScale->setValue(6.0);
    EXPECT_TRUE(m_cApp.m_vUndo.empty());
    EXPECT_FLOAT_EQ(static_cast<CSplineProperty*>(vCurves[0])->m_fCohesionScale, 5.0f);
    // The dialog is shared and outlives this test. Its list is empty by now, so it carries no
    // pointers to this test's curves with it.
    pDialog->hide();
}

// The UV patch chooser offers the whole map, "Any" (with several areas) and the material's areas;
// choosing stores the area index or placement, touches the property once and is one undo step.
TEST_F(PropertyRowFixture, TheUvPatchChooserListsTheMaterialsAreasAndStoresTheChoice)
{
    // The service functions below are lambdas without captures; they can still reach this map
    // because it is static.
    static std::map<int32_t, std::vector<std::string>> s_mapAreas;
    // The services are global and are put back by the last line of the test. The checks in between
    // are all EXPECT: a failing ASSERT would leave the function early and skip the restore.
    const SAssetServices sPrevious = g_sAssetServices;
    g_sAssetServices.m_pfnGetMaterialSetMembers =
        [](CAssets*, int32_t nId, std::vector<SMaterialSetMember>& v)
    {
        // Material 50 is a set of two; the others are plain materials.
        if (nId == 50)
            v = {SMaterialSetMember{1, 1.0f, nullptr}, SMaterialSetMember{3, 1.0f, nullptr}};
        else
            v = {SMaterialSetMember{nId, 1.0f, nullptr}};
    };
    g_sAssetServices.m_pfnGetMaterialUvAreas = [](CAssets*, int32_t nId, std::vector<std::string>& v)
    {
        // A material without an entry leaves the caller's list as it is, so "no areas" is an empty
        // result and not an error.
        auto it = s_mapAreas.find(nId);
        if (it != s_mapAreas.end())
            v = it->second;
    };
    s_mapAreas = {{1, {}}, {2, {"Leaf_1"}}, {3, {"Bark", "Leaf_2", "Twig"}}};

    auto Items = [](QComboBox* pCombo)
    {
        QStringList v;
        for (int i = 0; i < pCombo->count(); ++i)
            v << pCombo->itemText(i);
        return v;
    };
    struct SCase
    {
        const char* szName;
        int32_t nMaterial;
        int32_t nStored;
        QStringList vItems;
        // Here nShown is the row of the combo box and nKept the index in the property after
        // Refresh(); the two differ because the list begins with entries that are not areas.
        int nShown;
        int32_t nKept;
    };
    // Stored values below zero are special: -10 is the whole map and -9 is "Any". With three areas
    // the list has two leading entries, so area 1 shows at row 1 + 2 = 3. With one area "Any" is
    // not offered, so -9 shows as row 0 but stays stored. Index 0 is reset to -10 for a material
    // without areas, while for a set the stored 7 is left alone.
    const SCase aCases[] = {
        {"no areas, index 0 reset", 1, 0, {"Whole map"}, 0, -10},
        {"one area, Any shown as whole map", 2, -9, {"Whole map", "Leaf_1"}, 0, -9},
        {"three areas", 3, 1, {"Whole map", "Any", "Bark", "Leaf_2", "Twig"}, 3, 1},
        {"a set of two: untouched", 50, 7, {"Whole map"}, 0, 7},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        CUvPatchProperty cPatch("Materials:0:UV patch", nullptr);
        cPatch.SetMaterialId(c.nMaterial);
        cPatch.m_nAreaIndex = c.nStored;
        // The dialog keeps a pointer to the property, so it is declared after it and destroyed
        // before it.
        CUvPatchDialog cDialog(&cPatch, nullptr);
        cDialog.Refresh();
        EXPECT_EQ(Items(cDialog.GetForm()->m_pwMapArea), c.vItems);
        EXPECT_EQ(cDialog.GetForm()->m_pwMapArea->currentIndex(), c.nShown);
        EXPECT_EQ(cPatch.m_nAreaIndex, c.nKept);
        EXPECT_EQ(cDialog.windowTitle(), "Patch Options");
    }

    // Choosing the third name stores 2, "Any" stores -9; each change toggles the value once.
    CUvPatchProperty cPatch("Materials:0:UV patch", nullptr);
    cPatch.SetMaterialId(3);
    CUvPatchDialog cDialog(&cPatch, nullptr);
    cDialog.Refresh();
    // The property's real value serves as a change mark. A change flips it between two states, so
    // one change makes it differ from dBefore and a second brings it back.
    const double dBefore = cPatch.GetReal();
    // Row 4 is "Twig", the third area: 4 minus the two leading entries gives index 2.
    cDialog.GetForm()->m_pwMapArea->setCurrentIndex(4);
    EXPECT_EQ(cPatch.m_nAreaIndex, 2);
    EXPECT_NE(cPatch.GetReal(), dBefore);
    cDialog.GetForm()->m_pwMapArea->setCurrentIndex(1);
    EXPECT_EQ(cPatch.m_nAreaIndex, -9);
    EXPECT_EQ(cPatch.GetReal(), dBefore);
    cDialog.GetForm()->m_pwVSettingsCombo->setCurrentIndex(1);
    EXPECT_EQ(cPatch.m_eVSetting, 1);
    // Two area choices and one change of the other combo box make three steps; the choices are
    // separate edits and are not merged like a drag.
    EXPECT_EQ(m_cApp.m_vUndo.size(), 3u);
    // Reopening without a change toggles nothing.
    const double dNow = cPatch.GetReal();
    cDialog.Refresh();
    EXPECT_EQ(cPatch.GetReal(), dNow);
    g_sAssetServices = sPrevious;
}

// The UV patch row opens a chooser for its one property at each press; with two objects it is
// disabled.
TEST_F(PropertyRowFixture, TheUvPatchRowOpensAChooserForItsSingleProperty)
{
    CUvPatchProperty* pPatch = AddUvPatchProperty(&m_aObjects[0], "Materials:0:UV patch");
    ASSERT_NE(pPatch, nullptr);
    auto* pRow = MakeRow<CGxiUvPatchButton>({pPatch}, "UV patch");
    auto* pButton = qobject_cast<QPushButton*>(pRow->m_pMainWidget);
    ASSERT_NE(pButton, nullptr);
    EXPECT_TRUE(pButton->isEnabled());
    // Building the row may already have asked for updates, so the test compares with the counts
    // before the press instead of with fixed numbers.
    const int nRedraws = m_cApp.m_nRedraws, nBarUpdates = m_cApp.m_nBarUpdates;
    QTest::mouseClick(pButton, Qt::LeftButton);
    // The press asks for a redraw and a refresh of the bar.
    EXPECT_EQ(m_cApp.m_nRedraws, nRedraws + 1);
    EXPECT_EQ(m_cApp.m_nBarUpdates, nBarUpdates + 1);
    // The chooser is made as a child of the button, which lets the test find it through the widget
    // tree.
    QList<CUvPatchDialog*> vDialogs = pButton->findChildren<CUvPatchDialog*>();
    ASSERT_EQ(vDialogs.size(), 1);
    EXPECT_TRUE(vDialogs.front()->isVisible());
    EXPECT_EQ(vDialogs.front()->GetForm()->m_pwMapArea->itemText(0), "Whole map");
    vDialogs.front()->hide();
    // A second press makes a fresh chooser; the earlier one goes.
    QTest::mouseClick(pButton, Qt::LeftButton);
    // No event loop runs in the test, so an object given to deleteLater() would stay alive.
    // Sending the posted DeferredDelete events by hand removes the earlier chooser, and exactly
    // one is left to find.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(pButton->findChildren<CUvPatchDialog*>().size(), 1);
    pButton->findChildren<CUvPatchDialog*>().front()->hide();

    m_pToolbox->Clear();
    CUvPatchProperty* pOther = AddUvPatchProperty(&m_aObjects[1], "Materials:0:UV patch");
    auto* pTwo = MakeRow<CGxiUvPatchButton>({pPatch, pOther}, "UV patch");
    // The button stays visible for several objects but cannot be pressed, as the chooser edits a
    // single property.
    EXPECT_FALSE(pTwo->m_pMainWidget->isEnabled());
}

TEST_F(PropertyRowFixture, IntegerThumbWheelMovesInWholeSteps)
{
    // The objects start at 0 and 1, so a row that wrote one common value would be told apart from
    // one that moves each object by the same amount.
    auto vProperties =
        MakeProperties("Steps", EyeProperty::eInteger, [](EyeProperty* p, int n) { p->SetInt(n); });
    auto* pRow = MakeRow<CGxiNumber>(vProperties);
    CThumbWheel* pWheel = pRow->m_pwThumbWheel;
    ASSERT_NE(pWheel, nullptr);
    SendMouse(pWheel, QEvent::MouseButtonPress, QPoint(0, 5), Qt::LeftButton);
    // 15 pixels are not a whole step yet, so nothing is written. They are not lost either: the
    // next move brings the total to 45 pixels, which makes two steps.
    SendMouse(pWheel, QEvent::MouseMove, QPoint(15, 5), Qt::LeftButton);
    EXPECT_EQ(vProperties[0]->GetInt(), 0);
    SendMouse(pWheel, QEvent::MouseMove, QPoint(45, 5), Qt::LeftButton);
    SendMouse(pWheel, QEvent::MouseButtonRelease, QPoint(45, 5), Qt::NoButton);
    // 45 pixels cross two steps; each object moves from its own value.
    EXPECT_EQ(vProperties[0]->GetInt(), 2);
    EXPECT_EQ(vProperties[1]->GetInt(), 3);
}

TEST_F(PropertyRowFixture, RandomizeGivesEveryObjectTheSameSeed)
{
    // The start values -5 and -6 differ and both lie outside the range of a seed, so the checks
    // below can pass only if both objects were written.
    auto vProperties =
        MakeProperties("Seed", EyeProperty::eInteger, [](EyeProperty* p, int n) { p->SetInt(-5 - n); });
    auto* pRow = MakeRow<CGxiNumber>(vProperties);
    ASSERT_NE(pRow->m_pwRandomize, nullptr);
    // The seeds are random, so one press proves little about their range; a few more make a value
    // out of range easier to catch.
    for (int n = 0; n < 5; ++n)
    {
        // Each press is an edit of its own with one step per object, so the list must be empty
        // before the next count.
        m_cApp.m_vUndo.clear();
        pRow->m_pwRandomize->click();
        const int nSeed = vProperties[0]->GetInt();
        EXPECT_GE(nSeed, 0);
        EXPECT_LT(nSeed, 30000);
        // One number is drawn for the press and given to both objects, not one number per object.
        EXPECT_EQ(vProperties[1]->GetInt(), nSeed);
        ExpectOneStepPerObject("randomize");
    }
}

TEST_F(PropertyRowFixture, ChoiceListsSelectTheStoredValueAndWriteTheChosenOne)
{
    // The choices have values of their own, 10, 20 and 30, which differ from their rows. The
    // stored 20 must select row 1, and choosing row 2 must write 30 and not 2.
    auto vProperties = MakeProperties("Mode", EyeProperty::eInteger,
                                      [](EyeProperty* p, int)
                                      {
                                          p->SetChoices({"low", "mid", "high"}, {10, 20, 30});
                                          p->SetInt(20);
                                      });
    auto* pRow = MakeRow<CGxiNumber>(vProperties);
    ASSERT_NE(pRow->m_pwCombo, nullptr);
    EXPECT_EQ(pRow->m_pwCombo->count(), 3);
    EXPECT_EQ(pRow->m_pwCombo->currentIndex(), 1);
    // Filling the combo box and selecting the stored value changes its current index, which must
    // not be taken for an edit by the user.
    EXPECT_TRUE(m_cApp.m_vUndo.empty());
    pRow->m_pwCombo->setCurrentIndex(2);
    for (EyeProperty* pProperty : vProperties)
        EXPECT_EQ(pProperty->GetInt(), 30);
    ExpectOneStepPerObject("property change");
}

TEST_F(PropertyRowFixture, CheckTextAndActionRowsWriteEveryObject)
{
    auto vBools = MakeProperties("Flag", EyeProperty::eBoolean);
    auto* pCheck = MakeRow<CGxiCheckbox>(vBools);
    // The properties start out false, so one click turns the box on and both objects are written
    // to true.
    static_cast<QCheckBox*>(pCheck->m_pMainWidget)->click();
    EXPECT_TRUE(vBools[0]->GetBool());
    EXPECT_TRUE(vBools[1]->GetBool());
    ExpectOneStepPerObject("property change");

    m_pToolbox->Clear();
    m_cApp.m_vUndo.clear();
    auto vTexts = MakeProperties("Text", EyeProperty::eString);
    auto* pText = MakeRow<CGxiString>(vTexts);
    auto* pEdit = static_cast<QLineEdit*>(pText->m_pMainWidget);
    // Leaving the field unchanged is no edit.
    emit pEdit->editingFinished();
    EXPECT_TRUE(m_cApp.m_vUndo.empty());
    // setText does not emit editingFinished, so the edit takes effect with the signal on the next
    // line. The signal alone, as sent above, writes nothing while the text equals the stored one.
    pEdit->setText("bark");
    emit pEdit->editingFinished();
    EXPECT_EQ(vTexts[0]->GetString(), "bark");
    EXPECT_EQ(vTexts[1]->GetString(), "bark");
    ExpectOneStepPerObject("property change");

    m_pToolbox->Clear();
    m_cApp.m_vUndo.clear();
    // The two objects start as false and true. A check box would bring both to the same value; the
    // button flips each from its own, which ends in true and false.
    auto vActions =
        MakeProperties("Reset", EyeProperty::eBoolean, [](EyeProperty* p, int n) { p->SetBool(n == 1); });
    auto* pButton = MakeRow<CGxiButton>(vActions, "Reset");
    // The button carries the row's name as its caption, since there is no value to show.
    EXPECT_EQ(static_cast<QPushButton*>(pButton->m_pMainWidget)->text().toStdString(), "Reset");
    static_cast<QPushButton*>(pButton->m_pMainWidget)->click();
    // Each object toggles once.
    EXPECT_TRUE(vActions[0]->GetBool());
    EXPECT_FALSE(vActions[1]->GetBool());
}

TEST_F(PropertyRowFixture, APastedColourIsWrittenToEveryObjectAsOneStepPerObject)
{
    auto vColours =
        MakeProperties("Tint", EyeProperty::eColor, [](EyeProperty* p, int) { p->SetColor(0xFF000000u); });
    auto* pRow = MakeRow<CGxiColor>(vColours);
    auto* pButton = static_cast<CColorButton*>(pRow->m_pMainWidget);
    // The signal is emitted directly, so the test needs no clipboard. Red must arrive as
    // 0xFF0000FF, with the red part in the lowest byte and full alpha.
    emit pButton->pasteColor(QColor(255, 0, 0));
    for (EyeProperty* pProperty : vColours)
        EXPECT_EQ(pProperty->GetColor(), 0xFF0000FFu);
    ExpectOneStepPerObject("property change");
}

TEST_F(PropertyRowFixture, MultiPropertyRowsAddRemoveAndDeleteEntriesOfEveryObject)
{
    std::vector<EyeProperty*> vTables;
    for (CRowTestObject& rObject : m_aObjects)
    {
        // The table gets two columns, an Integer and a Boolean. The patterns carry a %d for the
        // row number, so the cells of different rows get different names.
        EyeMultiProperty* pTable = rObject.CreateMultiProperty(
            "Masks", {":%d:Id", ":%d:On"}, {EyeProperty::eInteger, EyeProperty::eBoolean}, true);
        ASSERT_NE(pTable, nullptr);
        pTable->m_bUserRows = 1;
        pTable->m_nMaxRows = 3;
        vTables.push_back(pTable);
    }
    auto Rows = [&](int n) { return static_cast<EyeMultiProperty*>(vTables[n])->GetRowCount(); };
    auto* pHead = MakeRow<CGxiMultiGroup>(vTables, "Masks");
    ASSERT_NE(pHead->m_pMainWidget, nullptr);
    ASSERT_NE(pHead->m_pwRemoveButton, nullptr);
    // For this kind of row the main widget is the button that adds an entry; removing has a button
    // of its own.
    auto* pAdd = static_cast<QPushButton*>(pHead->m_pMainWidget);
    for (int n = 0; n < 4; ++n)
        pAdd->click();
    // The fourth press finds the maximum reached on both objects.
    EXPECT_EQ(Rows(0), 3u);
    EXPECT_EQ(Rows(1), 3u);
    // Three presses that add a row, on two objects, make six steps. The fourth press prints the
    // warning and records nothing.
    EXPECT_EQ(UndoCount("multiproperty change"), 6u);
    EXPECT_NE(m_cApp.m_strPrinted.find("<warning> Max number of children groups has been reached [3]"),
              std::string::npos);
    // Removal takes one entry off both tables, so they keep the same number of rows, which the
    // entry groups below rely on.
    static_cast<QPushButton*>(pHead->m_pwRemoveButton)->click();
    EXPECT_EQ(Rows(0), 2u);
    EXPECT_EQ(Rows(1), 2u);

    // Entry groups under the head get a delete button; it removes that entry from every object.
    m_pToolbox->Clear();
    m_cApp.m_vUndo.clear();
    // The tree is built by hand here because MakeRow makes one group with one row, while this case
    // needs entry groups with cells below the head.
    auto* pGroup = m_pToolbox->AcquirePooledRow<CGxiProperty>();
    pGroup->m_strName = "Group";
    pHead = m_pToolbox->AcquirePooledRow<CGxiMultiGroup>();
    pHead->m_strName = "Masks";
    pHead->SetProperties(vTables);
    pGroup->AddChild(pHead);
    std::vector<CGxiProperty*> vEntries;
    for (int nEntry = 0; nEntry < 2; ++nEntry)
    {
        auto* pEntry = m_pToolbox->AcquirePooledRow<CGxiProperty>();
        // Each entry group is named by its row number, "0" or "1", and its cell is bound to the
        // same row of both tables.
        pEntry->m_strName = QString::number(nEntry);
        auto* pCell = m_pToolbox->AcquirePooledRow<CGxiNumber>();
        pCell->m_strName = "Id";
        pCell->SetProperties({static_cast<EyeMultiProperty*>(vTables[0])->GetChild(nEntry, 0),
                              static_cast<EyeMultiProperty*>(vTables[1])->GetChild(nEntry, 0)});
        pEntry->AddChild(pCell);
        pHead->AddChild(pEntry);
        vEntries.push_back(pEntry);
    }
    // Marks the second entry of the first object, so that after the deletion it can be recognised
    // at row 0.
    static_cast<EyeMultiProperty*>(vTables[0])->GetChild(1, 0)->SetInt(42);
    // The group is added and laid out once the tree is complete; the delete buttons checked below
    // are expected after that layout.
    m_pToolbox->AddItem(pGroup);
    Layout();
    for (CGxiProperty* pEntry : vEntries)
    {
        EXPECT_TRUE(pEntry->m_bDeletable);
        ASSERT_NE(pEntry->m_pwDeleteButton, nullptr);
    }
    // After this press the tables have one row less, and the test goes on with the tables only,
    // not with the entry rows it built.
    vEntries[0]->m_pwDeleteButton->click();
    EXPECT_EQ(Rows(0), 1u);
    EXPECT_EQ(Rows(1), 1u);
    // The first entry went: the remaining one is the former second.
    EXPECT_EQ(static_cast<EyeMultiProperty*>(vTables[0])->GetChild(0, 0)->GetInt(), 42);
    ExpectOneStepPerObject("multiproperty change");
}

TEST_F(PropertyRowFixture, RowsOutOfViewLeaveTheirWidgetsAloneAndReloadWhenTheyComeBack)
{
    auto vProperties =
        MakeProperties("Far", EyeProperty::eInteger, [](EyeProperty* p, int) { p->SetInt(4); });
    auto* pRow = MakeRow<CGxiNumber>(vProperties);
    ASSERT_NE(pRow->m_pwSpinBox, nullptr);
    EXPECT_EQ(pRow->m_pwSpinBox->value(), 4.0);
    // Out of the visible band: hidden, the reload waits.
    const int nStackBottom = m_pToolbox->m_nStackBottom;
    pRow->m_rcDisplay.moveTop(nStackBottom + 100);
    // The values change behind the row's back, so the box can show 9 only after a reload from the
    // properties.
    vProperties[0]->SetInt(9);
    vProperties[1]->SetInt(9);
    // The second argument asks for a reload. Out of view the row only notes the request and hides
    // its widgets, so the box still holds the old 4.
    pRow->PlaceWidgets(1, true);
    EXPECT_FALSE(pRow->m_pwSpinBox->isVisible());
    EXPECT_TRUE(pRow->m_bPendingRefresh);
    EXPECT_EQ(pRow->m_pwSpinBox->value(), 4.0);
    // Back in view without a reload request: the pending one runs.
    pRow->m_rcDisplay.moveTop(m_pToolbox->m_nStackTop + 10);
    // No reload is asked for here. The value 9 can come only from the noted request, which is then
    // cleared so that it does not run again.
    pRow->PlaceWidgets(1, false);
    EXPECT_TRUE(pRow->m_pwSpinBox->isVisible());
    EXPECT_EQ(pRow->m_pwSpinBox->value(), 9.0);
    EXPECT_FALSE(pRow->m_bPendingRefresh);
}

TEST_F(PropertyRowFixture, CopyingARowSnapshotsItsPropertyUnderItsLabel)
{
    auto vProperties = MakeProperties("Skin:Radius", EyeProperty::eReal,
                                      [](EyeProperty* p, int n)
                                      {
                                          // The objects hold 0.5 and 1.5. The copy makes one entry
                                          // per row and not per object, with the first object's
                                          // 0.5.
                                          p->SetReal(0.5 + n);
                                          p->SetLabel("Skin:Radius");
                                      });
    MakeRow<CGxiNumber>(vProperties, "Radius");
    std::vector<SPropertyValue> vClipboard;
    // The copy is asked of the group, which passes it on to its child row. The entry carries the
    // property's full label and not the row's short name "Radius".
    m_pToolbox->m_vItems.front()->CopyToClipboard(vClipboard);
    ASSERT_EQ(vClipboard.size(), 1u);
    EXPECT_EQ(vClipboard[0].m_strName, "Skin:Radius");
    EXPECT_EQ(vClipboard[0].m_nType, EyeProperty::eReal);
    EXPECT_FLOAT_EQ(vClipboard[0].m_Value.GetFloat(), 0.5f);
    EXPECT_FALSE(vClipboard[0].m_bSpline);
}

// A curve switched on or off behind the row's back (a paste, an undo) shows the switch and the state
// of the value controls from the curve at the next refresh, both at once.
TEST_F(PropertyRowFixture, TheCurveRowTakesItsDisabledStateFromTheCurve)
{
    std::vector<EyeProperty*> vCurves = MakeValueCurves("Switched", 0.0f, 10.0f, 2.0f);
    for (EyeProperty* pProperty : vCurves)
    {
        auto* pCurve = static_cast<CSplineProperty*>(pProperty);
        // These fields make the row offer its on/off switch as a check box instead of as an entry
        // of a combo box.
        pCurve->m_bUseEnabled = true;
        pCurve->m_bUseEnabledCombo = false;
        pCurve->m_bEnabled = true;
    }
    auto* pRow = MakeRow<CGxiSpline>(vCurves);
    ASSERT_NE(pRow->m_pwEnableCheck, nullptr);
    ASSERT_NE(pRow->m_pwSpinBox, nullptr);
    // The curves start switched on, so the sequence goes through off, on and off again and covers
    // both directions on the same widgets.
    for (const bool bEnabled : {false, true, false})
    {
        for (EyeProperty* pProperty : vCurves)
            static_cast<CSplineProperty*>(pProperty)->m_bEnabled = bEnabled;
        Layout();
        // Both are checked after the same layout: a switch that follows the curve while the spin
        // box lags one refresh behind would fail here.
        EXPECT_EQ(pRow->m_pwEnableCheck->isChecked(), bEnabled);
        EXPECT_EQ(pRow->m_pwSpinBox->isEnabled(), bEnabled) << (bEnabled ? "switched on" : "switched off");
    }
}

TEST_F(PropertyRowFixture, VarianceModeAndReadOnlyPropertiesDisableTheEditors)
{
    for (int nCase = 0; nCase < 3; ++nCase)
    {
        SCOPED_TRACE(nCase);
        m_pToolbox->Clear();
        // Round 0 is the normal state, round 1 turns variance mode on and round 2 makes the
        // properties read-only. The mode is set before the row is built, so the layout already
        // sees it.
        g_bVarianceMode = nCase == 1;
        auto vProperties = MakeProperties("Editable" + std::to_string(nCase), EyeProperty::eReal,
                                          [&](EyeProperty* p, int) { p->SetEditable(nCase != 2); });
        auto* pRow = MakeRow<CGxiNumber>(vProperties);
        EXPECT_EQ(pRow->m_pMainWidget->isEnabled(), nCase == 0);
        EXPECT_EQ(pRow->m_pwThumbWheel->isEnabled(), nCase == 0);
        // In variance mode the widgets are disabled although IsEditable(true) still says yes, so
        // that answer follows the property and not the mode.
        EXPECT_EQ(pRow->IsEditable(true), nCase != 2);
    }
    g_bVarianceMode = false;
}

// The colour rows with the main window's picker: each opening records one step per object however
// many changes follow, and serves only the row that opened it.
class PropertyRowPickerTest : public MainWindowFixture
{
  protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // The picker belongs to the main window, so the window has to exist before a colour row is
        // pressed.
        m_pWindow = MakeMainWindow(false);
        m_pApp = std::make_unique<CRowRecordingApp>();
        m_pToolbox = std::make_unique<CScrollableToolbox>(nullptr);
        m_pToolbox->resize(420, 400);
        m_pToolbox->show();
    }
    void TearDown() override
    {
        // The picker can be null if no test opened it. An open one is hidden first, before the
        // rows it reports to are cleared.
        if (CMiniColorDialog* pPicker = m_pWindow->GetMiniColorDialog())
            pPicker->hide();
        // The order is the reverse of the setup: the rows go first, then the toolbox, the recorder
        // and the window, and the base class cleans up last.
        m_pToolbox->Clear();
        m_pToolbox.reset();
        m_pApp.reset();
        m_pWindow.reset();
        MainWindowFixture::TearDown();
    }
    // Does the work of the other fixture's MakeRow, but for objects passed in, so that two rows
    // can be bound to different pairs. The colours start as opaque black, which makes the results
    // of single channels easy to read.
    CGxiColor* MakeColourRow(CRowTestObject* pObjects, const char* szName)
    {
        std::vector<EyeProperty*> vProperties;
        for (int n = 0; n < 2; ++n)
        {
            EyeProperty* pProperty = pObjects[n].CreateProperty(szName, EyeProperty::eColor, true);
            pProperty->SetColor(0xFF000000u);
            vProperties.push_back(pProperty);
        }
        auto* pGroup = m_pToolbox->AcquirePooledRow<CGxiProperty>();
        pGroup->m_strName = QString("Group ") + szName;
        auto* pRow = m_pToolbox->AcquirePooledRow<CGxiColor>();
        pRow->m_strName = szName;
        pRow->SetProperties(vProperties);
        pGroup->AddChild(pRow);
        m_pToolbox->AddItem(pGroup);
        QImage cImage(8, 8, QImage::Format_ARGB32);
        QPainter cPainter(&cImage);
        m_pToolbox->Layout(true, &cPainter);
        return pRow;
    }
    std::unique_ptr<MainWindow> m_pWindow;
    std::unique_ptr<CRowRecordingApp> m_pApp;
    std::unique_ptr<CScrollableToolbox> m_pToolbox;
};

TEST_F(PropertyRowPickerTest, EachOpeningIsOneStepPerObjectAndServesOnlyItsRow)
{
    CRowTestObject aFirst[2];
    CRowTestObject aSecond[2];
    CGxiColor* pFirst = MakeColourRow(aFirst, "Tint");
    CGxiColor* pSecond = MakeColourRow(aSecond, "Shade");
    ASSERT_NE(pFirst->m_pMainWidget, nullptr);
    ASSERT_NE(pSecond->m_pMainWidget, nullptr);

    static_cast<CColorButton*>(pFirst->m_pMainWidget)->click();
    // The picker is fetched after the click, which is what opens it; the same dialog then serves
    // both rows.
    CMiniColorDialog* pPicker = m_pWindow->GetMiniColorDialog();
    ASSERT_NE(pPicker, nullptr);
    ASSERT_TRUE(pPicker->isVisible());
    EXPECT_EQ(pPicker->windowTitle().toStdString(), "Tint");
    // Several changes while the picker stays open: all objects follow, one step each.
    for (int nRed : {50, 120, 255})
        pPicker->m_pwRed->setValue(nRed);
    // Starting from black, red at 255 with green and blue at 0 gives 0xFF0000FF. Three changes on
    // two objects still make two steps and not six, because they belong to one opening.
    for (int n = 0; n < 2; ++n)
        EXPECT_EQ(aFirst[n].FindProperty("Tint")->GetColor(), 0xFF0000FFu);
    EXPECT_EQ(m_pApp->m_vUndo.size(), 2u);

    // Opened again for the other row while still open: only that row hears the changes.
    static_cast<CColorButton*>(pSecond->m_pMainWidget)->click();
    ASSERT_TRUE(pPicker->isVisible());
    EXPECT_EQ(pPicker->windowTitle().toStdString(), "Shade");
    // Green at 255 must give pure green on the second pair. If the picker had kept the red of the
    // first row instead of loading the second row's black, the result would be yellow.
    pPicker->m_pwGreen->setValue(255);
    for (int n = 0; n < 2; ++n)
    {
        EXPECT_EQ(aFirst[n].FindProperty("Tint")->GetColor(), 0xFF0000FFu);
        EXPECT_EQ(aSecond[n].FindProperty("Shade")->GetColor(), 0xFF00FF00u);
    }
    // The size is asserted because the next lines read entries 2 and 3, which would be out of
    // bounds in a shorter list. Their order follows that of the row's properties.
    ASSERT_EQ(m_pApp->m_vUndo.size(), 4u);
    EXPECT_EQ(m_pApp->m_vUndo[2].first, &aSecond[0]);
    EXPECT_EQ(m_pApp->m_vUndo[3].first, &aSecond[1]);
}

TEST(PropertyRowSliderTest, SliderRangesAndMappingFollowTheClampRange)
{
    CRowTestObject cObject;
    struct SRange
    {
        const char* szName;
        int32_t eType;
        float fMin, fMax;
        bool bSlider;
    };
    // Both ends must be finite for a slider; FLT_MAX or -FLT_MAX stands for an open end. An
    // Integer is refused even when its range is closed.
    const SRange aRanges[] = {
        {"Real closed", EyeProperty::eReal, -1.0f, 3.0f, true},
        {"Real open above", EyeProperty::eReal, -1.0f, FLT_MAX, false},
        {"Real open below", EyeProperty::eReal, -FLT_MAX, 3.0f, false},
        {"Integer closed", EyeProperty::eInteger, 0.0f, 10.0f, false},
    };
    for (const SRange& r : aRanges)
    {
        EyeProperty* pProperty = cObject.CreateProperty(r.szName, r.eType, true);
        pProperty->SetClamp(r.fMin, r.fMax);
        EXPECT_EQ(CGxiProperty::HasSliderRange(pProperty), r.bSlider) << r.szName;
    }

    struct SCurve
    {
        const char* szName;
        float fMin, fMax, fValue;
        bool bInteger;
        bool bSlider;
    };
    // For a curve the value counts too: 3 on the range 0..2 gives no slider, since no position
    // could show it. A curve of integer values is refused like an Integer.
    const SCurve aCurves[] = {
        {"inside", 0.0f, 2.0f, 1.0f, false, true},
        {"outside", 0.0f, 2.0f, 3.0f, false, false},
        {"integer valued", 0.0f, 2.0f, 1.0f, true, false},
        {"unbounded", -FLT_MAX, FLT_MAX, 1.0f, false, false},
    };
    for (const SCurve& c : aCurves)
    {
        CSplineProperty cCurve(c.szName, nullptr);
        cCurve.m_fValueMin = c.fMin;
        cCurve.m_fValueMax = c.fMax;
        cCurve.m_fValue = c.fValue;
        cCurve.m_bIntegerValued = c.bInteger;
        EXPECT_EQ(CGxiProperty::HasSliderRange(&cCurve), c.bSlider) << c.szName;
    }

    EyeProperty* pReal = cObject.CreateProperty("Mapped", EyeProperty::eReal, true);
    pReal->SetClamp(-1.0f, 3.0f);
    QSlider cSlider;
    // The mapping divides the range into 1000 parts, so the slider has to be set up this way
    // before either direction is used.
    cSlider.setRange(0, 1000);
    struct SPosition
    {
        double dValue;
        int nPosition;
    };
    // On the range -1..3 the position is (value + 1) / 4 * 1000: 1 gives 500, and 0.001 gives
    // 250.25, which lands on 250.
    for (const SPosition& p :
         {SPosition{-1.0, 0}, SPosition{1.0, 500}, SPosition{3.0, 1000}, SPosition{0.001, 250}})
    {
        pReal->SetReal(p.dValue);
        CGxiProperty::ValueToSlider(pReal, &cSlider);
        EXPECT_EQ(cSlider.value(), p.nPosition) << p.dValue;
        // The tooltip comes from the property and not from the slider, so it shows 0.001 where
        // position 250 alone would mean 0.
        EXPECT_EQ(cSlider.toolTip(), QString::number(pReal->GetReal(), 'g', 6));
    }
    cSlider.setValue(750);
    // Position 750 means -1 + 0.75 * 4 = 2. The call returns this value and also writes it to the
    // property, as the next line checks.
    EXPECT_FLOAT_EQ(CGxiProperty::SliderToValue(pReal, &cSlider), 2.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(pReal->GetReal()), 2.0f);
    // Integers have no slider mapping.
    EyeProperty* pInt = cObject.CreateProperty("Int", EyeProperty::eInteger, true);
    pInt->SetClamp(0, 10);
    pInt->SetInt(3);
    // The slider still stands at 750, yet the result is 0 and the stored 3 is left alone, so 0
    // here means "not mapped" and not a value to use.
    EXPECT_EQ(CGxiProperty::SliderToValue(pInt, &cSlider), 0.0f);
    EXPECT_EQ(pInt->GetInt(), 3);
}
} // namespace
