/*
 * Reads the stored text of an option key as a boolean, integer, list position, real or combo box
 * selection, and falls back to what the caller already has when the key is absent. The integer,
 * position and real readers report text they cannot use to one shared list, which the loader
 * empties after reading. The size and index choices build on those readers and so report through
 * them, while the boolean and text choices never refuse anything.
 */
#include "export/dialogs/OptionValues.h"

#include <cmath>

namespace
{
QStringList& RefusedOptionValues()
{
    static QStringList s_astrRefused;
    return s_astrRefused;
}
} // namespace

void RefuseOptionValue(const char* szKey, const QString& strValue)
{
    RefusedOptionValues() << QString("Export option [%1] has the value [%2], which it cannot take; it keeps "
                                     "its previous value.")
                                 .arg(QLatin1String(szKey), strValue);
}

QStringList TakeRefusedOptionValues()
{
    // The swap hands over the messages and leaves the shared list empty, so the next load starts
    // without this one's messages.
    QStringList astrRefused;
    astrRefused.swap(RefusedOptionValues());
    return astrRefused;
}

bool ReadOptionBool(const QSettings& rSettings, const char* szKey, bool bCurrent)
{
    if (!rSettings.contains(szKey))
        return bCurrent;
    const QString strValue = rSettings.value(szKey).toString().trimmed();
    // Anything not listed here counts as true, so "no" and "0.0" switch an option on, while "
    // FALSE " is trimmed and reads as false.
    return !(strValue.isEmpty() || strValue == "0" || strValue.compare("false", Qt::CaseInsensitive) == 0);
}

int ReadOptionIndex(const QSettings& rSettings, const char* szKey, int nCurrent)
{
    if (!rSettings.contains(szKey))
        return nCurrent;
    bool bOk = false;
    const QString strText = rSettings.value(szKey).toString();
    const int nValue = strText.trimmed().toInt(&bOk);
    if (bOk)
        return nValue;
    RefuseOptionValue(szKey, strText);
    return nCurrent;
}

void ReadOptionChoice(const QSettings& rSettings, const char* szKey, int nCount, int& rnIndex)
{
    if (!rSettings.contains(szKey))
        return;
    bool bOk = false;
    const QString strText = rSettings.value(szKey).toString();
    const int nIndex = strText.trimmed().toInt(&bOk);
    // A failed toInt gives 0, which would be a valid position, so bOk has to be tested too. With
    // nCount 7, 0 to 6 are taken; -1 and 7 are refused.
    if (bOk && nIndex >= 0 && nIndex < nCount)
        rnIndex = nIndex;
    else
        RefuseOptionValue(szKey, strText);
}

float ReadOptionReal(const QSettings& rSettings, const char* szKey, float fCurrent)
{
    if (!rSettings.contains(szKey))
        return fCurrent;
    bool bOk = false;
    const QString strText = rSettings.value(szKey).toString();
    const float fValue = strText.trimmed().toFloat(&bOk);
    // Qt parses "nan" and "inf" as numbers, so bOk alone would let them into the option.
    if (bOk && std::isfinite(fValue))
        return fValue;
    RefuseOptionValue(szKey, strText);
    return fCurrent;
}

void FillSizeChoice(QComboBox* pCombo, bool bOriginal)
{
    pCombo->clear();
    if (bOriginal)
        pCombo->addItem("Original", 99999999);
    for (int nSize : {8192, 4096, 2048, 1024, 512, 256})
        pCombo->addItem(QString::number(nSize), nSize);
}

void ReadSizeChoice(const QSettings& rSettings, const char* szKey, QComboBox* pCombo)
{
    const int nSize = ReadOptionIndex(rSettings, szKey, pCombo->currentData().toInt());
    // The lookup goes by item data, not by the shown text. A stored 1000 matches no entry and
    // selects entry 0, which is "Original" or 8192 depending on how the list was filled.
    const int nIndex = pCombo->findData(nSize);
    pCombo->setCurrentIndex(nIndex < 0 ? 0 : nIndex);
}

void ReadIndexChoice(const QSettings& rSettings, const char* szKey, QComboBox* pCombo)
{
    int nIndex = pCombo->currentIndex();
    ReadOptionChoice(rSettings, szKey, pCombo->count(), nIndex);
    pCombo->setCurrentIndex(nIndex);
}

void ReadTextChoice(const QSettings& rSettings, const char* szKey, QComboBox* pCombo)
{
    const int nIndex = pCombo->findText(rSettings.value(szKey, pCombo->currentText()).toString(),
                                        Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (nIndex >= 0)
        pCombo->setCurrentIndex(nIndex);
}
