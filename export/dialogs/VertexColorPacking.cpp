/*
 * Builds a popup with four combo boxes over one shared source list and translates a source index
 * into its short caption; the list in the constructor and the name table below must keep the same
 * order and length.
 */
#include "export/dialogs/VertexColorPacking.h"

#include <QComboBox>
#include <QFormLayout>

CVertexColorPacking::CVertexColorPacking(QWidget* pParent) : QFrame(pParent, Qt::Popup)
{
    setFrameShape(QFrame::StyledPanel);
    QFormLayout* pLayout = new QFormLayout(this);
    const QStringList astrSources = {"0.0",   "1.0", "Red",      "Green",      "Blue",
                                     "Blend", "AO",  "Red * AO", "Green * AO", "Blue * AO"};
    QComboBox** appChoices[] = {&m_pRed, &m_pGreen, &m_pBlue, &m_pAlpha};
    const char* const aszLabels[] = {"Red", "Green", "Blue", "Alpha"};
    // Indices into the source list: red, green and blue start on their own channel, and alpha
    // starts on "1.0".
    const int anDefaults[] = {2, 3, 4, 1};
    for (int i = 0; i < 4; ++i)
    {
        QComboBox* pCombo = new QComboBox;
        pCombo->setObjectName(QString("m_p") + aszLabels[i]);
        pCombo->addItems(astrSources);
        pCombo->setCurrentIndex(anDefaults[i]);
        pLayout->addRow(aszLabels[i], pCombo);
        *appChoices[i] = pCombo;
    }
    hide();
}

void CVertexColorPacking::ShowAt(const QPoint& cScreen)
{
    move(cScreen);
    show();
}

const char* VertexColorSourceShortName(int nSource)
{
    static const char* const s_aszNames[] = {"0", "1", "R", "G", "B", "Blend", "AO", "R*AO", "G*AO", "B*AO"};
    return nSource >= 0 && nSource < 10 ? s_aszNames[nSource] : "";
}
