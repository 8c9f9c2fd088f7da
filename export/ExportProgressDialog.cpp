#include "export/ExportProgressDialog.h"

#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace
{
// A title bar without system menu or close button: the export ends by itself or by Cancel.
constexpr Qt::WindowFlags c_eProgressFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
constexpr int c_nBarLeft = 10;
constexpr int c_nBarTop = 35;
constexpr int c_nBarWidth = 230;
constexpr int c_nBarHeight = 20;
} // namespace

CExportProgressDialog::CExportProgressDialog(QWidget* pParent) : QDialog(pParent, c_eProgressFlags)
{
    setWindowTitle("Exporting");
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(250, 110);
    QVBoxLayout* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(10, 10, 10, 10);
    pLayout->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Expanding));
    QPushButton* pCancel = new QPushButton(tr("Cancel"), this);
    pLayout->addWidget(pCancel);
    connect(pCancel, &QPushButton::clicked, this, &CExportProgressDialog::Cancel);
    Reset();
}

void CExportProgressDialog::Reset()
{
    m_strMessage = "Exporting mesh";
    m_fCurrent = 0.0f;
    m_bCanceled = false;
    update();
}

void CExportProgressDialog::SetCurrentMessage(QString strMessage)
{
    m_strMessage = strMessage;
    update();
}

void CExportProgressDialog::SetCurrent(float fPercentage)
{
    m_fCurrent = fPercentage > 1.0f ? 1.0f : (fPercentage > 0.0f ? fPercentage : 0.0f);
    update();
}

void CExportProgressDialog::Cancel()
{
    m_bCanceled = true;
}

void CExportProgressDialog::paintEvent(QPaintEvent* pEvent)
{
    QDialog::paintEvent(pEvent);
    QPainter cPainter(this);
    cPainter.drawText(QRect(c_nBarLeft, 10, c_nBarWidth, 25), Qt::AlignCenter, m_strMessage);
    const int nFilled = static_cast<int>(m_fCurrent * static_cast<float>(c_nBarWidth));
    if (nFilled > 0)
        cPainter.fillRect(QRect(c_nBarLeft, c_nBarTop, nFilled, c_nBarHeight), Qt::darkGreen);
    cPainter.setBrush(Qt::NoBrush);
    cPainter.setPen(QColor(33, 33, 33, 255));
    cPainter.drawRect(QRect(c_nBarLeft, c_nBarTop, c_nBarWidth, c_nBarHeight));
}

CProgressDialog::CProgressDialog(QWidget* pParent, int nMaximum, bool bCancelButton)
    : QDialog(pParent, c_eProgressFlags), m_bBusyIndicator(nMaximum <= 0)
{
    setWindowModality(Qt::WindowModal);
    setFixedSize(250, bCancelButton ? 110 : 75);
    QVBoxLayout* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(6, 6, 6, 6);
    m_pLabel = new QLabel(this);
    m_pLabel->setAlignment(Qt::AlignCenter);
    pLayout->addWidget(m_pLabel);
    m_pProgressBar = new QProgressBar(this);
    m_pProgressBar->setMinimum(0);
    m_pProgressBar->setMaximum(nMaximum > 0 ? nMaximum : 0);
    m_pProgressBar->setTextVisible(false);
    pLayout->addWidget(m_pProgressBar);
    if (bCancelButton)
    {
        QPushButton* pCancel = new QPushButton(tr("Cancel"), this);
        pLayout->addWidget(pCancel);
        connect(pCancel, &QPushButton::clicked, this, &CProgressDialog::Cancel);
    }
}

void CProgressDialog::SetProgress(int nValue, const QString& strText)
{
    if (!m_bBusyIndicator)
        m_pProgressBar->setValue(nValue);
    m_pLabel->setText(strText);
}

void CProgressDialog::Cancel()
{
    m_bCanceled = true;
}
