// The UV area editor popup: the form, the copies between the fields, the view and the area record,
// and the delayed report of a burst of changes.
#include "platform/QtOpenGL.h"

#include "editors/UVMeshDialog.h"

#include "editors/UVMeshWidget.h"
#include "widgets/DragSpinBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

// Maps corner k (0 to 3, unchecked) and an axis to its spin box. The constructor must have filled
// the form's pointers first; loops over all eight fields rely on this.
CDoubleSpinBox* Ui_UVMeshDialog::Corner(int k, bool bY) const
{
    CDoubleSpinBox* const apX[4] = {m_pX0, m_pX1, m_pX2, m_pX3};
    CDoubleSpinBox* const apY[4] = {m_pY0, m_pY1, m_pY2, m_pY3};
    return bY ? apY[k] : apX[k];
}

// Builds the form by hand and connects signals last, so the initial checks, ranges and items set
// here do not run ComputeFromUI on a half-built form. The widgets become children of the dialog,
// while m_pUi is a plain struct of pointers to them.
CUVMeshDialog::CUVMeshDialog(QWidget* pParent) : CClickAwayDialog(pParent)
{
    m_pUi = new Ui_UVMeshDialog;
    setObjectName("UVMeshDialog");
    setWindowTitle("Edit Atlas UVs");
    resize(629, 459);
    setMinimumHeight(300);
    auto* pMain = new QHBoxLayout(this);
    pMain->setSpacing(4);

    // The area group: the name and the four corners.
    auto* pArea = new QGroupBox("Area", this);
    pArea->setObjectName("groupBox");
    auto* pAreaLayout = new QVBoxLayout(pArea);
    pAreaLayout->setSpacing(4);
    auto* pNameLabel = new QLabel("Name", pArea);
    pNameLabel->setObjectName("label_6");
    pAreaLayout->addWidget(pNameLabel);
    m_pUi->m_pName = new QLineEdit(pArea);
    m_pUi->m_pName->setObjectName("m_pName");
    pAreaLayout->addWidget(m_pUi->m_pName);
    // Holds the addresses of the form's pointer members, so the loop below can create each spin
    // box and store it in place: row k is the corner, column 0 is X and column 1 is Y.
    CDoubleSpinBox** const appCorners[4][2] = {{&m_pUi->m_pX0, &m_pUi->m_pY0},
                                               {&m_pUi->m_pX1, &m_pUi->m_pY1},
                                               {&m_pUi->m_pX2, &m_pUi->m_pY2},
                                               {&m_pUi->m_pX3, &m_pUi->m_pY3}};
    static const char* const c_aszTitles[4] = {"0 Pivot", "1", "2", "3"};
    for (int k = 0; k < 4; ++k)
    {
        auto* pCorner = new QGroupBox(c_aszTitles[k], pArea);
        pCorner->setObjectName(QString("groupBox_%1").arg(k + 3));
        auto* pGrid = new QGridLayout(pCorner);
        pGrid->setSpacing(4);
        for (int a = 0; a < 2; ++a)
        {
            pGrid->addWidget(new QLabel(a == 0 ? "X" : "Y", pCorner), a, 0);
            auto* pSpin = new CDoubleSpinBox(pCorner);
            pSpin->setObjectName(QString("m_p%1%2").arg(a == 0 ? 'X' : 'Y').arg(k));
            pSpin->setDecimals(3);
            pSpin->setRange(-100.0, 100.0);
            pSpin->setSingleStep(0.001);
            pGrid->addWidget(pSpin, a, 1);
            *appCorners[k][a] = pSpin;
        }
        pAreaLayout->addWidget(pCorner);
    }
    pAreaLayout->addStretch(1);
    pMain->addWidget(pArea);

    // The controls above the view.
    auto* pRight = new QVBoxLayout;
    pRight->setSpacing(4);
    auto* pControls = new QHBoxLayout;
    pControls->setSpacing(4);
    auto* pModeLabel = new QLabel("Edit mode", this);
    pModeLabel->setObjectName("label");
    pControls->addWidget(pModeLabel);
    m_pUi->m_pMode = new QComboBox(this);
    m_pUi->m_pMode->setObjectName("m_pMode");
    // The item order matters: the current index is stored directly as the view's m_eEditMode and
    // compared with CUVMeshWidget::eBox.
    m_pUi->m_pMode->addItems({"Vertical", "Box", "Free"});
    m_pUi->m_pMode->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    pControls->addWidget(m_pUi->m_pMode);
    m_pUi->m_pClampLabel = new QLabel("Clamp 0-1", this);
    m_pUi->m_pClampLabel->setObjectName("m_pClampLabel");
    pControls->addWidget(m_pUi->m_pClampLabel);
    m_pUi->m_pClamp = new QCheckBox(this);
    m_pUi->m_pClamp->setObjectName("m_pClamp");
    m_pUi->m_pClamp->setChecked(true);
    pControls->addWidget(m_pUi->m_pClamp);
    m_pUi->m_pShowColor = new QRadioButton("Show color", this);
    m_pUi->m_pShowColor->setObjectName("m_pShowColor");
    m_pUi->m_pShowColor->setChecked(true);
    pControls->addWidget(m_pUi->m_pShowColor);
    // Both radio buttons share this dialog as parent, which makes them exclusive, so ChangeView
    // needs to read only this one.
    m_pUi->m_pShowOpacity = new QRadioButton("Show opacity", this);
    m_pUi->m_pShowOpacity->setObjectName("m_pShowOpacity");
    pControls->addWidget(m_pUi->m_pShowOpacity);
    m_pUi->m_pShowAll = new QCheckBox("Show all areas", this);
    m_pUi->m_pShowAll->setObjectName("m_pShowAll");
    pControls->addWidget(m_pUi->m_pShowAll);
    pControls->addStretch(1);
    pRight->addLayout(pControls);
    m_pUi->m_pwPreview = new CUVMeshWidget(this);
    m_pUi->m_pwPreview->setObjectName("m_pwPreview");
    m_pUi->m_pwPreview->setMinimumSize(10, 10);
    pRight->addWidget(m_pUi->m_pwPreview, 1);
    pMain->addLayout(pRight, 1);

    QWidget* const apOrder[] = {m_pUi->m_pName,        m_pUi->m_pX0,     m_pUi->m_pY0,    m_pUi->m_pX1,
                                m_pUi->m_pY1,          m_pUi->m_pX2,     m_pUi->m_pY2,    m_pUi->m_pX3,
                                m_pUi->m_pY3,          m_pUi->m_pMode,   m_pUi->m_pClamp, m_pUi->m_pShowColor,
                                m_pUi->m_pShowOpacity, m_pUi->m_pShowAll};
    for (size_t i = 1; i < sizeof(apOrder) / sizeof(apOrder[0]); ++i)
        setTabOrder(apOrder[i - 1], apOrder[i]);

    // Return only finishes an entry in a field.
    m_bReturnCloses = false;
    connect(m_pUi->m_pName, &QLineEdit::editingFinished, this, qOverload<>(&CUVMeshDialog::ComputeFromUI));
    // valueChanged also fires when code sets a value, which is why EditArea and UpdateUI raise
    // m_bUpdating while they fill the fields.
    for (int k = 0; k < 4; ++k)
        for (bool bY : {false, true})
            connect(m_pUi->Corner(k, bY), qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                    qOverload<double>(&CUVMeshDialog::ComputeFromUI));
    connect(m_pUi->m_pMode, qOverload<int>(&QComboBox::currentIndexChanged), this,
            qOverload<int>(&CUVMeshDialog::ComputeFromUI));
    // clicked fires for user actions only, so EditArea can clear the check box without starting a
    // ComputeFromUI pass.
    connect(m_pUi->m_pClamp, &QCheckBox::clicked, this, qOverload<>(&CUVMeshDialog::ComputeFromUI));
    connect(m_pUi->m_pwPreview, &CUVMeshWidget::AreaTransformed, this, &CUVMeshDialog::UpdateUI);
    connect(m_pUi->m_pShowColor, &QRadioButton::clicked, this, &CUVMeshDialog::ChangeView);
    connect(m_pUi->m_pShowOpacity, &QRadioButton::clicked, this, &CUVMeshDialog::ChangeView);
    connect(m_pUi->m_pShowAll, &QCheckBox::clicked, this, &CUVMeshDialog::ChangeView);
}

CUVMeshDialog::~CUVMeshDialog()
{
    delete m_pUi;
}

// Looks the material up by its id on every call; callers must handle null, which is the result
// while nothing is bound.
CAssets::SMaterial* CUVMeshDialog::GetMaterial() const
{
    return m_pAssets != nullptr ? m_pAssets->GetMaterial(m_nMaterialId) : nullptr;
}

// Resolves the bound area afresh, giving null for a missing material or an index outside the list;
// with three areas, -1 and 3 both fail. The pointer leads into the material's vector, so do not
// keep it across anything that may resize that vector.
CAssets::SUVArea* CUVMeshDialog::Area() const
{
    CAssets::SMaterial* pMaterial = GetMaterial();
    if (pMaterial == nullptr || m_nArea < 0 || size_t(m_nArea) >= pMaterial->m_vUVAreas.size())
        return nullptr;
    return &pMaterial->m_vUVAreas[size_t(m_nArea)];
}

// A disabled check box counts as off. Box mode disables it without clearing the check, so the
// user's choice takes effect again on leaving that mode.
bool CUVMeshDialog::IsClampActive() const
{
    return m_pUi->m_pClamp->isEnabled() && m_pUi->m_pClamp->isChecked();
}

// The timer does not exist until the first Save, hence the null test.
bool CUVMeshDialog::IsReportPending() const
{
    return m_pTimer != nullptr && m_pTimer->isActive();
}

void CUVMeshDialog::SetFieldRanges(bool bClamp)
{
    for (int k = 0; k < 4; ++k)
        for (bool bY : {false, true})
            m_pUi->Corner(k, bY)->SetRealRange(bClamp ? 0.0 : -100.0, bClamp ? 1.0 : 100.0);
}

// Binds the dialog to one area, loads the area into view and fields, and shows the popup. A null
// material or a bad index ends in Unbind, which hides it.
void CUVMeshDialog::EditArea(CAssets* pAssets, CAssets::SMaterial* pMaterial, int nArea)
{
    // The last area's pending report goes out while it is still the bound one.
    FlushReport();
    m_pAssets = pMaterial != nullptr ? pAssets : nullptr;
    m_nMaterialId = pMaterial != nullptr ? pMaterial->m_nID : -1;
    m_nArea = nArea;
    const CAssets::SUVArea* pArea = Area();
    if (pArea == nullptr)
    {
        Unbind();
        return;
    }
    // Copied before the Save below writes to the record.
    m_sAreaAtOpening = *pArea;
    // Without this guard, the first field to change would run ComputeFromUI, which would overwrite
    // the view's corners with fields that are not loaded yet.
    m_bUpdating = true;
    CUVMeshWidget* pView = m_pUi->m_pwPreview;
    ChangeView();
    bool bOutside = false;
    for (int k = 0; k < 4; ++k)
    {
        // Corners are stored as interleaved X, Y pairs: corner 2 is at elements 4 and 5.
        pView->m_avCorners[k] = EyeVec3(pArea->m_afCorners[2 * k], pArea->m_afCorners[2 * k + 1], 0.0f);
        bOutside = bOutside || pArea->m_afCorners[2 * k] < 0.0f || pArea->m_afCorners[2 * k] > 1.0f ||
                   pArea->m_afCorners[2 * k + 1] < 0.0f || pArea->m_afCorners[2 * k + 1] > 1.0f;
    }
    m_pUi->m_pName->setText(QString::fromStdString(pArea->m_strName));
    // An area that already lies partly outside the texture is not pulled back.
    if (bOutside)
        m_pUi->m_pClamp->setChecked(false);
    // The ranges must be set before the values: an X of 1.5 put into a field still limited to 0..1
    // would be cut to 1.
    SetFieldRanges(IsClampActive());
    for (int k = 0; k < 4; ++k)
        for (int a = 0; a < 2; ++a)
            m_pUi->Corner(k, a == 1)->setValue(pArea->m_afCorners[2 * k + a]);
    m_bUpdating = false;
    // Starts the report timer even though nothing was edited. The flag set next is therefore
    // carried by the first report after opening, and later ones send false until EditArea runs
    // again.
    Save();
    m_bSaveForUndo = true;
    showNormal();
    raise();
    activateWindow();
    setFocus();
    pView->m_eEditMode = m_pUi->m_pMode->currentIndex();
    pView->m_bClamp = IsClampActive();
    pView->ResetView();
}

void CUVMeshDialog::FlushReport()
{
    if (!IsReportPending())
        return;
    // Stopped before emitting, so a slot that comes back through EditArea or Unbind finds no
    // pending report and does not send it twice.
    m_pTimer->stop();
    EmitTimer();
}

void CUVMeshDialog::Unbind()
{
    // Must precede clearing the binding, so that receivers of the report still find the area it
    // concerns.
    FlushReport();
    m_pAssets = nullptr;
    m_nMaterialId = -1;
    m_nArea = -1;
    m_pUi->m_pwPreview->SetMaterial(nullptr, false, -1);
    hide();
}

// Carries the form's state to the view and on to the record; UpdateUI is the opposite direction.
// Every corner is rewritten from its field, whichever control changed.
void CUVMeshDialog::ComputeFromUI()
{
    if (m_bUpdating)
        return;
    const bool bBox = m_pUi->m_pMode->currentIndex() == CUVMeshWidget::eBox;
    m_pUi->m_pClamp->setEnabled(!bBox);
    m_pUi->m_pClampLabel->setEnabled(!bBox);
    // Re-ranging may change a value and come back here; the nested call does the same work.
    SetFieldRanges(IsClampActive());
    CUVMeshWidget* pView = m_pUi->m_pwPreview;
    // Read only after re-ranging, so the view receives the limited values: with the clamp just
    // switched on, a field at 1.25 arrives as 1.
    for (int k = 0; k < 4; ++k)
        pView->m_avCorners[k] =
            EyeVec3(float(m_pUi->Corner(k, false)->value()), float(m_pUi->Corner(k, true)->value()), 0.0f);
    pView->m_eEditMode = m_pUi->m_pMode->currentIndex();
    pView->m_bClamp = IsClampActive();
    pView->update();
    Save();
}

// The overloads taking an argument exist to match the signal signatures; the value is ignored
// because the whole form is read again.
void CUVMeshDialog::ComputeFromUI(double)
{
    ComputeFromUI();
}

void CUVMeshDialog::ComputeFromUI(int)
{
    ComputeFromUI();
}

// Runs when the view reports a transformed area. The guard keeps ComputeFromUI from copying the
// fields back into the view midway, which would undo corners not yet shown and round the rest to
// three decimals.
void CUVMeshDialog::UpdateUI()
{
    m_bUpdating = true;
    const CUVMeshWidget* pView = m_pUi->m_pwPreview;
    for (int k = 0; k < 4; ++k)
    {
        m_pUi->Corner(k, false)->setValue(pView->m_avCorners[k].x);
        m_pUi->Corner(k, true)->setValue(pView->m_avCorners[k].y);
    }
    m_bUpdating = false;
    Save();
}

// Writes the name from its field but the corners from the view, so the view must be up to date
// first. A corner dragged to 0.12345 is thus stored in full although its field shows 0.123. Does
// nothing without a bound area.
void CUVMeshDialog::Save()
{
    CAssets::SUVArea* pArea = Area();
    if (pArea == nullptr)
        return;
    pArea->m_strName = m_pUi->m_pName->text().toUtf8().toStdString();
    for (int k = 0; k < 4; ++k)
    {
        pArea->m_afCorners[2 * k] = m_pUi->m_pwPreview->m_avCorners[k].x;
        pArea->m_afCorners[2 * k + 1] = m_pUi->m_pwPreview->m_avCorners[k].y;
    }
    if (m_pTimer == nullptr)
    {
        m_pTimer = new QTimer(this);
        m_pTimer->setSingleShot(true);
        // The record is already changed by now; only the signal waits. Changes at 0 s and 0.8 s
        // share the report at 1 s, and one at 1.2 s starts a new wait until 2.2 s.
        m_pTimer->setInterval(1000);
        connect(m_pTimer, &QTimer::timeout, this, &CUVMeshDialog::EmitTimer);
    }
    // One report per burst, a second after its first change.
    if (!m_pTimer->isActive())
        m_pTimer->start();
}

void CUVMeshDialog::EmitTimer()
{
    // Taken and cleared before the signal: a slot that calls EditArea sets the flag again, and
    // clearing it afterwards would lose that.
    const bool bSaveForUndo = m_bSaveForUndo;
    m_bSaveForUndo = false;
    emit UVAreaChanged(bSaveForUndo);
    m_pUi->m_pwPreview->update();
}

// Passes the view the current material and display options. The last argument is the bound area's
// index when all areas are shown, otherwise -1.
void CUVMeshDialog::ChangeView()
{
    m_pUi->m_pwPreview->SetMaterial(GetMaterial(), m_pUi->m_pShowOpacity->isChecked(),
                                    m_pUi->m_pShowAll->isChecked() ? m_nArea : -1);
}

bool CUVMeshDialog::event(QEvent* pEvent)
{
    // No change is left unannounced when the popup closes.
    if (pEvent->type() == QEvent::WindowDeactivate && m_bHideOnDeactivate)
        FlushReport();
    // The base class handles the event after the flush, so the report leaves before any closing it
    // does.
    return CClickAwayDialog::event(pEvent);
}
