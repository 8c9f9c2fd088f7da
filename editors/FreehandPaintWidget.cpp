/*
 * Shows the active tree window's freehand brush and paint settings as sliders, mode buttons and
 * channel boxes, and writes user changes back to that window's edit tools. The tools hold the
 * settings: UpdateGUI copies them into the widgets, and SaveGUI copies the widgets back and asks
 * for a redraw. The tools are looked up anew on each call, so the panel follows whichever window
 * is active, and without one these calls do nothing. m_bUpdating keeps the two directions apart,
 * because filling a widget fires the same signals as a user's edit.
 */
#include "editors/FreehandPaintWidget.h"
#include "editors/PropertyRow.h"
#include "eye/EyeSysApp.h"
#include "render/3dDisplaySystem.h"
#include "render/EditTools.h"
#include "render/TreeWindow.h"
#include "widgets/ColorButton.h"
#include "widgets/DragSpinBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

// Null both when there is no application object and when the active display system is of another
// kind, since dynamic_cast gives null in either case.
CTreeWindow* FreehandTreeWindow()
{
    return g_pSysApp != nullptr ? dynamic_cast<CTreeWindow*>(g_pSysApp->GetActiveDisplaySystem()) : nullptr;
}

// Callers must test the result for null and should not keep it, as the active window can change
// between calls.
CEditTools* FreehandEditTools()
{
    CTreeWindow* pWindow = FreehandTreeWindow();
    return pWindow != nullptr && pWindow->Get3dDisplaySystem() != nullptr
               ? pWindow->Get3dDisplaySystem()->GetEditTools()
               : nullptr;
}

namespace
{
// Rounds a fraction to the nearest slider step, by adding a half before truncating. With Qt's
// default maximum of 99, 0.5 gives 49.5 + 0.5 = 50. The scale assumes the slider starts at 0.
int SliderPosition(const QSlider* pSlider, float fValue)
{
    return int(std::trunc(float(pSlider->maximum()) * fValue + 0.5f));
}

// Inverse of SliderPosition up to the rounding: position 50 of 99 reads back as about 0.505, not
// 0.5. A maximum of 0 yields 0 instead of a division by zero.
float SliderValue(const QSlider* pSlider)
{
    return pSlider->maximum() > 0 ? float(pSlider->value()) / float(pSlider->maximum()) : 0.0f;
}
} // namespace

CFreehandPaintWidget::CFreehandPaintWidget(QWidget* pParent) : QWidget(pParent)
{
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setSpacing(4);
    pLayout->setContentsMargins(0, 0, 0, 0);

    auto* pBrushGroup = new QGroupBox("Brush", this);
    pBrushGroup->setObjectName("m_pwBrushGroup");
    auto* pGrid = new QGridLayout(pBrushGroup);
    pGrid->setSpacing(4);
    pGrid->setContentsMargins(4, 4, 4, 4);
    auto AddSlider = [&](int nRow, const char* szLabel, const char* szLabelName, const char* szName)
    {
        auto* pLabel = new QLabel(szLabel, pBrushGroup);
        pLabel->setObjectName(szLabelName);
        pLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* pSlider = new QSlider(Qt::Horizontal, pBrushGroup);
        pSlider->setObjectName(szName);
        pGrid->addWidget(pLabel, nRow, 0);
        pGrid->addWidget(pSlider, nRow, 1);
        return pSlider;
    };
    m_pwBrushSize = AddSlider(0, "Size", "label", "m_pwBrushSize");
    m_pwBrushFalloff = AddSlider(1, "Falloff", "label_2", "m_pwBrushFalloff");
    m_pwBrushStrength = AddSlider(2, "Strength", "label_3", "m_pwBrushStrength");
    pLayout->addWidget(pBrushGroup);

    auto* pToolGroup = new QGroupBox("Actions", this);
    pToolGroup->setObjectName("m_pwToolGroup");
    auto* pForm = new QFormLayout(pToolGroup);
    pForm->setHorizontalSpacing(7);
    pForm->setVerticalSpacing(4);
    pForm->setContentsMargins(4, 4, 4, 4);
    auto* pModes = new QButtonGroup(this);
    // Exclusive, so checking one mode releases the others and a click on the checked one cannot
    // leave the group without a mode.
    pModes->setExclusive(true);
    auto MakeMode = [&](const char* szText, const char* szName)
    {
        auto* pButton = new QPushButton(szText, pToolGroup);
        pButton->setObjectName(szName);
        pButton->setCheckable(true);
        // Inside a dialog, push buttons are auto-default, and Enter could then trigger one and
        // switch the mode.
        pButton->setAutoDefault(false);
        pButton->setDefault(false);
        pModes->addButton(pButton);
        return pButton;
    };
    m_pwPlusMinusCheck = MakeMode("+/-", "m_pwPlusMinusCheck");
    m_pwSetCheck = MakeMode("Set", "m_pwSetCheck");
    m_pwSmoothCheck = MakeMode("Smooth", "m_pwSmoothCheck");

    auto* pChannels = new QHBoxLayout();
    m_pwRGB = new QLabel("RGB", pToolGroup);
    m_pwRGB->setObjectName("m_pwRGB");
    pChannels->addWidget(m_pwRGB);
    m_pwR = new QCheckBox(pToolGroup);
    m_pwR->setObjectName("m_pwR");
    m_pwG = new QCheckBox(pToolGroup);
    m_pwG->setObjectName("m_pwG");
    m_pwB = new QCheckBox(pToolGroup);
    m_pwB->setObjectName("m_pwB");
    for (QCheckBox* pBox : {m_pwR, m_pwG, m_pwB})
        pChannels->addWidget(pBox);
    pChannels->addStretch(1);
    pForm->addRow(m_pwPlusMinusCheck, pChannels);

    auto* pSetRow = new QHBoxLayout();
    m_pwSetValue = new CDoubleSpinBox(pToolGroup);
    m_pwSetValue->setObjectName("m_pwSetValue");
    m_pwSetValue->setDecimals(3);
    m_pwSetValue->setRange(-100.0, 100.0);
    m_pwSetValue->setSingleStep(0.001);
    m_pwSetValue->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
    m_pwSetColor = new CColorButton(pToolGroup);
    m_pwSetColor->setObjectName("m_pwSetColor");
    pSetRow->addWidget(m_pwSetValue, 1);
    pSetRow->addWidget(m_pwSetColor, 1);
    pForm->addRow(m_pwSetCheck, pSetRow);
    pForm->addRow(m_pwSmoothCheck);
    m_pwClear = new QPushButton("Clear", pToolGroup);
    m_pwClear->setObjectName("m_pwClear");
    m_pwClear->setAutoDefault(false);
    pForm->addRow(m_pwClear);
    pLayout->addWidget(pToolGroup);
    pLayout->addStretch(1);

    for (QSlider* pSlider : {m_pwBrushSize, m_pwBrushFalloff, m_pwBrushStrength})
        connect(pSlider, &QSlider::valueChanged, this, qOverload<int>(&CFreehandPaintWidget::SaveGUI));
    // The list type is spelled out because push buttons and check boxes have no common type the
    // compiler could deduce.
    for (QAbstractButton* pButton : std::initializer_list<QAbstractButton*>{
             m_pwPlusMinusCheck, m_pwSmoothCheck, m_pwSetCheck, m_pwR, m_pwG, m_pwB})
        connect(pButton, &QAbstractButton::toggled, this, qOverload<bool>(&CFreehandPaintWidget::SaveGUI));
    connect(m_pwSetValue, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            qOverload<double>(&CFreehandPaintWidget::SaveGUI));
    connect(m_pwClear, &QPushButton::clicked, this, &CFreehandPaintWidget::ClearButton);
    connect(m_pwSetColor, &QPushButton::clicked, this, &CFreehandPaintWidget::SetColorClicked);
    // Starts with the single number field; the owner switches to colour mode where the painted
    // value is a colour.
    SetColorMode(false);
    UpdateGUI();
}

// Only visibility changes here. SaveGUI still sends the number, the colour and the channels,
// hidden or not.
void CFreehandPaintWidget::SetColorMode(bool bColor)
{
    m_pwSetValue->setVisible(!bColor);
    for (QWidget* pWidget : std::initializer_list<QWidget*>{m_pwRGB, m_pwR, m_pwG, m_pwB, m_pwSetColor})
        pWidget->setVisible(bColor);
}

void CFreehandPaintWidget::UpdateGUI()
{
    CEditTools* pTools = FreehandEditTools();
    if (pTools == nullptr)
        return;
    // Without this flag the first setValue would run SaveGUI, which would write the old positions
    // of the widgets not yet filled over the tools' settings.
    m_bUpdating = true;
    m_pwBrushSize->setValue(SliderPosition(m_pwBrushSize, pTools->GetBrushSize()));
    m_pwBrushFalloff->setValue(SliderPosition(m_pwBrushFalloff, pTools->GetBrushFalloff()));
    m_pwBrushStrength->setValue(SliderPosition(m_pwBrushStrength, pTools->GetBrushStrength()));
    const uint32_t uiMode = pTools->GetPaintMode();
    // Qt ignores unchecking the checked button of an exclusive group, so the old mode is released
    // only when the new one is checked. Going from add to set, this line has no effect and the
    // m_pwSetCheck line clears it.
    m_pwPlusMinusCheck->setChecked(uiMode == CEditTools::ePaintAdd);
    m_pwSmoothCheck->setChecked(uiMode == CEditTools::ePaintSmooth);
    m_pwSetCheck->setChecked(uiMode == CEditTools::ePaintSet);
    m_pwSetValue->setValue(double(pTools->GetPaintSetValue()));
    m_pwSetColor->SetColor(QColor::fromRgbF(double(pTools->GetPaintSetColor(0)),
                                            double(pTools->GetPaintSetColor(1)),
                                            double(pTools->GetPaintSetColor(2))));
    // Bit 0 is red, bit 1 green and bit 2 blue, so 5 checks R and B. SaveGUI packs the same
    // layout.
    const uint32_t uiChannels = pTools->GetPaintColorChannels();
    m_pwR->setChecked((uiChannels & 1u) != 0);
    m_pwG->setChecked((uiChannels & 2u) != 0);
    m_pwB->setChecked((uiChannels & 4u) != 0);
    m_bUpdating = false;
}

// Sends the whole panel whichever widget changed, so each widget must already hold a valid value.
void CFreehandPaintWidget::SaveGUI()
{
    CEditTools* pTools = FreehandEditTools();
    if (m_bUpdating || pTools == nullptr)
        return;
    pTools->SetBrushSize(SliderValue(m_pwBrushSize));
    pTools->SetBrushFalloff(SliderValue(m_pwBrushFalloff));
    pTools->SetBrushStrength(SliderValue(m_pwBrushStrength));
    if (m_pwPlusMinusCheck->isChecked())
        pTools->SetPaintMode(CEditTools::ePaintAdd);
    if (m_pwSmoothCheck->isChecked())
        pTools->SetPaintMode(CEditTools::ePaintSmooth);
    if (m_pwSetCheck->isChecked())
        pTools->SetPaintMode(CEditTools::ePaintSet);
    pTools->SetPaintSetValue(float(m_pwSetValue->value()));
    pTools->SetPaintColorChannels((m_pwR->isChecked() ? 1u : 0u) | (m_pwG->isChecked() ? 2u : 0u) |
                                  (m_pwB->isChecked() ? 4u : 0u));
    const QColor& cColor = m_pwSetColor->GetColor();
    pTools->SetPaintSetColor(float(cColor.redF()), float(cColor.greenF()), float(cColor.blueF()));
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->UpdateToolHover();
        g_pSysApp->RequestRedraw();
    }
}

void CFreehandPaintWidget::ClearButton()
{
    CEditTools* pTools = FreehandEditTools();
    if (m_bUpdating || pTools == nullptr)
        return;
    pTools->ClearPaintLayer();
}

void CFreehandPaintWidget::SetColorClicked()
{
    QObject* pMain = GetMainWindow();
    if (m_bUpdating || pMain == nullptr || FreehandEditTools() == nullptr)
        return;
    // The slot travels as text, so renaming ColorChanged or changing its parameter still compiles
    // but breaks the link at run time.
    const char* szSlot = SLOT(ColorChanged(QColor));
    // Called by name, so this file needs no main window header. The direct connection runs the
    // call before returning, while the arguments are still alive.
    QMetaObject::invokeMethod(pMain, "ShowMiniColorDialog", Qt::DirectConnection, Q_ARG(QString, QString()),
                              Q_ARG(QColor, m_pwSetColor->GetColor()), Q_ARG(QObject*, this),
                              Q_ARG(const char*, szSlot),
                              Q_ARG(QPoint, m_pwSetColor->mapToGlobal(m_pwSetColor->rect().bottomLeft())));
}

void CFreehandPaintWidget::ColorChanged(QColor cColor)
{
    if (m_bUpdating)
        return;
    m_pwSetColor->SetColor(cColor);
    // Setting the button's colour is not connected to SaveGUI, so the new colour must be pushed to
    // the tools explicitly.
    SaveGUI();
}
