// The tree import options dialog.

#include "assets/TreeImportDialog.h"

#include "model/file/ModelFile.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace
{
// A group box holding a column of ticked check boxes that ends in an expanding spacer.
QGroupBox* MakeGroup(QWidget* pParent, const char* szTitle,
                     std::initializer_list<std::pair<QCheckBox**, const char*>> lBoxes)
{
    QGroupBox* pGroup = new QGroupBox(QObject::tr(szTitle), pParent);
    QVBoxLayout* pColumn = new QVBoxLayout(pGroup);
    pColumn->setSpacing(5);
    pColumn->setContentsMargins(5, 5, 5, 5);
    // Each entry pairs the address of a form member with its label. The new box is stored through
    // that address, so setupUi can use the member as soon as MakeGroup returns.
    for (const auto& [ppBox, szText] : lBoxes)
    {
        *ppBox = new QCheckBox(QObject::tr(szText), pGroup);
        (*ppBox)->setChecked(true);
        pColumn->addWidget(*ppBox);
    }
    // The stretch takes the spare height, so groups of three, four and two boxes side by side all
    // keep their boxes at the top.
    pColumn->addStretch(1);
    return pGroup;
}
} // namespace

// Must run before Update or GetOptions, because the widget pointers are null until then. The
// widgets belong to pDialog's object tree and are deleted with it, so the members are never freed
// here.
void Ui_CTreeImportDialog::setupUi(QDialog* pDialog)
{
    pDialog->setObjectName("CTreeImportDialog");
    pDialog->setWindowTitle(QObject::tr("Tree Import Options"));
    QVBoxLayout* pMain = new QVBoxLayout(pDialog);
    QHBoxLayout* pGroups = new QHBoxLayout();
    pGroups->setSpacing(5);
    m_pGeometryGroup =
        MakeGroup(pDialog, "Geometry",
                  {{&m_pGenerators, "Generators"}, {&m_pNodes, "Node edits"}, {&m_pForces, "Forces"}});
    m_pAssetsGroup = MakeGroup(pDialog, "Assets",
                               {{&m_pMaterials, "Materials"},
                                {&m_pMeshes, "Meshes"},
                                {&m_pDisplacements, "Displacements"},
                                {&m_pMasks, "Masks"}});
    m_pOtherGroup =
        MakeGroup(pDialog, "Other", {{&m_pCollision, "Collision objects"}, {&m_pCameras, "Capture cameras"}});
    m_pGenerators->setObjectName("m_pGenerators");
    m_pNodes->setObjectName("m_pNodes");
    m_pForces->setObjectName("m_pForces");
    m_pMaterials->setObjectName("m_pMaterials");
    m_pMeshes->setObjectName("m_pMeshes");
    m_pDisplacements->setObjectName("m_pDisplacements");
    m_pMasks->setObjectName("m_pMasks");
    m_pCollision->setObjectName("m_pCollision");
    m_pCameras->setObjectName("m_pCameras");
    // Equal stretch factors share the spare width evenly between the three groups, whatever the
    // length of their labels.
    pGroups->addWidget(m_pGeometryGroup, 1);
    pGroups->addWidget(m_pAssetsGroup, 1);
    pGroups->addWidget(m_pOtherGroup, 1);
    pMain->addLayout(pGroups);
    m_pButtonBox =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, pDialog);
    pMain->addWidget(m_pButtonBox);
    // The buttons only close the dialog with a result; no choice is stored at that point. The
    // caller reads the boxes through GetOptions while the dialog object still exists.
    QObject::connect(m_pButtonBox, &QDialogButtonBox::accepted, pDialog, &QDialog::accept);
    QObject::connect(m_pButtonBox, &QDialogButtonBox::rejected, pDialog, &QDialog::reject);
}

CTreeImportDialog::CTreeImportDialog(QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    setupUi(this);
    // The clicked signal comes from user clicks, not from setChecked. The starting state therefore
    // needs the direct Update call below, and code that ticks this box itself must call Update
    // too.
    connect(m_pGenerators, &QCheckBox::clicked, this, &CTreeImportDialog::Update);
    Update();
    // The size hint depends on the finished layout, so this has to follow setupUi.
    resize(minimumSizeHint());
}

void CTreeImportDialog::Update()
{
    m_pNodes->setEnabled(m_pGenerators->isChecked());
}

void CTreeImportDialog::GetOptions(STreeImportOptions* pOptions) const
{
    if (pOptions == nullptr)
        return;
    pOptions->m_bGenerators = m_pGenerators->isChecked();
    // A disabled box keeps its tick, so its own state is not enough: with "Generators" off and
    // "Node edits" still ticked, the result is false. Ticking "Generators" again brings the
    // earlier choice back. Forces do not depend on generators.
    pOptions->m_bNodeEdits = m_pGenerators->isChecked() && m_pNodes->isChecked();
    pOptions->m_bForces = m_pForces->isChecked();
    pOptions->m_bMaterials = m_pMaterials->isChecked();
    pOptions->m_bMeshes = m_pMeshes->isChecked();
    pOptions->m_bDisplacements = m_pDisplacements->isChecked();
    pOptions->m_bMasks = m_pMasks->isChecked();
    pOptions->m_bCollisionObjects = m_pCollision->isChecked();
    pOptions->m_bCaptureCameras = m_pCameras->isChecked();
}
