#pragma once
// CTreeImportDialog: asks which parts of another model file an import takes over (generators and
// their node edits, forces, each kind of asset, collision objects, capture cameras). Every box starts
// ticked at every opening; nothing is remembered between imports.

#include <QDialog>

struct STreeImportOptions;
class QCheckBox;
class QDialogButtonBox;
class QGroupBox;

// The widgets of the dialog's form, built in code.
class Ui_CTreeImportDialog
{
  public:
    void setupUi(QDialog* pDialog);

    QGroupBox* m_pGeometryGroup = nullptr;
    QGroupBox* m_pAssetsGroup = nullptr;
    QGroupBox* m_pOtherGroup = nullptr;
    QCheckBox* m_pGenerators = nullptr;
    QCheckBox* m_pNodes = nullptr;
    QCheckBox* m_pForces = nullptr;
    QCheckBox* m_pMaterials = nullptr;
    QCheckBox* m_pMeshes = nullptr;
    QCheckBox* m_pDisplacements = nullptr;
    QCheckBox* m_pMasks = nullptr;
    QCheckBox* m_pCollision = nullptr;
    QCheckBox* m_pCameras = nullptr;
    QDialogButtonBox* m_pButtonBox = nullptr;
};

class CTreeImportDialog : public QDialog, public Ui_CTreeImportDialog
{
    Q_OBJECT

  public:
    explicit CTreeImportDialog(QWidget* pParent);

    // The choices as the import follows them; node edits only while generators are imported.
    void GetOptions(STreeImportOptions* pOptions) const;

  public slots:
    // "Node edits" is enabled exactly while "Generators" is ticked; its tick stays as it is.
    void Update();
};
