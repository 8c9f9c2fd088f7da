/*
 * Builds the displacement dock and turns its controls into edits of the current displacement
 * record. The constructor takes the top bar, file row and channel combo from the base class, then
 * adds and connects three sliders and a check box. Their slots each hand a small function to
 * ApplyValue, which records the undo step, stores the field and processes the image again before
 * the preview, the model and the view follow. In the other direction RefreshControls calls
 * ShowRecord, which writes the record into the controls while the shared m_bUpdating flag keeps
 * their signals from becoming edits.
 */
#include "platform/QtOpenGL.h"

#include "editors/AssetDisplacementPane.h"

#include "editors/OpenGLPreview.h"
#include "eye/EyeSysApp.h"
#include "model/tree/AssetDrop.h"
#include "model/tree/TreeModel.h"
#include "widgets/DragSpinBox.h"
#include "widgets/NoWheelComboBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace
{
// The entries fill SKindTexts by position, so their order must follow its members. The lower-case
// name gets an "s" appended where a plural is shown, as in "No displacements".
const CAssetImagePane::SKindTexts c_sTexts = {
    "Displacement",
    "Displacements",
    "displacement",
    "GX_Roughness",
    SAssetDrop::eDisplacement,
    "Drag this displacement and drop it on the model or a generator to use it.",
    "Select a displacement map to edit.\nDisplacement maps can be applied to branch geometry.",
    "Manage the displacement maps.",
    "Browse to image and add it as a displacement map."};

QLabel* GridLabel(const char* szText, QWidget* pParent)
{
    auto* pLabel = new QLabel(szText, pParent);
    pLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return pLabel;
}

// Positions are ten-thousandths: 2500 stands for 0.25. SliderValue and ShowRecord both count on
// the 10000 used here.
CClickSlider* Slider(const char* szObjectName, int nMinimum, QWidget* pParent)
{
    auto* pSlider = new CClickSlider(pParent);
    pSlider->setObjectName(szObjectName);
    pSlider->setOrientation(Qt::Horizontal);
    pSlider->setRange(nMinimum, 10000);
    pSlider->setPageStep(100);
    return pSlider;
}

float SliderValue(const CClickSlider* pSlider, float fMinimum)
{
    return std::clamp(float(pSlider->value()) / 10000.0f, fMinimum, 1.0f);
}
} // namespace

CAssetDisplacementPane::CAssetDisplacementPane(QWidget* pParent) : CAssetImagePaneOf(pParent, c_sTexts)
{
    m_pMain = BuildTopBar("AssetDisplacementPane", QSize(610, 811));
    auto* pGrid = new QGridLayout;
    pGrid->setSpacing(4);
    pGrid->setColumnStretch(1, 1);
    pGrid->setColumnStretch(3, 1);
    QLabel* pFileLabel = GridLabel("Filename", m_pContents);
    pFileLabel->setToolTip("Select the filename for the image.");
    pGrid->addWidget(pFileLabel, 0, 0);
    pGrid->addLayout(MakeFileRow(m_pContents, nullptr), 0, 1, 1, 3);
    QLabel* pChannelLabel = GridLabel("Channel", m_pContents);
    pChannelLabel->setToolTip("Select which channel of the image to use.");
    pGrid->addWidget(pChannelLabel, 1, 0);
    MakeChannelCombo(m_pContents)->setMinimumWidth(75);
    pGrid->addWidget(m_pwChannel, 1, 1);
    QLabel* pSmoothLabel = GridLabel("Smoothing", m_pContents);
    pSmoothLabel->setToolTip(
        "Amount of smoothing applied to the displacement map before it is applied to the geometry.");
    pGrid->addWidget(pSmoothLabel, 1, 2);
    m_pSmoothing = Slider("m_pSmoothing", 0, m_pContents);
    pGrid->addWidget(m_pSmoothing, 1, 3);
    pGrid->addWidget(GridLabel("     Brightness", m_pContents), 2, 0);
    m_pBrightness = Slider("m_pBrightness", -10000, m_pContents);
    pGrid->addWidget(m_pBrightness, 2, 1);
    pGrid->addWidget(GridLabel("Contrast", m_pContents), 2, 2);
    m_pContrast = Slider("m_pContrast", -10000, m_pContents);
    pGrid->addWidget(m_pContrast, 2, 3);
    pGrid->addWidget(GridLabel("Normalize", m_pContents), 3, 0);
    m_pNormalize = new QCheckBox(m_pContents);
    m_pNormalize->setObjectName("m_pNormalize");
    pGrid->addWidget(m_pNormalize, 3, 1, Qt::AlignLeft);
    m_pMain->addLayout(pGrid);
    m_pMain->addStretch(1);

    connect(m_pSmoothing, &QSlider::valueChanged, this, &CAssetDisplacementPane::SmoothChange);
    connect(m_pBrightness, &QSlider::valueChanged, this, &CAssetDisplacementPane::BrightnessChange);
    connect(m_pContrast, &QSlider::valueChanged, this, &CAssetDisplacementPane::ContrastChange);
    // clicked comes from the user's action and not from setChecked, so ShowRecord cannot start an
    // edit through this connection.
    connect(m_pNormalize, &QCheckBox::clicked, this, &CAssetDisplacementPane::NormalizeChange);
    // The virtual ShowRecord can be reached from here because the base class is complete and this
    // class's own constructor is running. No library is bound yet, so the pane starts disabled.
    RefreshControls();
}

CAssetDisplacementPane::~CAssetDisplacementPane() = default;

void CAssetDisplacementPane::InsertPreview(COpenGLPreview* pPreview)
{
    // Below the grid, taking the layout's stretch.
    m_pMain->insertWidget(2, pPreview, 1);
    // The indexes count on the header at 0, the grid at 1 and the constructor's stretch item at 2.
    // The insertion pushes that item to 3, where it would share the free height with the preview
    // if its stretch stayed 1.
    m_pMain->setStretch(3, 0);
}

// Needs a bound library: Count tests m_pAssets before it calls this, and other callers must have
// made sure of it.
std::vector<CAssets::SRoughness>& CAssetDisplacementPane::Records() const
{
    return m_pAssets->GetDisplacements();
}

unsigned CAssetDisplacementPane::AddRecord(const std::string& strName)
{
    return m_pAssets->AddDisplacement(strName, -1);
}

void CAssetDisplacementPane::RemoveRecord(unsigned nIndex)
{
    m_pAssets->RemoveDisplacement(nIndex);
}

void CAssetDisplacementPane::LoadImageAt(int i)
{
    // A file that cannot be read leaves the displacement without an image; the pane goes on.
    m_pAssets->ProcessDisplacementImage(At(i));
}

void CAssetDisplacementPane::RefreshModel(const std::set<int32_t>& setIds)
{
    if (m_pModel == nullptr)
        return;
    // An empty set, as after adding a record, invalidates no users; the choice lists are refreshed
    // either way.
    if (!setIds.empty())
        m_pModel->InvalidateDisplacementUsers(setIds);
    m_pModel->RefreshDisplacementChoices(true, true);
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(false, false);
}

void CAssetDisplacementPane::ShowRecord(int i)
{
    if (i < 0)
    {
        if (m_pwPreview != nullptr)
            m_pwPreview->SetDisplacement(nullptr);
        return;
    }
    CAssets::SRoughness& r = At(i);
    // The inverse of SmoothChange: smoothing runs from 0 to 10, so 2.5 becomes 2.5 * 10000 / 10 =
    // position 2500. The conversion to int drops any fraction of a position, and m_bUpdating, set
    // by RefreshControls, keeps that rounded value from being written back to the record.
    m_pSmoothing->setValue(int(r.m_fSmooth * 10000.0f / 10.0f));
    m_pBrightness->setValue(int(r.m_fBrightness * 10000.0f));
    m_pContrast->setValue(int(r.m_fContrast * 10000.0f));
    m_pNormalize->setChecked(r.m_bNormalize);
    // This is the record's address inside the library's list. Adding or removing records can move
    // the list, so such operations must be followed by RefreshControls, which passes the new
    // address.
    if (m_pwPreview != nullptr)
        m_pwPreview->SetDisplacement(&r);
}

std::map<int32_t, std::string> CAssetDisplacementPane::GetSettingKeys(const CAssets& rAssets)
{
    return KeysOf(rAssets.GetDisplacements(),
                  [](const CAssets::SRoughness& r)
                  {
                      return r.m_strFilename + "|" + std::to_string(r.m_nChannel) + " " +
                             std::to_string(r.m_fSmooth) + " " + std::to_string(r.m_fBrightness) + " " +
                             std::to_string(r.m_fContrast) + " " + std::to_string(r.m_bNormalize);
                  });
}

// ---------------------------------------------------------------------------------------------
// Value edits

void CAssetDisplacementPane::ApplyValue(void (*pfnApply)(CAssets::SRoughness&, const CAssetDisplacementPane&))
{
    // Passing this test also guarantees that Current is not null below.
    if (!CanEdit())
        return;
    // A slider drag reports every value it passes: each joins the step the window's idle pass has not
    // completed yet.
    RecordUndo("displacement change");
    // The field is written after the undo step is recorded and before the image is processed from
    // the record.
    pfnApply(*Current(), *this);
    LoadImageAt(m_nCurrent);
    if (m_pwPreview != nullptr)
        m_pwPreview->SetDisplacement(Current());
    RefreshCurrentUsers();
    RequestRedraw();
}

// Position 2500 gives 0.25 * 10 = 2.5. ApplyValue takes a plain function pointer, so the lambda
// captures nothing and reads the slider through the pane passed to it.
void CAssetDisplacementPane::SmoothChange(int)
{
    ApplyValue([](CAssets::SRoughness& r, const CAssetDisplacementPane& p)
               { r.m_fSmooth = SliderValue(p.m_pSmoothing, 0.0f) * 10.0f; });
}

void CAssetDisplacementPane::BrightnessChange(int)
{
    ApplyValue([](CAssets::SRoughness& r, const CAssetDisplacementPane& p)
               { r.m_fBrightness = SliderValue(p.m_pBrightness, -1.0f); });
}

void CAssetDisplacementPane::ContrastChange(int)
{
    ApplyValue([](CAssets::SRoughness& r, const CAssetDisplacementPane& p)
               { r.m_fContrast = SliderValue(p.m_pContrast, -1.0f); });
}

void CAssetDisplacementPane::NormalizeChange()
{
    ApplyValue([](CAssets::SRoughness& r, const CAssetDisplacementPane& p)
               { r.m_bNormalize = p.m_pNormalize->isChecked(); });
}
