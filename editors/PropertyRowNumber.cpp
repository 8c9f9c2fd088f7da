// The number row: a choice list or a spin box with a randomize button, a slider or a thumb wheel.
#include "editors/PropertyRow.h"

#include "assets/Assets.h"
#include "eye/EyeProperty.h"
#include "eye/EyePropertyContainer.h"
#include "eye/EyeSysApp.h"
#include "model/graph/Generator.h"
#include "model/graph/GrovixBaseObject.h"
#include "model/graph/Node.h"
#include "model/tree/TreeModel.h"
#include "widgets/DragSpinBox.h"
#include "widgets/NoWheelComboBox.h"
#include "widgets/ThumbWheel.h"

#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QPalette>
#include <QPushButton>
#include <QSlider>
#include <algorithm>
#include <cstdlib>

namespace
{
// Both labels are plain entries at the end of a choice list; ComboChange tells them apart by their
// item data and does not look at the text.
const char* const c_szImportMaterial = "----Import new material----";
const char* const c_szImportMesh = "----Import new mesh----";
// These two sit in the list as item data beside real choice values, so no real choice may use
// them. ComboChange tests for them before it stores anything.
constexpr int c_nImportMaterial = -100;
constexpr int c_nImportMesh = -200;

// Tells a node's property from one held by another container. LoadValues tints a changed value
// only for nodes, so a generator's own numbers stay plain.
bool IsNodeValue(EyeProperty* pProperty)
{
    return dynamic_cast<CNode*>(pProperty->GetContainer()) != nullptr;
}
} // namespace

CGxiNumber::CGxiNumber() = default;

// Forgets the widgets without deleting them, so that a reused row does not reach for widgets that
// may by then serve another row.
void CGxiNumber::Reset()
{
    m_pwCombo = nullptr;
    m_pwSpinBox = nullptr;
    m_pwRandomize = nullptr;
    m_pwThumbWheel = nullptr;
    m_pwSlider = nullptr;
    CGxiProperty::Reset();
}

QWidget* CGxiNumber::GetFocusWidget()
{
    return m_pMainWidget;
}

// A row has at most one of these three side widgets, so at least two of the pushed pointers are
// null. Code that walks the list must expect null entries.
void CGxiNumber::CollectWidgets(std::vector<QWidget*>& vWidgets)
{
    CGxiProperty::CollectWidgets(vWidgets);
    vWidgets.push_back(m_pwRandomize);
    vWidgets.push_back(m_pwThumbWheel);
    vWidgets.push_back(m_pwSlider);
}

bool CGxiNumber::eventFilter(QObject* pObject, QEvent* pEvent)
{
    // The wheel never moves the slider: it scrolls the bar.
    if (pObject == m_pwSlider && pEvent->type() == QEvent::Wheel)
    {
        // Returning true keeps the event from the slider, and ignore() leaves it unaccepted so
        // that Qt offers it to the parent widget. With an accepted event the scrolling would stop
        // over the slider.
        pEvent->ignore();
        return true;
    }
    return CGxiProperty::eventFilter(pObject, pEvent);
}

// Chooses the widgets from the first property: a list if it has choices, otherwise a spin box with
// one companion. A randomize button takes precedence over a slider, and the thumb wheel serves
// values that have neither. The signals are connected before any value is loaded, so loading
// depends on m_bUpdating to keep the handlers quiet.
void CGxiNumber::CreateWidgets()
{
    EyeProperty* pProperty = GetProperty();
    if (pProperty->HasChoices())
    {
        m_pwCombo = Acquire<CNoWheelComboBox>();
        m_pMainWidget = m_pwCombo;
        connect(m_pwCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, &CGxiNumber::ComboChange);
    }
    else
    {
        m_pwSpinBox = AcquireValueSpinBox(pProperty->GetType() != EyeProperty::eReal);
        m_pMainWidget = m_pwSpinBox;
        connect(m_pwSpinBox, &QDoubleSpinBox::editingFinished, this, &CGxiNumber::EditingFinished);
        connect(m_pwSpinBox, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                &CGxiNumber::ValueChanged);

        auto* pObject = dynamic_cast<CGrovixBaseObject*>(pProperty->GetContainer());
        if (pObject != nullptr && pObject->HasRandomizeButton(pProperty))
        {
            m_pwRandomize = AcquireRandomizeButton();
            connect(m_pwRandomize, &QPushButton::clicked, this, &CGxiNumber::Randomize);
        }
        else if (HasSliderRange(pProperty))
        {
            m_pwSlider = AcquireValueSlider(0);
        }
        else
        {
            m_pwThumbWheel = Acquire<CThumbWheel>();
            connect(m_pwThumbWheel, &CThumbWheel::SignalValueChanged, this, &CGxiNumber::SlotThumbWheelMoved);
            connect(m_pwThumbWheel, &CThumbWheel::SignalStartSpin, this, &CGxiProperty::StartSpin);
            connect(m_pwThumbWheel, &CThumbWheel::SignalEndSpin, this, &CGxiProperty::EndSpin);
        }
    }
    ShowWidgets(true);
}

// Creates the widgets on the first call and afterwards just moves them. The values are reloaded on
// request or when the widgets are new, so a layout caused by scrolling need not touch them.
void CGxiNumber::PlaceWidgets(int nDepth, bool bRefresh)
{
    bool bValues = bRefresh;
    if (!BeginRefresh(nDepth, bValues))
        return;
    if (m_pMainWidget == nullptr)
    {
        CreateWidgets();
        // New widgets are still empty, so they must be loaded even if the caller asked for
        // placement alone.
        bValues = true;
    }
    QRect rcArea = ValueArea();
    if (m_pwRandomize != nullptr)
        rcArea.setRight(rcArea.right() - CScrollableToolbox::ScaledSize(24));
    const int nWidth = rcArea.width();
    // The main widget takes a third of the width, held between 100 and 140 pixels but not wider
    // than the area: 360 gives 120, 600 gives 140, 240 gives 100, and 80 gives 80. Without a side
    // widget it fills the whole area instead.
    const int u = std::min(std::clamp(nWidth / 3, 100, 140), nWidth);
    const bool bEnabled = ValueWidgetsEnabled();
    QWidget* pSide = m_pwSlider != nullptr ? static_cast<QWidget*>(m_pwSlider) : m_pwThumbWheel;
    QRect rcMain = rcArea;
    if (pSide != nullptr)
        rcMain.setLeft(rcArea.right() + 1 - u);
    m_pMainWidget->setGeometry(rcMain);
    m_pMainWidget->setEnabled(bEnabled);
    // Lowered so that the group header buttons, which raise themselves when placed, cover the rows
    // that scroll beneath them.
    m_pMainWidget->lower();
    if (pSide != nullptr)
    {
        // QRect edges are inclusive, so ending at right - u - 4 leaves a gap of four pixels before
        // the main widget, which starts at right + 1 - u.
        QRect rcSide(QPoint(rcArea.left(), rcArea.top()), QPoint(rcArea.right() - u - 4, rcArea.bottom()));
        if (pSide == m_pwThumbWheel)
            rcSide.adjust(0, 4, 0, -4);
        pSide->setGeometry(rcSide);
        // The side widget needs at least 16 pixels of its own. With u at 100 it shows from a width
        // of 120 and is hidden at 119.
        pSide->setVisible(nWidth - 20 >= u);
        pSide->setEnabled(bEnabled);
        pSide->lower();
    }
    if (m_pwRandomize != nullptr)
    {
        const int s = CScrollableToolbox::ScaledSize(24);
        // The button stands in the strip that was cut from rcArea above, so its left edge lies
        // beyond rcArea's right edge.
        m_pwRandomize->setGeometry(QRect(QPoint(rcArea.right() + 2, rcArea.top() - 1),
                                         QPoint(rcArea.right() + s - 2, rcArea.bottom() + 1)));
        m_pwRandomize->setEnabled(bEnabled);
        m_pwRandomize->lower();
    }
    if (bValues)
        LoadValues();
    // Cleared last, because the signals sent while the values load must still find it set.
    m_bUpdating = false;
}

// Fills the widgets from GetProperty() and picks the background from all bound properties. The
// caller must have m_bUpdating set: clear(), addItem(), setCurrentIndex() and setValue() emit
// change signals, and the handlers would write those passing states back to the properties.
void CGxiNumber::LoadValues()
{
    EyeProperty* pFirst = GetProperty();
    bool bHighlight = false;
    if (m_pwCombo != nullptr)
    {
        std::vector<std::string> vNames;
        std::vector<int32_t> vValues;
        pFirst->GetChoices(vNames, vValues);
        m_pwCombo->clear();
        const int32_t nCurrent = pFirst->GetInt();
        int nIndex = 0;
        for (size_t n = 0; n < vNames.size(); ++n)
        {
            // A name without a value of its own stands for its position: with three names and the
            // values 5 and 7, the third entry carries 2.
            const int32_t nValue = n < vValues.size() ? vValues[n] : static_cast<int32_t>(n);
            m_pwCombo->addItem(QString::fromStdString(vNames[n]), nValue);
            if (nValue == nCurrent)
                nIndex = static_cast<int>(n);
        }
        // A stored value that no entry offers is shown as itself rather than as the first entry.
        std::string strUnlisted;
        if (pFirst->GetUnlistedChoiceName(nCurrent, strUnlisted))
        {
            // The count before the insertion is the index the new entry will get.
            nIndex = m_pwCombo->count();
            m_pwCombo->addItem(QString::fromStdString(strUnlisted), nCurrent);
        }
        // Asset choices end with an entry that imports a new asset of the kind.
        const std::string& strName = pFirst->GetName();
        // The import entry comes after nIndex is settled and at the end, so it cannot shift the
        // current choice. A geometry name that also contains "Generation:" gets none.
        if (strName.find(":Material") != std::string::npos)
            m_pwCombo->addItem(c_szImportMaterial, c_nImportMaterial);
        else if (strName.find(":Geometry") != std::string::npos &&
                 strName.find("Generation:") == std::string::npos)
            m_pwCombo->addItem(c_szImportMesh, c_nImportMesh);
        m_pwCombo->setCurrentIndex(nIndex);
        // The first entry counts as the default, so a node's list is tinted when any other entry
        // is current. The number branches below use zero in the same way.
        bHighlight = IsNodeValue(pFirst) && nIndex != 0;
    }
    else if (m_pwSpinBox != nullptr)
    {
        if (pFirst->GetType() == EyeProperty::eInteger)
        {
            const int32_t nValue = pFirst->GetInt();
            m_pwSpinBox->setValue(nValue);
            bHighlight = IsNodeValue(pFirst) && nValue != 0;
        }
        else
        {
            const double dValue = pFirst->GetReal();
            m_pwSpinBox->setValue(dValue);
            bHighlight = IsNodeValue(pFirst) && dValue != 0.0;
        }
        if (m_pwSlider != nullptr)
            ValueToSlider(pFirst, m_pwSlider);
    }
    bool bDiffer = false;
    // Two reals are compared as reals; any other pairing goes through GetInt, so mixed types are
    // compared as whole numbers.
    for (EyeProperty* pProperty : m_vBoundProperties)
    {
        if (pProperty->GetType() == EyeProperty::eReal && pFirst->GetType() == EyeProperty::eReal)
            bDiffer = bDiffer || pProperty->GetReal() != pFirst->GetReal();
        else
            bDiffer = bDiffer || pProperty->GetInt() != pFirst->GetInt();
    }
    // Differing values win over the tint for a changed node value. The last branch sets an empty
    // style sheet because the widget keeps its earlier background across refreshes.
    if (bDiffer)
    {
        const QColor c = m_pToolbox->palette().color(QPalette::Disabled, QPalette::Window).darker(110);
        m_pMainWidget->setStyleSheet(
            QString::asprintf("background-color:rgb(%d,%d,%d);", c.red(), c.green(), c.blue()));
    }
    else if (bHighlight)
        m_pMainWidget->setStyleSheet(QString::asprintf("background-color:rgb(%d,%d,%d);", 124, 117, 88));
    else
        m_pMainWidget->setStyleSheet(QString());
}

// The argument is unused because EditingFinished reads the spin box itself. The m_bUpdating test
// also stops a recursion, since EditingFinished may set the box again to show the clamped value.
void CGxiNumber::ValueChanged(double /*dValue*/)
{
    if (m_bUpdating)
        return;
    // A drag applies every value at once; typed values wait for the end of editing.
    if (m_bSpinning)
        EditingFinished();
}

// The clamp comes before the cast because converting a double outside the range of int32_t is
// undefined in C++. The cast drops the fraction toward zero: 2.9 gives 2, -2.9 gives -2, and 3e9
// gives 2147483647.
int32_t CGxiNumber::RowInteger(double dValue)
{
    return static_cast<int32_t>(std::clamp(dValue, -2147483647.0, 2147483647.0));
}

// The single path by which this row writes a value. It returns true only if it wrote, and calls
// fnBeforeChange just before the write, while the object still holds its old state for undo. Types
// other than integer and real are left alone.
bool CGxiNumber::StoreValue(EyeProperty* pProperty, double dValue, const TBeforeChange& fnBeforeChange)
{
    // Compared with what the property keeps of the value.
    bool bChanges = false;
    // With a maximum of 100 and 100 stored, a request for 103 clamps to 100 and counts as no
    // change. For reals the stored value is narrowed to float first, so digits beyond that
    // precision do not count as a change.
    if (pProperty->GetType() == EyeProperty::eInteger)
        bChanges = pProperty->GetInt() != pProperty->ClampInt(RowInteger(dValue));
    else if (pProperty->GetType() == EyeProperty::eReal)
        bChanges = static_cast<float>(pProperty->GetReal()) != pProperty->ClampReal(dValue);
    else
        return false;
    // A value that clamps back to the stored one is not written: the setters compare the unclamped
    // value and would report a change (a thumb wheel held against the maximum recomputed the generator
    // at every move).
    if (!bChanges)
        return false;
    if (fnBeforeChange)
        fnBeforeChange(pProperty);
    if (pProperty->GetType() == EyeProperty::eInteger)
    {
        pProperty->SetInt(RowInteger(dValue));
        pProperty->GetInt();
    }
    else
    {
        pProperty->SetReal(dValue);
        pProperty->GetReal();
    }
    return true;
}

// Gives every bound property the same value from the spin box, then shows what the first one kept.
// It runs when typing ends and, through ValueChanged, at each step of a drag.
void CGxiNumber::EditingFinished()
{
    if (m_bUpdating || m_pwSpinBox == nullptr)
        return;
    const double v = m_pwSpinBox->value();
    const int32_t nTruncated = RowInteger(v);
    bool bAnyInteger = false;
    // A typed edit records the objects it changes; confirming an unchanged value records nothing, and
    // neither does a value beyond the range that the setter clamps back to the stored one.
    const TBeforeChange fnRecord = Recorder("property change");
    for (EyeProperty* pProperty : m_vBoundProperties)
    {
        bAnyInteger = bAnyInteger || pProperty->GetType() == EyeProperty::eInteger;
        StoreValue(pProperty, v, fnRecord);
    }
    NotifyModel();
    // Show what was stored (the setters clamp).
    m_bUpdating = true;
    EyeProperty* pFirst = GetProperty();
    if (bAnyInteger)
    {
        // The box is rewritten if the setter clamped or if a fraction was dropped. Typing 2.7
        // stores 2, which equals nTruncated, but 2.7 differs from 2, so the box changes to 2.
        if (nTruncated != pFirst->GetInt() || v != nTruncated)
            m_pwSpinBox->setValue(pFirst->GetInt());
    }
    else if (m_pwSpinBox->value() != pFirst->GetReal())
        m_pwSpinBox->setValue(pFirst->GetReal());
    if (m_pwSlider != nullptr)
        ValueToSlider(pFirst, m_pwSlider);
    m_bUpdating = false;
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestRedraw();
        g_pSysApp->RequestPropertyBarUpdate(false, false);
    }
}

// Moves each property from its own value, so selected objects keep their differences, unlike a
// typed value, which makes them equal. An integer 5 with -2 steps becomes 3; a real 1.50 with a
// move of 25 becomes 1.75.
void CGxiNumber::SlotThumbWheelMoved(int nValue)
{
    if (m_bUpdating || m_pwThumbWheel == nullptr)
        return;
    // An Integer moves by the whole steps the move crossed, a Real by a hundredth per pixel.
    const TBeforeChange fnRecord = Recorder("property change");
    const int nSteps = m_pwThumbWheel->m_nSteps;
    bool bChanged = false;
    for (EyeProperty* pProperty : m_vBoundProperties)
    {
        if (pProperty->GetType() == EyeProperty::eInteger)
        {
            // The sum is formed in double, so it cannot overflow near the integer limits;
            // RowInteger clamps it afterwards.
            if (nSteps != 0)
                bChanged |=
                    StoreValue(pProperty, static_cast<double>(pProperty->GetInt()) + nSteps, fnRecord);
            pProperty->GetInt();
        }
        else if (pProperty->GetType() == EyeProperty::eReal)
            bChanged |= StoreValue(pProperty, pProperty->GetReal() + nValue / 100.0, fnRecord);
    }
    // A wheel held against the end of the range changes nothing: the model, the view and the bar are
    // left as they are (each frame of a large tree takes long without a graphics card).
    if (!bChanged)
        return;
    NotifyModel();
    m_bUpdating = true;
    if (EyeProperty* pFirst = GetProperty(); pFirst != nullptr && m_pwSpinBox != nullptr)
        m_pwSpinBox->setValue(pFirst->GetType() == EyeProperty::eInteger ? pFirst->GetInt()
                                                                         : pFirst->GetReal());
    m_bUpdating = false;
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestRedraw();
        g_pSysApp->RequestPropertyBarUpdate(false, false);
    }
}

// The remainder gives 0 to 29999, before the property's own range applies: 65000 becomes 5000. The
// number is drawn once, ahead of the loop, which is what makes the objects agree.
void CGxiNumber::Randomize()
{
    if (m_bUpdating)
        return;
    // Every selected object receives the same seed.
    const int r = rand();
    const TBeforeChange fnRecord = Recorder("randomize");
    for (EyeProperty* pProperty : m_vBoundProperties)
        StoreValue(pProperty, r % 30000, fnRecord);
    NotifyModel();
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestPropertyBarUpdate(false, false);
        g_pSysApp->RequestRedraw();
    }
}

namespace
{
// The file the user picks, through the main window's remembered-folder dialog when there is one.
QString ChooseImportFile(QWidget* pParent, const QString& strCaption, const QString& strFilter)
{
    // Stays empty if there is no main window, if the call fails or if the user cancels;
    // ImportAsset treats all three as no file. The slot is found by name and argument types at run
    // time, so a renamed slot fails here without a compile error. The direct connection is needed
    // to have the result on return.
    QString strChosen;
    if (QObject* pMain = GetMainWindow())
        QMetaObject::invokeMethod(pMain, "GetOpenFileNameRemembered", Qt::DirectConnection,
                                  Q_RETURN_ARG(QString, strChosen), Q_ARG(QWidget*, pParent),
                                  Q_ARG(QString, strCaption), Q_ARG(QString, strFilter),
                                  Q_ARG(QString, QString()), Q_ARG(int, 0));
    return strChosen;
}

// Accepts a property of a generator or of one of its nodes. The result is null for other
// containers and for a generator without a tree model.
CAssets* AssetsOf(EyeProperty* pProperty)
{
    EyePropertyContainer* pContainer = pProperty->GetContainer();
    CGenerator* pGenerator = dynamic_cast<CGenerator*>(pContainer);
    if (pGenerator == nullptr)
        if (auto* pNode = dynamic_cast<CNode*>(pContainer))
            pGenerator = pNode->GetGenerator();
    return pGenerator != nullptr && pGenerator->GetTreeModel() != nullptr
               ? pGenerator->GetTreeModel()->GetAssets()
               : nullptr;
}
} // namespace

// Returns the new asset's id, or -1 if nothing was imported. The undo step is recorded after the
// file is chosen but before the library changes, so cancelling the dialog leaves no step behind.
int32_t CGxiNumber::ImportAsset(bool bMaterial)
{
    CAssets* pAssets = AssetsOf(GetProperty());
    if (pAssets == nullptr)
        return -1;
    const QString strFile =
        bMaterial ? ChooseImportFile(m_pToolbox, "Import Material",
                                     QString::fromStdString(CAssets::GetImageFileFilter()))
                  : ChooseImportFile(m_pToolbox, "Import Mesh", "Meshes (*.obj *.xml *.gxh);;All files (*)");
    if (strFile.isEmpty())
        return -1;
    const std::string strPath = strFile.toUtf8().toStdString();
    // The new asset belongs to the step of the choice that follows: undo takes both back.
    if (g_pSysApp != nullptr)
        g_pSysApp->AddUndo(pAssets, "property change", false);
    int32_t nId = -1;
    if (bMaterial)
    {
        nId = pAssets->AddMaterialFromTexture(strPath, false);
        if (nId < 0)
            EyePrintf(g_pSysApp, "<error> No material could be made from [%s]\n", strPath.c_str());
    }
    else
    {
        // The mesh must be in the library before its file can be loaded into it. The name loses
        // just the last suffix: "oak.leaf.obj" becomes "oak.leaf".
        const unsigned nIndex = pAssets->AddMesh(QFileInfo(strFile).completeBaseName().toStdString(), -1);
        CAssets::SMesh& rMesh = pAssets->GetMeshes()[nIndex];
        rMesh.m_vLods[0].m_strFilename = strPath;
        // A file that loads but yields no vertices counts as a failure too. rMesh refers to the
        // library's own entry, so its id is read here and it is not used after RemoveMesh.
        if (pAssets->LoadMeshFile(rMesh, 0) && !rMesh.m_vLods[0].m_vVertices.empty())
            nId = rMesh.m_nID;
        else
        {
            // Nothing half-made stays in the library.
            pAssets->RemoveMesh(nIndex);
            EyePrintf(g_pSysApp, "<error> The mesh file [%s] could not be read\n", strPath.c_str());
        }
    }
    if (nId >= 0)
        pAssets->RefreshModelChoices();
    return nId;
}

// Stores the item data of the chosen entry, not its position. Clearing the list reports index -1,
// which is ignored. An import entry is first turned into the id of the new asset and then stored
// like any other choice.
void CGxiNumber::ComboChange(int iItem)
{
    if (m_bUpdating || m_pwCombo == nullptr || iItem < 0)
        return;
    int x = m_pwCombo->itemData(iItem).toInt();
    if (x == c_nImportMaterial || x == c_nImportMesh)
    {
        x = ImportAsset(x == c_nImportMaterial);
        if (x < 0)
        {
            // Nothing imported: the list shows the stored choice again at once, and the bar is
            // rebuilt.
            m_bUpdating = true;
            // The list still stands on the import entry, which is no value of the property.
            LoadValues();
            m_bUpdating = false;
            if (g_pSysApp != nullptr)
                g_pSysApp->RequestPropertyBarUpdate(true, false);
            return;
        }
    }
    const TBeforeChange fnRecord = Recorder("property change");
    for (EyeProperty* pProperty : m_vBoundProperties)
        StoreValue(pProperty, x, fnRecord);
    NotifyModel();
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestPropertyBarUpdate(false, false);
        g_pSysApp->RequestRedraw();
    }
}
