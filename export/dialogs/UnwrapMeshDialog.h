#pragma once
// CUnwrappedMeshDialog: the user's choices for unwrapped textures of a mesh export. The layout (one
// atlas or UDIM tiles), the size, how strongly sizes follow surface area or texture size, and per
// geometry type, material or generator whether that geometry shares one texture region ("Stacked")
// or each node gets its own ("Unwrapped"), with a scale. One dialog serves the whole program; its
// widgets hold the settings, which the unwrap layout and the texture renderer read while an export
// runs. Nothing is stored between program runs.

#include <QDialog>

#include <map>

class CDoubleSpinBox;
class CGenerator;
class CTreeModel;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QRadioButton;
class QSlider;
struct SUnwrapSettings;

class CUnwrappedMeshDialog : public QDialog
{
    Q_OBJECT

  public:
    // The program's dialog, made on first use with the main window as parent; bRecreate replaces an
    // existing one by a new one with the defaults. Null without a widget application.
    static CUnwrappedMeshDialog* Instance(bool bRecreate);
    // The dialog when one exists, else null (never creates one).
    static CUnwrappedMeshDialog* Existing();

    // Binds a model: the first binding sets the size label and turns the form's size into the atlas
    // (x 4) or tile (/ 4) size; every binding takes the renderbuffer limit as the size's maximum and
    // rebuilds the control rows.
    void SetTree(CTreeModel* pModel);
    // The game-export preset with its atlas size: favour 50, Atlas, the size, control by Material.
    void ConfigureForGame(int nSize);

    bool IsAtlas() const;
    // The size value truncated to an integer.
    int GetSize() const;
    // 2 Generator, 0 Geometry type, otherwise 1 (Material).
    int GetControlMode() const;
    // True when the row exists and its action shows "Unwrapped".
    bool IsRowUnwrapped(int nRow) const;
    // The row's slider / 1000; 1 for a row that does not exist.
    float GetRowScale(int nRow) const;
    // The generator's row; a generator without one is given row 0.
    int GetGeneratorRow(const CGenerator* pGenerator);
    // The "Area to favor" slider, 0..100.
    int GetAreaFavor() const;
    // Every reading above in the record the unwrap layout reads.
    void GetSettings(SUnwrapSettings& rSettings) const;
    // The number of control rows (the two header rows not counted).
    int GetControlRowCount() const;
    // The largest size the spin box allows.
    int GetSizeMaximum() const { return m_nSizeMaximum; }

  public slots:
    // Rebuilds the control group for the checked control mode; every row starts "Stacked" at 1000.
    void RefillControls();
    // Layout button clicked: the label follows and the size is multiplied or divided by 4.
    void UpdateType();

  private:
    explicit CUnwrappedMeshDialog(QWidget* pParent);
    void SetSizeValue(double dValue);
    void SetSizeMaximum(int nMaximum);
    void AddControlRow(const QString& strName);
    QComboBox* RowAction(int nRow) const;
    QSlider* RowScale(int nRow) const;

    CTreeModel* m_pModel = nullptr;
    std::map<const CGenerator*, int> m_mapGeneratorRows;
    int m_nSizeMaximum = 8192;

    QHBoxLayout* m_pMainLayout = nullptr;
    QGroupBox* m_pOptions = nullptr;
    QRadioButton* m_pTypeAtlas = nullptr;
    QRadioButton* m_pTypeUDIM = nullptr;
    QLabel* m_pSizeLabel = nullptr;
    CDoubleSpinBox* m_pSize = nullptr;
    QSlider* m_pAtlasFavorSlider = nullptr;
    QRadioButton* m_pControlGeometryType = nullptr;
    QRadioButton* m_pControlMaterial = nullptr;
    QRadioButton* m_pControlGenerator = nullptr;
    QGroupBox* m_pControls = nullptr;
    QFormLayout* m_pControlsLayout = nullptr;
};
