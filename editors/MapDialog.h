#pragma once
// CMapDialog: the "Edit Map" popup in which the user edits one texture map of a material: its file
// (typed, browsed, cleared or read again) and its adjustments (source channel, sRGB to linear,
// normalize, invert, per-channel invert, brightness, contrast, saturation, red, green, blue, minimum
// and maximum) beside a large preview of the map. The dialog never writes the material itself: it
// reports a burst of changes once through MapEdited, 100 ms after the first change (at once when the
// popup closes), and its receiver copies the controls into the map with StoreMap. It keeps its own
// clipboard of adjustments, shared by every map it edits. GUI thread only.

#include "assets/Assets.h"
#include "widgets/ClickAwayDialog.h"

#include <functional>

class COpenGLPreview;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSplitter;
class QTimer;
class QToolButton;

class CMapDialog : public CClickAwayDialog
{
    Q_OBJECT

  public:
    // The eight sliders, in form order.
    enum ESlider : int
    {
        eBrightness,
        eContrast,
        eSaturation,
        eRed,
        eGreen,
        eBlue,
        eMinimum,
        eMaximum,
        eSliderCount
    };

    explicit CMapDialog(QWidget* pParent);
    ~CMapDialog() override;

    // Shows the popup for map nIndex of the material (not owned) with its top-right corner at the
    // screen point, fills the controls from the map and connects MapEdited to the receiver's slot (a
    // SLOT() signature) until the popup hides. A map without a file opens the file browser at once.
    void EditMap(CAssets::SMaterial* pMaterial, int nIndex, QObject* pReceiver, const char* szSlot,
                 const QPoint& ptTopRight);
    // Writes the controls into the map record: file, channel, the eight adjustments and the six
    // check boxes (disabled ones too). No other field changes.
    void StoreMap(CAssets::SMaterialMap& rMap) const;
    // Repaints the map preview.
    void UpdatePreview();
    // Points the open popup at the record of the material again (the library may have rebuilt its
    // list, as undo does) and shows the record's values when they are not those of the controls.
    // A null material hides the popup.
    void Retarget(CAssets::SMaterial* pMaterial);
    // Starts the emit timer of a burst unless the controls are being filled or it already runs.
    void ScheduleEmit();

    // The adjustments menu's three entries.
    void CopyAdjustments();
    void PasteAdjustments();
    void ResetAdjustments();
    bool HasCopiedAdjustments() const { return m_bClipboardFull; }

    CAssets::SMaterial* GetMaterial() const { return m_pMaterial; }
    int GetMapIndex() const { return m_nMapIndex; }
    bool IsEmitPending() const;
    QSlider* Slider(int eSlider) const { return m_apSliders[eSlider]; }
    QPushButton* ResetButton(int eSlider) const { return m_apResets[eSlider]; }

    // How the dialog asks for a file to open (parent, caption, filter, start file); an empty answer
    // means cancelled. By default the main window's remembered-folder dialog.
    using TOpenFileName =
        std::function<QString(QWidget*, const QString&, const QString&, const QString& strStart)>;
    void SetOpenFileNameHandler(TOpenFileName fnOpen) { m_fnOpenFileName = std::move(fnOpen); }

    // Single-channel maps (Opacity, Gloss, Metallic, SubsurfaceAmount, AO, Height) take a channel of
    // their image; the Normal map is neither.
    static bool IsSingleChannelMap(int nIndex);
    // The square-root scale of the signed sliders: position 5000 stands for 0.25, -10000 for -1.
    static float SignedSliderValue(int nPosition);
    static int SignedSliderPosition(float fValue);
    // The title of the map group: "Map", with the image size when it exceeds 16 pixels, and the size
    // held in the combined texture when that differs.
    static QString MapGroupTitle(float fTexSizeX, float fTexSizeY, float fHeldX, float fHeldY);

  signals:
    // The controls changed: bSaveForUndo asks for an undo step before the change is applied;
    // bForceReload says the file or the channel changed, so the map is read again from its file.
    void MapEdited(bool bSaveForUndo, bool bForceReload);

  public slots:
    void Browse();
    void FilenameEdited();
    void Reload();
    void ResetFilename();
    void SliderPressed();
    void SliderMoved(int);
    void ResetSlider();
    void Checkbox();
    void Combobox(int);
    void CopyPaste();
    void EmitTimer();

  protected:
    bool event(QEvent* pEvent) override;

  private:
    void BuildForm();
    // Fills the controls from the map record (with the loading flag set).
    void FillControls(const CAssets::SMaterialMap& rMap);
    void EnableByKind();
    // Sends a pending report at once, clears the flags and repaints the preview.
    void EmitNow(bool bSaveForUndo, bool bForceReload);
    QCheckBox* const* CheckBoxes() const { return m_apChecks; }

    CAssets::SMaterial* m_pMaterial = nullptr;
    int m_nMapIndex = 0;
    QTimer* m_pEmitTimer = nullptr;
    bool m_bPendingUndo = false;
    bool m_bPendingReload = false;
    bool m_bLoading = false;
    bool m_bClipboardFull = false;
    CAssets::SMaterialMap m_sClipboard;
    TOpenFileName m_fnOpenFileName;

  public:
    QLineEdit* m_pFilename = nullptr;
    QPushButton* m_pBrowse = nullptr;
    QPushButton* m_pReload = nullptr;
    QPushButton* m_pResetFilename = nullptr;
    QSplitter* m_pSplitter = nullptr;
    QGroupBox* m_pAdjustmentsLabel = nullptr;
    QComboBox* m_pChannel = nullptr;
    QLabel* m_pChannelLabel = nullptr;
    QToolButton* m_pCopyPaste = nullptr;
    QCheckBox* m_pToLinear = nullptr;
    QLabel* m_pToLinearLabel = nullptr;
    QCheckBox* m_pNormalize = nullptr;
    QLabel* m_pNormalizeLabel = nullptr;
    QCheckBox* m_pInvert = nullptr;
    QCheckBox* m_pInvertRed = nullptr;
    QCheckBox* m_pInvertGreen = nullptr;
    QCheckBox* m_pInvertBlue = nullptr;
    QLabel* m_pInvertRGBLabel = nullptr;
    QGroupBox* m_pMapLabel = nullptr;
    COpenGLPreview* m_pPreview = nullptr;

  private:
    QSlider* m_apSliders[eSliderCount] = {};
    QPushButton* m_apResets[eSliderCount] = {};
    QLabel* m_apSliderLabels[eSliderCount] = {};
    // m_pToLinear, m_pNormalize, m_pInvert, m_pInvertRed, m_pInvertGreen, m_pInvertBlue.
    QCheckBox* m_apChecks[6] = {};
};
