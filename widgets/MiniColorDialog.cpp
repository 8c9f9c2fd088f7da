/*
 * Lets the user choose a colour by RGB or HSV sliders, number fields, two shortcut strips or a
 * pick from the screen. m_cColor holds the current colour: the input slots change it and call
 * UpdateControls, which writes it back into the controls and emits colorChanged. m_bUpdating keeps
 * those writes from re-entering the slots. PopUp connects one receiver per opening and hideEvent
 * drops the connections again, so an owner has to go through PopUp each time.
 */
#include "widgets/MiniColorDialog.h"

#include "eye/EyeSysApp.h"
#include "widgets/ColorButton.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace
{
// Seven stops 60 degrees apart; the last, 360 % 360 = 0, has the first colour again, which closes
// the circle.
std::vector<QColor> HueStops(int s, int v)
{
    std::vector<QColor> vStops;
    for (int h = 0; h <= 360; h += 60)
        vStops.push_back(QColor::fromHsv(h % 360, s, v));
    return vStops;
}
} // namespace

CColorSlider::CColorSlider(Qt::Orientation eOrientation, QWidget* pParent) : QSlider(eOrientation, pParent) {}

CColorSlider::~CColorSlider() = default;

void CColorSlider::mousePressEvent(QMouseEvent* pEvent)
{
    // A press jumps straight to the clicked spot instead of moving by a page step as QSlider does.
    mouseMoveEvent(pEvent);
}

void CColorSlider::mouseMoveEvent(QMouseEvent* pEvent)
{
    // The position is scaled to the range: with 0 to 255 and a width of 200, x = 100 gives 127.
    // Vertical values grow upwards. A drag past the ends gives a value out of range, which
    // setValue clamps.
    const int nRange = maximum() - minimum();
    int nValue = minimum();
    if (orientation() == Qt::Horizontal)
        nValue += width() > 0 ? nRange * pEvent->pos().x() / width() : 0;
    else
        nValue += height() > 0 ? nRange * (height() - pEvent->pos().y()) / height() : 0;
    setValue(nValue);
    pEvent->accept();
}

void CColorSlider::paintEvent(QPaintEvent* /*pEvent*/)
{
    QPainter cPainter(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    const bool bHorizontal = orientation() == Qt::Horizontal;
    // A translucent first stop gets a checkerboard beneath it, so its transparency shows. The
    // squares are half the slider's width and change sides from row to row, from the bottom up.
    if (!m_vStops.empty() && m_vStops.front().alpha() < 255)
    {
        cPainter.fillRect(r, Qt::white);
        // At least 1, or the loop below would never advance.
        const int nSide = std::max(1, r.width() / 2);
        bool bLeft = true;
        for (int y = r.bottom() + 1 - nSide; y > r.top() - nSide; y -= nSide, bLeft = !bLeft)
            cPainter.fillRect(QRect(bLeft ? r.left() : r.left() + nSide, y, nSide, nSide), Qt::gray);
    }
    QLinearGradient cGradient(r.bottomLeft(), bHorizontal ? r.bottomRight() : r.topLeft());
    const size_t n = m_vStops.size();
    // Stops are spread evenly from 0 to 1, seven of them at i / 6; a single stop sits at 0, which
    // avoids a division by zero.
    for (size_t i = 0; i < n; ++i)
        cGradient.setColorAt(n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0, m_vStops[i]);
    cPainter.fillRect(r, cGradient);
    cPainter.setPen(Qt::darkGray);
    cPainter.drawRect(r);

    const QRect rIn = r.adjusted(1, 1, 0, 0);
    // An empty range would divide by zero below.
    const int nRange = std::max(1, maximum() - minimum());
    const int nLength = bHorizontal ? rIn.width() : rIn.height();
    const int c = std::max(1, nLength * (value() - minimum()) / nRange);
    // A 3 wide dark line with a 1 wide white line over it keeps the marker visible on light and
    // dark colours.
    for (int i = 0; i < 2; ++i)
    {
        cPainter.setPen(QPen(i == 0 ? QColor(Qt::darkGray) : QColor(Qt::white), i == 0 ? 3 : 1));
        if (bHorizontal)
            cPainter.drawLine(rIn.left() + c, rIn.top(), rIn.left() + c, rIn.bottom());
        else
            cPainter.drawLine(rIn.left(), rIn.bottom() - c, rIn.right(), rIn.bottom() - c);
    }
}

CMiniColorDialog::CMiniColorDialog(QWidget* pParent) : CClickAwayDialog(pParent)
{
    setObjectName("MiniColorSelector");
    setWindowTitle("Form");
    resize(300, 187);
    setMinimumSize(300, 175);
    const QString strData =
        QString::fromStdString(g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string()) +
        "/../app_data/";

    auto* pLayout = new QVBoxLayout(this);
    pLayout->setSpacing(6);
    pLayout->setContentsMargins(4, 0, 4, 4);
    auto* pTop = new QGridLayout;
    pTop->setObjectName("gridLayout_2");
    pTop->setSpacing(4);
    pTop->setContentsMargins(0, 0, 0, 0);
    auto* pGrid = new QGridLayout;
    pGrid->setObjectName("gridLayout");
    pGrid->setSpacing(4);
    pLayout->addLayout(pTop);
    pLayout->addLayout(pGrid, 1);

    // This widget only holds the space free; paintEvent draws the current colour there on the
    // dialog itself.
    m_pColorSpace = new QWidget(this);
    m_pColorSpace->setObjectName("m_pColorSpace");
    m_pColorSpace->setFixedWidth(40);
    pTop->addWidget(m_pColorSpace, 0, 0, 3, 1);
    pTop->setRowStretch(0, 1);
    m_pwLast = new CColorButton(this);
    m_pwLast->setObjectName("m_pwLast");
    m_pwLast->setToolTip("Reset color");
    m_pwLast->setIcon(QIcon(strData + "Asset Bars/undo_faded.png"));
    m_pwLast->setAutoDefault(false);
    m_pwLast->setDefault(false);
    pTop->addWidget(m_pwLast, 1, 1, 2, 1);
    m_pwEyedropper = new QToolButton(this);
    m_pwEyedropper->setObjectName("m_pwEyedropper");
    m_pwEyedropper->setToolTip("Select color with eyedropper");
    m_pwEyedropper->setIcon(QIcon(strData + "AppStyle/eyedropper.png"));
    m_pwEyedropper->setCheckable(true);
    pTop->addWidget(m_pwEyedropper, 1, 2, 2, 1);
    m_pwBrightHue = new CColorSlider(Qt::Horizontal, this);
    m_pwBrightHue->setObjectName("m_pwBrightHue");
    m_pwBrightHue->setRange(0, 359);
    m_pwBrightHue->m_vStops = HueStops(255, 255);
    pTop->addWidget(m_pwBrightHue, 1, 3);
    pTop->setColumnStretch(3, 1);
    m_pwGray = new CColorSlider(Qt::Horizontal, this);
    m_pwGray->setObjectName("m_pwGray");
    m_pwGray->setRange(0, 255);
    m_pwGray->m_vStops = {QColor(0, 0, 0), QColor(255, 255, 255)};
    pTop->addWidget(m_pwGray, 2, 3);

    struct SRow
    {
        const char* szLabel;
        const char* szLabelName;
        const char* szSlider;
        const char* szEdit;
        CColorSlider** ppSlider;
        QLineEdit** ppEdit;
        int nMax;
    };
    // Each row holds the addresses of two member pointers, which the loop fills with the widgets
    // it creates; the channel connections below depend on that.
    const SRow aRows[6] = {
        {"H", "label", "m_pwHue", "m_pwHueEdit", &m_pwHue, &m_pwHueEdit, 359},
        {"S", "label_2", "m_pwSaturation", "m_pwSaturationEdit", &m_pwSaturation, &m_pwSaturationEdit, 255},
        {"V", "label_3", "m_pwValue", "m_pwValueEdit", &m_pwValue, &m_pwValueEdit, 255},
        {"R", "label_4", "m_pwRed", "m_pwRedEdit", &m_pwRed, &m_pwRedEdit, 255},
        {"G", "label_5", "m_pwGreen", "m_pwGreenEdit", &m_pwGreen, &m_pwGreenEdit, 255},
        {"B", "label_6", "m_pwBlue", "m_pwBlueEdit", &m_pwBlue, &m_pwBlueEdit, 255},
    };
    for (int i = 0; i < 6; ++i)
    {
        auto* pLabel = new QLabel(aRows[i].szLabel, this);
        pLabel->setObjectName(aRows[i].szLabelName);
        auto* pSlider = new CColorSlider(Qt::Horizontal, this);
        pSlider->setObjectName(aRows[i].szSlider);
        pSlider->setRange(0, aRows[i].nMax);
        pSlider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        auto* pEdit = new QLineEdit(this);
        pEdit->setObjectName(aRows[i].szEdit);
        pEdit->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        pEdit->setMinimumWidth(i == 0 ? 20 : 50);
        pGrid->addWidget(pLabel, i, 0);
        pGrid->addWidget(pSlider, i, 1);
        pGrid->addWidget(pEdit, i, 2);
        *aRows[i].ppSlider = pSlider;
        *aRows[i].ppEdit = pEdit;
    }
    pGrid->setColumnStretch(1, 100);
    pGrid->setColumnStretch(2, 1);

    // Connected once every control exists, since the channel slots end in UpdateControls, which
    // touches all the sliders and fields. Sliders use the int overloads, fields the ones without
    // an argument.
    connect(m_pwRed, &QSlider::valueChanged, this, qOverload<int>(&CMiniColorDialog::SetRed));
    connect(m_pwGreen, &QSlider::valueChanged, this, qOverload<int>(&CMiniColorDialog::SetGreen));
    connect(m_pwBlue, &QSlider::valueChanged, this, qOverload<int>(&CMiniColorDialog::SetBlue));
    connect(m_pwHue, &QSlider::valueChanged, this, qOverload<int>(&CMiniColorDialog::SetHue));
    connect(m_pwSaturation, &QSlider::valueChanged, this, qOverload<int>(&CMiniColorDialog::SetSaturation));
    connect(m_pwValue, &QSlider::valueChanged, this, qOverload<int>(&CMiniColorDialog::SetValue));
    // editingFinished comes on Return or when the field loses focus, so a half-typed number does
    // not change the colour.
    connect(m_pwRedEdit, &QLineEdit::editingFinished, this, qOverload<>(&CMiniColorDialog::SetRed));
    connect(m_pwGreenEdit, &QLineEdit::editingFinished, this, qOverload<>(&CMiniColorDialog::SetGreen));
    connect(m_pwBlueEdit, &QLineEdit::editingFinished, this, qOverload<>(&CMiniColorDialog::SetBlue));
    connect(m_pwHueEdit, &QLineEdit::editingFinished, this, qOverload<>(&CMiniColorDialog::SetHue));
    connect(m_pwSaturationEdit, &QLineEdit::editingFinished, this,
            qOverload<>(&CMiniColorDialog::SetSaturation));
    connect(m_pwValueEdit, &QLineEdit::editingFinished, this, qOverload<>(&CMiniColorDialog::SetValue));
    connect(m_pwBrightHue, &QSlider::valueChanged, this, &CMiniColorDialog::SetBrightHue);
    connect(m_pwGray, &QSlider::valueChanged, this, &CMiniColorDialog::SetGray);
    connect(m_pwEyedropper, &QToolButton::clicked, this, &CMiniColorDialog::EyeDropper);
    connect(m_pwLast, &QPushButton::clicked, this, &CMiniColorDialog::LastClicked);
}

CMiniColorDialog::~CMiniColorDialog() = default;

void CMiniColorDialog::PopUp(const QString& strTitle, const QColor& cStart, QObject* pReceiver,
                             const char* szSlot, const QPoint& ptScreen)
{
    // A receiver of an earlier opening no longer hears this picker's changes.
    disconnect(this, SIGNAL(colorChanged(QColor)), nullptr, nullptr);
    m_cColor = cStart.toRgb();
    UpdateControls();
    // The starting colour stays in this button for LastClicked to restore.
    m_pwLast->SetColor(cStart);
    setWindowTitle(strTitle);
    move(ptScreen);
    KeepWidgetOnScreen(this);
    showNormal();
    raise();
    activateWindow();
    setFocus();
    // Connected after UpdateControls has emitted colorChanged above, so the receiver is not told
    // of the starting colour.
    if (pReceiver != nullptr && szSlot != nullptr)
        connect(this, SIGNAL(colorChanged(QColor)), pReceiver, szSlot);
    QApplication::processEvents();
}

void CMiniColorDialog::UpdateControls()
{
    // setValue emits valueChanged, and the slots would then change m_cColor from half-updated
    // controls; the flag makes them return at once.
    m_bUpdating = true;
    QColor cHsv = m_cColor.toHsv();
    // Greys have no hue and answer -1. Hue 0 stands in, which leaves the RGB value as it was and
    // gives the sliders and gradients a valid number.
    if (cHsv.hsvHue() == -1)
    {
        cHsv = QColor::fromHsv(0, cHsv.hsvSaturation(), cHsv.value(), m_cColor.alpha());
        m_cColor = cHsv.toRgb();
    }
    const int r = m_cColor.red();
    const int g = m_cColor.green();
    const int b = m_cColor.blue();
    const int h = cHsv.hsvHue();
    const int s = cHsv.hsvSaturation();
    const int v = cHsv.value();
    m_pwRed->setValue(r);
    m_pwGreen->setValue(g);
    m_pwBlue->setValue(b);
    m_pwHue->setValue(h);
    m_pwSaturation->setValue(m_cColor.hsvSaturation());
    m_pwValue->setValue(m_cColor.value());
    // Fields show each channel from 0 to 1 with three significant digits: red 128 appears as
    // 0.502.
    m_pwRedEdit->setText(QString::number(m_cColor.redF(), 'g', 3));
    m_pwGreenEdit->setText(QString::number(m_cColor.greenF(), 'g', 3));
    m_pwBlueEdit->setText(QString::number(m_cColor.blueF(), 'g', 3));
    m_pwHueEdit->setText(QString::number(cHsv.hsvHueF(), 'g', 3));
    m_pwSaturationEdit->setText(QString::number(cHsv.hsvSaturationF(), 'g', 3));
    m_pwValueEdit->setText(QString::number(cHsv.valueF(), 'g', 3));
    // Each gradient previews what its slider would produce with the other channels left alone: for
    // (200, 100, 50) red runs from (0, 100, 50) to (255, 100, 50).
    m_pwRed->m_vStops = {QColor(0, g, b), QColor(255, g, b)};
    m_pwGreen->m_vStops = {QColor(r, 0, b), QColor(r, 255, b)};
    m_pwBlue->m_vStops = {QColor(r, g, 0), QColor(r, g, 255)};
    m_pwHue->m_vStops = HueStops(s, v);
    m_pwSaturation->m_vStops = {QColor::fromHsv(h, 0, v), QColor::fromHsv(h, 255, v)};
    m_pwValue->m_vStops = {QColor::fromHsv(h, s, 0), QColor::fromHsv(h, s, 255)};
    // The two strips follow the colour only when it lies on them, a true grey or a hue at full
    // saturation and value; otherwise they rest at 0.
    m_pwGray->setValue(r == g && g == b ? r : 0);
    m_pwBrightHue->setValue(s == 255 && v == 255 ? h : 0);
    m_bUpdating = false;
    // New stops and a new m_cColor cause no repaint by themselves.
    update();
    emit colorChanged(m_cColor);
}

double CMiniColorDialog::ParseUnitField()
{
    // sender() finds the field, so this works only within a slot called by a field's signal;
    // elsewhere the answer is 0.
    auto* pEdit = qobject_cast<QLineEdit*>(sender());
    if (pEdit == nullptr)
        return 0.0;
    double v = pEdit->text().toDouble();
    // Rounds to three decimals and clamps: "0.12345" becomes 0.123 and "1.7" becomes 1. Text that
    // is no number reads as 0.
    v = std::clamp(std::floor(1000.0 * v + 0.5) / 1000.0, 0.0, 1.0);
    m_bUpdating = true;
    pEdit->setText(QString::number(v, 'g', 6));
    m_bUpdating = false;
    return v;
}

void CMiniColorDialog::SetColor(QColor cColor)
{
    m_cColor = cColor;
    UpdateControls();
}

// The RGB slider slots differ only in the QColor setter, which leaves the other channels and alpha
// as they are.
#define GROVIX_CHANNEL_SLOT(Name, Setter)                                                                    \
    void CMiniColorDialog::Name(int nValue)                                                                  \
    {                                                                                                        \
        if (m_bUpdating)                                                                                     \
            return;                                                                                          \
        m_cColor.Setter(nValue);                                                                             \
        UpdateControls();                                                                                    \
    }
GROVIX_CHANNEL_SLOT(SetRed, setRed)
GROVIX_CHANNEL_SLOT(SetGreen, setGreen)
GROVIX_CHANNEL_SLOT(SetBlue, setBlue)
#undef GROVIX_CHANNEL_SLOT

void CMiniColorDialog::SetHue(int nValue)
{
    if (m_bUpdating)
        return;
    const QColor c = m_cColor.toHsv();
    // On a grey this has no visible effect: with saturation 0 the hue is lost in RGB and
    // UpdateControls sets the slider back to 0.
    m_cColor = QColor::fromHsv(nValue, c.hsvSaturation(), c.value(), m_cColor.alpha()).toRgb();
    UpdateControls();
}

void CMiniColorDialog::SetSaturation(int nValue)
{
    if (m_bUpdating)
        return;
    const QColor c = m_cColor.toHsv();
    // A grey's hue of -1 would not do as a colour angle, so it counts as 0: full saturation turns
    // grey 128 into (128, 0, 0).
    m_cColor = QColor::fromHsv(std::max(0, c.hsvHue()), nValue, c.value(), m_cColor.alpha()).toRgb();
    UpdateControls();
}

void CMiniColorDialog::SetValue(int nValue)
{
    if (m_bUpdating)
        return;
    const QColor c = m_cColor.toHsv();
    // Black has saturation 0, so raising its value to 200 gives the grey (200, 200, 200).
    m_cColor = QColor::fromHsv(std::max(0, c.hsvHue()), c.hsvSaturation(), nValue, m_cColor.alpha()).toRgb();
    UpdateControls();
}

void CMiniColorDialog::SetRed()
{
    if (m_bUpdating)
        return;
    m_cColor.setRedF(ParseUnitField());
    UpdateControls();
}

void CMiniColorDialog::SetGreen()
{
    if (m_bUpdating)
        return;
    m_cColor.setGreenF(ParseUnitField());
    UpdateControls();
}

void CMiniColorDialog::SetBlue()
{
    if (m_bUpdating)
        return;
    m_cColor.setBlueF(ParseUnitField());
    UpdateControls();
}

void CMiniColorDialog::SetHue()
{
    if (m_bUpdating)
        return;
    const QColor c = m_cColor.toHsv();
    m_cColor = QColor::fromHsvF(ParseUnitField(), c.hsvSaturationF(), c.valueF(), m_cColor.alphaF()).toRgb();
    UpdateControls();
}

void CMiniColorDialog::SetSaturation()
{
    if (m_bUpdating)
        return;
    const QColor c = m_cColor.toHsv();
    m_cColor =
        QColor::fromHsvF(std::max(0.0, c.hsvHueF()), ParseUnitField(), c.valueF(), m_cColor.alphaF()).toRgb();
    UpdateControls();
}

void CMiniColorDialog::SetValue()
{
    if (m_bUpdating)
        return;
    const QColor c = m_cColor.toHsv();
    m_cColor =
        QColor::fromHsvF(std::max(0.0, c.hsvHueF()), c.hsvSaturationF(), ParseUnitField(), m_cColor.alphaF())
            .toRgb();
    UpdateControls();
}

void CMiniColorDialog::SetBrightHue(int nValue)
{
    if (m_bUpdating)
        return;
    // Saturation and value are forced to the top: 120 gives pure green whatever the colour was.
    m_cColor = QColor::fromHsv(nValue, 255, 255, m_cColor.alpha()).toRgb();
    UpdateControls();
}

void CMiniColorDialog::SetGray(int nValue)
{
    if (m_bUpdating)
        return;
    m_cColor = QColor(nValue, nValue, nValue, m_cColor.alpha());
    UpdateControls();
}

void CMiniColorDialog::LastClicked()
{
    m_cColor = m_pwLast->GetColor();
    UpdateControls();
}

void CMiniColorDialog::EyeDropper()
{
    m_bEyedropper = true;
    // The grab brings mouse events here even when the pointer is outside the dialog;
    // mousePressEvent then reads the pixel. m_bHideOnDeactivate stays off until EndEyedropper.
    grabMouse(Qt::CrossCursor);
    m_bHideOnDeactivate = false;
}

void CMiniColorDialog::EndEyedropper()
{
    // setChecked does not emit clicked, so EyeDropper is not started again.
    m_pwEyedropper->setChecked(false);
    releaseMouse();
    setCursor(Qt::ArrowCursor);
    m_bEyedropper = false;
    m_bHideOnDeactivate = true;
}

void CMiniColorDialog::mousePressEvent(QMouseEvent* pEvent)
{
    if (!m_bEyedropper)
    {
        CClickAwayDialog::mousePressEvent(pEvent);
        return;
    }
    // The pick ends with this press, whichever button it was and whether or not a pixel can be
    // read.
    EndEyedropper();
    QScreen* pScreen = QGuiApplication::screenAt(pEvent->globalPos());
    if (pScreen == nullptr)
        pScreen = QGuiApplication::primaryScreen();
    if (pScreen != nullptr)
    {
        const QPixmap cDesktop = pScreen->grabWindow(QApplication::desktop()->winId());
        const qreal dRatio = cDesktop.devicePixelRatio();
        // From global to screen coordinates, then to device pixels: on a screen starting at x =
        // 1920 with ratio 1.5, a click at 2020 reads column 150.
        const QPoint ptPixel = (pEvent->globalPos() - pScreen->geometry().topLeft()) * dRatio;
        const QImage cImage = cDesktop.toImage();
        if (cImage.valid(ptPixel))
            m_cColor = cImage.pixelColor(ptPixel);
    }
    UpdateControls();
    raise();
    activateWindow();
    pEvent->accept();
}

void CMiniColorDialog::keyPressEvent(QKeyEvent* pEvent)
{
    const int nKey = pEvent->key();
    // These keys cancel the pick with the colour unchanged and are used up here, so the base class
    // does not act on them as well.
    if (m_bEyedropper &&
        (nKey == Qt::Key_Space || nKey == Qt::Key_Escape || nKey == Qt::Key_Return || nKey == Qt::Key_Enter))
    {
        EndEyedropper();
        pEvent->accept();
        return;
    }
    CClickAwayDialog::keyPressEvent(pEvent);
}

void CMiniColorDialog::paintEvent(QPaintEvent* pEvent)
{
    CClickAwayDialog::paintEvent(pEvent);
    QPainter cPainter(this);
    const int nSide = m_pColorSpace->width();
    cPainter.setPen(QColor(54, 54, 54));
    cPainter.setBrush(m_cColor);
    cPainter.drawRect(QRect(2, 2, nSide, nSide));
}

void CMiniColorDialog::hideEvent(QHideEvent* pEvent)
{
    // Emitted before the disconnect, or no receiver would hear it. The disconnect drops the
    // outgoing connections of this dialog; those from its sliders and fields to its slots stay, so
    // it can be opened again.
    emit doneEditing();
    disconnect(this, nullptr, nullptr, nullptr);
    CClickAwayDialog::hideEvent(pEvent);
}
