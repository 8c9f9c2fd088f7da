/*
 * Runs the dock that edits the plain materials of a tree's library. SetModel binds the library,
 * RefreshControls copies the current record into the widgets, and the widgets' slots write the
 * user's edits back. A slot checks CanEdit, records an undo step, changes the record and then asks
 * the model to recompute or redraw. m_bUpdating is set during a refresh, so that the signals of
 * the widgets being filled are not taken for edits. Records live in a vector and can move, so
 * Current() is looked up afresh, and the event filter points the previews to the new address
 * before they paint.
 */
#include "platform/QtOpenGL.h"

#include "editors/AssetMaterialPane.h"

#include "editors/AssetPaneCommon.h"
#include "editors/CurveEditorDialog.h"
#include "editors/CurveThumbnailButton.h"
#include "editors/MapDialog.h"
#include "editors/OpenGLPreview.h"
#include "editors/UVMeshDialog.h"
#include "eye/EyeBezierSpline.h"
#include "eye/EyeImage.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "eye/EyeXMLStreamWriter.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/AssetDrop.h"
#include "model/tree/TreeModel.h"
#include "widgets/ClickAwayDialog.h"
#include "widgets/ColorButton.h"
#include "widgets/DragSpinBox.h"
#include "widgets/MiniColorDialog.h"
#include "widgets/NoWheelComboBox.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The form's layouts: spacing 4, margins 4, 2, 4, 4.
template <class TLayout> TLayout* FormLayout(QWidget* pParent)
{
    auto* pLayout = new TLayout(pParent);
    pLayout->setSpacing(4);
    pLayout->setContentsMargins(4, 2, 4, 4);
    // setLabelAlignment exists in QFormLayout alone. With if constexpr the call is dropped for the
    // box layouts; a plain if would not compile for them.
    if constexpr (std::is_same_v<TLayout, QFormLayout>)
        pLayout->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return pLayout;
}

QLabel* RowLabel(const char* szText, const char* szObjectName, QWidget* pParent)
{
    auto* pLabel = new QLabel(szText, pParent);
    pLabel->setObjectName(szObjectName);
    return pLabel;
}

// The entries are added before the caller connects the signals, so the first entry becoming
// current calls no slot. Where the index is stored in the material, the order of the entries is
// part of the saved data.
CNoWheelComboBox* Combo(const char* szObjectName, const QStringList& astrEntries, QWidget* pParent)
{
    auto* pCombo = new CNoWheelComboBox(pParent);
    pCombo->setObjectName(szObjectName);
    pCombo->addItems(astrEntries);
    return pCombo;
}

CDoubleSpinBox* SpinBox(const char* szObjectName, double dMaximum, QWidget* pParent)
{
    auto* pSpin = new CDoubleSpinBox(pParent);
    pSpin->setObjectName(szObjectName);
    pSpin->setDecimals(3);
    pSpin->setSingleStep(0.001);
    // Only the maximum is set; the minimum stays as the constructor of the box leaves it.
    pSpin->setMaximum(dMaximum);
    return pSpin;
}

QColor ToColor(const EyeVec3& v)
{
    // fromRgbF expects components from 0 to 1, while a stored colour may lie outside. A component
    // of 1.5 is shown as 1.0 and -0.2 as 0.0; the record keeps its own value.
    return QColor::fromRgbF(std::clamp(double(v[0]), 0.0, 1.0), std::clamp(double(v[1]), 0.0, 1.0),
                            std::clamp(double(v[2]), 0.0, 1.0));
}
} // namespace

// The form must exist before RefreshControls touches it. With no model bound yet, that first
// refresh leaves the contents disabled; the preview and the map tiles are made later by SetModel.
CAssetMaterialPane::CAssetMaterialPane(QWidget* pParent) : QDockWidget(pParent)
{
    SetName("Material");
    BuildForm();
    m_pSeasonCurve = AddSplineProperty(this, "SeasonCurve");
    m_pSeasonCurve->SetCurveOptions(false, true);
    RefreshControls();
}

CAssetMaterialPane::~CAssetMaterialPane()
{
    // An open curve editor lets go of the season curve before the container deletes it.
    for (QWidget* pWidget : QApplication::topLevelWidgets())
        if (auto* pDialog = qobject_cast<CSplineEditorDialog*>(pWidget))
            if (pDialog->GetProperties().count(m_pSeasonCurve) != 0)
                pDialog->hide();
}

EyeGuid CAssetMaterialPane::GetClassGuid() const
{
    static const unsigned char c_aBytes[16] = {0x63, 0x7b, 0x1f, 0xe3, 0x99, 0xe7, 0x05, 0x41,
                                               0x9a, 0xee, 0xee, 0x7f, 0x8e, 0xd4, 0x22, 0x0e};
    return EyeGuid::FromBytes(c_aBytes);
}

std::string CAssetMaterialPane::GetClassName() const
{
    return "MaterialPane";
}

void CAssetMaterialPane::BuildForm()
{
    setObjectName("AssetMaterialPane");
    setWindowTitle("Materials");
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    resize(446, 613);

    m_pContents = new QWidget(this);
    m_pContents->setObjectName("dockWidgetContents");
    auto* pMain = new QVBoxLayout(m_pContents);
    pMain->setObjectName("verticalLayout");
    pMain->setSpacing(4);
    pMain->setContentsMargins(4, 2, 4, 4);

    // The header, with the menu in menu order and the number each action carries.
    m_pwAddSpecial = new QPushButton(m_pContents);
    m_pwAddSpecial->setObjectName("m_pwAddSpecial");
    m_pwAddSpecial->setFixedSize(25, 23);
    m_pwAddSpecial->setLayoutDirection(Qt::RightToLeft);
    m_pwAddSpecial->setToolTip("Broswe for a material and add it to the list automatically.");
    // The number beside each entry is what slotCopyPaste and GetCopyPasteAction go by, so the
    // entries can be reordered without a change to either.
    const SAssetPaneHeader sHeader =
        BuildAssetPaneHeader(m_pContents, pMain, Qt::OpenHandCursor, m_pwAddSpecial,
                             {{"Copy", eCopy},
                              {"Paste", ePaste},
                              {"Paste new", ePasteNew},
                              {"Paste map adjustments", ePasteMapAdjustments},
                              {"Duplicate", eDuplicate}},
                             this);
    m_pwDrag = sHeader.m_pwDrag;
    m_pwNameCombo = sHeader.m_pwNameCombo;
    m_pwAddRemove = sHeader.m_pwAddRemove;
    m_pwCopyPaste = sHeader.m_pwCopyPaste;
    // All the actions lead to one slot, which tells them apart by the data of the sender.
    for (size_t i = 0; i < sHeader.m_vCopyPaste.size(); ++i)
    {
        m_apCopyPaste[i] = sHeader.m_vCopyPaste[i];
        connect(m_apCopyPaste[i], &QAction::triggered, this, &CAssetMaterialPane::slotCopyPaste);
    }

    // The settings tab.
    m_pSettingsTabs = new QTabWidget(m_pContents);
    m_pSettingsTabs->setObjectName("m_pSettingsTabs");
    auto* pSettings = new QWidget;
    pSettings->setObjectName("Settings");
    auto* pColumns = FormLayout<QHBoxLayout>(pSettings);
    auto* pLeft = new QVBoxLayout;
    pLeft->setSpacing(4);
    auto* pRight = new QVBoxLayout;
    pRight->setSpacing(4);
    pColumns->addLayout(pLeft, 1);
    pColumns->addLayout(pRight, 1);

    auto* pMainGroup = new QGroupBox("Main", pSettings);
    pMainGroup->setObjectName("groupBox");
    auto* pMainForm = FormLayout<QFormLayout>(pMainGroup);
    m_pwTwoSided = new QCheckBox(pMainGroup);
    m_pwTwoSided->setObjectName("m_pwTwoSided");
    QLabel* pTwoSidedLabel = RowLabel("Two-sided", "label", pMainGroup);
    pTwoSidedLabel->setToolTip("Face culling.");
    pMainForm->addRow(pTwoSidedLabel, m_pwTwoSided);
    m_pwSeason = new CSplineButton(pMainGroup);
    m_pwSeason->setObjectName("CurveButton");
    m_pwSeason->setMinimumSize(60, 22);
    m_pwSeason->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_pwSeason->setToolTip("How strongly the material shows through the seasons (0 to 1 over the year); "
                           "click to edit the curve.");
    pMainForm->addRow(RowLabel("Season", "label_4", pMainGroup), m_pwSeason);
    pLeft->addWidget(pMainGroup, 1);

    auto* pVariationGroup = new QGroupBox("Variations", pSettings);
    pVariationGroup->setObjectName("groupBox_4");
    auto* pVariationForm = FormLayout<QFormLayout>(pVariationGroup);
    auto* pSwatches = new QHBoxLayout;
    pSwatches->setSpacing(4);
    for (int i = 0; i < 3; ++i)
    {
        m_apVariations[i] = new CColorButton(pVariationGroup, QColor(128, 128, 128));
        m_apVariations[i]->setObjectName(QString("m_pVariation%1").arg(i + 1));
        pSwatches->addWidget(m_apVariations[i]);
        // A pasted colour goes straight to the change slot, while a click first opens the picker,
        // which then calls the same slot. VariationColorChanged uses the sender to tell the two
        // apart.
        connect(m_apVariations[i], &CColorButton::pasteColor, this,
                &CAssetMaterialPane::VariationColorChanged);
        connect(m_apVariations[i], &CColorButton::clicked, this, &CAssetMaterialPane::VariationColorClicked);
        m_apVariations[i]->setToolTip("A colour the material's instances vary towards; click to choose it.");
    }
    pVariationForm->addRow(pSwatches);
    m_pVariationAmount = new QSlider(Qt::Horizontal, pVariationGroup);
    m_pVariationAmount->setObjectName("m_pVariationAmount");
    // The slider holds the square of the stored amount in ten-thousandths: position 2500 stands
    // for 0.25, which is stored as 0.5.
    m_pVariationAmount->setRange(0, 10000);
    pVariationForm->addRow(RowLabel("Amount", "label_13", pVariationGroup), m_pVariationAmount);
    pLeft->addWidget(pVariationGroup);

    auto* pBackGroup = new QGroupBox("Back", pSettings);
    pBackGroup->setObjectName("m_pBackGroup");
    auto* pBackForm = FormLayout<QFormLayout>(pBackGroup);
    m_pBackMaterial = Combo("m_pBackMaterial", {}, pBackGroup);
    pBackForm->addRow(RowLabel("Material", "m_pBackColorLabel", pBackGroup), m_pBackMaterial);
    m_pBackSpacing = SpinBox("m_pBackSpacing", 99.99, pBackGroup);
    // Set before its signal is connected near the end of this method, so the initial value is not
    // taken for an edit.
    m_pBackSpacing->setValue(1.0);
    pBackForm->addRow(RowLabel("Spacing", "m_pBackGlossLabel", pBackGroup), m_pBackSpacing);
    pLeft->addWidget(pBackGroup);

    auto* pAtlasGroup = new QGroupBox("Atlas", pSettings);
    pAtlasGroup->setObjectName("groupBox_5");
    auto* pAtlasForm = FormLayout<QFormLayout>(pAtlasGroup);
    m_pwUnwrapScale = SpinBox("m_pwUnwrapScale", 99.99, pAtlasGroup);
    QLabel* pScaleLabel = RowLabel("Scale", "label_7", pAtlasGroup);
    // The casts give the braced list one element type; a label pointer and a spin box pointer
    // together would not let the compiler deduce it.
    for (QWidget* pWidget : {static_cast<QWidget*>(pScaleLabel), static_cast<QWidget*>(m_pwUnwrapScale)})
        pWidget->setToolTip("Scale the size of this material in unwrapped maps.");
    pAtlasForm->addRow(pScaleLabel, m_pwUnwrapScale);
    // The index is stored as the material's m_nAtlas, so new entries belong at the end.
    m_pAtlas = Combo("m_pAtlas", {"Default", "Force in", "Force out"}, pAtlasGroup);
    pAtlasForm->addRow(RowLabel("Handling", "m_pAtlasLabel", pAtlasGroup), m_pAtlas);
    m_pAtlasName = new QLineEdit(pAtlasGroup);
    m_pAtlasName->setObjectName("m_pAtlasName");
    pAtlasForm->addRow(RowLabel("Name", "label_3", pAtlasGroup), m_pAtlasName);
    pRight->addWidget(pAtlasGroup, 1);

    auto* pOtherGroup = new QGroupBox("Other", pSettings);
    pOtherGroup->setObjectName("groupBox_2");
    auto* pOtherForm = FormLayout<QFormLayout>(pOtherGroup);
    // The index is stored as m_eResolution: "Default" is 0, "2048" is 3 and "256" is 6. Putting an
    // entry in the middle would change the meaning of stored materials.
    m_pwResolutionCombo = Combo("m_pwResolutionCombo",
                                {"Default", "Original", "4096", "2048", "1024", "512", "256"}, pOtherGroup);
    m_pwResolutionCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    pOtherForm->addRow(RowLabel("Max resolution", "label_12", pOtherGroup), m_pwResolutionCombo);
    m_pwUserData = new QLineEdit(pOtherGroup);
    m_pwUserData->setObjectName("m_pwUserData");
    QLabel* pUserDataLabel = RowLabel("User data", "m_pwUserDataLabel", pOtherGroup);
    for (QWidget* pWidget : {static_cast<QWidget*>(pUserDataLabel), static_cast<QWidget*>(m_pwUserData)})
        pWidget->setToolTip("String associated with this material that can be retrieved via the SDK.");
    pOtherForm->addRow(pUserDataLabel, m_pwUserData);
    m_pMakeNewGroup = new QPushButton("Make New Set...", pOtherGroup);
    m_pMakeNewGroup->setObjectName("m_pMakeNewGroup");
    pOtherForm->addRow(m_pMakeNewGroup);
    pRight->addWidget(pOtherGroup, 1);

    m_pSettingsTabs->addTab(pSettings, "Settings");

    // The cut-out meshes tab.
    auto* pMeshes = new QWidget;
    pMeshes->setObjectName("Meshes");
    auto* pMeshesLayout = FormLayout<QVBoxLayout>(pMeshes);
    auto* pMeshesTop = new QHBoxLayout;
    pMeshesTop->setSpacing(4);
    m_pAddMeshButton = new QPushButton("Add", pMeshes);
    m_pAddMeshButton->setObjectName("m_pAddMeshButton");
    pMeshesTop->addWidget(m_pAddMeshButton);
    pMeshesTop->addStretch(1);
    pMeshesTop->addWidget(RowLabel("Unwrap", "label_2", pMeshes));
    m_pUnwrapAction = Combo("m_pUnwrapAction", {"Share", "Separate"}, pMeshes);
    pMeshesTop->addWidget(m_pUnwrapAction);
    pMeshesLayout->addLayout(pMeshesTop);
    auto* pMeshScroll = new QScrollArea(pMeshes);
    pMeshScroll->setObjectName("m_pMeshScroll");
    pMeshScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pMeshScroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    pMeshScroll->setWidgetResizable(true);
    pMeshScroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pMeshScrollContents = new QWidget;
    m_pMeshScrollContents->setObjectName("m_pMeshScrollContents");
    // The layout starts empty. RefreshCutoutRows fetches it back through layout() and takes every
    // item in it for a row, so a spacer or a heading must not be added here.
    FormLayout<QVBoxLayout>(m_pMeshScrollContents)->setAlignment(Qt::AlignTop);
    pMeshScroll->setWidget(m_pMeshScrollContents);
    pMeshesLayout->addWidget(pMeshScroll, 1);
    m_pSettingsTabs->addTab(pMeshes, "Cutouts/Meshes");

    // The UV areas tab.
    auto* pUVs = new QWidget;
    pUVs->setObjectName("UVAreas");
    auto* pUVsLayout = FormLayout<QVBoxLayout>(pUVs);
    auto* pUVsTop = new QHBoxLayout;
    pUVsTop->setSpacing(4);
    m_pAddUVButton = new QPushButton("Add", pUVs);
    m_pAddUVButton->setObjectName("m_pAddUVButton");
    pUVsTop->addWidget(m_pAddUVButton);
    pUVsTop->addStretch(1);
    auto* pLoadUVs = new QPushButton("Import...", pUVs);
    pLoadUVs->setObjectName("m_pLoadUVs");
    pUVsTop->addWidget(pLoadUVs);
    auto* pSaveUVs = new QPushButton("Export...", pUVs);
    pSaveUVs->setObjectName("m_pSaveUVs");
    pUVsTop->addWidget(pSaveUVs);
    connect(pLoadUVs, &QPushButton::clicked, this, &CAssetMaterialPane::LoadUVs);
    connect(pSaveUVs, &QPushButton::clicked, this, &CAssetMaterialPane::SaveUVs);
    pUVsLayout->addLayout(pUVsTop);
    auto* pUVScroll = new QScrollArea(pUVs);
    pUVScroll->setObjectName("m_pUVScroll");
    pUVScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pUVScroll->setWidgetResizable(true);
    m_pUVScrollContents = new QWidget;
    m_pUVScrollContents->setObjectName("m_pUVScrollContents");
    // Holds rows and nothing else, like the list of cut-out meshes: FindRow and RefreshUVRows use
    // an item's position as the index of the UV area.
    FormLayout<QVBoxLayout>(m_pUVScrollContents)->setAlignment(Qt::AlignTop);
    pUVScroll->setWidget(m_pUVScrollContents);
    pUVsLayout->addWidget(pUVScroll, 1);
    m_pSettingsTabs->addTab(pUVs, "UV Areas");
    connect(m_pAddUVButton, &QPushButton::clicked, this, &CAssetMaterialPane::AddUV);
    pMain->addWidget(m_pSettingsTabs);
    // The map tiles, placed by LayoutMapTiles.
    m_pMapsScroll = new QScrollArea(m_pContents);
    m_pMapsScroll->setObjectName("m_pMapsScroll");
    m_pMapsScroll->setWidgetResizable(true);
    auto* pMapsContents = new QWidget;
    pMapsContents->setObjectName("scrollAreaWidgetContents");
    auto* pMapsLayout = new QVBoxLayout(pMapsContents);
    pMapsLayout->setSpacing(0);
    pMapsLayout->setContentsMargins(0, 0, 0, 0);
    m_pMaps = new QWidget(pMapsContents);
    m_pMaps->setObjectName("m_pMaps");
    m_pMaps->setMinimumSize(10, 10);
    pMapsLayout->addWidget(m_pMaps);
    m_pMapsScroll->setWidget(pMapsContents);
    pMain->addWidget(m_pMapsScroll, 1);
    setWidget(m_pContents);

    // Most signals are connected here at the end, after the widgets have their entries and first
    // values.
    connect(m_pwNameCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CAssetMaterialPane::NameComboChange);
    connect(m_pwDrag, &QPushButton::pressed, this, &CAssetMaterialPane::Drag);
    connect(m_pwAddRemove, &QPushButton::clicked, this, &CAssetMaterialPane::AddRemove);
    connect(m_pwAddSpecial, &QPushButton::clicked, this, &CAssetMaterialPane::AddSpecial);
    connect(m_pwUserData, &QLineEdit::editingFinished, this, &CAssetMaterialPane::UserData);
    connect(m_pwTwoSided, &QCheckBox::toggled, this, &CAssetMaterialPane::TwoSidedToggled);
    connect(m_pwUnwrapScale, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &CAssetMaterialPane::UnwrapScaleChanged);
    connect(m_pwUnwrapScale, &QDoubleSpinBox::editingFinished, this, &CAssetMaterialPane::UnwrapScaleDone);
    connect(m_pwUnwrapScale, &CDoubleSpinBox::StartSpin, this, &CAssetMaterialPane::UnwrapScaleStartScroll);
    connect(m_pwUnwrapScale, &CDoubleSpinBox::EndSpin, this, &CAssetMaterialPane::EndScroll);
    connect(m_pwResolutionCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CAssetMaterialPane::ResolutionComboChanged);
    connect(m_pMakeNewGroup, &QPushButton::clicked, this, &CAssetMaterialPane::MakeGroup);
    connect(m_pVariationAmount, &QSlider::valueChanged, this, &CAssetMaterialPane::VariationAmountChange);
    connect(m_pAtlas, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CAssetMaterialPane::AtlasChanged);
    connect(m_pAtlasName, &QLineEdit::editingFinished, this, &CAssetMaterialPane::AtlasNameChanged);
    connect(m_pBackSpacing, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &CAssetMaterialPane::BackSpacingChanged);
    connect(m_pBackSpacing, &QDoubleSpinBox::editingFinished, this, &CAssetMaterialPane::BackSpacingDone);
    connect(m_pBackSpacing, &CDoubleSpinBox::StartSpin, this, &CAssetMaterialPane::BackSpacingStartScroll);
    connect(m_pBackSpacing, &CDoubleSpinBox::EndSpin, this, &CAssetMaterialPane::EndScroll);
    connect(m_pBackMaterial, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CAssetMaterialPane::BackMaterialChanged);
    connect(m_pAddMeshButton, &QPushButton::clicked, this, &CAssetMaterialPane::AddMesh);
    connect(m_pUnwrapAction, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CAssetMaterialPane::UnwrapActionChanged);
    connect(m_pwSeason, &QPushButton::clicked, this, &CAssetMaterialPane::SlotSeasonCurve);
}

// Builds the tile of one map. A tile has either a colour button or a number box; the other array
// keeps its null pointer, and RefreshControls and ColorChanged use that null to tell the two kinds
// apart. m_apMapValues holds whichever was made.
void CAssetMaterialPane::CreateMapRow(int nSlot, const char* szLabel, bool bColor)
{
    auto* pTile = new QGroupBox(szLabel, m_pMaps);
    auto* pLayout = new QVBoxLayout(pTile);
    pLayout->setSpacing(2);
    pLayout->setContentsMargins(2, 2, 2, 2);
    if (bColor)
    {
        auto* pColor = new CColorButton(pTile);
        pColor->setObjectName("MapColor");
        connect(pColor, &CColorButton::pasteColor, this, &CAssetMaterialPane::ColorChanged);
        connect(pColor, &CColorButton::colorChanged, this, &CAssetMaterialPane::ColorChanged);
        connect(pColor, &CColorButton::clicked, this, &CAssetMaterialPane::MapColorButton);
        m_apMapColors[nSlot] = pColor;
        m_apMapValues[nSlot] = pColor;
    }
    else
    {
        auto* pNumber = new CDoubleSpinBox(pTile);
        pNumber->setObjectName("MapNumber");
        pNumber->setDecimals(3);
        pNumber->setSingleStep(0.01);
        // The number is component 0 of the map's colour vector, so a number map and a colour map
        // share the same storage.
        pNumber->setRange(0.0, 1.0);
        connect(pNumber, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                &CAssetMaterialPane::MapValueChanged);
        connect(pNumber, &CDoubleSpinBox::StartSpin, this, &CAssetMaterialPane::MapValueStartScroll);
        connect(pNumber, &CDoubleSpinBox::EndSpin, this, &CAssetMaterialPane::EndScroll);
        connect(pNumber, &QDoubleSpinBox::editingFinished, this, &CAssetMaterialPane::MapValueDone);
        m_apMapNumbers[nSlot] = pNumber;
        m_apMapValues[nSlot] = pNumber;
    }
    pLayout->addWidget(m_apMapValues[nSlot]);
    auto* pButton = new COpenGLPushButton(pTile);
    pButton->setObjectName("MapTexture");
    pButton->SetAcceptFileDrops(true);
    connect(pButton, &COpenGLPushButton::FileDropped, this, &CAssetMaterialPane::TextureFileDropped);
    connect(pButton, &QPushButton::clicked, this, &CAssetMaterialPane::MapImageButton);
    // The filter goes on the inner GL widget because that is the one that gets the paint event
    // eventFilter waits for.
    pButton->Preview()->installEventFilter(this);
    pButton->setToolTip(QString("The %1 map: click to edit its file and adjustments, or drop an image file.")
                            .arg(QString::fromStdString(GetMaterialMapName(nSlot))));
    pLayout->addWidget(pButton, 1);
    // The switch is a child of the tile but is not in its layout. LayoutMapTiles places it over
    // the corner of the texture button and raises it, so that the button does not cover it.
    auto* pEnabled = new QToolButton(pTile);
    pEnabled->setObjectName("MapEnabled");
    pEnabled->setCheckable(true);
    pEnabled->raise();
    connect(pEnabled, &QToolButton::clicked, this, &CAssetMaterialPane::MapEnabledButton);
    m_apMapTiles[nSlot] = pTile;
    m_apMapEnabled[nSlot] = pEnabled;
    m_apMapButtons[nSlot] = pButton;
}

void CAssetMaterialPane::LayoutMapTiles()
{
    // The tiles are created with the first model, while resize and show events can come before
    // that.
    if (m_apMapTiles[0] == nullptr)
        return;
    const int W = m_pMapsScroll->viewport()->width();
    const int H = m_pMapsScroll->viewport()->height();
    // The smallest tile size, which grows with the line width. The cast comes before the
    // multiplication: a line width of 1.0 gives 2 * 50 = 100 pixels, and 1.5 gives int(2.5) * 50 =
    // 100 as well.
    const int m = int((g_pSysApp != nullptr ? g_pSysApp->GetLineWidth() : 1.0f) + 1.0f) * 50;
    // Both limits of 1 matter: the inner one prevents a division by zero, the outer one keeps a
    // column when a tile is wider than the view, since the result is used as a divisor.
    const auto Columns = [&](int nSize) { return std::max(1, W / std::max(1, nSize)); };
    const auto Needed = [&](int nSize)
    {
        // Rows are rounded up, and a tile is 4/3 as high as it is wide. With 12 maps, a width of
        // 600 and a size of 160 there are 3 columns and 4 rows of 213 pixels, 852 in all.
        const int c = Columns(nSize);
        const int r = CAssets::eMapCount / c + (CAssets::eMapCount % c != 0 ? 1 : 0);
        return r * (4 * nSize / 3);
    };
    // The largest tile size whose rows fit the height, found by doubling and then halving.
    int nFit = 10;
    // For a view of 600 by 400 and 12 maps, doubling ends with 80 fitting and 160 failing, and the
    // halving then settles on 100: six columns, two rows, 266 pixels. At 101 there are five
    // columns and three rows of 134, or 402 pixels. The upper limit on nFail ends the loop however
    // high the view is.
    int nFail = 10;
    while (Needed(nFail) <= H && nFail < (1 << 20))
    {
        nFit = nFail;
        nFail *= 2;
    }
    // Keeps nFit as a size that fits and nFail as one that does not. Doubling leaves them a factor
    // of two apart, so ten halvings close a gap of up to 1024 pixels.
    for (int i = 0; i < 10; ++i)
    {
        const int nMid = (nFit + nFail) / 2;
        (Needed(nMid) > H ? nFail : nFit) = nMid;
    }
    // The minimum wins over the fit. In a low dock the tiles then need more height than there is,
    // and the scroll area takes over.
    const int s = std::max(nFit, m);
    const int c = Columns(s);
    // The width left over by whole columns is shared out: at width 650 and size 100 there are 6
    // columns of 108 pixels. The height still follows from the size, not from the widened column.
    const int cw = W / c;
    const int ch = 4 * s / 3;
    int nLastRow = 0;
    for (int i = 0; i < CAssets::eMapCount; ++i)
    {
        QGroupBox* pTile = m_apMapTiles[i];
        const int nRow = i / c;
        pTile->setFixedSize(cw - 4, ch - 4);
        pTile->move((i % c) * cw, nRow * ch);
        // Tile, button and switch need no conversion of coordinates: the button and the switch are
        // children of the same tile.
        m_apMapEnabled[i]->move(m_apMapButtons[i]->pos());
        m_apMapEnabled[i]->raise();
        nLastRow = nRow;
    }
    // Without a minimum height the scroll area would squeeze the container to its view, and the
    // lower rows could not be reached, as the tiles are placed by hand and not by a layout.
    m_pMaps->setMinimumHeight((nLastRow + 1) * ch - 4);
}

bool CAssetMaterialPane::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // Compares addresses, not contents: the record has moved or the list was rebuilt since the
    // previews were last given it. The paint event is passed on in both cases, so the widget
    // paints right after it has the new pointer.
    if (pEvent->type() != QEvent::Paint || m_pShownMaterial == nullptr || Current() == m_pShownMaterial)
        return QDockWidget::eventFilter(pWatched, pEvent);
    // The previews hold the record's address, which the library's list no longer has.
    CAssets::SMaterial* pMaterial = Current();
    // Stored before the previews are retargeted, so that a paint caused by doing so finds the
    // addresses equal and does not start over.
    m_pShownMaterial = pMaterial;
    for (int k = 0; k < CAssets::eMapCount; ++k)
        if (m_apMapButtons[k] != nullptr && m_apMapButtons[k]->isEnabled())
            m_apMapButtons[k]->ShowMap(pMaterial, COpenGLPreview::MapIndexOfSlot(k));
    if (m_pwPreview != nullptr)
        m_pwPreview->SetMaterial(pMaterial);
    if (m_pMapDialog != nullptr)
        m_pMapDialog->Retarget(pMaterial);
    return QDockWidget::eventFilter(pWatched, pEvent);
}

void CAssetMaterialPane::resizeEvent(QResizeEvent* pEvent)
{
    QDockWidget::resizeEvent(pEvent);
    if (m_pwPreview != nullptr)
        m_pwPreview->setMaximumHeight(height() / 5);
    // The new width changes both the number of columns and the size that fits, so the tiles are
    // laid out again after the base class has handled the resize.
    LayoutMapTiles();
}

void CAssetMaterialPane::showEvent(QShowEvent* pEvent)
{
    QDockWidget::showEvent(pEvent);
    // The viewport has its real size once the dock is shown; a layout made earlier may have used a
    // provisional one.
    LayoutMapTiles();
}

QAction* CAssetMaterialPane::GetCopyPasteAction(int nData) const
{
    // Found by the number the action carries, so the place in the menu does not matter.
    return FindActionWithData(m_pwCopyPaste->actions(), nData);
}

// ---------------------------------------------------------------------------------------------
// Binding and refresh

void CAssetMaterialPane::SetModel(CTreeModel* pModel)
{
    // The UV area editor never writes into a library the pane no longer shows.
    if (m_pUVDialog != nullptr && (pModel != nullptr ? pModel->GetAssets() : nullptr) != m_pAssets)
        m_pUVDialog->Unbind();
    // Nor do the map editor and the colour picker: another tree's library closes them.
    if ((pModel != nullptr ? pModel->GetAssets() : nullptr) != m_pAssets)
    {
        // Libraries are compared, not models: a new model with the same library leaves the editors
        // open. This has to run before m_pAssets is replaced below, as it needs the old pointer.
        QWidget* pMain = GetApplicationMainWindow();
        // One of these is set once a colour button or a map has been used, which is when the
        // picker may be open with a slot of this pane as its target.
        if (pMain != nullptr && (m_pVariationEdited != nullptr || m_nEditedMap != -1))
        {
            pMain->activateWindow();
            if (auto* pPicker = pMain->findChild<CMiniColorDialog*>("MiniColorSelector"); pPicker != nullptr)
                pPicker->hide();
        }
        if (m_pMapDialog != nullptr)
            m_pMapDialog->Retarget(nullptr);
    }
    m_pModel = pModel;
    m_pAssets = pModel != nullptr ? pModel->GetAssets() : nullptr;
    // The preview is made with the first model: a GL widget that appears in the window lays the docks
    // out again, which must not happen while the user rearranges them at start-up.
    if (m_pwPreview == nullptr && m_pAssets != nullptr)
    {
        m_pwPreview = new COpenGLPreview(m_pContents);
        m_pwPreview->setObjectName("m_pwPreview");
        // The large preview holds the record's address like the tiles do, so it needs the same
        // filter.
        m_pwPreview->installEventFilter(this);
        m_pwPreview->setMinimumSize(10, 0);
        // As every resize keeps it: a fifth of the dock, the rest for the settings and the map tiles.
        m_pwPreview->setMaximumHeight(height() / 5);
        if (auto* pMain = qobject_cast<QVBoxLayout*>(m_pContents->layout()))
            pMain->insertWidget(2, m_pwPreview);
        // The map tiles' thumbnails are GL widgets too.
        static const char* const c_aszMapLabels[CAssets::eMapCount] = {
            "Color",      "Opacity",     "Normal", "Gloss",  "Specular", "Metallic",
            "Subsurface", "Subsurface%", "AO",     "Height", "Custom",   "Custom2"};
        for (int k = 0; k < CAssets::eMapCount; ++k)
        {
            // The last argument picks the maps that are edited as a colour; the others get a
            // number box from 0 to 1. The labels above follow the order of the map constants.
            CreateMapRow(k, c_aszMapLabels[k],
                         k == CAssets::eMapColor || k == CAssets::eMapSpecular ||
                             k == CAssets::eMapSubsurfaceColor || k == CAssets::eMapCustom ||
                             k == CAssets::eMapCustom2);
            // A child widget added to a parent that is already visible stays hidden until it is
            // shown explicitly.
            m_apMapTiles[k]->show();
        }
    }
    // The material the model's last pick found is shown.
    if (m_pAssets != nullptr && pModel->m_nPickedAssetId != -1)
    {
        const int nEntry = FindMaterialEntry(*m_pAssets, false,
                                             [&](const CAssets::SMaterial& r)
                                             { return r.m_nID == pModel->m_nPickedAssetId; });
        // The flag keeps NameComboChange from refreshing for the new selection, since the whole
        // pane is refreshed just below.
        m_bUpdating = true;
        if (nEntry >= 0 && nEntry < m_pwNameCombo->count())
            m_pwNameCombo->setCurrentIndex(nEntry);
        m_bUpdating = false;
    }
    RefreshControls();
}

void CAssetMaterialPane::RefreshControls()
{
    // The flag is cleared at the end whatever it was before. A caller that needs it for longer has
    // to set it again after this call.
    m_bUpdating = true;
    m_pContents->setEnabled(m_pAssets != nullptr);
    // A library with nothing but sets counts as empty here, since this pane edits plain materials.
    const bool bHasPlain = m_pAssets != nullptr &&
                           std::any_of(m_pAssets->GetMaterials().begin(), m_pAssets->GetMaterials().end(),
                                       [](const CAssets::SMaterial& r) { return !r.m_bIsGroup; });
    if (m_pAssets != nullptr)
    {
        // Sets the state of every widget under the contents, including those that were disabled
        // one by one. The exceptions must therefore come later: the header buttons right below,
        // and the map buttons and the first row's delete button further on.
        for (QWidget* pWidget : m_pContents->findChildren<QWidget*>())
            pWidget->setEnabled(bHasPlain);
        // These three stay usable without a plain material, as adding, browsing and "Paste new"
        // are the ways to get one.
        m_pwCopyPaste->setEnabled(true);
        m_pwAddSpecial->setEnabled(true);
        m_pwAddRemove->setEnabled(true);
        GetCopyPasteAction(eCopy)->setEnabled(bHasPlain);
        // Pasting onto a material needs both a target and a held copy, while "Paste new" needs the
        // copy alone.
        GetCopyPasteAction(ePaste)->setEnabled(bHasPlain && m_bHasCopy);
        GetCopyPasteAction(ePasteNew)->setEnabled(m_bHasCopy);
        GetCopyPasteAction(ePasteMapAdjustments)->setEnabled(bHasPlain && m_bHasCopy);
        GetCopyPasteAction(eDuplicate)->setEnabled(bHasPlain);
    }
    // The result is an index into the library's full list, sets included, and not a position in
    // the combo, which leaves the sets out.
    m_nCurrentMaterial = FillMaterialNameCombo(m_pwNameCombo, m_pAssets, false, "No materials");
    if (bHasPlain)
    {
        std::vector<CAssets::SMaterial>& vMaterials = m_pAssets->GetMaterials();
        CAssets::SMaterial& rMaterial = vMaterials[size_t(m_nCurrentMaterial)];
        // Stops at the first missing tile, so a refresh before the tiles exist does nothing here.
        for (int k = 0; k < CAssets::eMapCount && m_apMapTiles[k] != nullptr; ++k)
        {
            const CAssets::SMaterialMap& rMap = rMaterial.m_aMaps[k];
            if (m_apMapColors[k] != nullptr)
                m_apMapColors[k]->SetColor(ToColor(rMap.m_vColor));
            else
                m_apMapNumbers[k]->setValue(rMap.m_vColor[0]);
            const bool bEnabled = (rMap.m_uiFlags & CAssets::c_uiTexEnabled) != 0;
            // A map that is switched off keeps its file and stays in the record; its button is
            // disabled, and eventFilter skips disabled buttons too.
            m_apMapButtons[k]->setEnabled(bEnabled);
            m_apMapButtons[k]->ShowMap(&rMaterial, COpenGLPreview::MapIndexOfSlot(k));
            m_apMapEnabled[k]->setChecked(bEnabled);
        }
        m_pwTwoSided->setChecked(rMaterial.m_bTwoSided);
        // The inverse of the square root in VariationAmountChange: a stored 0.5 gives 0.5 * 0.5 *
        // 10000 = 2500 on the slider.
        m_pVariationAmount->setValue(
            int(rMaterial.m_fVariationAmount * rMaterial.m_fVariationAmount * 10000.0f));
        for (int i = 0; i < 3; ++i)
            m_apVariations[i]->SetColor(ToColor(rMaterial.m_avVariationColors[i]));
        m_pwUnwrapScale->setValue(rMaterial.m_fUnwrapScale);
        m_pwUserData->setText(QString::fromStdString(rMaterial.m_strUserData));
        m_pwResolutionCombo->setCurrentIndex(rMaterial.m_eResolution);
        if (m_pwPreview != nullptr)
            m_pwPreview->SetMaterial(&rMaterial);

        // The back material: any plain material but this one.
        m_pBackMaterial->clear();
        m_pBackMaterial->addItem("None", -1);
        // "None" stays selected if the stored id matches no plain material. The record keeps its
        // id then, since m_bUpdating stops the combo from writing back.
        m_pBackMaterial->setCurrentIndex(0);
        for (const CAssets::SMaterial& rOther : vMaterials)
        {
            if (rOther.m_bIsGroup || rOther.m_nID == rMaterial.m_nID)
                continue;
            m_pBackMaterial->addItem(QString::fromStdString(rOther.m_strName), rOther.m_nID);
            if (rOther.m_nID == rMaterial.m_nBackMaterialID)
                m_pBackMaterial->setCurrentIndex(m_pBackMaterial->count() - 1);
        }
        m_pBackSpacing->setValue(rMaterial.m_fBackSpacing);
        RefreshCutoutRows(rMaterial);
        RefreshUVRows(rMaterial);
        m_pUnwrapAction->setCurrentIndex(rMaterial.m_nUnwrapAction);
        m_pAtlas->setCurrentIndex(rMaterial.m_nAtlas);
        m_pAtlasName->setText(QString::fromStdString(rMaterial.m_strAtlasName));
        // The season curve, edited through the pane's curve property.
        m_pSeasonCurve->EnsureProfileCurve();
        // The curve editor works on the property and not on the material. This copies the curve
        // in, and Compute copies it back after an edit.
        m_pSeasonCurve->GetProfileSpline() = rMaterial.m_cSeasonCurve;
        m_pwSeason->SetProperties({m_pSeasonCurve}, true, false);
        // What the refresh wrote into the curve property is no edit.
        Update();
        m_pwSeason->setEnabled(true);
        // An open map editor follows the record (undo may have rebuilt the list).
        if (m_pMapDialog != nullptr)
            m_pMapDialog->Retarget(&rMaterial);
        // Remembered so that eventFilter notices when the record has moved.
        m_pShownMaterial = &rMaterial;
    }
    else
    {
        // Nothing is left to show: the previews, the map editor and the remembered address let go
        // of the record, so that none of them reads it after its removal.
        for (COpenGLPushButton* pButton : m_apMapButtons)
        {
            if (pButton == nullptr)
                continue;
            pButton->setEnabled(false);
            pButton->ShowMap(nullptr, 0);
        }
        if (m_pwPreview != nullptr)
            m_pwPreview->SetMaterial(nullptr);
        m_nCurrentMaterial = -1;
        if (m_pMapDialog != nullptr)
            m_pMapDialog->Retarget(nullptr);
        m_pShownMaterial = nullptr;
    }
    // Done for both branches, and while the flag is still set.
    LayoutMapTiles();
    m_bUpdating = false;
}

void CAssetMaterialPane::RefreshCutoutRows(const CAssets::SMaterial& rMaterial)
{
    QLayout* pRows = m_pMeshScrollContents->layout();
    // Row 0 is the primary cut-out mesh and is there even when it is unset; row r above 0 is
    // supplemental entry r - 1. Two supplemental meshes make three rows.
    const int nWanted = 1 + int(rMaterial.m_vSupplementalCutoutMeshIDs.size());
    while (pRows->count() > nWanted)
    {
        // Rows are dropped from the front, which is fine as the loop below fills them all again.
        // It also matters for DeleteSupplementalMesh: its sender sits in row 1 or later, so
        // removing one row deletes row 0 and not the button whose click is still being handled.
        QLayoutItem* pItem = pRows->takeAt(0);
        delete pItem->widget();
        // takeAt hands the item over to the caller, and deleting a layout item does not delete its
        // widget, so both are deleted here.
        delete pItem;
    }
    while (pRows->count() < nWanted)
    {
        auto* pRow = new QWidget(m_pMeshScrollContents);
        auto* pRowLayout = new QHBoxLayout(pRow);
        pRowLayout->setSpacing(4);
        pRowLayout->setContentsMargins(0, 0, 0, 0);
        auto* pCombo = new CNoWheelComboBox(pRow);
        // The places in the row are fixed: 0 is the combo, 1 "Edit...", 2 the go-to button and 3
        // the delete button. The slots pass these numbers to FindCutoutRow, and the loop below
        // casts by them, so a new widget belongs at the end.
        pRowLayout->addWidget(pCombo, 1);
        auto* pEdit = new QPushButton("Edit...", pRow);
        pEdit->setObjectName("m_pEditMeshButton");
        pEdit->setToolTip("Opens the cut-out editor on this mesh; a row without a mesh gets a new one first");
        pRowLayout->addWidget(pEdit);
        connect(pEdit, &QPushButton::clicked, this, &CAssetMaterialPane::GenerateMesh);
        auto* pGoTo = new QToolButton(pRow);
        pGoTo->setObjectName("m_pGoToMesh");
        pGoTo->setIcon(QIcon(AssetDataFolder() + "Asset Bars/goto.png"));
        pGoTo->setToolTip("Shows this mesh in the mesh pane");
        pRowLayout->addWidget(pGoTo);
        connect(pGoTo, &QToolButton::clicked, this, &CAssetMaterialPane::GoToMesh);
        auto* pDelete = new QToolButton(pRow);
        pDelete->setObjectName("m_pDeleteMesh");
        pRowLayout->addWidget(pDelete);
        connect(pCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
                &CAssetMaterialPane::CutoutMeshChanged);
        connect(pDelete, &QToolButton::clicked, this, &CAssetMaterialPane::DeleteSupplementalMesh);
        pRows->addWidget(pRow);
    }
    for (int r = 0; r < nWanted; ++r)
    {
        QWidget* pRow = pRows->itemAt(r)->widget();
        const int32_t nId =
            r == 0 ? rMaterial.m_nCutoutMeshID : rMaterial.m_vSupplementalCutoutMeshIDs[size_t(r - 1)];
        auto* pCombo = static_cast<QComboBox*>(pRow->layout()->itemAt(0)->widget());
        // Clearing and refilling sends index changes to CutoutMeshChanged. They are ignored
        // because RefreshControls holds m_bUpdating, so this method must not be called without it.
        pCombo->clear();
        // The id -1 means no mesh, in the combo and in the record alike.
        pCombo->addItem("None", -1);
        for (const CAssets::SMesh& rMesh : m_pAssets->GetMeshes())
        {
            pCombo->addItem(QString::fromStdString(rMesh.m_strName), rMesh.m_nID);
            if (rMesh.m_nID == nId)
                pCombo->setCurrentIndex(pCombo->count() - 1);
        }
        auto* pDelete = static_cast<QToolButton*>(pRow->layout()->itemAt(3)->widget());
        // The primary cut-out mesh is chosen, never deleted.
        pDelete->setEnabled(r != 0);
        pDelete->setText(r == 0 ? QString() : QString("X"));
    }
}

int CAssetMaterialPane::FindCutoutRow(QObject* pWidget, int nPosition) const
{
    // Row r > 0 of the result stands for supplemental mesh r - 1, so callers have to check that
    // index against the vector.
    return FindRow(m_pMeshScrollContents, pWidget, nPosition);
}

int CAssetMaterialPane::FindRow(const QWidget* pContainer, QObject* pWidget, int nPosition)
{
    // Finds the row whose widget at nPosition is the given one and returns -1 if there is none.
    // Looking it up at the moment of the click keeps the number right after rows were added or
    // removed; a number stored in the button would go stale.
    QLayout* pRows = pContainer->layout();
    for (int r = 0; r < pRows->count(); ++r)
    {
        QWidget* pRow = pRows->itemAt(r)->widget();
        if (pRow != nullptr && pRow->layout()->itemAt(nPosition)->widget() == pWidget)
            return r;
    }
    return -1;
}

void CAssetMaterialPane::RefreshUVRows(const CAssets::SMaterial& rMaterial)
{
    QLayout* pRows = m_pUVScrollContents->layout();
    // Here row r is UV area r, with no fixed first row, so a material without areas has an empty
    // list.
    const int nWanted = int(rMaterial.m_vUVAreas.size());
    while (pRows->count() > nWanted)
    {
        QLayoutItem* pItem = pRows->takeAt(pRows->count() - 1);
        delete pItem->widget();
        delete pItem;
    }
    while (pRows->count() < nWanted)
    {
        auto* pRow = new QWidget(m_pUVScrollContents);
        auto* pRowLayout = new QHBoxLayout(pRow);
        pRowLayout->setSpacing(4);
        pRowLayout->setContentsMargins(0, 0, 0, 0);
        auto* pEdit = new QPushButton(pRow);
        pEdit->setObjectName("m_pEditUVButton");
        // Place 0 is the edit button and place 1 the delete button, as EditUV and DeleteUV expect
        // when they look for their row.
        pRowLayout->addWidget(pEdit, 1);
        auto* pDelete = new QToolButton(pRow);
        pDelete->setObjectName("m_pDeleteMesh");
        pDelete->setText("X");
        pRowLayout->addWidget(pDelete);
        connect(pEdit, &QPushButton::clicked, this, &CAssetMaterialPane::EditUV);
        connect(pDelete, &QToolButton::clicked, this, &CAssetMaterialPane::DeleteUV);
        pRows->addWidget(pRow);
    }
    for (int r = 0; r < nWanted; ++r)
        static_cast<QPushButton*>(pRows->itemAt(r)->widget()->layout()->itemAt(0)->widget())
            ->setText(QString::fromStdString(rMaterial.m_vUVAreas[size_t(r)].m_strName));
    // A library rebuilt by undo is shown to the open editor again.
    if (m_pUVDialog != nullptr)
        m_pUVDialog->ChangeView();
}

void CAssetMaterialPane::RepaintPreviews()
{
    // Only asks for a repaint. It neither changes which record is shown nor reloads a texture;
    // RefreshControls and the map flags do that.
    if (m_pwPreview != nullptr)
        m_pwPreview->update();
    for (COpenGLPushButton* pButton : m_apMapButtons)
        if (pButton != nullptr && pButton->isVisible())
            pButton->UpdatePreview();
    if (m_pMapDialog != nullptr && m_pMapDialog->isVisible())
        m_pMapDialog->UpdatePreview();
}

void CAssetMaterialPane::RenderPreviewImage()
{
    CAssets::SMaterial* pMaterial = Current();
    // Without a visible preview or a colour texture (name 0 is no texture in OpenGL) there is
    // nothing worth grabbing. Here and at the returns below, the record keeps the picture it had.
    if (pMaterial == nullptr || m_pwPreview == nullptr || !m_pwPreview->isVisible() ||
        pMaterial->m_auiTextures[CAssets::eTexColorOpacity] == 0)
        return;
    const QPixmap cThumbnail = m_pwPreview->GrabThumbnail();
    if (cThumbnail.isNull())
        return;
    QByteArray aBytes;
    // The buffer writes into aBytes, so the image is encoded in memory. PNG is lossless, and the
    // quality given to save affects the size and not the pixels.
    QBuffer cBuffer(&aBytes);
    cBuffer.open(QIODevice::WriteOnly);
    if (!cThumbnail.save(&cBuffer, "PNG", 10))
        return;
    // The picture is stored with the material, and the set pane is then refreshed so that it can
    // show the new one.
    pMaterial->m_vPreview.assign(aBytes.begin(), aBytes.end());
    SAssetPaneHost::RefreshMaterialSetPane();
}

void CAssetMaterialPane::NameComboChange(int iCurrentIndex)
{
    // Qt sends -1 when the combo is cleared, which is not a choice of the user.
    if (m_bUpdating || iCurrentIndex < 0)
        return;
    const QVariant vData = m_pwNameCombo->itemData(iCurrentIndex);
    // The item data is the index into the full material list. With a set at index 1 between two
    // plain materials, the second combo entry carries 2. Choosing the material that is already
    // shown refreshes nothing.
    if (vData.isValid() && vData.toInt() != m_nCurrentMaterial)
    {
        m_nCurrentMaterial = vData.toInt();
        RefreshControls();
    }
}

// ---------------------------------------------------------------------------------------------
// Conventions of the editing slots

CAssets::SMaterial* CAssetMaterialPane::Current()
{
    // The pointer leads into the library's vector. It holds until a material is added or removed
    // or an undo rebuilds the list, so it should be fetched again after those and not kept.
    if (m_pAssets == nullptr || m_nCurrentMaterial < 0 ||
        m_nCurrentMaterial >= int(m_pAssets->GetMaterials().size()))
        return nullptr;
    return &m_pAssets->GetMaterials()[size_t(m_nCurrentMaterial)];
}

bool CAssetMaterialPane::CanEdit()
{
    // The guard of the editing slots. It also makes Current() non-null for the rest of the slot,
    // which is why the slots use it without another test.
    return !m_bUpdating && Current() != nullptr;
}

void CAssetMaterialPane::RecordUndo(const char* szAction)
{
    // Must be called before the record is changed, as the step keeps the library in its present
    // state. UVEdited has to put the old area back for that reason.
    if (g_pSysApp != nullptr)
        g_pSysApp->AddUndo(m_pAssets, szAction, false);
}

void CAssetMaterialPane::RefreshModelChoices()
{
    if (m_pModel == nullptr)
        return;
    m_pModel->RefreshDisplacementChoices(true, true);
    m_pModel->RefreshMaterialChoices(true, true);
}

void CAssetMaterialPane::RecomputeUsers()
{
    CAssets::SMaterial* pMaterial = Current();
    if (m_pModel == nullptr || pMaterial == nullptr)
        return;
    // Needed when an edit can alter generated geometry. Edits that affect looks alone ask for a
    // redraw instead, which is much cheaper.
    m_pModel->RefreshMeshChoices(true, true);
    m_pModel->InvalidateMaterialUsers(WithSetsHolding(*m_pAssets, {pMaterial->m_nID}));
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

std::set<int32_t> CAssetMaterialPane::WithSetsHolding(const CAssets& rAssets, std::set<int32_t> setMaterials)
{
    // New ids are gathered apart from the ones being tested, so the search goes one level deep.
    // For {5} and a set 9 with members 5 and 6 the result is {5, 9}; a set that holds set 9 is not
    // added. The argument is a copy, so the caller's set is unchanged.
    std::set<int32_t> setSets;
    for (const CAssets::SMaterial& rSet : rAssets.GetMaterials())
        if (rSet.m_bIsGroup &&
            std::any_of(rSet.m_vMembers.begin(), rSet.m_vMembers.end(),
                        [&](const CAssets::SMaterialMember& r) { return setMaterials.count(r.m_nID) != 0; }))
            setSets.insert(rSet.m_nID);
    setMaterials.insert(setSets.begin(), setSets.end());
    return setMaterials;
}

std::map<int32_t, std::string> CAssetMaterialPane::GetGeometryKeys(const CAssets& rAssets)
{
    // Gives each material a text made of the settings that shape geometry, so that two states can
    // be compared by id. A setting that is left out here can change without its users being
    // recomputed.
    std::map<int32_t, std::string> mapKeys;
    for (const CAssets::SMaterial& r : rAssets.GetMaterials())
    {
        // std::to_string writes a float with six decimals, so a spacing of 1 becomes "1.000000"
        // and a difference below about a millionth does not count as a change. The colons mark
        // where one list ends and the next begins.
        std::string strKey = std::to_string(r.m_nBackMaterialID) + " " + std::to_string(r.m_fBackSpacing) +
                             " " + std::to_string(r.m_nCutoutMeshID) + " :";
        for (int32_t nId : r.m_vSupplementalCutoutMeshIDs)
            strKey += " " + std::to_string(nId);
        strKey += " :";
        for (const CAssets::SMaterialMember& rMember : r.m_vMembers)
            strKey += " " + std::to_string(rMember.m_nID) + "*" + std::to_string(rMember.m_fWeight);
        // The UV areas place the generators' texture coordinates.
        strKey += " :";
        for (const CAssets::SUVArea& rArea : r.m_vUVAreas)
            for (float f : rArea.m_afCorners)
                strKey += " " + std::to_string(f);
        // The season curve weighs a set's members against each other.
        strKey += r.m_bOverrideSeason ? " : o" : " : -";
        // The curve is compared by its values at 33 evenly spaced points from 0 to 1, both ends
        // included, rather than by its control points.
        for (int i = 0; i <= 32; ++i)
            strKey += " " + std::to_string(EvaluateCurve(&r.m_cSeasonCurve, float(i) / 32.0f));
        mapKeys[r.m_nID] = strKey;
    }
    return mapKeys;
}

std::set<int32_t> CAssetMaterialPane::GetGeometryChanges(const CAssets& rAssets,
                                                         const std::map<int32_t, std::string>& mapBefore)
{
    // The sets are added only if something changed, and they are looked up in the library as it is
    // now, not as it was when the old keys were taken.
    const std::set<int32_t> setChanged = GetSettingChanges(mapBefore, GetGeometryKeys(rAssets));
    return setChanged.empty() ? setChanged : WithSetsHolding(rAssets, setChanged);
}

// ---------------------------------------------------------------------------------------------
// Dragging onto the model

QMimeData* CAssetMaterialPane::MakeDragData()
{
    CAssets::SMaterial* pMaterial = Current();
    // Carries both the list index and the id of the material. A null result means there is nothing
    // to drag, and Drag then starts nothing.
    return pMaterial != nullptr ? MakeMaterialDragData(m_nCurrentMaterial, pMaterial->m_nID) : nullptr;
}

void CAssetMaterialPane::Drag()
{
    if (m_bUpdating || m_pAssets == nullptr)
        return;
    // The slot runs on the press, with the button still down. It is raised first because a drag
    // takes over the mouse, and the release may not reach the button.
    m_pwDrag->setDown(false);
    if (QMimeData* pData = MakeDragData())
        StartAssetDrag(this, pData);
}

// ---------------------------------------------------------------------------------------------
// The list of materials

void CAssetMaterialPane::AddRemove()
{
    if (m_pAssets == nullptr)
        return;
    m_pwAddRemove->setDown(false);
    int32_t nShow = -1;
    if (!EditAssetList(parentWidget(), *m_pAssets, false, "Material", "Materials", "materials change",
                       Current() != nullptr ? Current()->m_nID : -1, nShow))
        return;
    // The combo has to be filled with the edited list before an entry in it can be selected.
    RefreshControls();
    // The first new material is shown, else the one that was current.
    SelectMaterialEntry(m_pwNameCombo, *m_pAssets, nShow);
    SAssetPaneHost::RefreshAssetPanes();
    if (m_pModel != nullptr)
        m_pModel->RefreshMaterialChoices(true, true);
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

// ---------------------------------------------------------------------------------------------
// Materials from texture files

bool CAssetMaterialPane::TrySiblingMap(const std::string& strFile, const std::string& strSuffix,
                                       CAssets::SMaterial& rMaterial, int iIndex, bool bApply)
{
    // With bApply false this only reports whether a companion map exists, which lets MapEdited ask
    // the user before it changes the material.
    if (!CAssets::FindCompanionMap(strFile, strSuffix, rMaterial, iIndex, bApply))
        return false;
    if (bApply && iIndex >= 0 && iIndex < CAssets::eMapCount)
    {
        CAssets::SMaterialMap& rMap = rMaterial.m_aMaps[iIndex];
        rMap.m_vColor = EyeVec3(1.0f, 1.0f, 1.0f);
        // Taken from strFile, the name the search started from, and compared in lower case, so
        // "bark.EXR" counts as "exr". A name without a dot gives an empty extension and keeps the
        // flag.
        const size_t nDot = strFile.rfind('.');
        const QString strExtension = nDot == std::string::npos
                                         ? QString()
                                         : QString::fromStdString(strFile.substr(nDot + 1)).toLower();
        // High dynamic range images hold linear values already.
        if (strExtension == "exr" || strExtension == "hdr")
            rMap.m_uiFlags &= ~CAssets::c_uiTexToLinear;
    }
    return true;
}

void CAssetMaterialPane::AddSpecial()
{
    // The file dialog is a replaceable function; while none is set, the button does nothing.
    if (m_pAssets == nullptr || !m_fnOpenFileNames)
        return;
    m_pwAddSpecial->setDown(false);
    const QStringList astrFiles =
        m_fnOpenFileNames(this, "Open Map", QString::fromStdString(EyeImage::GetFileFilter()));
    // The maps looked for beside each file, in order; a later find for a map replaces an earlier one.
    static const std::pair<const char*, int> c_asSiblings[] = {
        {"", CAssets::eMapColor},
        {"_Color", CAssets::eMapColor},
        {"_Albedo", CAssets::eMapColor},
        {"_Opacity", CAssets::eMapOpacity},
        {"_NRM", CAssets::eMapNormal},
        {"_Normal", CAssets::eMapNormal},
        {"_AO", CAssets::eMapAO},
        {"_AmbientOcclusion", CAssets::eMapAO},
        {"_Subsurface", CAssets::eMapSubsurfaceColor},
        {"_SubsurfaceColor", CAssets::eMapSubsurfaceColor},
        {"_SubsurfaceAmount", CAssets::eMapSubsurfaceAmount},
        {"_Height", CAssets::eMapHeight},
        {"_Displacement", CAssets::eMapHeight},
        {"_Roughness", CAssets::eMapGloss},
        {"_Gloss", CAssets::eMapGloss}};
    bool bAdded = false;
    for (QString strPath : astrFiles)
    {
        for (const char* szSuffix : {"_Color", "_Albedo"})
        {
            // Reduces a colour file to the name its companions are looked up by: in
            // "oak_Color.tga" the suffix starts at 3 and has 6 characters, which leaves "oak.tga".
            // The loop variable is a copy, so the list of chosen files is not changed.
            const int nAt = strPath.lastIndexOf(szSuffix);
            if (nAt >= 0)
                strPath.remove(nAt, int(std::strlen(szSuffix)));
        }
        if (strPath.isEmpty())
            continue;
        // One step per chosen file, so three files take three undos.
        RecordUndo("add material");
        const std::string strFile = strPath.toStdString();
        // rfind gives npos for a name without a dot, and the minimum then keeps the whole string.
        // "tex/oak.tga" becomes "tex/oak" here and "oak" once the folder is cut off; both kinds of
        // slash are accepted.
        std::string strName = strFile.substr(0, std::min(strFile.size(), strFile.rfind('.')));
        const size_t nSlash = strName.find_last_of("/\\");
        if (nSlash != std::string::npos)
            strName = strName.substr(nSlash + 1);
        const unsigned nIndex = m_pAssets->AddMaterial(strName, -1);
        // Taken after AddMaterial, because adding to the vector can move the records. It holds for
        // the rest of this pass.
        CAssets::SMaterial& rMaterial = m_pAssets->GetMaterials()[nIndex];
        for (const auto& [szSuffix, nMap] : c_asSiblings)
        {
            // Applies the map if it is found and goes on to the next name; only a gloss map that
            // was found reaches the inversion below. "_Gloss" comes after "_Roughness" in the
            // table, so when both files exist the gloss map wins and the inversion is taken off
            // again.
            if (!TrySiblingMap(strFile, szSuffix, rMaterial, nMap, true) || nMap != CAssets::eMapGloss)
                continue;
            // A roughness map is a gloss map upside down.
            if (std::string(szSuffix) == "_Roughness")
                rMaterial.m_aMaps[nMap].m_uiFlags |= CAssets::c_uiTexInvert;
            else
                rMaterial.m_aMaps[nMap].m_uiFlags &= ~CAssets::c_uiTexInvert;
        }
        // These two maps keep a single number in component 0, so the white that TrySiblingMap
        // stored is cut down to that component. Maps without a file are left alone.
        for (int nMap : {int(CAssets::eMapGloss), int(CAssets::eMapSubsurfaceAmount)})
            if (!rMaterial.m_aMaps[nMap].m_strTexFilename.empty())
                rMaterial.m_aMaps[nMap].m_vColor = EyeVec3(1.0f, 0.0f, 0.0f);
        bAdded = true;
    }
    if (!bAdded)
        return;
    m_pAssets->RebuildIndexMaps();
    RefreshControls();
    // The last material added is the last plain one: it becomes current.
    m_pwNameCombo->setCurrentIndex(m_pwNameCombo->count() - 1);
    show();
    raise();
    if (m_pModel != nullptr)
        m_pModel->RefreshMaterialChoices(true, true);
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

// ---------------------------------------------------------------------------------------------
// The copy/paste menu and new sets

void CAssetMaterialPane::AddCopyOf(const CAssets::SMaterial& sSource, const std::string& strName)
{
    AddMaterialCopy(*m_pAssets, sSource, strName);
    // The index maps are rebuilt as soon as the list has grown, before the refreshes below use the
    // library.
    m_pAssets->RebuildIndexMaps();
    RefreshControls();
    // The new material is the last plain one.
    m_pwNameCombo->setCurrentIndex(m_pwNameCombo->count() - 1);
    RefreshControls();
    RefreshModelChoices();
    SAssetPaneHost::RefreshAssetPanes();
}

void CAssetMaterialPane::slotCopyPaste(bool)
{
    auto* pAction = qobject_cast<QAction*>(sender());
    CAssets::SMaterial* pCurrent = Current();
    if (pAction == nullptr || m_bUpdating || m_pAssets == nullptr)
        return;
    const int nData = pAction->data().toInt();
    // Handled before the test of the current material, because pasting a new one also works in a
    // library that has none.
    if (nData == ePasteNew)
    {
        if (!m_bHasCopy)
            return;
        RecordUndo("paste material");
        AddCopyOf(m_sHeldCopy, m_sHeldCopy.m_strName);
    }
    else if (pCurrent == nullptr)
        return;
    else if (nData == eCopy)
    {
        // A full copy and not a reference, so it outlives edits to the material, its removal and a
        // change of library. The name and id are then assigned on their own, so that the held copy
        // has them for certain.
        m_sHeldCopy = *pCurrent;
        m_sHeldCopy.m_strName = pCurrent->m_strName;
        m_sHeldCopy.m_nID = pCurrent->m_nID;
        // The copy leaves the library's height samples with their owner.
        m_sHeldCopy.m_cHeightDisplacement.m_pfImage = nullptr;
        m_sHeldCopy.m_cHeightDisplacement.m_nImageWidth = 0;
        m_sHeldCopy.m_cHeightDisplacement.m_nImageHeight = 0;
        m_bHasCopy = true;
        // Refreshing enables the paste entries, which depend on m_bHasCopy.
        RefreshControls();
    }
    else if (nData == ePaste && m_bHasCopy)
    {
        RecordUndo("paste material");
        // The target keeps its identity, so the generators and sets that refer to it now use the
        // pasted settings. That is why its users are recomputed below.
        AssignKeepingIdentity(*pCurrent, m_sHeldCopy);
        RefreshControls();
        RefreshModelChoices();
        SAssetPaneHost::RefreshAssetPanes();
        RecomputeUsers();
    }
    else if (nData == eDuplicate)
    {
        RecordUndo("duplicate material");
        AddCopyOf(*pCurrent, pCurrent->m_strName);
    }
    else if (nData == ePasteMapAdjustments && m_bHasCopy)
    {
        RecordUndo("paste map adjustments");
        // The bits that count as adjustments. The others, such as enabled, rebuild and load now,
        // describe the map's own state and must not come from the copy.
        constexpr uint32_t c_uiAdjustmentFlags = CAssets::c_uiTexToLinear | CAssets::c_uiNormalize |
                                                 CAssets::c_uiTexInvert | CAssets::c_uiTexInvertRed |
                                                 CAssets::c_uiTexInvertGreen | CAssets::c_uiTexInvertBlue;
        for (int k = 0; k < CAssets::eMapCount; ++k)
        {
            CAssets::SMaterialMap& rMap = pCurrent->m_aMaps[k];
            const CAssets::SMaterialMap& rFrom = m_sHeldCopy.m_aMaps[k];
            rMap.m_nTexSource = rFrom.m_nTexSource;
            rMap.m_fTexBrightness = rFrom.m_fTexBrightness;
            rMap.m_fTexContrast = rFrom.m_fTexContrast;
            rMap.m_fTexSaturation = rFrom.m_fTexSaturation;
            rMap.m_vTexTint = rFrom.m_vTexTint;
            rMap.m_fTexMin = rFrom.m_fTexMin;
            rMap.m_fTexMax = rFrom.m_fTexMax;
            // Clears the adjustment bits and takes them from the copy. A map with enabled and
            // invert that receives a copy with only to-linear ends up with enabled and to-linear.
            // The file name is not touched.
            rMap.m_uiFlags =
                (rMap.m_uiFlags & ~c_uiAdjustmentFlags) | (rFrom.m_uiFlags & c_uiAdjustmentFlags);
        }
        RefreshControls();
        RefreshModelChoices();
    }
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

void CAssetMaterialPane::MakeGroup()
{
    CAssets::SMaterial* pCurrent = Current();
    if (m_bUpdating || pCurrent == nullptr)
        return;
    RecordUndo("add material set");
    // The id and the name are read before AddMaterial, which can move the records and leave
    // pCurrent pointing to old memory.
    const int32_t nMember = pCurrent->m_nID;
    const unsigned nIndex = m_pAssets->AddMaterial(pCurrent->m_strName + " Set", -1);
    CAssets::SMaterial& rSet = m_pAssets->GetMaterials()[nIndex];
    rSet.m_bIsGroup = true;
    // The set starts with one member of weight 1.0 and refers to it by id, so later changes to the
    // material show in the set.
    rSet.m_vMembers = {CAssets::SMaterialMember{nMember, 1.0f}};
    m_pAssets->RebuildIndexMaps();
    RefreshControls();
    SAssetPaneHost::RefreshAssetPanes();
    // The material set pane shows the new set.
    SAssetPaneHost::SelectAsset(SAssetDrop::eMaterial, int(nIndex), true);
    if (m_pModel != nullptr)
        m_pModel->RefreshMaterialChoices(true, true);
}

// ---------------------------------------------------------------------------------------------
// Settings

void CAssetMaterialPane::TwoSidedToggled(bool bState)
{
    // setChecked sends toggled as well, so a refresh that fills the box comes through here;
    // CanEdit turns it away.
    if (!CanEdit())
        return;
    RecordUndo("material change");
    Current()->m_bTwoSided = bState;
    RefreshControls();
    RepaintPreviews();
    RenderPreviewImage();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

void CAssetMaterialPane::VariationAmountChange(int)
{
    if (!CanEdit())
        return;
    RecordUndo("material change");
    // The square root spreads out the low amounts: position 100 of 10000 gives 0.1 and position
    // 2500 gives 0.5. RefreshControls squares the value again.
    const float fValue = std::clamp(float(m_pVariationAmount->value()) / 10000.0f, 0.0f, 1.0f);
    Current()->m_fVariationAmount = std::sqrt(fValue);
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

void CAssetMaterialPane::VariationColorClicked()
{
    auto* pButton = qobject_cast<CColorButton*>(sender());
    if (!CanEdit() || pButton == nullptr)
        return;
    // Kept for the picker's later calls, whose sender is not one of the buttons.
    m_pVariationEdited = pButton;
    if (QWidget* pMain = GetApplicationMainWindow())
        QMetaObject::invokeMethod(pMain, "ShowMiniColorDialog", Qt::DirectConnection,
                                  Q_ARG(QString, QString()), Q_ARG(QColor, pButton->GetColor()),
                                  Q_ARG(QObject*, this),
                                  Q_ARG(const char*, SLOT(VariationColorChanged(QColor))),
                                  Q_ARG(QPoint, pButton->mapToGlobal(pButton->rect().bottomLeft())));
    // The picker's first change records the step; its later ones belong to it.
    m_bUndoPending = true;
}

void CAssetMaterialPane::VariationColorChanged(QColor cColor)
{
    if (!CanEdit())
        return;
    auto* pSender = qobject_cast<CColorButton*>(sender());
    // A button as sender means a pasted colour; otherwise the picker is reporting, and the button
    // that opened it is meant.
    CColorButton* pButton = pSender != nullptr ? pSender : m_pVariationEdited;
    // The distance to the first match, or 3 if the button is not one of the three, which the test
    // below rejects.
    const int nSlot = int(std::find(std::begin(m_apVariations), std::end(m_apVariations), pButton) -
                          std::begin(m_apVariations));
    if (pButton == nullptr || nSlot >= 3)
        return;
    pButton->SetColor(cColor);
    // A colour pasted onto a button is an edit of its own.
    if (pSender != nullptr || m_bUndoPending)
    {
        RecordUndo("variation change");
        m_bUndoPending = false;
    }
    // Stored as fractions from 0 to 1, as ToColor expects them: a red of 255 becomes 1.0.
    Current()->m_avVariationColors[nSlot] =
        EyeVec3(float(cColor.redF()), float(cColor.greenF()), float(cColor.blueF()));
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

void CAssetMaterialPane::SlotSeasonCurve()
{
    if (!CanEdit())
        return;
    m_pwSeason->setDown(false);
    OpenSplineEditor({m_pSeasonCurve}, 2, m_pwSeason->mapToGlobal(m_pwSeason->rect().topRight()));
}

void CAssetMaterialPane::Compute()
{
    // A refresh writes the curve property too. While m_bUpdating is set nothing is copied back,
    // since the property may still hold the curve of the material shown before.
    CAssets::SMaterial* pMaterial = m_bUpdating ? nullptr : Current();
    if (pMaterial == nullptr)
        return;
    m_pSeasonCurve->EnsureProfileCurve();
    pMaterial->m_cSeasonCurve = m_pSeasonCurve->GetProfileSpline();
    m_pwSeason->SetProperties({m_pSeasonCurve}, true, false);
    // The season weighs the material against the others of its sets: their users compute again.
    if (m_pSeasonCurve->IsModified())
        RecomputeUsers();
    SAssetPaneHost::RefreshMaterialSetPane();
}

void CAssetMaterialPane::BackMaterialChanged(int)
{
    if (!CanEdit())
        return;
    RecordUndo("material change");
    // The data is the id of the material, or -1 for "None"; a combo without a current item is
    // treated as "None" too.
    Current()->m_nBackMaterialID =
        m_pBackMaterial->currentData().isValid() ? m_pBackMaterial->currentData().toInt() : -1;
    RecomputeUsers();
}

// ---------------------------------------------------------------------------------------------
// The map tiles

template <class TWidget> int CAssetMaterialPane::FindMapTile(TWidget* const (&apWidgets)[CAssets::eMapCount])
{
    // Returns the slot of the tile whose widget sent the signal, or -1. It relies on sender(), so
    // it works only inside a slot that a signal has called. The array parameter fixes the widget
    // type, and one function serves colours, numbers, switches and buttons.
    auto* pSender = qobject_cast<TWidget*>(sender());
    if (pSender == nullptr)
        return -1;
    for (int k = 0; k < CAssets::eMapCount; ++k)
        if (apWidgets[k] == pSender)
        {
            // A side effect the picker depends on: ColorChanged reads m_nEditedMap when its sender
            // is no button.
            m_nEditedMap = k;
            return k;
        }
    return -1;
}

void CAssetMaterialPane::RecordMapUndo(int nSlot)
{
    // The text is a temporary that lives until the call has returned, so the pointer must not be
    // kept beyond it.
    RecordUndo(
        (QString::fromStdString(GetMaterialMapName(nSlot)).toLower() + " change").toUtf8().constData());
}

void CAssetMaterialPane::HeightStep(int nSlot)
{
    // Only the height map feeds the displacement; for the other maps this does nothing. Current()
    // is used unchecked, so the caller must have made sure that there is a material.
    if (nSlot != CAssets::eMapHeight)
        return;
    // Set before the model refreshes its displacement choices, so that the refresh sees the height
    // image as out of date.
    Current()->m_bHeightImageDirty = true;
    if (m_pModel != nullptr)
        m_pModel->RefreshDisplacementChoices(true, true);
}

void CAssetMaterialPane::MapColorButton()
{
    if (!CanEdit())
        return;
    const int k = FindMapTile(m_apMapColors);
    if (k == -1)
        return;
    CColorButton* pButton = m_apMapColors[k];
    if (QWidget* pMain = GetApplicationMainWindow())
        QMetaObject::invokeMethod(pMain, "ShowMiniColorDialog", Qt::DirectConnection,
                                  Q_ARG(QString, QString()), Q_ARG(QColor, pButton->GetColor()),
                                  Q_ARG(QObject*, this), Q_ARG(const char*, SLOT(ColorChanged(QColor))),
                                  Q_ARG(QPoint, pButton->mapToGlobal(pButton->rect().bottomLeft())));
    // The picker's first change records the step; its later ones belong to it.
    m_bUndoPending = true;
}

void CAssetMaterialPane::ColorChanged(QColor cColor)
{
    if (!CanEdit())
        return;
    // From a tile's button (a pasted or dropped colour), or from the picker opened at the edited tile.
    const bool bFromButton = qobject_cast<CColorButton*>(sender()) != nullptr;
    const int k = bFromButton ? FindMapTile(m_apMapColors) : m_nEditedMap;
    // Also rejects a tile with a number box, whose colour entry is null; m_nEditedMap may name
    // such a tile if it was used last.
    if (k < 0 || k >= CAssets::eMapCount || m_apMapColors[k] == nullptr)
        return;
    m_apMapButtons[k]->UpdatePreview();
    m_apMapColors[k]->SetColor(cColor);
    // A pasted or dropped colour is an edit of its own.
    if (bFromButton || m_bUndoPending)
    {
        // Moving through ten colours in the picker makes one step, taken at the first change,
        // while each pasted colour makes its own.
        RecordMapUndo(k);
        m_bUndoPending = false;
    }
    Current()->m_aMaps[k].m_vColor =
        EyeVec3(float(cColor.redF()), float(cColor.greenF()), float(cColor.blueF()));
    RepaintPreviews();
    RenderPreviewImage();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

void CAssetMaterialPane::MapImageButton()
{
    if (!CanEdit())
        return;
    const int k = FindMapTile(m_apMapButtons);
    if (k == -1)
        return;
    COpenGLPushButton* pButton = m_apMapButtons[k];
    pButton->setDown(false);
    // Made at the first use and kept afterwards. The pane is its parent and deletes it. Its
    // preview gets the event filter because it holds the record's address as well.
    if (m_pMapDialog == nullptr)
    {
        m_pMapDialog = new CMapDialog(this);
        m_pMapDialog->setObjectName("MapEditor");
        m_pMapDialog->m_pPreview->installEventFilter(this);
    }
    CAssets::SMaterial* pMaterial = Current();
    // Compared in MapEdited to notice that the user has chosen another Color file.
    m_strFileAtDialogOpen = pMaterial->m_aMaps[CAssets::eMapColor].m_strTexFilename;
    m_pMapDialog->EditMap(pMaterial, k, this, SLOT(MapEdited(bool, bool)),
                          pButton->mapToGlobal(pButton->rect().topRight()));
}

void CAssetMaterialPane::MapEdited(bool bSaveForUndo, bool bForceReload)
{
    // The map editor may still report after the selection has moved on; its edit is dropped if it
    // belongs to another material.
    CAssets::SMaterial* pMaterial = Current();
    if (pMaterial == nullptr || m_pMapDialog == nullptr || m_pMapDialog->GetMaterial() != pMaterial)
        return;
    const int k = m_pMapDialog->GetMapIndex();
    m_nEditedMap = k;
    // The step comes before StoreMap writes the editor's values into the record.
    if (bSaveForUndo)
        RecordUndo("map change");
    CAssets::SMaterialMap& rMap = pMaterial->m_aMaps[k];
    m_pMapDialog->StoreMap(rMap);
    // A rebuild asked for earlier and not yet done stays asked for (the adjustments alone go to the
    // shaders and need none).
    if (bForceReload)
        rMap.m_uiFlags |= CAssets::c_uiRebuild;
    HeightStep(k);

    // A new Color file: the material's other maps may lie beside it, named after it.
    const std::string strColor = pMaterial->m_aMaps[CAssets::eMapColor].m_strTexFilename;
    if (strColor != m_strFileAtDialogOpen)
    {
        QString strBase = QString::fromStdString(strColor);
        // As in AddSpecial: "oak_Albedo.png" becomes "oak.png", and the companions are looked up
        // from there.
        for (const char* szSuffix : {"_Color", "_Albedo"})
        {
            const int nAt = strBase.lastIndexOf(szSuffix);
            if (nAt >= 0)
                strBase.remove(nAt, int(std::strlen(szSuffix)));
        }
        const std::string strFile = strBase.toStdString();
        static const std::pair<const char*, int> c_asSiblings[] = {
            {"_Opacity", CAssets::eMapOpacity},
            {"_NRM", CAssets::eMapNormal},
            {"_Normal", CAssets::eMapNormal},
            {"_AO", CAssets::eMapAO},
            {"_AmbientOcclusion", CAssets::eMapAO},
            {"_Subsurface", CAssets::eMapSubsurfaceColor},
            {"_SubsurfaceColor", CAssets::eMapSubsurfaceColor},
            {"_SubsurfaceAmount", CAssets::eMapSubsurfaceAmount},
            {"_Height", CAssets::eMapHeight},
            {"_Displacement", CAssets::eMapHeight}};
        // Only looks, as the last argument is false, and any_of stops at the first map found.
        // Gloss and roughness are not in this table because they need the inversion flag set as
        // well.
        const bool bFound = std::any_of(
            std::begin(c_asSiblings), std::end(c_asSiblings),
            [&](const auto& r) { return TrySiblingMap(strFile, r.first, *pMaterial, r.second, false); });
        // The question belongs to the edit in the map editor, which stays open behind it.
        const bool bHides = m_pMapDialog->m_bHideOnDeactivate;
        m_pMapDialog->m_bHideOnDeactivate = false;
        // The question is asked only if a map was found, as the && skips it otherwise. A No leaves
        // the other maps as they are.
        const bool bUse =
            bFound && QMessageBox::question(GetApplicationMainWindow(), QString(),
                                            "Maps for other material slots detected.\n\nUse them?",
                                            QMessageBox::Yes | QMessageBox::No,
                                            QMessageBox::NoButton) == QMessageBox::Yes;
        m_pMapDialog->m_bHideOnDeactivate = bHides;
        if (bFound && m_pMapDialog->isVisible())
            m_pMapDialog->activateWindow();
        if (bUse)
        {
            for (const auto& [szSuffix, nMap] : c_asSiblings)
                TrySiblingMap(strFile, szSuffix, *pMaterial, nMap, true);
            // A roughness map is a gloss map upside down.
            CAssets::SMaterialMap& rGloss = pMaterial->m_aMaps[CAssets::eMapGloss];
            // Roughness first and gloss second: with both files present the gloss map replaces the
            // other and clears the inversion.
            if (TrySiblingMap(strFile, "_Roughness", *pMaterial, CAssets::eMapGloss, true))
                rGloss.m_uiFlags |= CAssets::c_uiTexInvert;
            if (TrySiblingMap(strFile, "_Gloss", *pMaterial, CAssets::eMapGloss, true))
                rGloss.m_uiFlags &= ~CAssets::c_uiTexInvert;
            for (int nMap : {int(CAssets::eMapGloss), int(CAssets::eMapSubsurfaceAmount)})
                if (!pMaterial->m_aMaps[nMap].m_strTexFilename.empty())
                    pMaterial->m_aMaps[nMap].m_vColor = EyeVec3(1.0f, 0.0f, 0.0f);
            // Makes the edited map load at once below, even if the editor did not ask for a
            // reload.
            bForceReload = true;
            // The maps found feed the displacement and the choices too.
            pMaterial->m_bHeightImageDirty = true;
            if (m_pModel != nullptr)
                m_pModel->RefreshDisplacementChoices(true, true);
        }
    }
    if (bForceReload)
        rMap.m_uiFlags |= CAssets::c_uiLoadNow;
    RepaintPreviews();
    RenderPreviewImage();
    RefreshControls();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

void CAssetMaterialPane::MapValueStartScroll()
{
    // Only marks the start of the drag. The step is left to the first change, so a drag that
    // changes nothing records none.
    m_bValueDrag = true;
    m_bUndoPending = true;
}

void CAssetMaterialPane::MapValueChanged(double dValue)
{
    // Refreshes also set these boxes, which sends valueChanged; CanEdit keeps those from being
    // recorded.
    if (!CanEdit())
        return;
    const int k = FindMapTile(m_apMapNumbers);
    if (k == -1)
        return;
    // A drag is one step, at its first change; every other change its own.
    if (!m_bValueDrag || m_bUndoPending)
    {
        // A drag through 0.10, 0.11 and 0.12 records at 0.10 and then only writes. Outside a drag
        // m_bValueDrag is false, so each change is recorded.
        RecordMapUndo(k);
        m_bUndoPending = false;
    }
    Current()->m_aMaps[k].m_vColor[0] = float(dValue);
    m_apMapButtons[k]->UpdatePreview();
    RepaintPreviews();
    RenderPreviewImage();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
    HeightStep(k);
}

void CAssetMaterialPane::MapValueDone()
{
    // Clears the pending mark as well, so that a drag without a change does not leave it to the
    // next edit.
    m_bValueDrag = false;
    m_bUndoPending = false;
}

void CAssetMaterialPane::MapEnabledButton()
{
    if (!CanEdit())
        return;
    const int k = FindMapTile(m_apMapEnabled);
    if (k == -1)
        return;
    RecordMapUndo(k);
    CAssets::SMaterialMap& rMap = Current()->m_aMaps[k];
    const bool bEnabled = m_apMapEnabled[k]->isChecked();
    // Takes out the enabled bit, puts it back if the switch is on, and asks for a rebuild and an
    // immediate load both ways. The file name stays, so switching the map on again restores it.
    rMap.m_uiFlags = (rMap.m_uiFlags & ~CAssets::c_uiTexEnabled) | CAssets::c_uiLoadNow |
                     CAssets::c_uiRebuild | (bEnabled ? CAssets::c_uiTexEnabled : 0u);
    m_apMapButtons[k]->setEnabled(bEnabled);
    m_apMapButtons[k]->ShowMap(Current(), COpenGLPreview::MapIndexOfSlot(k));
    if (k == CAssets::eMapHeight)
        Current()->m_bHeightImageDirty = true;
    RepaintPreviews();
    RenderPreviewImage();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

void CAssetMaterialPane::TextureFileDropped(QString strFile)
{
    if (!CanEdit())
        return;
    const int k = FindMapTile(m_apMapButtons);
    if (k == -1)
        return;
    // A dropped file replaces the map's own: an edit the user can take back.
    RecordMapUndo(k);
    CAssets::SMaterialMap& rMap = Current()->m_aMaps[k];
    rMap.m_strTexFilename = strFile.toStdString();
    // The flags are added to the present ones, so a map that is switched off stays off when a file
    // is dropped on it.
    rMap.m_uiFlags |= CAssets::c_uiRebuild | CAssets::c_uiLoadNow;
    HeightStep(k);
    RepaintPreviews();
    RenderPreviewImage();
    RefreshControls();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

void CAssetMaterialPane::UnwrapActionChanged(int)
{
    if (!CanEdit())
        return;
    RecordUndo("material change");
    // Stored without recomputing the generators: the choice concerns the unwrapped maps and not
    // the shape of the leaves.
    Current()->m_nUnwrapAction = m_pUnwrapAction->currentIndex();
}

void CAssetMaterialPane::AddMesh()
{
    if (!CanEdit())
        return;
    RecordUndo("material change");
    // The id -1 stands for a row without a mesh, which the refresh shows as "None".
    Current()->m_vSupplementalCutoutMeshIDs.push_back(-1);
    RefreshControls();
    // An empty row gives some of the leaves the built-in shape: the users build again.
    RecomputeUsers();
}

void CAssetMaterialPane::CutoutMeshChanged(int)
{
    if (!CanEdit())
        return;
    const int r = FindCutoutRow(sender(), 0);
    if (r != -1)
    {
        CAssets::SMaterial* pMaterial = Current();
        RecordUndo("material change");
        // The sender is known to be a combo, since FindCutoutRow found it at place 0 of a row. Its
        // data is the mesh id, or -1 for "None".
        const int32_t nId = static_cast<QComboBox*>(sender())->currentData().toInt();
        if (r == 0)
            pMaterial->m_nCutoutMeshID = nId;
        else if (size_t(r - 1) < pMaterial->m_vSupplementalCutoutMeshIDs.size())
            pMaterial->m_vSupplementalCutoutMeshIDs[size_t(r - 1)] = nId;
    }
    RecomputeUsers();
}

void CAssetMaterialPane::GenerateMesh()
{
    if (!CanEdit())
        return;
    const int r = FindCutoutRow(sender(), 1);
    CAssets::SMaterial* pMaterial = Current();
    // Row 0 is valid without a further test, while a later row needs its supplemental entry.
    if (r < 0 || (r > 0 && size_t(r - 1) >= pMaterial->m_vSupplementalCutoutMeshIDs.size()))
        return;
    static_cast<QPushButton*>(sender())->setDown(false);
    int32_t nId =
        r == 0 ? pMaterial->m_nCutoutMeshID : pMaterial->m_vSupplementalCutoutMeshIDs[size_t(r - 1)];
    // Taken as a value, because the calls below change the library and the record may not stay
    // where it is.
    const int32_t nMaterialId = pMaterial->m_nID;
    if (nId == -1)
    {
        // A new embedded mesh traced from this material. Its creation opens a step that the editor's
        // saves join, so that one undo gives the material its built-in leaf back and never leaves it
        // cutting out an empty mesh.
        RecordUndo("add mesh");
        const unsigned nMesh = m_pAssets->AddMesh(pMaterial->m_strName + " Cutout", -1);
        // Read through the index right after the mesh was added; the reference is used up before
        // anything else can change the mesh list.
        CAssets::SMesh& rMesh = m_pAssets->GetMeshes()[nMesh];
        rMesh.m_bEmbedded = true;
        rMesh.m_nCutoutMaterialID = nMaterialId;
        nId = rMesh.m_nID;
        // Fetched again after the step and the new mesh, in case the record's address has changed.
        pMaterial = Current();
        if (r == 0)
            pMaterial->m_nCutoutMeshID = nId;
        else
            pMaterial->m_vSupplementalCutoutMeshIDs[size_t(r - 1)] = nId;
        SAssetPaneHost::RefreshAssetPanes();
        RecomputeUsers();
        // The rows are filled again so that their combos contain the new mesh and show it as
        // chosen.
        RefreshControls();
    }
    // The mesh is selected first, so that the editor opened next works on this one. It is given by
    // id, with false as the last argument, while MakeGroup passes a list index with true.
    SAssetPaneHost::SelectAsset(SAssetDrop::eMesh, nId, false);
    SAssetPaneHost::EditCutout(nMaterialId);
}

void CAssetMaterialPane::GoToMesh()
{
    if (!CanEdit())
        return;
    const int r = FindCutoutRow(sender(), 2);
    const CAssets::SMaterial* pMaterial = Current();
    if (r < 0 || (r > 0 && size_t(r - 1) >= pMaterial->m_vSupplementalCutoutMeshIDs.size()))
        return;
    const int32_t nId =
        r == 0 ? pMaterial->m_nCutoutMeshID : pMaterial->m_vSupplementalCutoutMeshIDs[size_t(r - 1)];
    // A row set to "None" has the id -1 and nothing to show.
    if (nId >= 0)
        SAssetPaneHost::SelectAsset(SAssetDrop::eMesh, nId, false);
}

void CAssetMaterialPane::DeleteSupplementalMesh()
{
    if (!CanEdit())
        return;
    const int r = FindCutoutRow(sender(), 3);
    CAssets::SMaterial* pMaterial = Current();
    // Row 0, the primary mesh, is refused along with a sender that was not found (-1).
    if (r < 1 || size_t(r - 1) >= pMaterial->m_vSupplementalCutoutMeshIDs.size())
        return;
    RecordUndo("material change");
    pMaterial->m_vSupplementalCutoutMeshIDs.erase(pMaterial->m_vSupplementalCutoutMeshIDs.begin() + (r - 1));
    RecomputeUsers();
    RefreshControls();
}

void CAssetMaterialPane::AddUV()
{
    if (!CanEdit())
        return;
    RecordUndo("material change");
    CAssets::SMaterial* pMaterial = Current();
    // Checks the names already in use, so the areas of a material come out as "Area", "Area_2",
    // "Area_3". A name freed by a deletion is used again.
    const auto Taken = [pMaterial](const std::string& strName)
    {
        return std::any_of(pMaterial->m_vUVAreas.begin(), pMaterial->m_vUVAreas.end(),
                           [&](const CAssets::SUVArea& r) { return r.m_strName == strName; });
    };
    std::string strName = "Area";
    for (int n = 2; Taken(strName); ++n)
        strName = "Area_" + std::to_string(n);
    CAssets::SUVArea sArea;
    sArea.m_strName = strName;
    // The four corners as x and y pairs, (0,0), (1,0), (1,1), (0,1): the whole texture, walked
    // around its edge.
    static const float c_afWhole[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    std::copy(c_afWhole, c_afWhole + 8, sArea.m_afCorners);
    pMaterial->m_vUVAreas.push_back(sArea);
    RefreshControls();
    // As a click on the new row's button: the editor opens on the new area.
    QLayout* pRows = m_pUVScrollContents->layout();
    if (pRows->count() > 0)
        static_cast<QPushButton*>(pRows->itemAt(pRows->count() - 1)->widget()->layout()->itemAt(0)->widget())
            ->click();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

void CAssetMaterialPane::EditUV()
{
    if (!CanEdit())
        return;
    const int r = FindRow(m_pUVScrollContents, sender(), 0);
    if (r < 0 || size_t(r) >= Current()->m_vUVAreas.size())
        return;
    static_cast<QPushButton*>(sender())->setDown(false);
    // Made at the first use and kept. Its parent is the main window, or the window this pane is in
    // if there is none.
    if (m_pUVDialog == nullptr)
    {
        QWidget* pMain = GetApplicationMainWindow();
        m_pUVDialog = new CUVMeshDialog(pMain != nullptr ? pMain : window());
        m_pUVDialog->setObjectName("UVEditor");
        connect(m_pUVDialog, &CUVMeshDialog::UVAreaChanged, this, &CAssetMaterialPane::UVEdited);
    }
    // The editor gets the index of the area and not a pointer, which is why DeleteUV has to unbind
    // it before the areas shift.
    m_pUVDialog->EditArea(m_pAssets, Current(), r);
}

void CAssetMaterialPane::DeleteUV()
{
    if (!CanEdit())
        return;
    const int r = FindRow(m_pUVScrollContents, sender(), 1);
    CAssets::SMaterial* pMaterial = Current();
    if (r < 0 || size_t(r) >= pMaterial->m_vUVAreas.size())
        return;
    // The editor's area index would name another area from here on.
    if (m_pUVDialog != nullptr && m_pUVDialog->GetMaterial() == pMaterial)
        m_pUVDialog->Unbind();
    RecordUndo("material change");
    // Row and area index are the same here, with no offset as there is for the meshes.
    pMaterial->m_vUVAreas.erase(pMaterial->m_vUVAreas.begin() + r);
    RecomputeUsers();
    RefreshControls();
}

void CAssetMaterialPane::UVEdited(bool bSaveForUndo)
{
    if (m_pAssets == nullptr)
        return;
    CAssets::SUVArea* pArea = m_pUVDialog != nullptr ? m_pUVDialog->Area() : nullptr;
    // Without the area as it was at opening there is no old state to put into a step, so none is
    // recorded.
    if (bSaveForUndo && pArea != nullptr && m_pUVDialog->GetAreaAtOpening() != nullptr)
    {
        // The editor has already written the change: the step keeps the area as it was opened.
        CAssets::SUVArea sEdited = *pArea;
        *pArea = *m_pUVDialog->GetAreaAtOpening();
        RecordUndo("uv area change");
        *pArea = sEdited;
    }
    // Brings the names of the rows up to date and, through RefreshUVRows, has the editor draw its
    // view again.
    RefreshControls();
    RepaintPreviews();
    if (m_pModel != nullptr && m_pUVDialog != nullptr)
    {
        // The generators that use the area's material compute again with its new corners.
        m_pModel->RefreshMeshChoices(true, true);
        // Asks the editor for its material instead of using Current(), because another material
        // may have been selected in the pane while the editor stayed open.
        if (CAssets::SMaterial* pMaterial = m_pUVDialog->GetMaterial())
            m_pModel->InvalidateMaterialUsers(WithSetsHolding(*m_pAssets, {pMaterial->m_nID}));
    }
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

namespace
{
// Entry i names corner value i, x before y: "X0" is value 0, "Y0" value 1 and "X2" value 4.
// Writing and reading share the table, so a changed name makes older files read as zeros.
const char* const c_aszCornerAttributes[8] = {"X0", "Y0", "X1", "Y1", "X2", "Y2", "X3", "Y3"};
} // namespace

bool CAssetMaterialPane::WriteUVAreasFile(const std::string& strFile,
                                          const std::vector<CAssets::SUVArea>& vAreas)
{
    EyeXMLStreamWriter cWriter;
    // Returns false if the file cannot be started, and otherwise the writer's verdict when it is
    // closed. An empty list still gives a valid file with a root and no areas.
    if (!cWriter.WriteHeader(strFile, "Grovix UV Areas", false))
        return false;
    cWriter.BeginElement("UVAreas");
    for (const CAssets::SUVArea& rArea : vAreas)
    {
        cWriter.BeginElement("UVArea");
        cWriter.WriteAttribute("Name", rArea.m_strName);
        for (int i = 0; i < 8; ++i)
            cWriter.WriteFloatAttribute(c_aszCornerAttributes[i], rArea.m_afCorners[i]);
        cWriter.EndElement();
    }
    return cWriter.EndAll();
}

bool CAssetMaterialPane::ReadUVAreasFile(const std::string& strFile, std::vector<CAssets::SUVArea>& vAreas)
{
    // Cleared first, so the caller's old areas do not survive a failed read. False means that the
    // file did not load or has another root; a file without areas is read successfully and leaves
    // the list empty.
    vAreas.clear();
    EyeXMLInterface cXml;
    if (!cXml.Load(strFile) || cXml.GetBaseName() != "UVAreas")
        return false;
    if (cXml.FirstChild())
    {
        do
        {
            // In a do-while, continue goes on to the condition, so an unknown element is skipped
            // and the next sibling is still visited.
            if (!cXml.IsNamed("UVArea"))
                continue;
            CAssets::SUVArea sArea;
            // A missing name becomes "Area" and a missing corner value 0, so an incomplete element
            // is read rather than refused.
            sArea.m_strName = cXml.ReadStringAttribute("Name", "Area");
            for (int i = 0; i < 8; ++i)
                sArea.m_afCorners[i] = cXml.ReadFloatAttribute(c_aszCornerAttributes[i], 0.0f);
            vAreas.push_back(sArea);
        } while (cXml.NextSibling());
    }
    return true;
}

void CAssetMaterialPane::SaveUVs()
{
    if (!CanEdit())
        return;
    // An empty name means that the user cancelled. Exporting does not change the material, so no
    // step is recorded.
    const QString strFile = GetRememberedFileName(true, this, "Export UV Areas", "XML Files (*.xml)");
    if (!strFile.isEmpty())
        WriteUVAreasFile(strFile.toStdString(), Current()->m_vUVAreas);
}

void CAssetMaterialPane::LoadUVs()
{
    if (!CanEdit())
        return;
    const QString strFile =
        GetRememberedFileName(false, this, "Import UV Areas", "XML Files (*.xml);All Files (*.*)");
    std::vector<CAssets::SUVArea> vAreas;
    // Cancelling, an unreadable file and a file without areas all end here, before the undo step,
    // and so leave no trace.
    if (strFile.isEmpty() || !ReadUVAreasFile(strFile.toStdString(), vAreas) || vAreas.empty())
        return;
    RecordUndo("uv area change");
    CAssets::SMaterial* pMaterial = Current();
    // The imported areas are added behind the present ones, so the indices of those stay as they
    // were.
    pMaterial->m_vUVAreas.insert(pMaterial->m_vUVAreas.end(), vAreas.begin(), vAreas.end());
    RefreshControls();
    RecomputeUsers();
}

void CAssetMaterialPane::AtlasChanged(int)
{
    if (!CanEdit())
        return;
    RecordUndo("material change");
    Current()->m_nAtlas = m_pAtlas->currentIndex();
}

void CAssetMaterialPane::AtlasNameChanged()
{
    if (!CanEdit())
        return;
    // The same comparison as in UserData below: editingFinished comes on Enter and again when the
    // focus leaves.
    const std::string strName = m_pAtlasName->text().toStdString();
    // editingFinished also comes with the focus leaving: no step when nothing changed.
    if (strName == Current()->m_strAtlasName)
        return;
    RecordUndo("material change");
    Current()->m_strAtlasName = strName;
}

void CAssetMaterialPane::ResolutionComboChanged(int nSelection)
{
    if (!CanEdit())
        return;
    RecordUndo("material change");
    CAssets::SMaterial* pMaterial = Current();
    if (nSelection == pMaterial->m_eResolution)
        return;
    pMaterial->m_eResolution = nSelection;
    // All the maps must be built again at the new size, but without the request for an immediate
    // load, unlike a map that was switched or dropped.
    for (CAssets::SMaterialMap& rMap : pMaterial->m_aMaps)
        rMap.m_uiFlags = (rMap.m_uiFlags & ~CAssets::c_uiLoadNow) | CAssets::c_uiRebuild;
    // The height samples come from an image whose size has just changed, so they are out of date
    // as well.
    pMaterial->m_bHeightImageDirty = true;
    if (m_pModel != nullptr)
        m_pModel->RefreshDisplacementChoices(true, true);
    RefreshControls();
    RepaintPreviews();
    RenderPreviewImage();
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

void CAssetMaterialPane::UserData()
{
    if (!CanEdit())
        return;
    const std::string strText = m_pwUserData->text().toStdString();
    // Leaving the field unchanged records nothing.
    if (strText == Current()->m_strUserData)
        return;
    RecordUndo("user data change");
    Current()->m_strUserData = strText;
}

// A drag on a spin box is one undo step from its start; a typed value records its own at the end.
void CAssetMaterialPane::EndScroll()
{
    // Shared by the map numbers, the back spacing and the unwrap scale; one flag is enough as the
    // mouse drags one box at a time.
    m_bValueDrag = false;
}

void CAssetMaterialPane::StartValueDrag(const char* szAction)
{
    // Records at the start of the drag, unlike the map numbers, which wait for the first change.
    // The changes that follow are applied without further steps.
    if (!CanEdit())
        return;
    RecordUndo(szAction);
    m_bValueDrag = true;
}

// The common end of an edit for the spin boxes that keep a float of the material: pField is
// compared with the box, and pfnApply writes the value and brings the model up to date.
void CAssetMaterialPane::FinishValue(const QDoubleSpinBox* pSpin, float CAssets::SMaterial::*pField,
                                     const char* szAction, void (CAssetMaterialPane::*pfnApply)())
{
    if (!CanEdit())
        return;
    // After a drag that is still marked as running, the step exists already and only the last
    // value is applied. For typed input the comparison is made in float: 0.1 in the box equals a
    // stored 0.1f, which a comparison in double would miss.
    if (!m_bValueDrag)
    {
        // A typed value is a step of its own; leaving the box unchanged is none.
        if (float(pSpin->value()) == Current()->*pField)
            return;
        RecordUndo(szAction);
    }
    (this->*pfnApply)();
}

void CAssetMaterialPane::BackSpacingStartScroll()
{
    StartValueDrag("material change");
}

void CAssetMaterialPane::BackSpacingChanged(double)
{
    // A value being typed is held back until BackSpacingDone, because applying it recomputes the
    // generators.
    if (CanEdit() && m_bValueDrag)
        ApplyBackSpacing();
}

void CAssetMaterialPane::BackSpacingDone()
{
    FinishValue(m_pBackSpacing, &CAssets::SMaterial::m_fBackSpacing, "material change",
                &CAssetMaterialPane::ApplyBackSpacing);
}

void CAssetMaterialPane::ApplyBackSpacing()
{
    // The spacing shapes geometry (it is part of the geometry key), so its users are recomputed.
    Current()->m_fBackSpacing = float(m_pBackSpacing->value());
    RecomputeUsers();
}

void CAssetMaterialPane::UnwrapScaleStartScroll()
{
    StartValueDrag("unwrap scale change");
}

void CAssetMaterialPane::UnwrapScaleChanged(double)
{
    // As with the back spacing, typed digits wait for UnwrapScaleDone and a drag is applied as it
    // goes.
    if (CanEdit() && m_bValueDrag)
        ApplyUnwrapScale();
}

void CAssetMaterialPane::UnwrapScaleDone()
{
    FinishValue(m_pwUnwrapScale, &CAssets::SMaterial::m_fUnwrapScale, "unwrap scale change",
                &CAssetMaterialPane::ApplyUnwrapScale);
}

void CAssetMaterialPane::ApplyUnwrapScale()
{
    Current()->m_fUnwrapScale = float(m_pwUnwrapScale->value());
    if (m_pModel != nullptr)
    {
        // The scale changes the unwrapped maps and not the generated shapes, so the batches are
        // marked for rebuilding and the generators are not recomputed. The marks are set before
        // the redraw is requested.
        m_pModel->m_bInvalidateRendering = true;
        m_pModel->m_bRebuildGeneratorBatches = true;
    }
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}
