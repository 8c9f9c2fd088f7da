/*
 * Builds the dock that edits the masks of the bound library and carries its edits into the model.
 * The constructor lays out the common settings and a stack of three pages, then wires one set of
 * slots per value box; those slots all end in ValueStart, ValueChanged and ValueDone, which find
 * their field and undo text in one table. ShowRecord goes the other way, from the current mask
 * into the widgets. An edit checks CanEdit, records its undo step, writes the mask and then
 * refreshes the generators that use it. Undo must come before the write, so that the step holds
 * the old value.
 */
#include "platform/QtOpenGL.h"

#include "editors/AssetMaskPane.h"

#include "editors/OpenGLPreview.h"
#include "eye/EyeSysApp.h"
#include "model/tree/AssetDrop.h"
#include "model/tree/TreeModel.h"
#include "widgets/DragSpinBox.h"
#include "widgets/NoWheelComboBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cfloat>
#include <cstdio>

namespace
{
// Positional initialiser: the order of the texts is the order of the members of SKindTexts, so a
// text put in the wrong place compiles and shows up under the wrong control.
const CAssetImagePane::SKindTexts c_sMaskTexts = {
    "Mask",
    "Masks",
    "mask",
    "GX_Mask",
    SAssetDrop::eMask,
    "Drag this mask and drop it on the model or a generator to use it.",
    "Select a mask to edit.\nMasks are applied in the 'Generation' group to control where children can grow.",
    "Manage the masks.",
    "Browse to an image and add it as a mask."};

// The pages of the stack, by the mask type that shows each.
constexpr int c_nImagePage = 0;
constexpr int c_nTerrainPage = 1;
constexpr int c_nTexcoordPage = 2;
// These numbers are stored in the mask and double as the indices of the type combo, but they are
// not the page numbers: type 0 (Terrain) shows page 1, type 1 page 2 and type 2 (Image) page 0.
// ShowRecord does the translation.
constexpr int c_nTypeTerrain = 0;
constexpr int c_nTypeTexcoord = 1;
constexpr int c_nTypeImage = 2;

// Each value box: its name, the field it edits, its undo step and the range set with the form (the
// others are set when a mask of their type shows).
struct SValueBox
{
    const char* m_szName;
    // A pointer to member, so that one function can read or write a field of whichever mask is
    // current, as in Current()->*m_pField.
    float CAssets::SMask::*m_pField;
    const char* m_szUndo;
    double m_dMinimum;
    double m_dMaximum;
};
// Indexed by EValue, so the rows must keep the order of that enum. The array has eValueCount
// elements: an enum value added without a row here leaves a last entry with null pointers, which
// the constructor would use at once.
const SValueBox c_asValues[CAssetMaskPane::eValueCount] = {
    {"m_pwFuzziness", &CAssets::SMask::m_fFuzziness, "fuzziness change", 0.0, 1.0},
    {"m_pwMin1", &CAssets::SMask::m_fMinSlope, "min slope change", -1.0, 1.0},
    {"m_pwMax1", &CAssets::SMask::m_fMaxSlope, "max slope change", -1.0, 1.0},
    {"m_pwMin2", &CAssets::SMask::m_fMinElevation, "min elevation change", 0.0, 1.0},
    {"m_pwMax2", &CAssets::SMask::m_fMaxElevation, "max elevation change", 0.0, 1.0},
    {"m_pwAbsMin", &CAssets::SMask::m_fAbsMinElevation, "abs min elevation change", -1000000.0, 1000000.0},
    {"m_pwAbsMax", &CAssets::SMask::m_fAbsMaxElevation, "abs max elevation change", -1000000.0, 1000000.0},
    {"m_pwMinU", &CAssets::SMask::m_fMinU, "min U change", -double(FLT_MAX), double(FLT_MAX)},
    {"m_pwMaxU", &CAssets::SMask::m_fMaxU, "max U change", -double(FLT_MAX), double(FLT_MAX)},
    {"m_pwMinV", &CAssets::SMask::m_fMinV, "min V change", -double(FLT_MAX), double(FLT_MAX)},
    {"m_pwMaxV", &CAssets::SMask::m_fMaxV, "max V change", -double(FLT_MAX), double(FLT_MAX)},
};

QLabel* GridLabel(const char* szText, const char* szTip, QWidget* pParent)
{
    auto* pLabel = new QLabel(szText, pParent);
    pLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (szTip != nullptr)
        pLabel->setToolTip(szTip);
    return pLabel;
}

// The layout is installed on the page as it is made, so the page must not have a layout yet. The
// caller chooses the top margin because the pages do not share one.
QGridLayout* PageGrid(QWidget* pPage, int nTopMargin)
{
    auto* pGrid = new QGridLayout(pPage);
    pGrid->setHorizontalSpacing(4);
    pGrid->setVerticalSpacing(3);
    pGrid->setContentsMargins(0, nTopMargin, 0, 0);
    return pGrid;
}

// Fills grid row 0, columns 1 and 2. The value boxes of the page therefore start at row 1, and
// column 0 is left to the labels.
void AddHeadings(QGridLayout* pGrid, QWidget* pPage)
{
    pGrid->addWidget(new QLabel("Min", pPage), 0, 1, Qt::AlignHCenter);
    pGrid->addWidget(new QLabel("Max", pPage), 0, 2, Qt::AlignHCenter);
}
} // namespace

CAssetMaskPane::CAssetMaskPane(QWidget* pParent) : CAssetImagePaneOf(pParent, c_sMaskTexts)
{
    QVBoxLayout* pMain = BuildTopBar("AssetMaskPane", QSize(557, 627));
    for (int k = 0; k < eValueCount; ++k)
    {
        // The boxes are made before the pages exist, so they start as children of the contents
        // widget; those that belong to a page get it as their parent further down.
        m_apValues[k] = new CDoubleSpinBox(m_pContents);
        m_apValues[k]->setObjectName(c_asValues[k].m_szName);
        // Three decimals are set before the range because QDoubleSpinBox rounds its bounds and its
        // value to the decimals in force.
        m_apValues[k]->setDecimals(3);
        m_apValues[k]->setSingleStep(0.001);
        m_apValues[k]->setRange(c_asValues[k].m_dMinimum, c_asValues[k].m_dMaximum);
    }

    auto* pTopGrid = new QGridLayout;
    pTopGrid->setSpacing(5);
    pTopGrid->setContentsMargins(0, 0, 0, 5);
    // Even columns hold labels and odd ones fields, so spare width is shared 1 : 5 : 1 : 5. Of 120
    // spare pixels a label column gets 10 and a field column 50.
    for (int c = 0; c < 4; ++c)
        pTopGrid->setColumnStretch(c, c % 2 == 0 ? 1 : 5);
    const char* szBehaviorTip = "Control whether this mask controls what passes or what fails.";
    pTopGrid->addWidget(GridLabel("Behavior", szBehaviorTip, m_pContents), 0, 0);
    m_pwBehavior = new CNoWheelComboBox(m_pContents);
    m_pwBehavior->setObjectName("m_pwBehavior");
    // Behavior stores the flag as index == 1, so "Exclusive" has to stay the second entry.
    m_pwBehavior->addItems({"Inclusive", "Exclusive"});
    m_pwBehavior->setToolTip(szBehaviorTip);
    pTopGrid->addWidget(m_pwBehavior, 0, 1);
    const char* szFuzzinessTip = "Adds noise to the result to make mask edges more organic.";
    pTopGrid->addWidget(GridLabel("Fuzziness", szFuzzinessTip, m_pContents), 0, 2);
    m_apValues[eFuzziness]->setToolTip(szFuzzinessTip);
    pTopGrid->addWidget(m_apValues[eFuzziness], 0, 3);
    const char* szTypeTip = "Select the mask type (objects must pass all applied masks).";
    pTopGrid->addWidget(GridLabel("Type", szTypeTip, m_pContents), 1, 0);
    m_pwType = new CNoWheelComboBox(m_pContents);
    m_pwType->setObjectName("m_pwType");
    // TypeChanged writes the index straight into the mask's type, so the entries must keep the
    // order of the type constants: Terrain 0, Texcoord 1, Image 2.
    m_pwType->addItems({"Terrain", "Texcoord", "Image"});
    m_pwType->setToolTip(szTypeTip);
    pTopGrid->addWidget(m_pwType, 1, 1);
    pMain->addLayout(pTopGrid);

    m_pwStack = new QStackedWidget(m_pContents);
    m_pwStack->setObjectName("m_pwStack");
    // Page 0, Image.
    auto* pImage = new QWidget;
    pImage->setObjectName("m_pImagePage");
    m_pImageGrid = PageGrid(pImage, 5);
    m_pImageGrid->addWidget(GridLabel("Filename", "Select the filename for the image.", pImage), 0, 0);
    m_pImageGrid->addLayout(MakeFileRow(pImage, "Reload this file."), 0, 1);
    m_pImageGrid->addWidget(GridLabel("Channel   ", "Select which channel of the image to use.", pImage), 1,
                            0);
    m_pImageGrid->addWidget(MakeChannelCombo(pImage), 1, 1);
    // The empty row 3 takes the spare height and so keeps the two filled rows at the top until
    // InsertPreview gives row 2 that role.
    m_pImageGrid->setRowStretch(3, 1);
    // The stack numbers its pages in the order they are added. This one has to come first, then
    // Terrain, then Texcoord, to match the page constants.
    m_pwStack->addWidget(pImage);
    // Page 1, Terrain.
    auto* pTerrain = new QWidget;
    pTerrain->setObjectName("m_pTerrainPage");
    QGridLayout* pTerrainGrid = PageGrid(pTerrain, 5);
    AddHeadings(pTerrainGrid, pTerrain);
    QLabel* pSlope = GridLabel("Slope", "Restrict growth based on the slope.", pTerrain);
    pSlope->setObjectName("m_pwLabel1");
    pTerrainGrid->addWidget(pSlope, 1, 0);
    m_pwRelative = new QRadioButton(" Relative elevation", pTerrain);
    m_pwRelative->setObjectName("m_pwRelative");
    m_pwRelative->setToolTip("Restrict growth based on relative elevation (0.0 = bottom, 1.0 = top).");
    // Set before the clicked signals are connected, and setChecked does not send clicked anyway.
    // The two radio buttons share a parent, so Qt unchecks one when the other is checked.
    m_pwRelative->setChecked(true);
    pTerrainGrid->addWidget(m_pwRelative, 2, 0);
    m_pwAbsolute = new QRadioButton("Absolute elevation", pTerrain);
    m_pwAbsolute->setObjectName("m_pwAbsolute");
    m_pwAbsolute->setToolTip("Restrict growth based on the height of the parent mesh in the mesh's units.");
    pTerrainGrid->addWidget(m_pwAbsolute, 3, 0);
    // One pair of minimum and maximum per grid row: entry [r][c] goes to row r + 1, column c + 1,
    // past the headings and the labels. The absolute maximum, [2][1], lands in row 3, column 2,
    // beside its radio button.
    const int anTerrain[3][2] = {{eMin1, eMax1}, {eMin2, eMax2}, {eAbsMin, eAbsMax}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
        {
            m_apValues[anTerrain[r][c]]->setParent(pTerrain);
            pTerrainGrid->addWidget(m_apValues[anTerrain[r][c]], r + 1, c + 1);
        }
    pTerrainGrid->setRowStretch(4, 1);
    m_pwStack->addWidget(pTerrain);
    // Page 2, Texcoord.
    auto* pTexcoord = new QWidget;
    pTexcoord->setObjectName("m_pTexcoordPage");
    QGridLayout* pTexcoordGrid = PageGrid(pTexcoord, 0);
    AddHeadings(pTexcoordGrid, pTexcoord);
    QLabel* pU = GridLabel("U", "Restrict growth based on the U tex coord.", pTexcoord);
    pU->setObjectName("m_pwLabel1_2");
    pTexcoordGrid->addWidget(pU, 1, 0);
    QLabel* pV = GridLabel("V ", "Restrict growth based on the V tex coord.", pTexcoord);
    pV->setObjectName("m_pwLabel2_2");
    pTexcoordGrid->addWidget(pV, 2, 0);
    const int anTexcoord[2][2] = {{eMinU, eMaxU}, {eMinV, eMaxV}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
        {
            m_apValues[anTexcoord[r][c]]->setParent(pTexcoord);
            pTexcoordGrid->addWidget(m_apValues[anTexcoord[r][c]], r + 1, c + 1);
        }
    pTexcoordGrid->setRowStretch(3, 1);
    m_pwStack->addWidget(pTexcoord);
    pMain->addWidget(m_pwStack, 1);

    using TChanged = void (CAssetMaskPane::*)(double);
    using TPlain = void (CAssetMaskPane::*)();
    // Also indexed by EValue, like c_asValues; two rows swapped here would make one box edit the
    // field of another.
    const struct
    {
        TChanged m_pfnChanged;
        TPlain m_pfnDone;
        TPlain m_pfnStart;
    } asSlots[eValueCount] = {
        {&CAssetMaskPane::FuzzinessChanged, &CAssetMaskPane::FuzzinessDone,
         &CAssetMaskPane::FuzzinessStartScroll},
        {&CAssetMaskPane::Min1Changed, &CAssetMaskPane::Min1Done, &CAssetMaskPane::Min1StartScroll},
        {&CAssetMaskPane::Max1Changed, &CAssetMaskPane::Max1Done, &CAssetMaskPane::Max1StartScroll},
        {&CAssetMaskPane::Min2Changed, &CAssetMaskPane::Min2Done, &CAssetMaskPane::Min2StartScroll},
        {&CAssetMaskPane::Max2Changed, &CAssetMaskPane::Max2Done, &CAssetMaskPane::Max2StartScroll},
        {&CAssetMaskPane::AbsMinChanged, &CAssetMaskPane::AbsMinDone, &CAssetMaskPane::AbsMinStartScroll},
        {&CAssetMaskPane::AbsMaxChanged, &CAssetMaskPane::AbsMaxDone, &CAssetMaskPane::AbsMaxStartScroll},
        {&CAssetMaskPane::MinUChanged, &CAssetMaskPane::MinUDone, &CAssetMaskPane::MinUStartScroll},
        {&CAssetMaskPane::MaxUChanged, &CAssetMaskPane::MaxUDone, &CAssetMaskPane::MaxUStartScroll},
        {&CAssetMaskPane::MinVChanged, &CAssetMaskPane::MinVDone, &CAssetMaskPane::MinVStartScroll},
        {&CAssetMaskPane::MaxVChanged, &CAssetMaskPane::MaxVDone, &CAssetMaskPane::MaxVStartScroll},
    };
    // The connections come after the ranges and the combo entries are set, since setRange and
    // addItems can send change signals that would otherwise reach the slots of a half-built pane.
    for (int k = 0; k < eValueCount; ++k)
    {
        connect(m_apValues[k], qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                asSlots[k].m_pfnChanged);
        connect(m_apValues[k], &QDoubleSpinBox::editingFinished, this, asSlots[k].m_pfnDone);
        connect(m_apValues[k], &CDoubleSpinBox::StartSpin, this, asSlots[k].m_pfnStart);
        connect(m_apValues[k], &CDoubleSpinBox::EndSpin, this, &CAssetMaskPane::EndScroll);
    }
    connect(m_pwBehavior, qOverload<int>(&QComboBox::currentIndexChanged), this, &CAssetMaskPane::Behavior);
    connect(m_pwType, qOverload<int>(&QComboBox::currentIndexChanged), this, &CAssetMaskPane::TypeChanged);
    connect(m_pwRelative, &QRadioButton::clicked, this, &CAssetMaskPane::TerrainRelative);
    connect(m_pwAbsolute, &QRadioButton::clicked, this, &CAssetMaskPane::TerrainAbsolute);
    // Runs in the body of this constructor, not in the base's, so that virtual calls made on the
    // way reach the overrides of this class and find the widgets built.
    RefreshControls();
}

CAssetMaskPane::~CAssetMaskPane() = default;

void CAssetMaskPane::InsertPreview(COpenGLPreview* pPreview)
{
    // The preview takes row 2 across both columns, and the stretch moves with it from the empty
    // row 3, so that the image grows with the dock instead of the blank space under it.
    m_pImageGrid->addWidget(pPreview, 2, 0, 1, 2);
    m_pImageGrid->setRowStretch(2, 1);
    m_pImageGrid->setRowStretch(3, 0);
}

std::vector<CAssets::SMask>& CAssetMaskPane::Records() const
{
    return m_pAssets->GetMasks();
}

unsigned CAssetMaskPane::AddRecord(const std::string& strName)
{
    return m_pAssets->AddMask(strName, -1);
}

void CAssetMaskPane::RemoveRecord(unsigned nIndex)
{
    m_pAssets->RemoveMask(nIndex);
}

void CAssetMaskPane::PrepareFromFile(int i)
{
    // A mask made from a file is of the Image type, so that its filename and preview are what
    // ShowRecord brings up.
    At(i).m_eType = c_nTypeImage;
}

void CAssetMaskPane::LoadImageAt(int i)
{
    // A file that cannot be read leaves the mask without an image; the pane goes on.
    m_pAssets->LoadMaskImage(At(i));
}

void CAssetMaskPane::RefreshModel(const std::set<int32_t>& setIds)
{
    if (m_pModel == nullptr)
        return;
    // With no ids given, only the choices are refreshed and no generator is invalidated, as for a
    // change of the list that no generator's result depends on.
    if (!setIds.empty())
        m_pModel->InvalidateMaskUsers(setIds);
    m_pModel->RefreshMaskChoices();
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestPropertyBarUpdate(false, false);
        g_pSysApp->RequestRedraw();
    }
}

void CAssetMaskPane::ShowRecord(int i)
{
    if (i < 0)
    {
        // With no mask to show, the stack rests on the Terrain page, and the preview drops its
        // pointer so that it does not keep one to a record that may be gone.
        m_pwStack->setCurrentIndex(c_nTerrainPage);
        if (m_pwPreview != nullptr)
            m_pwPreview->SetMask(nullptr);
        return;
    }
    // The setters below send change signals. ValueChanged drops those that come outside a drag,
    // and Behavior and TypeChanged leave when CanEdit refuses.
    CAssets::SMask& r = At(i);
    m_pwBehavior->setCurrentIndex(r.m_bExclusive ? 1 : 0);
    m_apValues[eFuzziness]->setValue(r.m_fFuzziness);
    m_pwType->setCurrentIndex(r.m_eType);
    const auto Show = [&](int k) { m_apValues[k]->setValue(double(r.*c_asValues[k].m_pField)); };
    if (r.m_eType == c_nTypeImage)
    {
        m_pwStack->setCurrentIndex(c_nImagePage);
        if (m_pwPreview != nullptr)
            m_pwPreview->SetMask(&r);
    }
    else if (r.m_eType == c_nTypeTexcoord)
    {
        for (int k : {eMinU, eMaxU, eMinV, eMaxV})
        {
            m_apValues[k]->setRange(c_asValues[k].m_dMinimum, c_asValues[k].m_dMaximum);
            Show(k);
        }
        m_pwStack->setCurrentIndex(c_nTexcoordPage);
        // Lifts the disabling that an earlier Terrain mask may have left on these boxes. They sit
        // on the hidden Terrain page, whose own branch sets them again.
        for (int k : {eMin2, eMax2, eAbsMin, eAbsMax})
            m_apValues[k]->setEnabled(true);
    }
    else
    {
        // A stored limit outside the range shows clamped; the mask keeps it until the box is edited.
        for (int k : {eMin1, eMax1, eMin2, eMax2})
            m_apValues[k]->setRange(c_asValues[k].m_dMinimum, c_asValues[k].m_dMaximum);
        for (int k : {eMin1, eMax1, eMin2, eMax2, eAbsMin, eAbsMax})
            Show(k);
        (r.m_bUseRelative ? m_pwRelative : m_pwAbsolute)->setChecked(true);
        m_pwStack->setCurrentIndex(c_nTerrainPage);
        // The pair of limits that is not in force is greyed out but keeps its numbers, so
        // switching between relative and absolute elevation loses neither.
        for (int k : {eMin2, eMax2})
            m_apValues[k]->setEnabled(r.m_bUseRelative);
        for (int k : {eAbsMin, eAbsMax})
            m_apValues[k]->setEnabled(!r.m_bUseRelative);
    }
}

std::map<int32_t, std::string> CAssetMaskPane::GetSettingKeys(const CAssets& rAssets)
{
    return KeysOf(rAssets.GetMasks(),
                  [](const CAssets::SMask& r)
                  {
                      // Settings are joined into one string, so two states of a mask can be
                      // compared without a list of fields. A new setting that affects growth must
                      // be added here or its change goes unseen; the fields of the value table are
                      // included by the loop.
                      std::string strKey = r.m_strFilename + "|" + std::to_string(r.m_nChannel) + " " +
                                           std::to_string(r.m_bExclusive) + " " + std::to_string(r.m_eType) +
                                           " " + std::to_string(r.m_bUseRelative);
                      for (const SValueBox& rBox : c_asValues)
                      {
                          char szValue[32];
                          // Nine significant digits tell two different floats apart. The longest
                          // result, such as " -3.40282347e+38", has 16 characters and fits the
                          // buffer with its terminator.
                          std::snprintf(szValue, sizeof(szValue), " %.9g", double(r.*rBox.m_pField));
                          strKey += szValue;
                      }
                      return strKey;
                  });
}

// ---------------------------------------------------------------------------------------------
// Value edits

void CAssetMaskPane::ValueStart(int nValue)
{
    // Start of a drag: the one undo step is taken here, before the first value is written, and
    // m_bScrolling then lets ValueChanged write through until EndScroll.
    if (!CanEdit())
        return;
    RecordUndo(c_asValues[nValue].m_szUndo);
    m_bScrolling = true;
}

void CAssetMaskPane::ValueChanged(int nValue, double dValue)
{
    // Outside a drag a changed value waits for ValueDone. Typing 0.25 passes through 0.2, and that
    // value must neither reach the mask nor recompute the generators.
    if (!m_bScrolling || !CanEdit())
        return;
    Current()->*c_asValues[nValue].m_pField = float(dValue);
    RefreshCurrentUsers();
}

void CAssetMaskPane::ValueDone(int nValue)
{
    if (!CanEdit())
        return;
    // Narrowed to float before the comparison: 0.1 in the box and 0.1f in the mask are equal as
    // floats, while the double 0.1 differs from 0.1f and would count as an edit.
    const float fValue = float(m_apValues[nValue]->value());
    if (!m_bScrolling)
    {
        // Leaving a box without a change is no step.
        if (fValue == Current()->*c_asValues[nValue].m_pField)
            return;
        RecordUndo(c_asValues[nValue].m_szUndo);
    }
    Current()->*c_asValues[nValue].m_pField = fValue;
    RefreshCurrentUsers();
}

void CAssetMaskPane::EndScroll()
{
    m_bScrolling = false;
}

// ---------------------------------------------------------------------------------------------
// Choices and switches

void CAssetMaskPane::Behavior(int i)
{
    if (!CanEdit())
        return;
    RecordUndo("behavior change");
    Current()->m_bExclusive = i == 1;
    // Comes after the flag is stored, so that the reload works on the mask in its new state.
    LoadImageAt(m_nCurrent);
    RefreshControls();
    RefreshCurrentUsers();
}

void CAssetMaskPane::TypeChanged(int i)
{
    if (!CanEdit())
        return;
    // The type decides which limits the children are tested against: an edit like any other.
    RecordUndo("type change");
    Current()->m_eType = i;
    RefreshControls();
    RefreshCurrentUsers();
}

void CAssetMaskPane::SetRelative(bool bRelative)
{
    // A click on the radio button that is already checked sends clicked again; the comparison
    // keeps it from making an undo step.
    if (!CanEdit() || Current()->m_bUseRelative == bRelative)
        return;
    RecordUndo("elevation change");
    Current()->m_bUseRelative = bRelative;
    RefreshCurrentUsers();
    RefreshControls();
}

void CAssetMaskPane::TerrainRelative(bool bState)
{
    SetRelative(bState);
}

void CAssetMaskPane::TerrainAbsolute(bool bState)
{
    // The slot reports the state of the Absolute button, the opposite of the stored flag: checked
    // gives SetRelative(false).
    SetRelative(!bState);
}
