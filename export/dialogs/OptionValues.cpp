#include "export/dialogs/OptionValues.h"

bool ReadOptionBool(const QSettings& rSettings, const char* szKey, bool bCurrent)
{
    if (!rSettings.contains(szKey))
        return bCurrent;
    const QString strValue = rSettings.value(szKey).toString().trimmed();
    return !(strValue.isEmpty() || strValue == "0" || strValue.compare("false", Qt::CaseInsensitive) == 0);
}

int ReadOptionIndex(const QSettings& rSettings, const char* szKey, int nCurrent)
{
    if (!rSettings.contains(szKey))
        return nCurrent;
    bool bOk = false;
    const int nValue = rSettings.value(szKey).toString().trimmed().toInt(&bOk);
    return bOk ? nValue : 0;
}

float ReadOptionReal(const QSettings& rSettings, const char* szKey, float fCurrent)
{
    if (!rSettings.contains(szKey))
        return fCurrent;
    bool bOk = false;
    const float fValue = rSettings.value(szKey).toString().trimmed().toFloat(&bOk);
    return bOk ? fValue : 0.0f;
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
    const int nIndex = pCombo->findData(nSize);
    pCombo->setCurrentIndex(nIndex < 0 ? 0 : nIndex);
}

void ReadIndexChoice(const QSettings& rSettings, const char* szKey, QComboBox* pCombo)
{
    const int nIndex = ReadOptionIndex(rSettings, szKey, pCombo->currentIndex());
    if (nIndex >= 0 && nIndex < pCombo->count())
        pCombo->setCurrentIndex(nIndex);
}

void ReadTextChoice(const QSettings& rSettings, const char* szKey, QComboBox* pCombo)
{
    const int nIndex = pCombo->findText(rSettings.value(szKey, pCombo->currentText()).toString(),
                                        Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (nIndex >= 0)
        pCombo->setCurrentIndex(nIndex);
}
