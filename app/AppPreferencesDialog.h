#pragma once
#include <QDialog>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QSlider;
class QTabWidget;
struct SAppPreferences;

// The preferences dialog: four pages of controls over the preference record. The controls are the
// state while the dialog is open; CopyFromRecord and CopyToRecord move values between them and a
// record with the conversions each control needs. Reset buttons change only the controls of their page.
class CAppPreferencesDialog : public QDialog
{
    Q_OBJECT

  public:
    explicit CAppPreferencesDialog(QWidget* pParent);

    // Shows the record's values; values outside a control's range show at its nearest end.
    void CopyFromRecord(const SAppPreferences& sPreferences);
    // Writes the controls into the record. The members without controls keep their values, except
    // that a Property Bar reset turns sliders back on.
    void CopyToRecord(SAppPreferences& sPreferences) const;

    QTabWidget* tabWidget = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
    // General
    QSlider* m_pDisplayScaling = nullptr;
    QCheckBox* m_pwWarnAboutNodeLosses = nullptr;
    QCheckBox* m_pwMultithreading = nullptr;
    QCheckBox* m_pwAlwaysUseNativeFileDialogs = nullptr;
    QCheckBox* m_pwUseBackgroundComputing = nullptr;
    QCheckBox* m_pwEnableAutosave = nullptr;
    QCheckBox* m_pwNotifyInConsole = nullptr;
    QDoubleSpinBox* m_pwAutosaveInterval = nullptr;
    // Tree Window
    QCheckBox* m_pwHighlightGeneratorsNodes = nullptr;
    QComboBox* m_pHeightIndicator = nullptr;
    QDoubleSpinBox* m_pwTexelDensityTarget = nullptr;
    QComboBox* m_pwFanOptions = nullptr;
    QCheckBox* m_pwReversePanning = nullptr;
    QCheckBox* m_pwReverseRotating = nullptr;
    QCheckBox* m_pwReverseZooming = nullptr;
    QComboBox* m_pwControlScheme = nullptr;
    // Property Bar
    QComboBox* m_pwGroupClick = nullptr;
    QCheckBox* m_pwSmoothScrolling = nullptr;
    QCheckBox* m_pwUseGroupStacking = nullptr;
    // Render
    QComboBox* m_pwNumSamples = nullptr;
    QComboBox* m_pwNumShadowSamples = nullptr;
    QComboBox* m_pMaxTextureResolution = nullptr;
    QCheckBox* m_pCacheShadersToDisk = nullptr;

  public slots:
    void ResetGeneral();
    void ResetTreeWindow();
    void ResetPropertyBar();
    void ResetRender();
    void ClearShaderCache();

  protected:
    void showEvent(QShowEvent* pEvent) override;

  private:
    bool m_bResetSliders = false;
};

// The smallest autosave interval the dialog accepts, in minutes: an interval of 0 would run the
// autosave continuously.
constexpr double c_fMinAutosaveInterval = 0.1;
