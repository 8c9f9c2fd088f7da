/*
 * Builds the dialog around one sketch widget, which holds the drawing as well as the reference
 * image and its placement. The controls keep no state of their own: the wheels and the image
 * button change the sketch's fields and ask it to repaint. The constructor restores image and
 * placement from the settings, and the destructor writes them back. Confirming closes the dialog
 * and then lets the sketch create the generators, so the model and window should be handed over
 * before that.
 */
#include "editors/SketchPad.h"

#include "editors/PropertyRow.h"
#include "editors/Sketch.h"
#include "eye/EyeImage.h"
#include "widgets/ThumbWheel.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSpacerItem>
#include <QStringList>
#include <QVBoxLayout>

namespace
{
// These helpers are free functions, so the translation context is named explicitly to match the
// dialog's class.
QString Tr(const char* szText)
{
    return QCoreApplication::translate("CSketchPad", szText);
}

// Texts are passed untranslated, because the label is translated here. The label and field end up
// owned by the form's group box through the layout.
QLabel* AddRow(QFormLayout* pLayout, const char* szObjectName, const char* szText, QWidget* pField)
{
    QLabel* pLabel = new QLabel(Tr(szText));
    pLabel->setObjectName(szObjectName);
    pLayout->addRow(pLabel, pField);
    return pLabel;
}

CThumbWheel* MakeWheel(const char* szObjectName)
{
    CThumbWheel* pWheel = new CThumbWheel;
    pWheel->setObjectName(szObjectName);
    return pWheel;
}

// The main window's file dialog that remembers its folder per filter.
QStringList AskForImages(QWidget* pParent)
{
    // The main window is called by method name, so this code needs no knowledge of its class. The
    // direct connection runs the dialog before invokeMethod returns, which is what fills
    // astrFiles; without a main window the list stays empty, as if nothing had been chosen.
    QObject* pMain = GetMainWindow();
    QStringList astrFiles;
    if (pMain != nullptr)
        QMetaObject::invokeMethod(pMain, "GetOpenFileNamesRemembered", Qt::DirectConnection,
                                  Q_RETURN_ARG(QStringList, astrFiles), Q_ARG(QWidget*, pParent),
                                  Q_ARG(QString, Tr("Open Image")),
                                  Q_ARG(QString, QString::fromStdString(EyeImage::GetFileFilter())),
                                  Q_ARG(QString, QString()), Q_ARG(int, 0));
    return astrFiles;
}
} // namespace

CSketchPad::CSketchPad(QWidget* pParent) : QDialog(pParent)
{
    setObjectName("CSketchPad");
    resize(801, 910);
    setWindowTitle(Tr("Dialog"));

    QVBoxLayout* pLayout = new QVBoxLayout(this);
    // Owned by the dialog as a Qt child, which keeps it alive until after the destructor's body.
    m_pwSketch = new CSketch(this);
    m_pwSketch->setObjectName("m_pwSketch");
    pLayout->addWidget(m_pwSketch, 1);

    QHBoxLayout* pBottom = new QHBoxLayout;
    QGroupBox* pImageGroup = new QGroupBox(Tr("Background image"));
    pImageGroup->setObjectName("groupBox_2");
    pImageGroup->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFormLayout* pImageForm = new QFormLayout(pImageGroup);
    pImageForm->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pwChooseImage = new QPushButton(Tr("Choose..."));
    m_pwChooseImage->setObjectName("m_pwChooseImage");
    AddRow(pImageForm, "label", "Image", m_pwChooseImage);
    m_pwXWheel = MakeWheel("m_pwXWheel");
    AddRow(pImageForm, "label_2", "X position", m_pwXWheel);
    m_pwYWheel = MakeWheel("m_pwYWheel");
    AddRow(pImageForm, "label_3", "Y position", m_pwYWheel);
    m_pwScaleWheel = MakeWheel("m_pwScaleWheel");
    AddRow(pImageForm, "label_4", "Scale", m_pwScaleWheel);
    pBottom->addWidget(pImageGroup, 1);
    pBottom->addItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));

    // Shown with their defaults; the conversion does not read them.
    QGroupBox* pAttributes = new QGroupBox(Tr("Attributes"));
    pAttributes->setObjectName("groupBox");
    QFormLayout* pAttributeForm = new QFormLayout(pAttributes);
    pAttributeForm->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QDoubleSpinBox* pHeight = new QDoubleSpinBox;
    pHeight->setObjectName("doubleSpinBox");
    AddRow(pAttributeForm, "label_5", "Height", pHeight);
    QComboBox* pTarget = new QComboBox;
    pTarget->setObjectName("comboBox_2");
    pTarget->addItems({Tr("VFX (polygonal)"), Tr("VFX (subdivision surface)"), Tr("Real-time")});
    AddRow(pAttributeForm, "label_7", "Target", pTarget);
    QComboBox* pLeafStyle = new QComboBox;
    pLeafStyle->setObjectName("comboBox");
    pLeafStyle->addItems({Tr("Broadleaf"), Tr("Needles")});
    AddRow(pAttributeForm, "label_6", "Leaf style", pLeafStyle);
    pBottom->addWidget(pAttributes, 2);
    pLayout->addLayout(pBottom);

    m_pwButtonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal);
    m_pwButtonBox->setObjectName("m_pwButtonBox");
    pLayout->addWidget(m_pwButtonBox);

    // OK first accepts (and hides) the dialog, then converts.
    connect(m_pwButtonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_pwButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Qt calls slots in the order of their connection, so this line must stay behind the one that
    // connects accept.
    connect(m_pwButtonBox, &QDialogButtonBox::accepted, this, &CSketchPad::MakeGenerators);
    connect(m_pwChooseImage, &QPushButton::clicked, this, &CSketchPad::ChooseImage);
    connect(m_pwXWheel, &CThumbWheel::SignalValueChanged, this, &CSketchPad::XMoved);
    connect(m_pwYWheel, &CThumbWheel::SignalValueChanged, this, &CSketchPad::YMoved);
    connect(m_pwScaleWheel, &CThumbWheel::SignalValueChanged, this, &CSketchPad::ScaleMoved);

    // The stored placement wins over the reset of loading the image.
    QSettings cSettings;
    const QString strImage = cSettings.value("SketchImage", QString()).toString();
    // The file name passes through UTF-8 here and in the destructor, so names with special
    // characters survive the round trip.
    if (!strImage.isEmpty())
        m_pwSketch->LoadBackgroundImage(strImage.toUtf8().toStdString());
    m_pwSketch->m_fImageX = cSettings.value("SketchX", 0.0f).toFloat();
    m_pwSketch->m_fImageY = cSettings.value("SketchY", 0.0f).toFloat();
    // Without stored settings the image is unshifted and at its own scale of 1.
    m_pwSketch->m_fImageScale = cSettings.value("SketchScale", 1.0f).toFloat();
}

// Qt deletes child widgets in the base class destructor, after this body, so the sketch can still
// be read here.
CSketchPad::~CSketchPad()
{
    QSettings cSettings;
    cSettings.setValue("SketchImage", QString::fromUtf8(m_pwSketch->m_strImageFile.c_str()));
    cSettings.setValue("SketchX", m_pwSketch->m_fImageX);
    cSettings.setValue("SketchY", m_pwSketch->m_fImageY);
    cSettings.setValue("SketchScale", m_pwSketch->m_fImageScale);
}

void CSketchPad::SetTreeModel(CTreeModel* pModel)
{
    m_pwSketch->SetTreeModel(pModel);
}

void CSketchPad::SetTreeWindow(CTreeWindow* pWindow)
{
    m_pwSketch->SetTreeWindow(pWindow);
}

void CSketchPad::MakeGenerators()
{
    m_pwSketch->MakeGenerators();
}

void CSketchPad::ChooseImage()
{
    // A cancelled dialog gives an empty list and leaves the present image in place.
    const QStringList astrFiles = AskForImages(this);
    if (astrFiles.isEmpty())
        return;
    m_pwSketch->LoadBackgroundImage(astrFiles.first().toUtf8().toStdString());
    m_pwSketch->update();
}

// The wheel reports a change, not a position, so amounts are added up: 5 and then -2 move the
// image by 3.
void CSketchPad::XMoved(int nAmount)
{
    m_pwSketch->m_fImageX += float(nAmount);
    m_pwSketch->update();
}

void CSketchPad::YMoved(int nAmount)
{
    m_pwSketch->m_fImageY += float(nAmount);
    m_pwSketch->update();
}

void CSketchPad::ScaleMoved(int nAmount)
{
    // One wheel step is a hundredth of scale: 25 steps take 1.0 to 1.25.
    m_pwSketch->m_fImageScale += float(nAmount) / 100.0f;
    m_pwSketch->update();
}
