#pragma once
#include <QDialog>
#include <map>
#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// The tree information of a model: key to value texts (UTF-8), ordered by key.
using TTreeInfo = std::map<std::string, std::string>;

// Shared by every dialog's Copy and Paste for the life of the process.
extern TTreeInfo g_mapTreeInfoClipboard;

// The tree information dialog: nine known fields, five custom key/value rows and a copy, paste and
// clear menu. Custom items beyond the fifth are not shown in rows; they are kept and come back
// unchanged in the result, so that no item of a record is lost by opening and accepting the dialog.
class CTreeInfoDialog : public QDialog
{
    Q_OBJECT

  public:
    CTreeInfoDialog(QWidget* pParent, const TTreeInfo& mapInfo, const QString& strApplicationFolder);

    // Shows a record: known keys in their fields, the other keys in key order in the custom rows.
    void SetInfo(const TTreeInfo& mapInfo);
    // Writes the non-empty fields into the record without removing anything from it.
    void CollectInfo(TTreeInfo& mapInfo) const;
    TTreeInfo GetInfo() const;

    // The known keys, in field order.
    static const char* const s_apKnownKeys[9];
    // The text Copy puts on the system clipboard for a record.
    static QString ClipboardText(const TTreeInfo& mapInfo);

    QLineEdit* m_pNames = nullptr;
    QLineEdit* m_pScientific = nullptr;
    QLineEdit* m_pSpecies = nullptr;
    QLineEdit* m_pModels = nullptr;
    QLineEdit* m_pBiome = nullptr;
    QLineEdit* m_pHeight = nullptr;
    QLineEdit* m_pTags = nullptr;
    QLineEdit* m_pAuthor = nullptr;
    QPlainTextEdit* m_pDescription = nullptr;
    QToolButton* m_pSpeciesChoice = nullptr;
    QToolButton* m_pModelChoice = nullptr;
    QToolButton* m_pBiomeChoice = nullptr;
    QToolButton* m_pHeightChoice = nullptr;
    QToolButton* m_pTagChoice = nullptr;
    QLineEdit* m_apCustomKeys[5] = {};
    QLineEdit* m_apCustomValues[5] = {};
    QToolButton* m_pCopyPaste = nullptr;
    // Names the custom items kept beyond the five rows; hidden without any.
    QLabel* m_pMoreCustom = nullptr;

  public slots:
    void ChoiceButton();
    void CopyPaste();

  private:
    QString m_strChoicesFile;
    TTreeInfo m_mapHiddenCustom;
};

// The choice menu of one key of the choices file at the button's bottom-left corner; a chosen entry is
// appended to the field (after ", " when the field is not empty).
void ShowTreeInfoChoices(const QString& strChoicesFile, const QString& strKey, QToolButton* pButton,
                         QLineEdit* pField);
