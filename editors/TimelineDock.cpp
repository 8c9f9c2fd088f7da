// The timeline dock: its form, the transport and playback, and the edits of the active model's
// timeline record.
#include "editors/TimelineDock.h"

#include "assets/FbxSceneLoader.h"
#include "editors/CurveThumbnailButton.h"
#include "eye/EyeSysApp.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "render/TreeWindow.h"
#include "widgets/DragSpinBox.h"
#include "widgets/NoWheelComboBox.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <limits>
#include <locale>
#include <sstream>

namespace
{
// The force iterations of the Smoothing choices Off, Low, Medium, High and Very high.
const int32_t c_anForceIterations[] = {1, 20, 100, 1000, 10000};
// Rates below this play every frame.
const double c_dNoRate = 0.00001;
// Shared by the drag and the typed edit of a value, so both appear under one name in the undo
// list.
const char* const c_szBranchRateUndo = "BranchRate change";
const char* const c_szEndFrameUndo = "EndFrame change";

// The timeline's settings travel in the tree window's document record: undo steps record the window.
CTreeWindow* GetActiveTimelineWindow()
{
    // Null without an application or when the active display is not a tree window. The callers
    // fetch it anew each time and do not keep it, since the active window can change between two
    // calls.
    return g_pSysApp != nullptr ? dynamic_cast<CTreeWindow*>(g_pSysApp->GetActiveDisplaySystem()) : nullptr;
}

// The model is a member of its window, so the pointer is good only as long as that window lives.
CTreeModel* GetActiveTimelineModel()
{
    CTreeWindow* pWindow = GetActiveTimelineWindow();
    return pWindow != nullptr ? &pWindow->m_cTreeModel : nullptr;
}

// The tree window holds a camera scene imported from an FBX file.
CTreeWindow* GetActiveCameraSceneWindow()
{
    CTreeWindow* pWindow = GetActiveTimelineWindow();
    return pWindow != nullptr && pWindow->GetFbxCameraScene() != nullptr ? pWindow : nullptr;
}

// Wrapped as rich text because Qt breaks long tooltips into lines only then. The text is inserted
// as it is, so it may contain markup.
QString RichTip(const QString& strText)
{
    return "<html><head/><body><p>" + strText + "</p></body></html>";
}

// A decimal integer as a typed frame reads: leading blanks and one sign, digits up to the first
// other character; no digits read 0. Values beyond the 64-bit range saturate.
int64_t ReadFrameText(const QString& strText)
{
    const std::string str = strText.toStdString();
    size_t i = 0;
    // The casts to unsigned char matter: isspace and isdigit are undefined for negative values,
    // which bytes of non-ASCII text can be.
    while (i < str.size() && std::isspace(static_cast<unsigned char>(str[i])))
        ++i;
    bool bNegative = false;
    if (i < str.size() && (str[i] == '+' || str[i] == '-'))
        bNegative = str[i++] == '-';
    int64_t nValue = 0;
    // Below this limit another digit cannot overflow. Once reached, the value stays there, which
    // is still far above any 32-bit frame, so the caller's clamp gives the last frame. " -12x"
    // reads -12 and "abc" reads 0.
    const int64_t nLimit = std::numeric_limits<int64_t>::max() / 10 - 1;
    for (; i < str.size() && std::isdigit(static_cast<unsigned char>(str[i])); ++i)
        nValue = nValue < nLimit ? nValue * 10 + (str[i] - '0') : nLimit;
    return bNegative ? -nValue : nValue;
}

// The number a playback rate's text starts with, read in the C locale; text that is no number reads 0.
double ReadRateText(const QString& strText)
{
    // With the classic locale the decimal sign is a point whatever the user's language. "23.976"
    // reads 23.976, "24 fps" reads 24 and "all frames" reads 0, which playback takes as no rate.
    std::istringstream cStream(strText.trimmed().toStdString());
    cStream.imbue(std::locale::classic());
    double dValue = 0.0;
    if (!(cStream >> dValue))
        return 0.0;
    return dValue;
}

int SmoothingChoice(int32_t nIterations)
{
    // Starts at 1 because choice 0 is also the answer for a count that is not in the table: 100
    // gives choice 2, while 1 and 57 both give 0.
    for (int i = 1; i < 5; ++i)
        if (c_anForceIterations[i] == nIterations)
            return i;
    return 0;
}

QPushButton* TransportButton(QWidget* pParent, const char* szName, const char* szTip,
                             QStyle::StandardPixmap eIcon, bool bIconSize)
{
    auto* pButton = new QPushButton(pParent);
    pButton->setObjectName(szName);
    pButton->setToolTip(RichTip(szTip));
    pButton->setIcon(pParent->style()->standardIcon(eIcon));
    if (bIconSize)
        pButton->setIconSize(QSize(16, 16));
    return pButton;
}

// Groups start unchecked; UpdateFromDocument sets the check mark from the model's record.
QGroupBox* CheckableGroup(QWidget* pParent, const char* szName, const char* szTitle)
{
    auto* pGroup = new QGroupBox(szTitle, pParent);
    pGroup->setObjectName(szName);
    pGroup->setCheckable(true);
    pGroup->setChecked(false);
    return pGroup;
}
} // namespace

CTimelineDockWidget::CTimelineDockWidget(QWidget* pParent) : QDockWidget(pParent)
{
    setObjectName("dockTimeline");
    setWindowTitle("Timeline");
    // Must come first: it creates m_pForm and the widgets that are connected below.
    BuildForm();
    Ui_Timeline& f = *m_pForm;

    // Set before the slider is connected, so no slot runs during construction.
    f.m_pwTimeSlider->setRange(0, int(m_uiLastFrame));
    f.m_pwTimeSlider->setOrientation(Qt::Horizontal);
    f.m_pwTimeSlider->setTracking(true);
    f.m_pwTimeSlider->setPageStep(30);

    connect(f.m_pwRewind, &QPushButton::clicked, this, &CTimelineDockWidget::SlotRewind);
    connect(f.m_pwStop, &QPushButton::clicked, this, &CTimelineDockWidget::SlotStop);
    connect(f.m_pwPlay, &QPushButton::clicked, this, &CTimelineDockWidget::SlotPlay);
    connect(f.m_pwTimeSlider, &QSlider::valueChanged, this, &CTimelineDockWidget::SlotSliderMoved);
    connect(f.m_pwFrameBox, &QLineEdit::editingFinished, this, &CTimelineDockWidget::SlotEditingFinished);
    connect(f.m_pwStepBack, &QPushButton::clicked, this, &CTimelineDockWidget::SlotStepBack);
    connect(f.m_pwStepForward, &QPushButton::clicked, this, &CTimelineDockWidget::SlotStepForward);
    // The boxes for end frame and speed report twice. valueChanged acts only during a drag, so
    // typing digits does not change the model at each key; editingFinished applies the typed
    // value.
    connect(f.m_pwEndFrame, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &CTimelineDockWidget::EndFrameChanged);
    connect(f.m_pwEndFrame, &QDoubleSpinBox::editingFinished, this, &CTimelineDockWidget::EndFrameDone);
    connect(f.m_pwEndFrame, &CDoubleSpinBox::StartSpin, this, &CTimelineDockWidget::EndFrameStartScroll);
    connect(f.m_pwEndFrame, &CDoubleSpinBox::EndSpin, this, &CTimelineDockWidget::EndScroll);

    // The line edit exists because BuildForm made the box editable. The return key sends both
    // signals, and the second call then finds the rate unchanged.
    if (QLineEdit* pEdit = f.m_pPlaybackFPS->lineEdit())
    {
        connect(pEdit, &QLineEdit::editingFinished, this,
                qOverload<>(&CTimelineDockWidget::PlaybackFPSChanged));
        connect(pEdit, &QLineEdit::returnPressed, this,
                qOverload<>(&CTimelineDockWidget::PlaybackFPSChanged));
    }
    connect(f.m_pPlaybackFPS, qOverload<int>(&QComboBox::currentIndexChanged), this,
            qOverload<int>(&CTimelineDockWidget::PlaybackFPSChanged));

    // Connected to clicked and not to toggled: setChecked in a refresh sends no clicked, so it
    // cannot be mistaken for the user's edit.
    connect(f.m_pwWind, &QGroupBox::clicked, this, &CTimelineDockWidget::SlotWind);
    connect(f.m_pwWindCurve, &QPushButton::clicked, this, &CTimelineDockWidget::SlotWindCurve);
    connect(f.m_pwGrowth, &QGroupBox::clicked, this, &CTimelineDockWidget::SlotGrowth);
    connect(f.m_pwBranchRate, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &CTimelineDockWidget::BranchRateChanged);
    connect(f.m_pwBranchRate, &QDoubleSpinBox::editingFinished, this, &CTimelineDockWidget::BranchRateDone);
    connect(f.m_pwBranchRate, &CDoubleSpinBox::StartSpin, this, &CTimelineDockWidget::BranchRateStartScroll);
    connect(f.m_pwBranchRate, &CDoubleSpinBox::EndSpin, this, &CTimelineDockWidget::EndScroll);
    connect(f.m_pwGrowthCurve, &QPushButton::clicked, this, &CTimelineDockWidget::SlotGrowthCurve);
    connect(f.m_pwGrowthWizard, &QPushButton::clicked, this, &CTimelineDockWidget::SlotWizard);
    connect(f.m_pwAnimateForces, &QGroupBox::clicked, this, &CTimelineDockWidget::SlotForces);
    // This signal is also sent when a refresh sets the choice; SlotForceIterations ignores it then
    // through EditableModel.
    connect(f.m_pwForceSmoothing, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CTimelineDockWidget::SlotForceIterations);

    // Forces do not follow the timeline for now.
    f.m_pwAnimateForces->setEnabled(false);
    f.m_pwAnimateForces->hide();
    // The form stays disabled until UpdateFromDocument finds an active model.
    f.dockWidgetContents->setEnabled(false);
}

CTimelineDockWidget::~CTimelineDockWidget()
{
    // The form record is a plain object and needs deleting here; the widgets it points to have Qt
    // parents, which delete them.
    delete m_pForm;
}

// Creates the widgets and layouts without connecting anything. The row widgets are children of
// dockWidgetContents, so enabling or disabling that one widget switches the whole form.
void CTimelineDockWidget::BuildForm()
{
    m_pForm = new Ui_Timeline;
    Ui_Timeline& f = *m_pForm;
    f.dockWidgetContents = new QWidget(this);
    f.dockWidgetContents->setObjectName("dockWidgetContents");
    setWidget(f.dockWidgetContents);
    QWidget* p = f.dockWidgetContents;

    f.verticalLayout = new QVBoxLayout(p);
    f.verticalLayout->setSpacing(0);
    f.verticalLayout->setContentsMargins(4, 4, 4, 4);

    // Row 1: transport, time slider, frame box, end frame.
    f.horizontalLayout = new QHBoxLayout();
    f.horizontalLayout->setSpacing(3);
    f.m_pwRewind =
        TransportButton(p, "m_pwRewind", "Jump to the beginning", QStyle::SP_MediaSkipBackward, false);
    f.m_pwStop = TransportButton(p, "m_pwStop", "Stop", QStyle::SP_MediaStop, true);
    f.m_pwPlay = TransportButton(p, "m_pwPlay", "Play", QStyle::SP_MediaPlay, true);
    f.m_pwLoop = TransportButton(p, "m_pwLoop", "Loop the animation", QStyle::SP_BrowserReload, true);
    f.m_pwLoop->setCheckable(true);
    f.m_pwTimeSlider = new CClickSlider(p);
    f.m_pwTimeSlider->setObjectName("m_pwTimeSlider");
    f.m_pwTimeSlider->setToolTip(RichTip("Timeline"));
    f.m_pwTimeSlider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    f.m_pwFrameBox = new QLineEdit(p);
    f.m_pwFrameBox->setObjectName("m_pwFrameBox");
    f.m_pwFrameBox->setToolTip(RichTip("Current frame"));
    f.m_pwFrameBox->setMaximumWidth(70);
    f.m_pwStepBack =
        TransportButton(p, "m_pwStepBack", "Step back one frame", QStyle::SP_MediaSeekBackward, true);
    f.m_pwStepForward =
        TransportButton(p, "m_pwStepForward", "Step forward one frame", QStyle::SP_MediaSeekForward, true);
    f.m_pwEndLabel = new QLabel("End", p);
    f.m_pwEndLabel->setObjectName("m_pwEndLabel");
    f.m_pwEndLabel->setToolTip(RichTip("The last frame of the animation"));
    f.m_pwEndLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    f.m_pwEndFrame = new CDoubleSpinBox(p);
    f.m_pwEndFrame->setObjectName("m_pwEndFrame");
    f.m_pwEndFrame->setToolTip(RichTip("The last frame of the animation"));
    f.m_pwEndFrame->setDecimals(4);
    // The upper limit fits in an int, which the slider needs. Fractions can be typed, but
    // ApplyEndFrame cuts them off.
    f.m_pwEndFrame->setRange(0.0, 100000000.0);
    for (QWidget* pWidget : std::initializer_list<QWidget*>{f.m_pwRewind, f.m_pwStop, f.m_pwPlay, f.m_pwLoop})
        f.horizontalLayout->addWidget(pWidget);
    f.horizontalLayout->addWidget(f.m_pwTimeSlider, 1);
    for (QWidget* pWidget :
         std::initializer_list<QWidget*>{f.m_pwFrameBox, f.m_pwStepBack, f.m_pwStepForward})
        f.horizontalLayout->addWidget(pWidget);
    f.horizontalLayout->addItem(new QSpacerItem(10, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
    f.horizontalLayout->addWidget(f.m_pwEndLabel);
    f.horizontalLayout->addWidget(f.m_pwEndFrame);
    f.verticalLayout->addLayout(f.horizontalLayout);

    // Row 2: playback rate, wind, growth and the hidden forces group.
    f.horizontalLayout_2 = new QHBoxLayout();
    f.horizontalLayout_2->setSpacing(10);
    // Together with its twin after the last group, this stretching spacer keeps the groups in the
    // middle of the row.
    f.horizontalLayout_2->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));

    f.groupBox = new QGroupBox("Playback", p);
    f.groupBox->setObjectName("groupBox");
    auto* pPlaybackLayout = new QHBoxLayout(f.groupBox);
    pPlaybackLayout->addWidget(new QLabel("FPS", f.groupBox));
    f.m_pPlaybackFPS = new CNoWheelComboBox(f.groupBox);
    f.m_pPlaybackFPS->setObjectName("m_pPlaybackFPS");
    f.m_pPlaybackFPS->setEditable(true);
    // A typed rate is used but not added to the list, so the indexes of the choices stay fixed.
    f.m_pPlaybackFPS->setInsertPolicy(QComboBox::NoInsert);
    f.m_pPlaybackFPS->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The entry at index 0 must be the one that is no number: it reads as rate 0, and it is the
    // one selected when the record has no rate.
    f.m_pPlaybackFPS->addItems({"all frames", "15", "24", "25", "30", "48", "50", "60", "120"});
    pPlaybackLayout->addWidget(f.m_pPlaybackFPS);
    f.horizontalLayout_2->addWidget(f.groupBox);

    f.m_pwWind = CheckableGroup(p, "m_pwWind", "Wind");
    auto* pWindLayout = new QHBoxLayout(f.m_pwWind);
    pWindLayout->addWidget(new QLabel("Strength", f.m_pwWind));
    f.m_pwWindCurve = new CSplineButton(f.m_pwWind);
    f.m_pwWindCurve->setObjectName("m_pwWindCurve");
    // Enabled together with wind by UpdateFromDocument; the growth controls below follow growth in
    // the same way.
    f.m_pwWindCurve->setEnabled(false);
    pWindLayout->addWidget(f.m_pwWindCurve);
    f.horizontalLayout_2->addWidget(f.m_pwWind);

    const QString strRateTip = RichTip("Control how fast the tree grows globally with this value.  Each "
                                       "generator/node has a property to scale this value locally within the "
                                       "model.");
    f.m_pwGrowth = CheckableGroup(p, "m_pwGrowth", "Growth");
    auto* pGrowthLayout = new QHBoxLayout(f.m_pwGrowth);
    f.m_pwBranchRateLabel = new QLabel("Speed", f.m_pwGrowth);
    f.m_pwBranchRateLabel->setObjectName("m_pwBranchRateLabel");
    f.m_pwBranchRateLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    f.m_pwBranchRateLabel->setToolTip(strRateTip);
    f.m_pwBranchRate = new CDoubleSpinBox(f.m_pwGrowth);
    f.m_pwBranchRate->setObjectName("m_pwBranchRate");
    f.m_pwBranchRate->setEnabled(false);
    f.m_pwBranchRate->setDecimals(4);
    f.m_pwBranchRate->setRange(0.0, 10000000.0);
    f.m_pwBranchRate->setSingleStep(0.1);
    f.m_pwBranchRate->setToolTip(strRateTip);
    f.m_pwGrowthCurve = new CSplineButton(f.m_pwGrowth);
    f.m_pwGrowthCurve->setObjectName("m_pwGrowthCurve");
    f.m_pwGrowthCurve->setEnabled(false);
    f.m_pwGrowthCurve->setToolTip(
        RichTip("Use this curve to control the overall timing of the growth animation"));
    f.m_pwGrowthWizard = new QPushButton("Wizard...", f.m_pwGrowth);
    f.m_pwGrowthWizard->setObjectName("m_pwGrowthWizard");
    f.m_pwGrowthWizard->setEnabled(false);
    f.m_pwGrowthWizard->setToolTip(
        "<html><head/><body><p>Some modeling features do not work or may behave erratically during growth "
        "animations.  Use this feature to see a list of the values and automatically set them to values "
        "suitable for growth.</p><p><br/></p><p><span style=\" font-weight:600;\">Note:</span> It is a good "
        "practice to edit the model with growth enabled when you know you will need to export a growth "
        "sequence.</p></body></html>");
    for (QWidget* pWidget : std::initializer_list<QWidget*>{f.m_pwBranchRateLabel, f.m_pwBranchRate,
                                                            f.m_pwGrowthCurve, f.m_pwGrowthWizard})
        pGrowthLayout->addWidget(pWidget);
    f.horizontalLayout_2->addWidget(f.m_pwGrowth);

    f.m_pwAnimateForces = CheckableGroup(p, "m_pwAnimateForces", "Forces (temporarily disabled)");
    auto* pForcesLayout = new QHBoxLayout(f.m_pwAnimateForces);
    pForcesLayout->addWidget(new QLabel("Smoothing", f.m_pwAnimateForces));
    f.m_pwForceSmoothing = new QComboBox(f.m_pwAnimateForces);
    f.m_pwForceSmoothing->setObjectName("m_pwForceSmoothing");
    // The order must match c_anForceIterations, because the index of the choice is the index into
    // that table.
    f.m_pwForceSmoothing->addItems({"Off", "Low", "Medium", "High", "Very high"});
    pForcesLayout->addWidget(f.m_pwForceSmoothing);
    f.horizontalLayout_2->addWidget(f.m_pwAnimateForces);

    f.horizontalLayout_2->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    f.verticalLayout->addLayout(f.horizontalLayout_2);
    // Takes up spare height, so both rows stay at the top of a tall dock.
    f.verticalLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

// The gate for edits made in the form. It gives null while widgets are being filled from the
// record, so the signals this causes do not write back to the model, and also when no tree window
// is active.
CTreeModel* CTimelineDockWidget::EditableModel() const
{
    return m_bUpdating ? nullptr : GetActiveTimelineModel();
}

// ---------------------------------------------------------------------------------------------
// Transport and playback

void CTimelineDockWidget::MoveSlider()
{
    // When the value really changes, Qt sends valueChanged, and SlotSliderMoved then passes the
    // frame to the model. While m_bUpdating is set, the slider merely moves. The limit is needed
    // because the slider counts in int and the frame is unsigned.
    m_pForm->m_pwTimeSlider->setValue(
        int(std::min<uint32_t>(m_uiFrame, uint32_t(std::numeric_limits<int>::max()))));
}

void CTimelineDockWidget::SlotSliderMoved(int nValue)
{
    if (m_bUpdating)
        return;
    // Negative values become 0 first; converted directly they would turn into huge frames.
    m_uiFrame = uint32_t(std::max(0, nValue));
    ApplyCurrentFrame();
    // An imported camera scene has its own frame and must follow the timeline before the view is
    // drawn again.
    if (CTreeWindow* pWindow = GetActiveCameraSceneWindow())
    {
        SetFbxSceneFrame(pWindow->GetFbxCameraScene(), int32_t(m_uiFrame));
        UpdateFromDocument();
        if (g_pSysApp != nullptr)
            g_pSysApp->RequestRedraw();
    }
}

// Reads the frame from the text box, whoever calls it. SetFrame, StepFrames and UpdateFromDocument
// therefore call ApplyCurrentFrame first, which writes the frame into the box.
void CTimelineDockWidget::SlotEditingFinished()
{
    if (EditableModel() == nullptr)
        return;
    const int64_t nTyped = ReadFrameText(m_pForm->m_pwFrameBox->text());
    // With 100 as the last frame, 250 becomes 100 and -5 becomes 0. The box is rewritten below, so
    // it shows the frame that was taken and not the text that was typed.
    m_uiFrame = uint32_t(std::clamp<int64_t>(nTyped, 0, int64_t(m_uiLastFrame)));
    // Passes the frame on to the model through SlotSliderMoved if the slider changes its value.
    MoveSlider();
    m_pForm->m_pwFrameBox->setText(QString::asprintf("%d", int(m_uiFrame)));
    m_pForm->m_pwFrameBox->selectAll();
    if (CTreeWindow* pWindow = GetActiveCameraSceneWindow())
    {
        SetFbxSceneFrame(pWindow->GetFbxCameraScene(), int32_t(m_uiFrame));
        UpdateFromDocument();
        if (g_pSysApp != nullptr)
            g_pSysApp->RequestRedraw();
    }
}

// The frame stays where it is, so SlotPlay goes on from there.
void CTimelineDockWidget::SlotStop()
{
    m_bPlaying = false;
}

void CTimelineDockWidget::SlotPlay()
{
    m_bPlaying = true;
    // Clock and carried fraction start afresh, so the time spent stopped does not count as frames.
    m_tPlaybackTimer.start();
    m_fFrameCarry = 0.0f;
    // The idle passes step the playback from here on.
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

void CTimelineDockWidget::SlotStepBack()
{
    // The test keeps the unsigned frame from wrapping below 0.
    if (m_uiFrame > 0)
        --m_uiFrame;
    MoveSlider();
    // The slider sends no signal if its value is unchanged, so the frame is also applied directly.
    ApplyCurrentFrame();
}

void CTimelineDockWidget::SlotStepForward()
{
    if (m_uiFrame < m_uiLastFrame)
        ++m_uiFrame;
    MoveSlider();
    ApplyCurrentFrame();
}

void CTimelineDockWidget::SlotRewind()
{
    m_uiFrame = 0;
    // Rewinding also ends playback; otherwise the next step would leave frame 0 again.
    m_bPlaying = false;
    m_pForm->m_pwTimeSlider->setValue(0);
    ApplyCurrentFrame();
    UpdateFromDocument();
}

// Steps playback by the time that has passed since the last step, or since SlotPlay. The result
// tells whether playback goes on.
bool CTimelineDockWidget::AdvancePlayback()
{
    if (!m_bPlaying)
        return false;
    return AdvancePlaybackBy(m_tPlaybackTimer.elapsed());
}

bool CTimelineDockWidget::AdvancePlaybackBy(int64_t nElapsedMs)
{
    // Tested here as well because this method takes the elapsed time as an argument and can be
    // called without AdvancePlayback.
    if (!m_bPlaying)
        return false;
    // The elapsed time was read before the call, so the next reading covers exactly the time from
    // here on.
    m_tPlaybackTimer.restart();
    const double dRate = ReadRateText(m_pForm->m_pPlaybackFPS->currentText());
    // Counted in 64 bits, so that adding frames near the 32-bit limit does not wrap before the end
    // is checked.
    uint64_t uiFrame = m_uiFrame;
    // Without a rate each call advances one frame, however long it took.
    if (dRate < c_dNoRate)
        ++uiFrame;
    else
    {
        // Whole frames are taken and the rest is carried, so the rate holds on average. At 24
        // frames per second, 50 ms are 1.2 frames: one step, 0.2 kept; the next 50 ms make 1.4. A
        // slow pass of 125 ms gives 3 frames at once and so skips two.
        m_fFrameCarry += float(double(std::max<int64_t>(nElapsedMs, 0)) * dRate / 1000.0);
        const float fWhole = std::floor(m_fFrameCarry);
        if (fWhole >= 1.0f)
        {
            uiFrame += uint64_t(fWhole);
            m_fFrameCarry -= fWhole;
        }
    }
    if (m_pForm->m_pwLoop->isChecked())
    {
        // A loop shows frames 0 .. end - 1; with the end frame 0 it stays on frame 0.
        m_uiFrame = m_uiLastFrame != 0 ? uint32_t(uiFrame % m_uiLastFrame) : 0;
    }
    else if (uiFrame > m_uiLastFrame)
    {
        // Reaching the last frame does not stop playback yet; the step that would pass it does,
        // and the frame is held at the end.
        m_uiFrame = m_uiLastFrame;
        m_bPlaying = false;
    }
    else
        m_uiFrame = uint32_t(uiFrame);
    // The model gets the frame through the slider's signal. If the frame did not change, no signal
    // comes and nothing is recomputed.
    MoveSlider();
    return m_bPlaying;
}

// ---------------------------------------------------------------------------------------------
// The frame and the frame range

void CTimelineDockWidget::ApplyCurrentFrame()
{
    // Passes the frame to the model and shows it in the box, but leaves the slider alone.
    // m_bUpdating is false afterwards, whatever it was before; UpdateFromDocument depends on this
    // when it takes over a new frame.
    if (CTreeModel* pModel = GetActiveTimelineModel())
        pModel->SetTimelineTime(m_uiFrame);
    m_bUpdating = true;
    m_pForm->m_pwFrameBox->setText(QString::asprintf("%d", int(m_uiFrame)));
    m_bUpdating = false;
}

void CTimelineDockWidget::ApplyFrameRange()
{
    // Brings the slider in line with m_uiLastFrame, which must be set before the call.
    const int nLast = int(std::min<uint32_t>(m_uiLastFrame, uint32_t(std::numeric_limits<int>::max())));
    m_pForm->m_pwTimeSlider->setMinimum(0);
    m_pForm->m_pwTimeSlider->setMaximum(nLast);
    // Lowering the maximum makes Qt pull the slider back and signal it, but SlotSliderMoved
    // ignores that during a refresh. This test then corrects the frame: at frame 80 with a new end
    // of 50 it becomes 50.
    if (m_uiFrame > m_uiLastFrame)
    {
        m_uiFrame = m_uiLastFrame;
        ApplyCurrentFrame();
    }
}

// Sets a frame from code. The frame goes to the model and the text box first; SlotEditingFinished
// then reads the box back and moves the slider.
void CTimelineDockWidget::SetFrame(unsigned uiFrame)
{
    m_uiFrame = std::min<uint32_t>(uiFrame, m_uiLastFrame);
    ApplyCurrentFrame();
    SlotEditingFinished();
}

void CTimelineDockWidget::StepFrames(int nCount)
{
    // Added in signed 64 bits, so steps in both directions are clamped correctly: frame 3 with -5
    // gives 0 and not a wrapped unsigned number.
    m_uiFrame = uint32_t(std::clamp<int64_t>(int64_t(m_uiFrame) + nCount, 0, int64_t(m_uiLastFrame)));
    ApplyCurrentFrame();
    UpdateFromDocument();
    SlotEditingFinished();
}

// ---------------------------------------------------------------------------------------------
// The refresh

void CTimelineDockWidget::UpdateFromDocument()
{
    // Fills the form from the active model's record and takes over its end frame and current
    // frame. The edits in this class call it after changing the record, so the widgets show what
    // the model holds.
    Ui_Timeline& f = *m_pForm;
    CTreeModel* pModel = GetActiveTimelineModel();
    if (pModel == nullptr)
    {
        // The curve buttons are emptied, so they do not go on holding the curves of a model that
        // is no longer active.
        f.m_pwGrowthCurve->SetProperties({}, true, false);
        f.m_pwWindCurve->SetProperties({}, true, false);
        f.dockWidgetContents->setEnabled(false);
        return;
    }
    // Setting values below sends the same signals as a user's edit. This flag makes EditableModel
    // return null, so they do not change the model.
    m_bUpdating = true;
    const STimelineData sRecord = pModel->m_sTimelineData;
    // A missing curve gives an empty list and not a list with a null in it.
    const auto CurveList = [](CSplineProperty* pCurve)
    { return pCurve != nullptr ? std::vector<EyeProperty*>{pCurve} : std::vector<EyeProperty*>{}; };
    f.m_pwGrowthCurve->SetProperties(CurveList(sRecord.m_pGrowthCurve), true, false);
    f.m_pwWindCurve->SetProperties(CurveList(sRecord.m_pWindCurve), true, false);

    f.dockWidgetContents->setEnabled(true);
    f.m_pwEndLabel->setEnabled(true);
    f.m_pwEndFrame->setEnabled(true);
    f.m_pwBranchRate->setValue(double(sRecord.m_fBranchRateGUI));
    f.m_pwEndFrame->setValue(double(sRecord.m_uiEndFrame));

    f.m_pwGrowth->setChecked(sRecord.m_bGrowth);
    // The controls for speed, curve and wizard are usable only while growth is on.
    f.m_pwBranchRate->setEnabled(sRecord.m_bGrowth);
    f.m_pwBranchRateLabel->setEnabled(sRecord.m_bGrowth);
    f.m_pwGrowthCurve->setEnabled(sRecord.m_bGrowth);
    f.m_pwGrowthWizard->setEnabled(sRecord.m_bGrowth);
    f.m_pwWindCurve->setEnabled(sRecord.m_bWind);
    f.m_pwFrameBox->setText(QString::asprintf("%d", int(m_uiFrame)));
    f.m_pwAnimateForces->setChecked(sRecord.m_bForces);
    f.m_pwWind->setChecked(sRecord.m_bWind);
    // An empty text in the record stands for no rate and selects the first entry; otherwise the
    // stored rate is shown, in the list or not.
    if (!sRecord.m_strPlaybackFPS.empty())
        f.m_pPlaybackFPS->setEditText(QString::fromStdString(sRecord.m_strPlaybackFPS));
    else
    {
        f.m_pPlaybackFPS->setCurrentIndex(0);
        f.m_pPlaybackFPS->setEditText(f.m_pPlaybackFPS->itemText(0));
    }
    f.m_pwForceSmoothing->setCurrentIndex(SmoothingChoice(sRecord.m_nForceIterations));

    // The end frame comes before the current frame, because the current frame is limited to
    // m_uiLastFrame below.
    if (sRecord.m_uiEndFrame != m_uiLastFrame)
    {
        m_uiLastFrame = sRecord.m_uiEndFrame;
        ApplyFrameRange();
    }
    if (sRecord.m_uiCurrentFrame != m_uiFrame)
    {
        m_uiFrame = std::min(sRecord.m_uiCurrentFrame, m_uiLastFrame);
        // Writes the box and leaves m_bUpdating false, which lets SlotEditingFinished pass
        // EditableModel, read the box and move the slider.
        ApplyCurrentFrame();
        SlotEditingFinished();
    }
    if (CTreeWindow* pWindow = GetActiveCameraSceneWindow())
        SetFbxSceneFrame(pWindow->GetFbxCameraScene(), int32_t(m_uiFrame));
    m_bUpdating = false;
}

// ---------------------------------------------------------------------------------------------
// Growth, forces and wind

void CTimelineDockWidget::ApplyGrowth(CTreeModel& rModel, bool bState)
{
    // The record is edited as a copy and handed back through SetTimelineData, as in the other
    // edits here, so the model learns of the change. Growth affects the whole tree, hence
    // everything is marked dirty.
    STimelineData sRecord = rModel.m_sTimelineData;
    sRecord.m_bGrowth = bState;
    rModel.SetTimelineData(sRecord);
    rModel.MarkAllDirty();
    UpdateFromDocument();
    g_pSysApp->RequestRedraw();
}

void CTimelineDockWidget::SlotGrowth(bool bState)
{
    CTreeModel* pModel = EditableModel();
    if (pModel == nullptr)
        return;
    // Recorded before the change, while the window still holds the old state to return to.
    g_pSysApp->AddUndo(GetActiveTimelineWindow(), "Growth change", false);
    ApplyGrowth(*pModel, bState);
    // Rows that only growth animation uses come and go.
    g_pSysApp->RequestPropertyBarUpdate(true, false);
}

// Switches growth on from code. setChecked does not send clicked, so SlotGrowth does not run and
// the change is applied here, without an undo step.
void CTimelineDockWidget::EnableGrowth()
{
    m_pForm->m_pwGrowth->setChecked(true);
    if (CTreeModel* pModel = GetActiveTimelineModel())
        ApplyGrowth(*pModel, true);
}

void CTimelineDockWidget::SlotWizard()
{
    // Does nothing until a wizard callback has been set.
    if (m_fnGrowthWizard)
        m_fnGrowthWizard();
}

// Unlike SlotWind and SlotGrowth, this adds no undo step.
void CTimelineDockWidget::SlotForces(bool bState)
{
    CTreeModel* pModel = EditableModel();
    if (pModel == nullptr)
        return;
    STimelineData sRecord = pModel->m_sTimelineData;
    sRecord.m_bForces = bState;
    pModel->MarkAllDirty();
    pModel->SetTimelineData(sRecord);
    UpdateFromDocument();
    g_pSysApp->RequestRedraw();
}

void CTimelineDockWidget::SlotForceIterations(int nSelection)
{
    CTreeModel* pModel = EditableModel();
    if (pModel == nullptr)
        return;
    STimelineData sRecord = pModel->m_sTimelineData;
    // The box reports -1 when nothing is selected; the count then stays as it was. Choice 3 sets
    // 1000 iterations.
    if (nSelection >= 0 && nSelection < 5)
        sRecord.m_nForceIterations = c_anForceIterations[nSelection];
    pModel->SetTimelineData(sRecord);
    UpdateFromDocument();
    g_pSysApp->RequestRedraw();
}

// Works like SlotGrowth but does not mark the whole model dirty itself.
void CTimelineDockWidget::SlotWind(bool bState)
{
    CTreeModel* pModel = EditableModel();
    if (pModel == nullptr)
        return;
    g_pSysApp->AddUndo(GetActiveTimelineWindow(), "Wind change", false);
    STimelineData sRecord = pModel->m_sTimelineData;
    sRecord.m_bWind = bState;
    pModel->SetTimelineData(sRecord);
    UpdateFromDocument();
    g_pSysApp->RequestRedraw();
}

// ---------------------------------------------------------------------------------------------
// Speed and end frame: a drag is one undo step, opened at its start

void CTimelineDockWidget::ApplyBranchRate(CTreeModel& rModel, bool bRecordUndo)
{
    // Narrowed to float before comparing, because the record stores a float: 0.1 as a double never
    // equals 0.1 as a float, and an untouched box would count as changed.
    const float fValue = float(m_pForm->m_pwBranchRate->value());
    // A box that only lost the focus changes nothing, and recomputes nothing.
    if (fValue == rModel.m_sTimelineData.m_fBranchRateGUI)
        return;
    // False during a drag, whose undo step StartScroll has already added; otherwise each value on
    // the way would become a step of its own.
    if (bRecordUndo)
        g_pSysApp->AddUndo(GetActiveTimelineWindow(), c_szBranchRateUndo, false);
    STimelineData sRecord = rModel.m_sTimelineData;
    sRecord.m_fBranchRateGUI = fValue;
    rModel.SetTimelineData(sRecord);
    UpdateFromDocument();
    g_pSysApp->RequestRedraw();
}

void CTimelineDockWidget::ApplyEndFrame(CTreeModel& rModel, bool bRecordUndo)
{
    // The limit keeps the frame within the slider's int range, and the conversion cuts off
    // fractions: 99.75 becomes 99.
    const double dValue =
        std::clamp(m_pForm->m_pwEndFrame->value(), 0.0, double(std::numeric_limits<int>::max()));
    const uint32_t uiLast = uint32_t(dValue);
    // Both copies are compared, since the record and the dock's own last frame can differ; the
    // edit is skipped only when neither would change.
    if (uiLast == rModel.m_sTimelineData.m_uiEndFrame && uiLast == m_uiLastFrame)
        return;
    if (bRecordUndo)
        g_pSysApp->AddUndo(GetActiveTimelineWindow(), c_szEndFrameUndo, false);
    // Set before ApplyFrameRange, which reads it. UpdateFromDocument then finds record and dock in
    // agreement and does not apply the range again.
    m_uiLastFrame = uiLast;
    STimelineData sRecord = rModel.m_sTimelineData;
    sRecord.m_uiEndFrame = uiLast;
    rModel.SetTimelineData(sRecord);
    ApplyFrameRange();
    UpdateFromDocument();
    g_pSysApp->RequestRedraw();
}

// Opens a drag: the undo step is taken before the first changed value. Without an editable model
// the flag stays off, so the values that follow are not applied as a drag.
void CTimelineDockWidget::StartScroll(const char* szUndoAction)
{
    if (EditableModel() == nullptr)
        return;
    g_pSysApp->AddUndo(GetActiveTimelineWindow(), szUndoAction, false);
    m_bScrolling = true;
}

void CTimelineDockWidget::BranchRateStartScroll()
{
    StartScroll(c_szBranchRateUndo);
}

// The argument is not used, because ApplyBranchRate reads the value from the box. Outside a drag
// nothing happens until BranchRateDone.
void CTimelineDockWidget::BranchRateChanged(double)
{
    if (CTreeModel* pModel = EditableModel(); pModel != nullptr && m_bScrolling)
        ApplyBranchRate(*pModel, false);
}

void CTimelineDockWidget::BranchRateDone()
{
    // A typed value adds its own undo step; while a drag is running, the step from its start
    // already covers the change.
    if (CTreeModel* pModel = EditableModel())
        ApplyBranchRate(*pModel, !m_bScrolling);
}

void CTimelineDockWidget::EndFrameStartScroll()
{
    StartScroll(c_szEndFrameUndo);
}

void CTimelineDockWidget::EndFrameChanged(double)
{
    // As with the speed, the range and the model follow the box live only during a drag.
    if (CTreeModel* pModel = EditableModel(); pModel != nullptr && m_bScrolling)
        ApplyEndFrame(*pModel, false);
}

void CTimelineDockWidget::EndFrameDone()
{
    // Also runs when the box just loses the focus; ApplyEndFrame then sees the same end frame and
    // returns before adding an undo step.
    if (CTreeModel* pModel = EditableModel())
        ApplyEndFrame(*pModel, !m_bScrolling);
}

// Ends the drag of either box, as both share one flag. From here on edits add undo steps again.
void CTimelineDockWidget::EndScroll()
{
    m_bScrolling = false;
}

// ---------------------------------------------------------------------------------------------
// Curves and the playback rate

void CTimelineDockWidget::OpenCurveEditor(bool bGrowth)
{
    // Opens nothing when a refresh is running, no editor callback is set or the model has no such
    // curve.
    CTreeModel* pModel = EditableModel();
    if (pModel == nullptr || !m_fnCurveEditor)
        return;
    CSplineProperty* pCurve =
        bGrowth ? pModel->m_sTimelineData.m_pGrowthCurve : pModel->m_sTimelineData.m_pWindCurve;
    if (pCurve == nullptr)
        return;
    // The editor is placed at the top right corner of the button that was pressed, in screen
    // coordinates.
    QWidget* pButton = bGrowth ? static_cast<QWidget*>(m_pForm->m_pwGrowthCurve) : m_pForm->m_pwWindCurve;
    // The editor's position field reads in frames.
    m_fnCurveEditor({pCurve}, 2, pButton->mapToGlobal(pButton->rect().topRight()), 0.0f,
                    float(pModel->m_sTimelineData.m_uiEndFrame), -1);
}

void CTimelineDockWidget::SlotGrowthCurve()
{
    OpenCurveEditor(true);
}

void CTimelineDockWidget::SlotWindCurve()
{
    OpenCurveEditor(false);
}

// Brings the typed text into a standard form and stores it: "24.0" becomes "24", while text
// without a usable rate is stored as empty and shown as the first entry. No undo step is added.
void CTimelineDockWidget::PlaybackFPSChanged()
{
    CTreeModel* pModel = EditableModel();
    if (pModel == nullptr)
        return;
    // Selecting an index below can send currentIndexChanged, which leads back into this method;
    // the flag makes that inner call return at once.
    m_bUpdating = true;
    STimelineData sRecord = pModel->m_sTimelineData;
    CNoWheelComboBox* pBox = m_pForm->m_pPlaybackFPS;
    const double dRate = ReadRateText(pBox->currentText());
    if (dRate < c_dNoRate)
    {
        sRecord.m_strPlaybackFPS.clear();
        pBox->setCurrentIndex(0);
        pBox->setEditText(pBox->itemText(0));
    }
    else
    {
        // Six significant digits at most, so 29.97002997 is shown and stored as "29.97".
        const QString strRate = QString::number(dRate, 'g', 6);
        pBox->setEditText(strRate);
        sRecord.m_strPlaybackFPS = strRate.toStdString();
    }
    // An unchanged rate leaves the model alone (with growth on, every change recomputes it).
    if (sRecord.m_strPlaybackFPS != pModel->m_sTimelineData.m_strPlaybackFPS)
        pModel->SetTimelineData(sRecord);
    m_bUpdating = false;
}

// For a choice from the list. The index is not needed, because the rate is read from the box's
// text.
void CTimelineDockWidget::PlaybackFPSChanged(int)
{
    PlaybackFPSChanged();
}
