#pragma once
// CTimelineDockWidget: the main window's timeline. Its transport buttons and time slider move the
// active model's current frame; it edits the end frame, the playback rate, growth animation (speed
// and timing curve), the timeline wind (strength curve) and a forces group it keeps hidden. Apart
// from the playback position it steps, every setting lives in the active model's STimelineData: the
// dock reads the record whole and hands changed copies back through CTreeModel::SetTimelineData.

#include <QDockWidget>
#include <QElapsedTimer>

#include <cstdint>
#include <functional>
#include <vector>

class CClickSlider;
class CDoubleSpinBox;
class CNoWheelComboBox;
class CSplineButton;
class CTreeModel;
class CTreeWindow;
class EyeProperty;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The widgets of the dock's form.
struct Ui_Timeline
{
    QWidget* dockWidgetContents = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* m_pwRewind = nullptr;
    QPushButton* m_pwStop = nullptr;
    QPushButton* m_pwPlay = nullptr;
    QPushButton* m_pwLoop = nullptr;
    CClickSlider* m_pwTimeSlider = nullptr;
    QLineEdit* m_pwFrameBox = nullptr;
    QPushButton* m_pwStepBack = nullptr;
    QPushButton* m_pwStepForward = nullptr;
    QLabel* m_pwEndLabel = nullptr;
    CDoubleSpinBox* m_pwEndFrame = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QGroupBox* groupBox = nullptr;
    CNoWheelComboBox* m_pPlaybackFPS = nullptr;
    QGroupBox* m_pwWind = nullptr;
    CSplineButton* m_pwWindCurve = nullptr;
    QGroupBox* m_pwGrowth = nullptr;
    QLabel* m_pwBranchRateLabel = nullptr;
    CDoubleSpinBox* m_pwBranchRate = nullptr;
    CSplineButton* m_pwGrowthCurve = nullptr;
    QPushButton* m_pwGrowthWizard = nullptr;
    QGroupBox* m_pwAnimateForces = nullptr;
    QComboBox* m_pwForceSmoothing = nullptr;
};

class CTimelineDockWidget : public QDockWidget
{
    Q_OBJECT

  public:
    // Opens the curve editor: the curves, the editor kind, the screen position of its corner, the
    // horizontal value range and the parent level (MainWindow::ShowSplineEditor).
    using TCurveEditorHandler =
        std::function<void(const std::vector<EyeProperty*>& vProperties, int nMode, const QPoint& ptGlobal,
                           float fXMin, float fXMax, int nParentLevel)>;

    explicit CTimelineDockWidget(QWidget* pParent);
    ~CTimelineDockWidget() override;

    // The main window's growth wizard and curve editor, which the Wizard and curve buttons open.
    void SetGrowthWizardHandler(std::function<void()> fnHandler) { m_fnGrowthWizard = std::move(fnHandler); }
    void SetCurveEditorHandler(TCurveEditorHandler fnHandler) { m_fnCurveEditor = std::move(fnHandler); }

    // One playback step (called once per idle and per draw pass); true while playback runs.
    bool AdvancePlayback();
    // The same step as if nElapsedMs milliseconds had passed since the previous one (the playback
    // timer restarts).
    bool AdvancePlaybackBy(int64_t nElapsedMs);
    // Shows the active model's timeline record; disables the dock without an active model.
    void UpdateFromDocument();
    // Hands the dock's frame to the active model and shows it in the frame box.
    void ApplyCurrentFrame();
    // The slider runs from 0 to the end frame; a frame beyond it moves back to it.
    void ApplyFrameRange();
    // Moves to a frame (clamped to the timeline) as a typed frame would.
    void SetFrame(unsigned uiFrame);
    // Moves by a number of frames (clamped to the timeline).
    void StepFrames(int nCount);
    // Checks the Growth group and switches growth animation on in the active model.
    void EnableGrowth();

    bool IsPlaying() const { return m_bPlaying; }
    uint32_t GetFrame() const { return m_uiFrame; }
    uint32_t GetLastFrame() const { return m_uiLastFrame; }
    Ui_Timeline* GetForm() const { return m_pForm; }

  public slots:
    void SlotSliderMoved(int nValue);
    void SlotEditingFinished();
    void SlotStop();
    void SlotPlay();
    void SlotStepBack();
    void SlotStepForward();
    void SlotGrowth(bool bState);
    void SlotRewind();
    void SlotWizard();
    void SlotForces(bool bState);
    void SlotForceIterations(int nSelection);
    void SlotWind(bool bState);
    void BranchRateStartScroll();
    void BranchRateChanged(double dValue);
    void BranchRateDone();
    void EndFrameStartScroll();
    void EndFrameChanged(double dValue);
    void EndFrameDone();
    void EndScroll();
    void SlotGrowthCurve();
    void SlotWindCurve();
    void PlaybackFPSChanged();
    void PlaybackFPSChanged(int nIndex);

  private:
    void BuildForm();
    // The active model, unless the dock is changing its own controls (its slots then leave it alone).
    CTreeModel* EditableModel() const;
    // A drag of the Speed or end-frame box begins: its one undo step is recorded.
    void StartScroll(const char* szUndoAction);
    // Moves the slider to the dock's frame (its valueChanged applies the frame).
    void MoveSlider();
    // Growth animation on or off in the model, which then recomputes the whole tree.
    void ApplyGrowth(CTreeModel& rModel, bool bState);
    // The Speed box's value becomes the model's speed; bRecordUndo: a typed value opens its own step.
    void ApplyBranchRate(CTreeModel& rModel, bool bRecordUndo);
    // The end-frame box's value becomes the timeline's end frame.
    void ApplyEndFrame(CTreeModel& rModel, bool bRecordUndo);
    void OpenCurveEditor(bool bGrowth);

    bool m_bUpdating = false;
    Ui_Timeline* m_pForm = nullptr;
    bool m_bScrolling = false;
    bool m_bPlaying = false;
    QElapsedTimer m_tPlaybackTimer;
    uint32_t m_uiFrame = 0;
    uint32_t m_uiLastFrame = 1;
    float m_fFrameCarry = 0.0f;
    std::function<void()> m_fnGrowthWizard;
    TCurveEditorHandler m_fnCurveEditor;
};
