// The image dialog: its form, rows, sizes, frames and the stored settings of each kind.
#include "platform/QtOpenGL.h"

#include "app/ImageRenderDialog.h"

#include "app/MainWindow.h"
#include "eye/EyeImageBudget.h"
#include "eye/EyeSysApp.h"
#include "render/TreeWindow.h"
#include "scene/SceneCamera.h"
#include "widgets/ColorButton.h"
#include "widgets/DragSpinBox.h"
#include "widgets/MiniColorDialog.h"
#include "widgets/NoWheelComboBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QToolButton>
#include <QVBoxLayout>

#include <FreeImage.h>

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------------------------
// Render-mode list

SRenderModeList& RenderModeList()
{
    // The list is built on the first call and lives until the program ends, so the reference stays
    // valid. Its two string lists run in parallel: entry i of m_astrPaths and entry i of
    // m_astrNames describe the same mode, and the combo box indices in the dialog rely on that.
    static SRenderModeList s_sList;
    return s_sList;
}

// Turns a path relative to the render mode folder into the text shown in the combo boxes, so
// "Material/Color.fx" becomes "Material / Color". The result is also a key: the stored settings
// and the material table in Reset() find a mode by this exact text, so a change of the format here
// makes those lookups miss.
QString RenderModeDisplayName(const QString& strRelativePath)
{
    QString strName = strRelativePath;
    static const QRegularExpression s_cFx(".fx", QRegularExpression::CaseInsensitiveOption);
    strName.remove(s_cFx);
    strName.remove('_');
    strName.replace("/", " / ");
    return strName;
}

namespace
{
// The folder is a sibling of the application folder: with the application in /opt/tool/bin the
// result is /opt/tool/render_modes, since absolutePath() resolves the "..". Without an application
// object the current directory takes the place of the application folder.
QString RenderModeBase()
{
    const std::string strApp = g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string(".");
    return QDir(QString::fromStdString(strApp) + "/../render_modes").absolutePath();
}

// Walks the folder depth first and appends to the list without clearing it. The paths are taken
// relative to cBase and not to strFolder, so a scan that starts in a subfolder yields the same
// paths as a full one.
void ListRenderModes(const QString& strFolder, const QDir& cBase, SRenderModeList& rList)
{
    // Folders and files come in one case-insensitive name order, which becomes the order of the
    // combo box entries. Leaving out symbolic links keeps the recursion from running in circles
    // through a link to a parent folder.
    const QFileInfoList lstEntries = QDir(strFolder).entryInfoList(
        QDir::Dirs | QDir::Files | QDir::Readable | QDir::NoSymLinks | QDir::NoDotAndDotDot,
        QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& cInfo : lstEntries)
    {
        if (cInfo.fileName() == "." || cInfo.fileName() == "..")
            continue;
        if (cInfo.isDir())
        {
            ListRenderModes(cInfo.absoluteFilePath(), cBase, rList);
            continue;
        }
        const QString strName = cInfo.fileName();
        const int nDot = strName.lastIndexOf('.');
        // The extension is compared without regard to case, so "Normal.FX" is listed too; a name
        // without a dot is skipped.
        if (nDot < 0 || strName.mid(nDot + 1).compare("fx", Qt::CaseInsensitive) != 0)
            continue;
        const QString strRelative = cBase.relativeFilePath(cInfo.absoluteFilePath());
        // Both lists grow together here. Appending to one alone would shift each later name
        // against its path.
        rList.m_astrPaths << strRelative;
        rList.m_astrNames << RenderModeDisplayName(strRelative);
    }
}
} // namespace

// An empty folder name means a full rescan: the list is cleared and read again from the base
// folder. With a named folder the modes found there are appended to what is already listed.
void RefreshRenderModeList(const QString& strFolder)
{
    SRenderModeList& rList = RenderModeList();
    const QString strBase = RenderModeBase();
    QString strStart = strFolder;
    if (strStart.isEmpty())
    {
        rList.m_astrPaths.clear();
        rList.m_astrNames.clear();
        strStart = strBase;
    }
    // The base is passed on even when the scan starts elsewhere, because the stored paths are
    // relative to it.
    ListRenderModes(strStart, QDir(strBase), rList);
}

// Serves both kinds of box. An RGB box holds just the modes, while an alpha box has "None" in
// front and so one entry more than the list.
void SelectRenderModeByName(QComboBox* pBox, const QString& strName)
{
    const SRenderModeList& rList = RenderModeList();
    int nIndex = rList.m_astrNames.indexOf(strName);
    // The extra entry moves each mode down by one. For an unknown name indexOf() gives -1, which
    // becomes 0 ("None") in an alpha box and stays -1, no selection, in an RGB box. Looking up
    // "None" itself works the same way, as long as no mode bears that name.
    if (pBox->count() > rList.m_astrNames.size())
        ++nIndex;
    pBox->setCurrentIndex(nIndex);
}

// ---------------------------------------------------------------------------------------------
// File names

QString FrameNumberFormat(int nFrames)
{
    // The digit count is floor(log10(n)) + 1, so 300 frames give 3 and 12000 give 5. Zero or fewer
    // frames have no logarithm and count as one digit.
    const int nDigits = nFrames > 0 ? static_cast<int>(std::floor(std::log10(double(nFrames)))) + 1 : 1;
    // The result is itself a printf format, hence the doubled percent sign. At least four digits
    // are used: 300 frames give "_%04d" and 12000 give "_%05d", so that the files of one sequence
    // sort in frame order.
    return QString::asprintf("_%%0%dd", std::max(4, nDigits));
}

// Builds the name of one image from the chosen name: "tree.PNG" with suffix "Normal", frame 7 and
// format "_%04d" gives "tree_Normal_0007.png". A negative frame number means a still image and
// adds no number.
QString ImageOutputFileName(const QString& strName, const QString& strSuffix, int nFrame,
                            const QString& strFrameFormat, bool bExr)
{
    const int nDot = strName.lastIndexOf('.');
    const QString strExtension = nDot < 0 ? QString() : strName.mid(nDot + 1).toLower();
    QString strOut = nDot < 0 ? strName : strName.left(nDot);
    // An EXR name carries no row suffix, so the rows of an EXR set all get the same name for a
    // given frame.
    if (!bExr && !strSuffix.isEmpty())
    {
        // The underscore is added just when the suffix does not bring its own, so "AO" and "_AO"
        // lead to the same file name.
        if (!strSuffix.startsWith('_'))
            strOut += '_';
        strOut += strSuffix;
    }
    // strFrameFormat is used as a printf format with one int argument, so it has to come from
    // FrameNumberFormat() or have the same shape.
    if (nFrame >= 0)
        strOut += QString::asprintf(strFrameFormat.toLatin1().constData(), nFrame);
    return strOut + "." + strExtension;
}

// Decides by the extension alone and does not touch the disk. The outcome is carried by the reason
// text: an empty reason means the name is accepted. When pReason is given it is written in both
// cases, so an old text in it is cleared on success.
bool IsWritableImageName(const QString& strName, bool bAllowExr, QString* pReason)
{
    // The folder part is cut off first, so that a dot in a folder name is not taken for the start
    // of an extension: "/a.b/tree" has none.
    const QString strFile = QFileInfo(strName).fileName();
    const int nDot = strFile.lastIndexOf('.');
    const QString strExtension = nDot < 0 ? QString() : strFile.mid(nDot + 1).toLower();
    QString strReason;
    if (strExtension.isEmpty())
        strReason =
            QString("The file name [%1] has no extension, so its image format is unknown.").arg(strName);
    else if (strExtension == "exr")
    {
        // For EXR the caller's flag decides, and FreeImage is not asked about this format.
        if (!bAllowExr)
            strReason = QString("OpenEXR files are not offered here: [%1].").arg(strName);
    }
    else
    {
        const FREE_IMAGE_FORMAT eFormat = ImageFormatFromFileName(strFile.toLocal8Bit().constData());
        // A format FreeImage can read is not necessarily one it can write, so both the lookup and
        // the write support are checked.
        if (eFormat == FIF_UNKNOWN || !FreeImage_FIFSupportsWriting(eFormat))
            strReason =
                QString("The image format of [%1] (\".%2\") cannot be written.").arg(strName, strExtension);
    }
    if (pReason != nullptr)
        *pReason = strReason;
    return strReason.isEmpty();
}

// ---------------------------------------------------------------------------------------------
// Row

CRenderModeImage::CRenderModeImage(QWidget* pParent) : QWidget(pParent)
{
    setObjectName("RenderModeImage");
    resize(397, 119);
    setWindowTitle("Form");
    auto* pLayout = new QHBoxLayout(this);
    pLayout->setSpacing(4);
    pLayout->setContentsMargins(4, 4, 4, 4);
    auto* pColumn = new QVBoxLayout();
    m_pDelete = new QToolButton(this);
    m_pDelete->setObjectName("m_pDelete");
    m_pDelete->setText("X");
    pColumn->addWidget(m_pDelete);
    // The expanding spacer keeps the delete button at the top of the row.
    pColumn->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    pLayout->addLayout(pColumn);
    m_pName = new QGroupBox("1", this);
    m_pName->setObjectName("m_pName");
    pLayout->addWidget(m_pName, 1);
    auto* pGrid = new QGridLayout(m_pName);
    pGrid->setSpacing(4);
    pGrid->setContentsMargins(4, 0, 4, 4);
    pGrid->setColumnStretch(1, 5);
    pGrid->setColumnStretch(2, 2);
    const auto Label = [this](const char* pText, const char* pName)
    {
        auto* p = new QLabel(pText, m_pName);
        p->setObjectName(pName);
        p->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return p;
    };
    pGrid->addWidget(Label("Suffix", "label_3"), 0, 0);
    m_pSuffix = new QLineEdit(m_pName);
    m_pSuffix->setObjectName("m_pSuffix");
    // The suffix field spans the mode and color columns, so it lines up with the right edge of the
    // two rows below it.
    pGrid->addWidget(m_pSuffix, 0, 1, 1, 2);
    pGrid->addWidget(Label("RGB", "label"), 1, 0);
    m_pRGB = new CNoWheelComboBox(m_pName);
    m_pRGB->setObjectName("m_pRGB");
    pGrid->addWidget(m_pRGB, 1, 1);
    m_pBackgroundRGB = new CColorButton(m_pName);
    m_pBackgroundRGB->setObjectName("m_pBackgroundRGB");
    pGrid->addWidget(m_pBackgroundRGB, 1, 2);
    pGrid->addWidget(Label("Alpha", "label_2"), 2, 0);
    m_pAlpha = new CNoWheelComboBox(m_pName);
    m_pAlpha->setObjectName("m_pAlpha");
    pGrid->addWidget(m_pAlpha, 2, 1);
    m_pBackgroundAlpha = new CColorButton(m_pName);
    m_pBackgroundAlpha->setObjectName("m_pBackgroundAlpha");
    pGrid->addWidget(m_pBackgroundAlpha, 2, 2);
}

// ---------------------------------------------------------------------------------------------
// Dialog

namespace
{
// Creates a spin box whose limits are in place before its value is set.
CDoubleSpinBox* SpinBox(QWidget* pParent, const char* pName, int nDecimals, double dMin, double dMax,
                        double dValue)
{
    auto* p = new CDoubleSpinBox(pParent);
    p->setObjectName(pName);
    // The order of these three calls matters. QDoubleSpinBox rounds its range and value to the
    // current decimals, and its default maximum is 99.99, so setting 512 before the range would
    // leave 99.99 behind.
    p->setDecimals(nDecimals);
    p->setRange(dMin, dMax);
    p->setValue(dValue);
    return p;
}

QCheckBox* CheckBox(QWidget* pParent, const char* pName, bool bChecked)
{
    auto* p = new QCheckBox(pParent);
    p->setObjectName(pName);
    p->setChecked(bChecked);
    return p;
}

QFormLayout* FormLayout(QWidget* pParent)
{
    auto* p = new QFormLayout(pParent);
    p->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    p->setSpacing(4);
    p->setContentsMargins(4, 4, 4, 4);
    return p;
}

void AddRow(QFormLayout* pForm, const char* pText, const char* pName, QWidget* pField)
{
    // The label starts without a parent; addRow() hands it to the widget that owns the form, which
    // then deletes it.
    auto* pLabel = new QLabel(pText);
    pLabel->setObjectName(pName);
    pForm->addRow(pLabel, pField);
}

// Returns the smallest power of two that is not below n: 1000 gives 1024, 1024 stays 1024, and
// zero or a negative number gives 1. The bound of 1 << 30 stops the shift before it overflows an
// int.
int NextPowerOfTwo(int n)
{
    int p = 1;
    while (p < n && p < (1 << 30))
        p <<= 1;
    return p;
}

// The result is null both when there is no application object and when that object is not a
// MainWindow. Accepted() handles null by treating the file choice as cancelled.
MainWindow* TheMainWindow()
{
    return dynamic_cast<MainWindow*>(g_pSysApp);
}
} // namespace

// These names end up in the settings groups, such as "ExportImage_Material", so renaming one cuts
// the dialog off from the values stored under the old name. Kinds other than 1 and 2 share
// "TreeImage".
const char* CRenderModeImageDialog::KindName(int nKind)
{
    switch (nKind)
    {
    case 1:
        return "Material";
    case 2:
        return "Sequence";
    default:
        return "TreeImage";
    }
}

CRenderModeImageDialog::CRenderModeImageDialog(QWidget* pParent)
    : QDialog(pParent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    setObjectName("CRenderModeImageDialog");
    resize(500, 500);
    setWindowTitle("Render Images");
    auto* pMain = new QVBoxLayout(this);
    pMain->setSpacing(4);
    pMain->setContentsMargins(4, 4, 4, 4);
    auto* pTop = new QHBoxLayout();
    pMain->addLayout(pTop);

    auto* pOptions = new QGroupBox("Options", this);
    pOptions->setObjectName("groupBox_2");
    QFormLayout* pForm = FormLayout(pOptions);
    m_pAspectRatio = CheckBox(pOptions, "m_pAspectRatio", true);
    m_pWidth = SpinBox(pOptions, "m_pWidth", 0, 8, 4096, 512);
    m_pHeight = SpinBox(pOptions, "m_pHeight", 0, 8, 4096, 512);
    m_pMultisampling = CheckBox(pOptions, "m_pMultisampling", true);
    m_pOverrideBackground = CheckBox(pOptions, "m_pOverrideBackground", false);
    m_pShadows = CheckBox(pOptions, "m_pShadows", true);
    m_pStreak = CheckBox(pOptions, "m_pStreak", false);
    m_pGround = CheckBox(pOptions, "m_pGround", true);
    m_pClipGround = CheckBox(pOptions, "m_pClipGround", false);
    AddRow(pForm, "Keep aspect ratio", "label_3", m_pAspectRatio);
    AddRow(pForm, "Width", "label", m_pWidth);
    AddRow(pForm, "Height", "label_2", m_pHeight);
    AddRow(pForm, "Multisampling", "label_14", m_pMultisampling);
    AddRow(pForm, "Override bkgd", "label_12", m_pOverrideBackground);
    AddRow(pForm, "Shadows", "label_9", m_pShadows);
    AddRow(pForm, "Streak colors", "label_11", m_pStreak);
    AddRow(pForm, "Ground", "label_10", m_pGround);
    AddRow(pForm, "Clip below ground", "label_13", m_pClipGround);
    pTop->addWidget(pOptions);

    auto* pColumn = new QVBoxLayout();
    m_pSequence = new QGroupBox("Sequence", this);
    m_pSequence->setObjectName("m_pSequence");
    m_pSequence->setCheckable(true);
    m_pSequence->setChecked(false);
    QFormLayout* pSequenceForm = FormLayout(m_pSequence);
    m_pUseTimeline = CheckBox(m_pSequence, "m_pUseTimeline", false);
    m_pWind = CheckBox(m_pSequence, "m_pWind", true);
    m_pLength = SpinBox(m_pSequence, "m_pLength", 2, 1, 3600, 10);
    m_pFps = SpinBox(m_pSequence, "m_pFps", 2, 1, 1000, 30);
    // The maximum equals the longest length times the highest rate, 3600 * 1000, so the product is
    // not cut off. The field is output: ComputeFrames() writes it, and it is read-only and
    // disabled for the user.
    m_pFrames = SpinBox(m_pSequence, "m_pFrames", 0, 0, 3600000, 300);
    m_pFrames->setReadOnly(true);
    m_pFrames->setEnabled(false);
    m_pTurntable = CheckBox(m_pSequence, "m_pTurntable", false);
    m_pRotations = SpinBox(m_pSequence, "m_pRotations", 2, 0, 100, 1);
    m_pRotations->setSingleStep(0.01);
    AddRow(pSequenceForm, "Use timeline", "label_4", m_pUseTimeline);
    AddRow(pSequenceForm, "Include wind", "label_8", m_pWind);
    AddRow(pSequenceForm, "Length (s)", "label_6", m_pLength);
    AddRow(pSequenceForm, "Frame rate (fps)", "label_7", m_pFps);
    AddRow(pSequenceForm, "Frames", "label_5", m_pFrames);
    auto* pTurn = new QHBoxLayout();
    pTurn->addWidget(m_pTurntable);
    pTurn->addWidget(m_pRotations, 1);
    auto* pTurnLabel = new QLabel("Turntable");
    pTurnLabel->setObjectName("m_pTurntableLabel");
    pSequenceForm->addRow(pTurnLabel, pTurn);
    pColumn->addWidget(m_pSequence);
    pColumn->addStretch(1);
    pTop->addLayout(pColumn);

    auto* pImages = new QGroupBox("Images", this);
    pImages->setObjectName("groupBox");
    auto* pImagesLayout = new QVBoxLayout(pImages);
    m_pImageScroll = new QScrollArea(pImages);
    m_pImageScroll->setObjectName("m_pImageScroll");
    m_pImageScroll->setWidgetResizable(true);
    m_pImageScroll->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    // The contents widget starts without a parent; setWidget() further down gives it to the scroll
    // area.
    auto* pContents = new QWidget();
    pContents->setObjectName("scrollAreaWidgetContents");
    pContents->resize(484, 204);
    auto* pContentsLayout = new QVBoxLayout(pContents);
    pContentsLayout->setContentsMargins(0, 0, 0, 0);
    m_pImageHolder = new QWidget(pContents);
    m_pImageHolder->setObjectName("m_pImageHolder");
    pContentsLayout->addWidget(m_pImageHolder);
    m_pHolderLayout = new QVBoxLayout(m_pImageHolder);
    m_pHolderLayout->setSpacing(4);
    m_pHolderLayout->setContentsMargins(4, 4, 4, 4);
    // This stretch and the button after it are the last two layout items for the life of the
    // dialog. RowCount() subtracts them and AddImage() inserts in front of them, so another fixed
    // item here means changing both.
    m_pHolderLayout->addStretch(1);
    m_pAddImage = new QPushButton("Add Image", m_pImageHolder);
    m_pAddImage->setObjectName("m_pAddImage");
    m_pHolderLayout->addWidget(m_pAddImage);
    m_pImageScroll->setWidget(pContents);
    pImagesLayout->addWidget(m_pImageScroll);
    pMain->addWidget(pImages, 1);

    m_pButtonBox = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Reset, Qt::Horizontal, this);
    m_pButtonBox->setObjectName("buttonBox");
    pMain->addWidget(m_pButtonBox);

    m_pColorDialog = new CMiniColorDialog(this);

    // The connections come after the widgets have received their first values, so that building
    // the form does not run the slots that compute sizes and frames.
    connect(m_pAddImage, &QPushButton::clicked, this, &CRenderModeImageDialog::AddImage);
    connect(m_pButtonBox, &QDialogButtonBox::accepted, this, &CRenderModeImageDialog::Accepted);
    connect(m_pButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pWidth, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &CRenderModeImageDialog::WidthHeightChange);
    connect(m_pHeight, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &CRenderModeImageDialog::WidthHeightChange);
    connect(m_pAspectRatio, &QCheckBox::toggled, this, &CRenderModeImageDialog::AspectChanged);
    connect(m_pLength, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &CRenderModeImageDialog::ComputeFrames);
    connect(m_pFps, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &CRenderModeImageDialog::ComputeFrames);
    connect(m_pUseTimeline, &QCheckBox::toggled, this, &CRenderModeImageDialog::TimelineChanged);
    // Unlike toggled, clicked is not emitted by setChecked(). Code that sets this box, as Reset()
    // and ReadSettings() do, therefore has to call TurntableChanged() itself.
    connect(m_pTurntable, &QCheckBox::clicked, this, &CRenderModeImageDialog::TurntableChanged);
    connect(m_pButtonBox->button(QDialogButtonBox::Reset), &QPushButton::clicked, this,
            &CRenderModeImageDialog::Reset);
    m_pRotations->setEnabled(m_pTurntable->isChecked());

    const QList<QWidget*> apTabOrder = {m_pAspectRatio, m_pWidth,       m_pHeight,      m_pOverrideBackground,
                                        m_pShadows,     m_pStreak,      m_pGround,      m_pClipGround,
                                        m_pSequence,    m_pUseTimeline, m_pWind,        m_pLength,
                                        m_pFps,         m_pFrames,      m_pImageScroll, m_pAddImage};
    // Each call links one pair, so the loop stops one short of the end of the list.
    for (int i = 0; i + 1 < apTabOrder.size(); ++i)
        setTabOrder(apTabOrder[i], apTabOrder[i + 1]);
}

CRenderModeImageDialog::~CRenderModeImageDialog() = default;

// The camera is borrowed and not deleted here. It has to be set before Prepare(), which takes the
// image size from it and locks the size fields, and it has to be set again for each showing,
// because Setup() clears it.
void CRenderModeImageDialog::SetCamera(CSceneCamera* pCamera)
{
    m_pSceneCamera = pCamera;
}

int CRenderModeImageDialog::RowCount() const
{
    // The stretch and the "Add Image" button are not rows: a layout of five items holds three.
    return m_pHolderLayout->count() - 2;
}

// Gives null for an index outside the rows. The position in the layout is the row's index, with no
// separate list to keep in step.
CRenderModeImage* CRenderModeImageDialog::Row(int nIndex) const
{
    if (nIndex < 0 || nIndex >= RowCount())
        return nullptr;
    return qobject_cast<CRenderModeImage*>(m_pHolderLayout->itemAt(nIndex)->widget());
}

// Deletes the rows at once, not deferred, so RowCount() is zero on return and new rows can be
// added straight away. It must not run from a signal of a row's own button, which would be
// destroyed while still emitting; DeleteImage() uses deleteLater() for that reason.
void CRenderModeImageDialog::ClearRows()
{
    while (RowCount() > 0)
    {
        QWidget* pRow = m_pHolderLayout->itemAt(0)->widget();
        m_pHolderLayout->removeWidget(pRow);
        delete pRow;
    }
}

// Takes the size from the view, or 512 x 512 without one, and scales it down to at most 4096 on
// either side while keeping the proportions. A view of 5000 x 2500 becomes 4096 x 2048.
void CRenderModeImageDialog::DeriveSizeFromView(bool bPowerOfTwo)
{
    int32_t w = 512, h = 512;
    if (m_pTreeWindow != nullptr)
        m_pTreeWindow->GetSize(&w, &h, true);
    w = std::max(w, 1);
    h = std::max(h, 1);
    if (w > 4096)
    {
        h = static_cast<int32_t>(float(h) * 4096.0f / float(w));
        w = 4096;
    }
    // This check follows the one for the width, so it sees the height already scaled. A view of
    // 2000 x 8000 passes the first and becomes 1024 x 4096 here.
    if (h > 4096)
    {
        w = static_cast<int32_t>(float(w) * 4096.0f / float(h));
        h = 4096;
    }
    // Rounding up each side by itself may change the proportions: 1500 x 900 becomes 2048 x 1024.
    // As 4096 is itself a power of two, the limit still holds afterwards.
    if (bPowerOfTwo)
    {
        w = NextPowerOfTwo(w);
        h = NextPowerOfTwo(h);
    }
    // Without the flag the first setValue() would reach WidthHeightChange(), which would compute
    // the other side from the aspect ratio and overwrite what was derived here.
    m_bUpdating = true;
    m_pWidth->setValue(w);
    m_pHeight->setValue(h);
    m_bUpdating = false;
}

// Brings the dialog into a state fit for showing or rendering without showing it. The camera, if
// any, must already be set. The first preparation for a kind loads its defaults and stored
// settings; later ones keep the user's rows and options and adjust just the size.
void CRenderModeImageDialog::Prepare(CTreeWindow* pWindow, int nKind)
{
    // A dialog object shared by two kinds (material maps and a camera's tree image) treats a change of
    // kind as a first preparation of that kind: its own rows, options and stored settings, never the
    // other kind's.
    const bool bFirst = m_pTreeWindow == nullptr || nKind != m_eKind;
    m_pTreeWindow = pWindow;
    // The window and kind are stored before Reset() runs, which picks its rows by the kind and
    // their background color from the window. They are stored after bFirst, which compares with
    // the old values.
    m_eKind = nKind;
    // The list has to be fresh before rows are made, since AddImage() copies its names into the
    // combo boxes.
    RefreshRenderModeList();
    bool bSizeChanged = false;
    if (bFirst)
    {
        DeriveSizeFromView(nKind == 1);
        Reset();
        static const char* const s_apTitles[] = {"Export Tree Image", "Export Material",
                                                 "Export Image Sequence"};
        setWindowTitle(s_apTitles[std::clamp(nKind, 0, 2)]);
        if (nKind == 1)
            DeriveSizeFromView(true);
        // The stored settings come after Reset(), because ReadSettings() uses the current state of
        // each option as the default for a key that is not stored. Width, height and aspect ratio
        // are not among the stored values, so the size derived above remains.
        LoadSettings(KindName(nKind));
        bSizeChanged = true;
    }
    else if (m_pAspectRatio->isChecked() && pWindow != nullptr)
    {
        int32_t w = 1, h = 1;
        pWindow->GetSize(&w, &h, true);
        // Finds the width that fits the current height in the view as it is now. With a height of
        // 512 and a view of 1600 x 900 it is 910. A difference of up to 2 is accepted, so that
        // rounding does not count as a resized view.
        const int nDerived = static_cast<int>(float(m_pHeight->value()) * float(w) / float(std::max(h, 1)));
        if (std::abs(nDerived - static_cast<int>(m_pWidth->value())) > 2)
        {
            DeriveSizeFromView(nKind == 1);
            bSizeChanged = true;
        }
    }
    if (bSizeChanged)
    {
        m_bUpdating = true;
        // The limit stays at 4096 when there is no current OpenGL context to ask. Otherwise the
        // driver's largest renderbuffer becomes the limit of both fields, and it may be above or
        // below 4096.
        GLint nMax = 4096;
        if (g_pSysApp != nullptr)
        {
            g_pSysApp->MakeGLContextCurrent();
            if (QOpenGLContext::currentContext() != nullptr)
                glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &nMax);
        }
        // Keeps the maximum from falling below the minimum of 8 given to both fields.
        nMax = std::max<GLint>(nMax, 8);
        const double w = std::min<double>(m_pWidth->value(), nMax),
                     h = std::min<double>(m_pHeight->value(), nMax);
        m_pWidth->setMaximum(nMax);
        m_pHeight->setMaximum(nMax);
        m_pWidth->setValue(w);
        m_pHeight->setValue(h);
        m_bUpdating = false;
    }
    // A camera dictates the output size. The aspect lock is switched off first and the fields are
    // disabled, so that neither the view's proportions nor the user can alter the size.
    if (m_pSceneCamera != nullptr)
    {
        m_pAspectRatio->setChecked(false);
        m_pAspectRatio->setEnabled(false);
        int32_t w = 0, h = 0;
        m_pSceneCamera->GetOutputSize(w, h);
        m_bUpdating = true;
        m_pWidth->setValue(w);
        m_pHeight->setValue(h);
        m_bUpdating = false;
        m_pWidth->setEnabled(false);
        m_pHeight->setEnabled(false);
    }
    else
    {
        m_pAspectRatio->setEnabled(true);
        m_pWidth->setEnabled(true);
        m_pHeight->setEnabled(true);
    }
}

// Runs modally and returns when the dialog is closed.
void CRenderModeImageDialog::Setup(CTreeWindow* pWindow, int nKind)
{
    Prepare(pWindow, nKind);
    exec();
    // A showing that ends without a render detaches the camera too.
    m_pSceneCamera = nullptr;
}

// Restores the defaults of the current kind, dropping the rows the user made. It serves both the
// Reset button and the first preparation of a kind, and does not touch the stored settings.
void CRenderModeImageDialog::Reset()
{
    ClearRows();
    // Holds back ComputeFrames(), which would otherwise run after each changed value with a mix of
    // old and new ones. The flag must be cleared again before the call at the end, which returns
    // at once while it is set.
    m_bUpdating = true;
    m_pMultisampling->setChecked(true);
    m_pOverrideBackground->setChecked(false);
    m_pShadows->setChecked(true);
    m_pStreak->setChecked(false);
    m_pGround->setChecked(true);
    m_pClipGround->setChecked(false);
    m_pSequence->setChecked(false);
    m_pUseTimeline->setChecked(false);
    m_pWind->setChecked(false);
    m_pLength->setValue(10);
    m_pFps->setValue(30);
    m_pTurntable->setChecked(false);
    m_pRotations->setValue(1);
    m_bUpdating = false;
    TurntableChanged();
    if (m_eKind == 1)
    {
        m_pOverrideBackground->setChecked(true);
        m_pShadows->setChecked(false);
        m_pStreak->setChecked(true);
        m_pGround->setChecked(false);
        m_pClipGround->setChecked(false);
        m_pAspectRatio->setChecked(false);
        struct SMap
        {
            const char* pSuffix;
            int r, g, b;
            const char* pMode;
        };
        // One row for each material map: file suffix, background color and the display name of the
        // mode. The first has no suffix and so keeps the plain file name.
        static const SMap s_asMaps[] = {
            {"", 40, 64, 32, "Material / Color"},
            {"Opacity", 0, 0, 0, "Material / Opacity"},
            {"Normal", 128, 128, 255, "Material / Normal"},
            {"Gloss", 200, 200, 200, "Material / Gloss"},
            {"AO", 255, 255, 255, "AO"},
            {"Subsurface", 200, 225, 100, "Material / Subsurface"},
            {"SubsurfaceAmount", 255, 255, 255, "Material / Subsurface Amount"},
        };
        for (const SMap& s : s_asMaps)
        {
            AddImage();
            CRenderModeImage* pRow = Row(RowCount() - 1);
            pRow->m_pSuffix->setText(s.pSuffix);
            pRow->m_pBackgroundRGB->SetColor(QColor(s.r, s.g, s.b));
            // A mode that is not in the list leaves the box without a selection, replacing the
            // first entry that AddImage() chose. MissingRenderModeMessage() then reports the row
            // when the user accepts.
            SelectRenderModeByName(pRow->m_pRGB, s.pMode);
        }
    }
    else
    {
        // The other kinds start with a single row; a sequence also switches on the sequence group
        // and the wind.
        AddImage();
        if (m_eKind == 2)
        {
            m_pSequence->setChecked(true);
            m_pWind->setChecked(true);
        }
    }
    ComputeFrames(0.0);
}

// Appends a row with default values, ready to use. Reset() and ReadSettings() call it too and then
// overwrite the defaults of the last row, so the new row must stay the last one.
void CRenderModeImageDialog::AddImage()
{
    const int nIndex = RowCount();
    auto* pRow = new CRenderModeImage(this);
    pRow->m_nIndex = nIndex;
    pRow->m_pName->setTitle(QString::number(nIndex + 1));
    connect(pRow->m_pDelete, &QToolButton::clicked, this, &CRenderModeImageDialog::DeleteImage);
    connect(pRow->m_pBackgroundRGB, &QPushButton::clicked, this, &CRenderModeImageDialog::ColorButton);
    connect(pRow->m_pBackgroundAlpha, &QPushButton::clicked, this, &CRenderModeImageDialog::ColorButton);
    const SRenderModeList& rList = RenderModeList();
    pRow->m_pRGB->addItems(rList.m_astrNames);
    // An empty list gives no selection, which MissingRenderModeMessage() later reports.
    pRow->m_pRGB->setCurrentIndex(rList.m_astrNames.isEmpty() ? -1 : 0);
    // "None" takes index 0, so an alpha index is one above the index in the mode list.
    // WriteSettings() and SelectRenderModeByName() undo or apply this shift.
    pRow->m_pAlpha->addItem("None");
    pRow->m_pAlpha->addItems(rList.m_astrNames);
    pRow->m_pAlpha->setCurrentIndex(0);
    QColor cBackground(0, 0, 0);
    if (m_pTreeWindow != nullptr)
    {
        const std::array<float, 4> af = m_pTreeWindow->GetBackgroundColor();
        // The components are clamped because QColor::fromRgbF() expects values from 0 to 1. The
        // view's own alpha is ignored and the color is opaque.
        cBackground = QColor::fromRgbF(std::clamp(af[0], 0.0f, 1.0f), std::clamp(af[1], 0.0f, 1.0f),
                                       std::clamp(af[2], 0.0f, 1.0f), 1.0);
    }
    pRow->m_pBackgroundRGB->SetColor(cBackground);
    pRow->m_pBackgroundAlpha->SetColor(QColor(0, 0, 0));
    if (nIndex > 0)
    {
        QStringList astrUsed;
        for (int i = 0; i < nIndex; ++i)
            astrUsed << Row(i)->m_pSuffix->text();
        // Later rows get the smallest number from 2 up that is not in use, which keeps the file
        // names apart. With the suffixes "", "2" and "4" present, the new row gets "3".
        int n = 2;
        while (astrUsed.contains(QString::number(n)))
            ++n;
        pRow->m_pSuffix->setText(QString::number(n));
    }
    m_pHolderLayout->insertWidget(nIndex, pRow);
    // A hidden dialog (the thumbnail's) runs no events: it may be working inside a save.
    if (isVisible())
    {
        // Handling the pending events lets the layout take in the new row, so that the scroll
        // bar's maximum below already covers it.
        QApplication::processEvents();
        QApplication::processEvents();
    }
    m_pImageScroll->verticalScrollBar()->setValue(m_pImageScroll->verticalScrollBar()->maximum());
}

// Finds the row by the button that sent the signal, so it works just as a slot of a row's delete
// button; called directly, it would have no sender and delete no row.
void CRenderModeImageDialog::DeleteImage()
{
    QObject* pButton = sender();
    for (int i = 0; i < RowCount(); ++i)
    {
        CRenderModeImage* pRow = Row(i);
        if (pRow->m_pDelete != pButton)
            continue;
        m_pHolderLayout->removeWidget(pRow);
        // The clicked button is a child of this row and is still delivering its signal, so the
        // deletion waits for the event loop. The row has already left the layout, so the count
        // below is right, and hiding it keeps it from showing until then.
        pRow->deleteLater();
        pRow->hide();
        break;
    }
    // The rows behind the deleted one have moved up, so their index and title are set anew. The
    // suffixes are left alone, as the user may have typed them.
    for (int i = 0; i < RowCount(); ++i)
    {
        Row(i)->m_nIndex = i;
        Row(i)->m_pName->setTitle(QString::number(i + 1));
    }
}

void CRenderModeImageDialog::ColorButton()
{
    auto* pButton = qobject_cast<CColorButton*>(sender());
    if (pButton == nullptr)
        return;
    for (int i = 0; i < RowCount(); ++i)
    {
        CRenderModeImage* pRow = Row(i);
        if (pRow->m_pBackgroundRGB != pButton && pRow->m_pBackgroundAlpha != pButton)
            continue;
        // The row and the choice of button are noted before the popup opens, because
        // ColorChanged() receives nothing but a color and relies on both.
        m_pColorRow = pRow;
        m_bColorRGB = pRow->m_pBackgroundRGB == pButton;
        // The slot is given as text, so the compiler does not check it: renaming ColorChanged() or
        // changing its parameter must be repeated here.
        m_pColorDialog->PopUp(QString(), pButton->GetColor(), this, SLOT(ColorChanged(QColor)),
                              pButton->mapToGlobal(pButton->rect().bottomLeft()));
        return;
    }
}

void CRenderModeImageDialog::ColorChanged(QColor cColor)
{
    if (m_pColorRow == nullptr)
        return;
    if (!m_bColorRGB)
    {
        // The alpha background is a single level, so the color is reduced to its brightness. The
        // weights add up to 1, which leaves greys unchanged; pure red gives 0.299, or a grey of 76
        // of 255.
        const double g = 0.299 * cColor.redF() + 0.587 * cColor.greenF() + 0.114 * cColor.blueF();
        cColor = QColor::fromRgbF(g, g, g, 1.0);
        m_pColorRow->m_pBackgroundAlpha->SetColor(cColor);
    }
    else
        m_pColorRow->m_pBackgroundRGB->SetColor(cColor);
}

// Keeps the two size fields in the proportions of the view while the aspect lock is on. The field
// that sent the signal leads and the other follows.
void CRenderModeImageDialog::WidthHeightChange(double)
{
    if (m_bUpdating || !m_pAspectRatio->isChecked())
        return;
    // Both fields are written below, and without the flag each setValue() would call this method
    // again.
    m_bUpdating = true;
    int32_t vw = 1, vh = 1;
    if (m_pTreeWindow != nullptr)
        m_pTreeWindow->GetSize(&vw, &vh, true);
    const float w = float(std::max(vw, 1)), h = float(std::max(vh, 1));
    int nWidth = 0, nHeight = 0;
    if (sender() == m_pWidth)
    {
        nWidth = static_cast<int>(m_pWidth->value());
        // With a view of 1600 x 900, a width of 800 gives a height of 450.
        nHeight = static_cast<int>(float(nWidth) * h / w);
        // When the derived side passes 4096 it is capped and the side the user typed is reduced
        // instead. In a view of 900 x 1600 a width of 3000 would need a height of 5333, so the
        // result is 2304 x 4096.
        if (nHeight > 4096)
        {
            nHeight = 4096;
            nWidth = static_cast<int>(w * 4096.0f / h);
        }
    }
    else
    {
        // This branch also serves AspectChanged(), where the sender is the check box: the height
        // is kept and the width is fitted to it.
        nHeight = static_cast<int>(m_pHeight->value());
        nWidth = static_cast<int>(float(nHeight) * w / h);
        if (nWidth > 4096)
        {
            nWidth = 4096;
            nHeight = static_cast<int>(h * 4096.0f / w);
        }
    }
    m_pWidth->setValue(nWidth);
    m_pHeight->setValue(nHeight);
    m_bUpdating = false;
}

void CRenderModeImageDialog::AspectChanged(bool)
{
    // Switching the lock on fits the size at once; switching it off changes nothing, as the called
    // method returns when the box is not checked.
    WidthHeightChange(0.0);
}

// Keeps length, rate and frame count in agreement. Without the timeline the count follows from the
// other two: 30 fps for 10 s gives 300. With the timeline the count is fixed by the model, and
// either the length or the rate gives way.
void CRenderModeImageDialog::ComputeFrames(double)
{
    if (m_bUpdating)
        return;
    m_bUpdating = true;
    if (m_pUseTimeline->isChecked())
    {
        // The timeline runs from frame 0 to the model's end frame.
        const double dFrames =
            m_pTreeWindow != nullptr ? double(m_pTreeWindow->m_cTreeModel.m_sTimelineData.m_uiEndFrame) : 0.0;
        m_pFrames->setValue(dFrames);
        // The value the user has just changed is kept. With an end frame of 240, typing a length
        // of 10 sets the rate to 24, while a rate of 30 sets the length to 8. Calls from other
        // places have a different sender and adjust the length.
        if (sender() == m_pLength)
            m_pFps->setValue(dFrames / std::max(m_pLength->value(), 0.01));
        else
            m_pLength->setValue(dFrames / std::max(m_pFps->value(), 0.01));
    }
    else
        m_pFrames->setValue(m_pFps->value() * m_pLength->value());
    m_bUpdating = false;
}

// Switching the timeline on takes over its frame count at once. Switching it off leaves the
// numbers as they are until the length or rate next changes.
void CRenderModeImageDialog::TimelineChanged(bool bOn)
{
    if (bOn)
        ComputeFrames(0.0);
}

void CRenderModeImageDialog::TurntableChanged()
{
    m_pRotations->setEnabled(m_pTurntable->isChecked());
}

// Returns the message for the first row whose RGB mode is not selected, or an empty string when
// each row has one. The alpha box is not looked at, since "None" is a valid choice there.
QString CRenderModeImageDialog::MissingRenderModeMessage() const
{
    const int nModes = RenderModeList().m_astrPaths.size();
    for (int i = 0; i < RowCount(); ++i)
    {
        const int nRGB = Row(i)->m_pRGB->currentIndex();
        // An RGB index is used directly as an index into the mode list, so it is checked against
        // the size of that list as well.
        if (nRGB < 0 || nRGB >= nModes)
            return QString("Image %1 has no render mode: its mode is not in the render_modes folder. Choose "
                           "one for it.")
                .arg(i + 1);
    }
    return QString();
}

// Handles OK in steps that can each stop it: rows present, modes chosen, a file picked, a format
// that can be written. Each of these returns without accept(), so the dialog stays open with its
// entries intact.
void CRenderModeImageDialog::Accepted()
{
    if (RowCount() == 0)
        return;
    // A row without a render mode would be left out of the set: the dialog stays open to choose one.
    const QString strMissing = MissingRenderModeMessage();
    if (!strMissing.isEmpty())
    {
        EyePrintf(g_pSysApp, "<error>%s\n", strMissing.toUtf8().constData());
        QMessageBox::warning(this, "Warning", strMissing, QMessageBox::Ok);
        return;
    }
    QString strProposed;
    if (m_pTreeWindow != nullptr)
    {
        QString strModel = QString::fromStdString(m_pTreeWindow->m_strFileName);
        // Both kinds of slash are looked for, as the stored model name may use either. When
        // neither occurs, lastIndexOf() gives -1 and the name is taken from its start.
        // "C:\models\oak.v2.dat" leads to the proposal "oak.v2.png".
        strModel = strModel.mid(std::max(strModel.lastIndexOf('/'), strModel.lastIndexOf('\\')) + 1);
        const int nDot = strModel.lastIndexOf('.');
        strProposed = (nDot < 0 ? strModel : strModel.left(nDot)) + ".png";
    }
    MainWindow* pMain = TheMainWindow();
    QString strSelected = "Portable Network Graphics (*.png)";
    const QString strFile =
        pMain == nullptr
            ? QString()
            : pMain->GetSaveFileNameRemembered(
                  this, "Save Image",
                  "Bitmap (*.bmp);;OpenEXR (*.exr);;JPEG (*.jpg *.jpeg);;Portable Network Graphics (*.png);;"
                  "Targa (*.tga);;TIFF (*.tif *.tiff);;",
                  strProposed, 0, &strSelected);
    if (pMain != nullptr)
        pMain->m_bImageDialogRunning = true;
    if (strFile.isEmpty())
        return;
    QString strReason;
    if (!IsWritableImageName(strFile, true, &strReason))
    {
        // The dialog stays open for another name.
        EyePrintf(g_pSysApp, "<error>%s\n", strReason.toUtf8().constData());
        QMessageBox::warning(this, "Warning", strReason, QMessageBox::Ok);
        return;
    }
    // The settings are stored before the rendering, so they are kept even if the rendering fails.
    // A cancelled file choice or a refused name has returned earlier and stores nothing.
    SaveSettings(KindName(m_eKind));
    RenderImages(strFile, nullptr, true);
    // A write that fails after a valid name (a folder without write access, a full disk) is told to
    // the user as well as printed.
    if (!m_strLastError.isEmpty())
        QMessageBox::warning(this, "Warning", m_strLastError, QMessageBox::Ok);
    // The dialog closes even after an error has been shown.
    accept();
}

// ---------------------------------------------------------------------------------------------
// Settings

void CRenderModeImageDialog::SaveSettings(const QString& strKind)
{
    QSettings cSettings;
    cSettings.beginGroup("ExportImage_" + strKind);
    WriteSettings(cSettings);
    cSettings.endGroup();
}

void CRenderModeImageDialog::LoadSettings(const QString& strKind)
{
    QSettings cSettings;
    // Without a stored group the dialog keeps the defaults from Reset(). Going on would lose the
    // default rows, because ReadSettings() clears them and would find none to put back.
    if (!cSettings.childGroups().contains("ExportImage_" + strKind))
        return;
    cSettings.beginGroup("ExportImage_" + strKind);
    ReadSettings(cSettings);
    cSettings.endGroup();
}

// Writes into the group the caller has opened. Each key must match the one in ReadSettings(), and
// an option added to the dialog needs a line in both.
void CRenderModeImageDialog::WriteSettings(QSettings& s)
{
    s.setValue("Multisampling", m_pMultisampling->isChecked());
    s.setValue("OverrideBackground", m_pOverrideBackground->isChecked());
    s.setValue("Shadows", m_pShadows->isChecked());
    s.setValue("Streak", m_pStreak->isChecked());
    s.setValue("Ground", m_pGround->isChecked());
    s.setValue("ClipGround", m_pClipGround->isChecked());
    s.setValue("Sequence", m_pSequence->isChecked());
    s.setValue("UseTimeline", m_pUseTimeline->isChecked());
    s.setValue("Wind", m_pWind->isChecked());
    s.setValue("Length", m_pLength->value());
    s.setValue("Fps", m_pFps->value());
    s.setValue("Turntable", m_pTurntable->isChecked());
    s.setValue("Rotations", m_pRotations->value());
    if (RowCount() == 0)
        return;
    const SRenderModeList& rList = RenderModeList();
    // The old array is removed first. Writing 3 rows over 7 would otherwise leave the entries of
    // the last 4 in the settings.
    s.remove("Images");
    s.beginWriteArray("Images", RowCount());
    for (int i = 0; i < RowCount(); ++i)
    {
        const CRenderModeImage* pRow = Row(i);
        s.setArrayIndex(i);
        s.setValue("Suffix", pRow->m_pSuffix->text());
        // The color is stored as one unsigned number with full alpha: (40, 64, 32) becomes
        // 0xFF284020.
        s.setValue("BackgroundRGB", pRow->m_pBackgroundRGB->GetColor().rgb() | 0xFF000000u);
        s.setValue("BackgroundAlpha", pRow->m_pBackgroundAlpha->GetColor().rgb() | 0xFF000000u);
        const int nRGB = pRow->m_pRGB->currentIndex();
        // Modes are stored by name and not by index, because the index shifts when a file is added
        // to or removed from the folder. A row without a selection stores an empty name.
        s.setValue("RGB", nRGB >= 0 && nRGB < rList.m_astrNames.size() ? rList.m_astrNames[nRGB] : QString());
        const int nAlpha = pRow->m_pAlpha->currentIndex();
        // Index 0 is "None", so the mode is found one place lower in the list; anything outside
        // the list is stored as "None" too.
        s.setValue("Alpha", nAlpha > 0 && nAlpha - 1 < rList.m_astrNames.size()
                                ? rList.m_astrNames[nAlpha - 1]
                                : QString("None"));
    }
    s.endArray();
}

// Reads from the group the caller has opened. A key that is not stored leaves its option as it is,
// so the dialog should hold sensible values, such as those from Reset(), beforehand.
void CRenderModeImageDialog::ReadSettings(QSettings& s)
{
    m_bUpdating = true;
    m_pMultisampling->setChecked(s.value("Multisampling", m_pMultisampling->isChecked()).toBool());
    m_pOverrideBackground->setChecked(
        s.value("OverrideBackground", m_pOverrideBackground->isChecked()).toBool());
    m_pShadows->setChecked(s.value("Shadows", m_pShadows->isChecked()).toBool());
    m_pStreak->setChecked(s.value("Streak", m_pStreak->isChecked()).toBool());
    m_pGround->setChecked(s.value("Ground", m_pGround->isChecked()).toBool());
    m_pClipGround->setChecked(s.value("ClipGround", m_pClipGround->isChecked()).toBool());
    m_pSequence->setChecked(s.value("Sequence", m_pSequence->isChecked()).toBool());
    m_pUseTimeline->setChecked(s.value("UseTimeline", m_pUseTimeline->isChecked()).toBool());
    m_pWind->setChecked(s.value("Wind", m_pWind->isChecked()).toBool());
    m_pLength->setValue(s.value("Length", m_pLength->value()).toFloat());
    m_pFps->setValue(s.value("Fps", m_pFps->value()).toFloat());
    m_pTurntable->setChecked(s.value("Turntable", m_pTurntable->isChecked()).toBool());
    m_pRotations->setValue(s.value("Rotations", m_pRotations->value()).toFloat());
    m_bUpdating = false;
    // Setting the check box in code does not emit clicked, so the rotations field is enabled or
    // disabled here.
    TurntableChanged();
    // The rows are replaced as a whole, so the defaults do not mix with the stored ones.
    ClearRows();
    const int nCount = s.beginReadArray("Images");
    for (int i = 0; i < nCount; ++i)
    {
        s.setArrayIndex(i);
        AddImage();
        CRenderModeImage* pRow = Row(RowCount() - 1);
        pRow->m_pSuffix->setText(s.value("Suffix").toString());
        pRow->m_pBackgroundRGB->SetColor(
            QColor::fromRgb(s.value("BackgroundRGB", 0u).toUInt() | 0xFF000000u));
        pRow->m_pBackgroundAlpha->SetColor(
            QColor::fromRgb(s.value("BackgroundAlpha", 0u).toUInt() | 0xFF000000u));
        const int nRGB = RenderModeList().m_astrNames.indexOf(s.value("RGB").toString());
        // A stored mode that is no longer in the list leaves the first entry, which AddImage()
        // selected.
        if (nRGB >= 0)
            pRow->m_pRGB->setCurrentIndex(nRGB);
        // An unknown alpha name ends up at "None", because the alpha box has one entry more than
        // the list.
        SelectRenderModeByName(pRow->m_pAlpha, s.value("Alpha", "None").toString());
        if (pRow->m_pAlpha->currentIndex() < 0)
            pRow->m_pAlpha->setCurrentIndex(0);
    }
    s.endArray();
    // The frame count is not stored but computed again from the length, rate and timeline just
    // read. The updating flag has been cleared by now, so the call takes effect.
    ComputeFrames(0.0);
}
