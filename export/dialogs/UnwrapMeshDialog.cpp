/*
 * Builds the form for unwrapped-texture settings and hands its widget values to an export on
 * request. One dialog, held in a file-wide guarded pointer, is made by Instance, and the hook
 * registered at program start reads it through GetSettings without creating one. SetTree binds a
 * model, adapts the size to the layout and the graphics limit, and calls RefillControls, which
 * throws the control group away and builds one row per geometry type, material or generator. Rows
 * have no record of their own: the getters find a row's widgets by its position in the form
 * layout, so the two header rows, the row constant and the rebuild must stay in step.
 */
#include "export/dialogs/UnwrapMeshDialog.h"

#include "assets/Assets.h"
#include "export/ExportManager.h"
#include "export/context/UnwrapLayout.h"
#include "eye/EyeSysApp.h"
#include "model/graph/Generator.h"
#include "model/tree/TreeModel.h"
#include "platform/QtOpenGL.h"
#include "widgets/DragSpinBox.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace
{
// A QPointer turns null by itself when the dialog is destroyed, for instance together with its
// parent window, so Existing() does not return a dangling address.
QPointer<CUnwrappedMeshDialog> s_pDialog;

// Translates under the fixed context "UnwrappedMeshDialog". QObject's own tr() would look under
// the class name, which has a leading C, and miss these entries.
QString Tr(const char* szText)
{
    return QCoreApplication::translate("UnwrappedMeshDialog", szText);
}

// Control rows start below the header row and the line.
constexpr int c_nFirstControlRow = 2;
// The scale slider works in whole steps, so 1000 steps stand for 1.0 and position 250 is read back
// as 0.25.
constexpr int c_nScaleSteps = 1000;

// The position in this list becomes the row number in control mode 0, under which GetSettings
// stores the row's action and scale: "Caps" is row 2. Reordering the names therefore changes which
// row a geometry type reads.
const char* const c_aszGeometryRows[] = {"Branches", "SubD branches", "Caps",  "Fronds",
                                         "Leaves",   "Facing leaves", "Meshes"};

// An export reads the program's dialog; without one (no widget application, or never bound) the
// record keeps the command-line defaults.
const bool s_bSettingsReaderRegistered = []()
{
    // The hook is installed during static initialization, before a dialog can exist, so it looks
    // the dialog up at the time of the call instead of capturing it.
    g_pfnReadUnwrapSettings = [](SUnwrapSettings& rSettings)
    {
        // Existing() and not Instance(): reading settings must not bring a dialog into being,
        // since that would overwrite the record's defaults with those of the form.
        if (CUnwrappedMeshDialog* pDialog = CUnwrappedMeshDialog::Existing())
            pDialog->GetSettings(rSettings);
    };
    // The value itself carries nothing; the variable exists so that its initializer runs at
    // program start.
    return true;
}();

// The argument sets the four outer margins only. Items stay 5 pixels apart even when the margins
// are 0.
void SetSpacing(QLayout* pLayout, int nMargins)
{
    pLayout->setSpacing(5);
    pLayout->setContentsMargins(nMargins, nMargins, nMargins, nMargins);
}
} // namespace

CUnwrappedMeshDialog* CUnwrappedMeshDialog::Instance(bool bRecreate)
{
    // Widgets need a QApplication. The cast gives null both when there is no application object
    // and when it is a plain QCoreApplication, as in a command-line run.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return nullptr;
    // Deleting the dialog clears s_pDialog, so the test below sees null and builds the
    // replacement. Pointers a caller kept from an earlier call are invalid after this.
    if (bRecreate && !s_pDialog.isNull())
        delete s_pDialog.data();
    // The main window, when one is found, owns the dialog. A new dialog has no model yet, so the
    // next SetTree counts as its first binding.
    if (s_pDialog.isNull())
        s_pDialog = new CUnwrappedMeshDialog(CExportManager::FindMainWindow());
    return s_pDialog.data();
}

CUnwrappedMeshDialog* CUnwrappedMeshDialog::Existing()
{
    return s_pDialog.data();
}

CUnwrappedMeshDialog::CUnwrappedMeshDialog(QWidget* pParent)
    : QDialog(pParent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName("UnwrappedMeshDialog");
    setWindowTitle(Tr("Export Unwrapped Mesh"));
    resize(633, 315);

    QVBoxLayout* pVertical = new QVBoxLayout(this);
    pVertical->setObjectName("verticalLayout");
    SetSpacing(pVertical, 5);
    m_pMainLayout = new QHBoxLayout;
    m_pMainLayout->setObjectName("m_pMainLayout");
    SetSpacing(m_pMainLayout, 5);
    pVertical->addLayout(m_pMainLayout, 1);
    QDialogButtonBox* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pButtons->setObjectName("buttonBox");
    pVertical->addWidget(pButtons, 1);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    m_pOptions = new QGroupBox(Tr("Options"), this);
    m_pOptions->setObjectName("m_pOptions");
    QFormLayout* pForm = new QFormLayout(m_pOptions);
    pForm->setObjectName("formLayout");
    SetSpacing(pForm, 5);
    pForm->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Row 0: the layout.
    QWidget* pLayoutButtons = new QWidget(m_pOptions);
    pLayoutButtons->setObjectName("widget_2");
    QVBoxLayout* pLayoutStack = new QVBoxLayout(pLayoutButtons);
    SetSpacing(pLayoutStack, 0);
    // Qt makes radio buttons with the same parent exclude one another. The layout pair and the
    // "Control by" trio each have a container widget, so that checking one group does not uncheck
    // the other.
    m_pTypeAtlas = new QRadioButton(Tr("Atlas"), pLayoutButtons);
    m_pTypeAtlas->setObjectName("m_pTypeAtlas");
    m_pTypeAtlas->setChecked(true);
    m_pTypeUDIM = new QRadioButton(Tr("UDIM"), pLayoutButtons);
    m_pTypeUDIM->setObjectName("m_pTypeUDIM");
    pLayoutStack->addWidget(m_pTypeAtlas);
    pLayoutStack->addWidget(m_pTypeUDIM);
    QLabel* pLayoutLabel = new QLabel(Tr("Layout"), m_pOptions);
    pLayoutLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pForm->addRow(pLayoutLabel, pLayoutButtons);

    // Row 1: the size.
    m_pSizeLabel = new QLabel(Tr("Size"), m_pOptions);
    m_pSizeLabel->setObjectName("m_pSizeLabel");
    m_pSize = new CDoubleSpinBox(m_pOptions);
    m_pSize->setObjectName("m_pSize");
    m_pSize->setDecimals(0);
    m_pSize->setRange(128.0, 8192.0);
    // This is the size before a layout has been applied. The first SetTree runs UpdateType, which
    // turns 512 into an atlas size of 2048 while Atlas is checked.
    m_pSize->setValue(512.0);
    pForm->addRow(m_pSizeLabel, m_pSize);

    // Row 2: the area to favour.
    QWidget* pFavor = new QWidget(m_pOptions);
    pFavor->setObjectName("m_pAtlasFavor");
    QHBoxLayout* pFavorLayout = new QHBoxLayout(pFavor);
    pFavorLayout->setSpacing(4);
    pFavorLayout->setContentsMargins(0, 0, 0, 0);
    QLabel* pSurface = new QLabel(Tr("surface"), pFavor);
    pSurface->setMinimumWidth(40);
    pSurface->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pAtlasFavorSlider = new QSlider(Qt::Horizontal, pFavor);
    m_pAtlasFavorSlider->setObjectName("m_pAtlasFavorSlider");
    m_pAtlasFavorSlider->setMinimumWidth(75);
    // Whole percent: GetSettings divides by 100, so the initial 25 is handed on as 0.25.
    m_pAtlasFavorSlider->setRange(0, 100);
    m_pAtlasFavorSlider->setValue(25);
    QLabel* pTexture = new QLabel(Tr("texture"), pFavor);
    pTexture->setMinimumWidth(40);
    pTexture->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pFavorLayout->addWidget(pSurface);
    pFavorLayout->addWidget(m_pAtlasFavorSlider, 1);
    pFavorLayout->addWidget(pTexture);
    pForm->addRow(Tr("Area to favor"), pFavor);

    // Row 3: what the control rows are keyed by.
    QWidget* pControlButtons = new QWidget(m_pOptions);
    pControlButtons->setObjectName("widget");
    QVBoxLayout* pControlStack = new QVBoxLayout(pControlButtons);
    SetSpacing(pControlStack, 0);
    m_pControlGeometryType = new QRadioButton(Tr("Geometry type"), pControlButtons);
    m_pControlGeometryType->setObjectName("m_pControlGeometryType");
    m_pControlGeometryType->setChecked(true);
    m_pControlMaterial = new QRadioButton(Tr("Material"), pControlButtons);
    m_pControlMaterial->setObjectName("m_pControlMaterial");
    m_pControlGenerator = new QRadioButton(Tr("Generator"), pControlButtons);
    m_pControlGenerator->setObjectName("m_pControlGenerator");
    pControlStack->addWidget(m_pControlGeometryType);
    pControlStack->addWidget(m_pControlMaterial);
    pControlStack->addWidget(m_pControlGenerator);
    QLabel* pControlLabel = new QLabel(Tr("Control by"), m_pOptions);
    pControlLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pForm->addRow(pControlLabel, pControlButtons);

    // The control group as the form first has it: empty until the first rebuild.
    m_pControls = new QGroupBox(Tr("Control"), this);
    m_pControls->setObjectName("m_pControls");
    m_pControlsLayout = new QFormLayout(m_pControls);
    m_pControlsLayout->setObjectName("formLayout_2");

    m_pMainLayout->addWidget(m_pOptions, 1);
    m_pMainLayout->addWidget(m_pControls, 3);

    // The connections use clicked, which setChecked does not emit. Code that checks a button
    // itself, as ConfigureForGame does, has to refresh the rows or the label on its own.
    for (QRadioButton* pButton : {m_pControlGeometryType, m_pControlMaterial, m_pControlGenerator})
        connect(pButton, &QRadioButton::clicked, this, &CUnwrappedMeshDialog::RefillControls);
    for (QRadioButton* pButton : {m_pTypeAtlas, m_pTypeUDIM})
        connect(pButton, &QRadioButton::clicked, this, &CUnwrappedMeshDialog::UpdateType);
}

void CUnwrappedMeshDialog::SetSizeValue(double dValue)
{
    // Keeps the size within 128 and the known limit: with a limit of 8192, 16384 becomes 8192 and
    // 32 becomes 128. The inner max keeps the upper bound from falling below the lower one, which
    // std::clamp requires.
    m_pSize->setValue(std::clamp(dValue, 128.0, double(std::max(m_nSizeMaximum, 128))));
}

void CUnwrappedMeshDialog::SetSizeMaximum(int nMaximum)
{
    m_nSizeMaximum = std::max(nMaximum, 128);
    // Until the user has touched it the spin box keeps its range in Qt's own limits; afterwards it
    // clamps itself and SetSizeValue keeps every value the dialog sets inside the limit.
    if (m_pSize->maximum() < 1e30)
        m_pSize->setMaximum(m_nSizeMaximum);
    // Applies the new limit to the value already shown: with a limit of 4096, a size of 8192 drops
    // to 4096.
    SetSizeValue(m_pSize->value());
}

void CUnwrappedMeshDialog::SetTree(CTreeModel* pModel)
{
    // Taken before m_pModel is overwritten. Running UpdateType at each binding would multiply the
    // atlas size by 4 again for every tree opened.
    const bool bFirst = m_pModel == nullptr;
    m_pModel = pModel;
    if (bFirst)
        UpdateType();
    // The largest offscreen image this machine renders bounds the size.
    if (g_pSysApp != nullptr)
        g_pSysApp->MakeGLContextCurrent();
    // OpenGL may be queried only with a current context. One that is current already serves even
    // when there is no application object to provide it; without one the earlier limit stays.
    if (QOpenGLContext::currentContext() != nullptr)
    {
        // Starts at 0 so that a query that writes nothing is recognised below and leaves the limit
        // unchanged.
        GLint nRenderbuffer = 0;
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &nRenderbuffer);
        if (nRenderbuffer > 0)
            SetSizeMaximum(nRenderbuffer);
    }
    // The old rows and the generator map refer to the previous model, so they are rebuilt even
    // when the control mode is the same.
    RefillControls();
}

// Checking buttons from code emits no clicked signal, so the label and the rows are refreshed
// here. UpdateType is not run, because nSize already is the atlas size: 2048 stays 2048 and is not
// multiplied by 4.
void CUnwrappedMeshDialog::ConfigureForGame(int nSize)
{
    m_pAtlasFavorSlider->setValue(50);
    m_pTypeAtlas->setChecked(true);
    m_pSizeLabel->setText(Tr("Size"));
    SetSizeValue(nSize);
    m_pControlMaterial->setChecked(true);
    RefillControls();
}

// Converts between the side of an atlas and that of a tile: 2048 becomes 512 for UDIM and 2048
// again for Atlas. SetSizeValue limits both directions, so a size near a limit does not survive
// the round trip: 256 gives 64, raised to 128, and back in Atlas that gives 512.
void CUnwrappedMeshDialog::UpdateType()
{
    const bool bAtlas = m_pTypeAtlas->isChecked();
    m_pSizeLabel->setText(bAtlas ? Tr("Size") : Tr("Tile Size"));
    if (bAtlas)
        SetSizeValue(m_pSize->value() * 4.0);
    else
        SetSizeValue(double(int(m_pSize->value()) / 4));
}

// Puts one combo box and one slider into a single field widget. RowAction and RowScale find them
// by type with findChild, so a second widget of either type in the row would make that search
// ambiguous.
void CUnwrappedMeshDialog::AddControlRow(const QString& strName)
{
    QWidget* pRow = new QWidget(m_pControls);
    QHBoxLayout* pRowLayout = new QHBoxLayout(pRow);
    SetSpacing(pRowLayout, 0);
    QComboBox* pAction = new QComboBox(pRow);
    // The order matters: IsRowUnwrapped tests for index 1, not for the text, which may be
    // translated.
    pAction->addItem(Tr("Stacked"));
    pAction->addItem(Tr("Unwrapped"));
    pAction->setCurrentIndex(0);
    QSlider* pScale = new QSlider(Qt::Horizontal, pRow);
    pScale->setRange(0, c_nScaleSteps);
    pScale->setValue(c_nScaleSteps);
    pRowLayout->addWidget(pAction, 1);
    pRowLayout->addWidget(pScale, 1);
    m_pControlsLayout->addRow(strName, pRow);
}

void CUnwrappedMeshDialog::RefillControls()
{
    // Deleting the group also destroys its form layout and the row widgets, and Qt takes it out of
    // the main layout. Pointers obtained from RowAction or RowScale before this are invalid
    // afterwards.
    delete m_pControls;
    m_pControls = new QGroupBox(Tr("Control"), this);
    m_pControls->setObjectName("m_pControls");
    m_pControlsLayout = new QFormLayout(m_pControls);
    m_pControlsLayout->setObjectName("formLayout_2");
    m_pControlsLayout->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // The caption row and the line below it are the two form rows that c_nFirstControlRow skips.
    // Another header row needs a change of that constant.
    QWidget* pHeader = new QWidget(m_pControls);
    QHBoxLayout* pHeaderLayout = new QHBoxLayout(pHeader);
    SetSpacing(pHeaderLayout, 0);
    QLabel* pAction = new QLabel(Tr("Action"), pHeader);
    pAction->setAlignment(Qt::AlignCenter);
    QLabel* pScale = new QLabel(Tr("Scale"), pHeader);
    pScale->setAlignment(Qt::AlignCenter);
    pHeaderLayout->addWidget(pAction, 1);
    pHeaderLayout->addWidget(pScale, 1);
    m_pControlsLayout->addRow(QString(), pHeader);
    QFrame* pLine = new QFrame(m_pControls);
    pLine->setFrameShape(QFrame::HLine);
    pLine->setFrameShadow(QFrame::Sunken);
    m_pControlsLayout->addRow(pLine);

    // Cleared in each mode, so that the map does not keep generators of an earlier model or of an
    // earlier mode.
    m_mapGeneratorRows.clear();
    switch (GetControlMode())
    {
    case 0:
        for (const char* szName : c_aszGeometryRows)
            AddControlRow(Tr(szName));
        break;
    case 1:
        // Row n belongs to the n-th material of the asset list. Without a model or its assets the
        // group keeps its header and no control rows.
        if (m_pModel != nullptr && m_pModel->GetAssets() != nullptr)
            for (const CAssets::SMaterial& rMaterial : m_pModel->GetAssets()->GetMaterials())
                AddControlRow(QString::fromStdString(rMaterial.m_strName));
        break;
    default:
        if (m_pModel != nullptr)
        {
            std::vector<CGenerator*> vGenerators;
            if (CGenerator* pTree = m_pModel->FindTreeGenerator())
                m_pModel->GetDescendants(pTree, vGenerators);
            // A generator that several links reach gets one row.
            std::set<const CGenerator*> setListed;
            for (CGenerator* pGenerator : vGenerators)
            {
                // insert().second is false for a generator already listed, which skips the
                // repeated ones along with null entries.
                if (pGenerator == nullptr || !setListed.insert(pGenerator).second)
                    continue;
                // The number is taken before the row is added, when the count equals the index of
                // the coming row: with three rows present the next one is row 3.
                m_mapGeneratorRows[pGenerator] = GetControlRowCount();
                AddControlRow(QString::fromStdString(pGenerator->GetName()));
            }
        }
        break;
    }
    m_pMainLayout->addWidget(m_pControls, 3);
    // The new group was appended behind the options, at index 1. The stretch factors give the two
    // groups widths in the ratio 1 to 3.
    m_pMainLayout->setStretch(0, 1);
    m_pMainLayout->setStretch(1, 3);
}

bool CUnwrappedMeshDialog::IsAtlas() const
{
    return m_pTypeAtlas->isChecked();
}

int CUnwrappedMeshDialog::GetSize() const
{
    return int(m_pSize->value());
}

// RefillControls switches on these numbers and GetSettings passes them on, so all three places
// must agree on them.
int CUnwrappedMeshDialog::GetControlMode() const
{
    if (m_pControlGenerator->isChecked())
        return 2;
    return m_pControlGeometryType->isChecked() ? 0 : 1;
}

int CUnwrappedMeshDialog::GetControlRowCount() const
{
    // The form has no rows at all before the first rebuild, which would give -2 without the lower
    // bound.
    return std::max(m_pControlsLayout->rowCount() - c_nFirstControlRow, 0);
}

QComboBox* CUnwrappedMeshDialog::RowAction(int nRow) const
{
    // Control row 0 is form row 2. Negative rows and rows past the end give null, which the
    // callers turn into their defaults.
    if (nRow < 0 || nRow + c_nFirstControlRow >= m_pControlsLayout->rowCount())
        return nullptr;
    QLayoutItem* pItem = m_pControlsLayout->itemAt(nRow + c_nFirstControlRow, QFormLayout::FieldRole);
    return pItem != nullptr && pItem->widget() != nullptr ? pItem->widget()->findChild<QComboBox*>()
                                                          : nullptr;
}

QSlider* CUnwrappedMeshDialog::RowScale(int nRow) const
{
    if (nRow < 0 || nRow + c_nFirstControlRow >= m_pControlsLayout->rowCount())
        return nullptr;
    QLayoutItem* pItem = m_pControlsLayout->itemAt(nRow + c_nFirstControlRow, QFormLayout::FieldRole);
    return pItem != nullptr && pItem->widget() != nullptr ? pItem->widget()->findChild<QSlider*>() : nullptr;
}

bool CUnwrappedMeshDialog::IsRowUnwrapped(int nRow) const
{
    const QComboBox* pAction = RowAction(nRow);
    return pAction != nullptr && pAction->currentIndex() == 1;
}

float CUnwrappedMeshDialog::GetRowScale(int nRow) const
{
    const QSlider* pScale = RowScale(nRow);
    // The division is done in float, since an integer division would give 0 for everything below
    // the full scale.
    return pScale != nullptr ? float(pScale->value()) / float(c_nScaleSteps) : 1.0f;
}

int CUnwrappedMeshDialog::GetGeneratorRow(const CGenerator* pGenerator)
{
    // try_emplace leaves an existing entry alone and stores row 0 for an unknown generator. The
    // lookup can therefore grow the map, and GetSettings then copies the added entry too.
    return m_mapGeneratorRows.try_emplace(pGenerator, 0).first->second;
}

int CUnwrappedMeshDialog::GetAreaFavor() const
{
    return m_pAtlasFavorSlider->value();
}

void CUnwrappedMeshDialog::GetSettings(SUnwrapSettings& s) const
{
    s.m_bAtlas = IsAtlas();
    s.m_nSize = GetSize();
    s.m_fFavor = float(GetAreaFavor()) / 100.0f;
    s.m_nControlMode = GetControlMode();
    // The record may have been filled before, so the lists are emptied first. Both are then filled
    // in step, with the row number as the index into either.
    s.m_vRowUnwrapped.clear();
    s.m_vRowScale.clear();
    for (int nRow = 0; nRow < GetControlRowCount(); ++nRow)
    {
        s.m_vRowUnwrapped.push_back(IsRowUnwrapped(nRow) ? 1 : 0);
        s.m_vRowScale.push_back(GetRowScale(nRow));
    }
    s.m_mapGeneratorRows.clear();
    for (const auto& [pGenerator, nRow] : m_mapGeneratorRows)
        s.m_mapGeneratorRows[pGenerator] = nRow;
}
