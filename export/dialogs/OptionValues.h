#pragma once
// The value forms of export option keys (option files, remembered settings, quick-save text): how a
// stored text reads as a boolean, an index or a real, and the pixel-size lists of the size choices.

#include <QComboBox>
#include <QSettings>
#include <QStringList>

// False for an empty text, "0" or "false" in any letter case; true for any other text; bCurrent when
// the key is absent.
bool ReadOptionBool(const QSettings& rSettings, const char* szKey, bool bCurrent);
// A decimal integer; nCurrent when the key is absent or its text is not a number (which is refused).
int ReadOptionIndex(const QSettings& rSettings, const char* szKey, int nCurrent);
// An index key that must name one of nCount entries: rnIndex keeps its value when the key is absent,
// and when the stored value is not an entry's position (refused).
void ReadOptionChoice(const QSettings& rSettings, const char* szKey, int nCount, int& rnIndex);
// A single-precision number; fCurrent when absent or when the text is not a number (refused).
float ReadOptionReal(const QSettings& rSettings, const char* szKey, float fCurrent);

// Option files are outside input: a stored value a reader cannot use is refused, the option keeps its
// value and one message naming the key is kept until the loader of the file takes and reports them.
void RefuseOptionValue(const char* szKey, const QString& strValue);
QStringList TakeRefusedOptionValues();

// Fills a size choice with its entries, each carrying its pixel size as item data: "Original"
// (99999999) first when bOriginal, then 8192 down to 256.
void FillSizeChoice(QComboBox* pCombo, bool bOriginal);
// Selects the entry of a size choice whose pixel size the key holds (the current entry's size when the
// key is absent); a size not in the list selects the first entry.
void ReadSizeChoice(const QSettings& rSettings, const char* szKey, QComboBox* pCombo);
// Check boxes and radio buttons read as booleans, combo boxes as indexes; an index outside the list
// is refused and leaves the choice unchanged.
void ReadIndexChoice(const QSettings& rSettings, const char* szKey, QComboBox* pCombo);
// Selects the entry whose text equals the stored one exactly; any other text keeps the current entry.
void ReadTextChoice(const QSettings& rSettings, const char* szKey, QComboBox* pCombo);
