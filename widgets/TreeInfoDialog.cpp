/*
 * Edits the information of a tree as a map from key to text. SetInfo spreads a map over the
 * fields: known keys to their own fields, the first five other keys to the custom rows, and the
 * rest to a hidden map that is named in a label. CollectInfo goes the opposite way and leaves out
 * fields without text, and GetInfo returns its result in a new map. Copy and paste use a map
 * shared by all dialogs, while the system clipboard receives a plain text form. The choice buttons
 * append entries from an ini file to their fields.
 */
#include "widgets/TreeInfoDialog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSettings>
#include <QToolButton>
#include <QVBoxLayout>

// Lives outside the dialog, so that information copied in one dialog can be pasted in another
// opened later. Paste reads this map, not the system clipboard.
TTreeInfo g_mapTreeInfoClipboard;

// The first eight keys stand in the order of apFields in SetInfo and CollectInfo, which pair them
// by index; a change of order here must be made there too. Description comes last because it has a
// text box of its own. ClipboardText writes its lines in this order as well.
const char* const CTreeInfoDialog::s_apKnownKeys[9] = {
    "Names", "ScientificNames", "SpeciesCategories", "ModelCategories", "Biome", "Height",
    "Tags",  "Author",          "Description"};

namespace
{
// The comparison is exact: "Biome" is known, while "biome" counts as a custom item.
bool IsKnownKey(const std::string& strKey)
{
    for (const char* pKey : CTreeInfoDialog::s_apKnownKeys)
        if (strKey == pKey)
            return true;
    return false;
}

QLineEdit* MakeField(const char* pName)
{
    QLineEdit* pField = new QLineEdit;
    pField->setObjectName(pName);
    return pField;
}

QToolButton* MakeChoiceButton(const char* pName)
{
    QToolButton* pButton = new QToolButton;
    pButton->setObjectName(pName);
    pButton->setArrowType(Qt::DownArrow);
    return pButton;
}

QWidget* FieldWithButton(QLineEdit* pField, QToolButton* pButton)
{
    QWidget* pRow = new QWidget;
    QHBoxLayout* pLayout = new QHBoxLayout(pRow);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(2);
    pLayout->addWidget(pField, 1);
    pLayout->addWidget(pButton);
    return pRow;
}

// Reads the stored bytes as UTF-8, matching the toUtf8 calls with which CollectInfo writes them.
QString Text(const std::string& strText)
{
    return QString::fromUtf8(strText.c_str());
}
} // namespace

CTreeInfoDialog::CTreeInfoDialog(QWidget* pParent, const TTreeInfo& mapInfo,
                                 const QString& strApplicationFolder)
    : QDialog(pParent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_strChoicesFile(strApplicationFolder + "/../app_data/TreeInfoChoices.ini")
{
    setObjectName("TreeInfoDialog");
    setWindowTitle("Tree Info");
    resize(473, 534);
    QVBoxLayout* pLayout = new QVBoxLayout(this);

    QFormLayout* pForm = new QFormLayout;
    m_pNames = MakeField("m_pNames");
    m_pScientific = MakeField("m_pScientific");
    m_pSpecies = MakeField("m_pSpecies");
    m_pModels = MakeField("m_pModels");
    m_pBiome = MakeField("m_pBiome");
    m_pHeight = MakeField("m_pHeight");
    m_pTags = MakeField("m_pTags");
    m_pAuthor = MakeField("m_pAuthor");
    m_pDescription = new QPlainTextEdit;
    m_pDescription->setObjectName("m_pDescription");
    m_pSpeciesChoice = MakeChoiceButton("m_pSpeciesChoice");
    m_pModelChoice = MakeChoiceButton("m_pModelChoice");
    m_pBiomeChoice = MakeChoiceButton("m_pBiomeChoice");
    m_pHeightChoice = MakeChoiceButton("m_pHeightChoice");
    m_pTagChoice = MakeChoiceButton("m_pTagChoice");
    pForm->addRow("Common name(s)", m_pNames);
    pForm->addRow("Scientific name(s)", m_pScientific);
    pForm->addRow("Species categories", FieldWithButton(m_pSpecies, m_pSpeciesChoice));
    pForm->addRow("Model categories", FieldWithButton(m_pModels, m_pModelChoice));
    pForm->addRow("Biome", FieldWithButton(m_pBiome, m_pBiomeChoice));
    pForm->addRow("Height", FieldWithButton(m_pHeight, m_pHeightChoice));
    pForm->addRow("Tags", FieldWithButton(m_pTags, m_pTagChoice));
    pForm->addRow("Author", m_pAuthor);
    pForm->addRow("Description", m_pDescription);
    // The fields were created without a parent. Joining the form to the dialog's layout makes them
    // children of the dialog, which then deletes them.
    pLayout->addLayout(pForm);

    QFrame* pLine = new QFrame;
    pLine->setFrameShape(QFrame::HLine);
    pLine->setFrameShadow(QFrame::Sunken);
    pLayout->addWidget(pLine);
    pLayout->addWidget(new QLabel("Custom file info"));
    QGridLayout* pCustom = new QGridLayout;
    for (int i = 0; i < 5; ++i)
    {
        m_apCustomKeys[i] = MakeField(qPrintable(QString("m_pCustom%1").arg(i + 1)));
        m_apCustomValues[i] = MakeField(qPrintable(QString("m_pCustom%1Value").arg(i + 1)));
        pCustom->addWidget(m_apCustomKeys[i], i, 0);
        pCustom->addWidget(m_apCustomValues[i], i, 1);
    }
    pLayout->addLayout(pCustom);
    m_pMoreCustom = new QLabel;
    m_pMoreCustom->setObjectName("m_pMoreCustom");
    m_pMoreCustom->setWordWrap(true);
    m_pMoreCustom->hide();
    pLayout->addWidget(m_pMoreCustom);

    QHBoxLayout* pBottom = new QHBoxLayout;
    m_pCopyPaste = new QToolButton;
    m_pCopyPaste->setObjectName("m_pCopyPaste");
    const QString strIcon = strApplicationFolder + "/../app_data/Asset Bars/copy_paste.png";
    // Without its picture the button shows the menu arrow, so that it is still found.
    if (QFile::exists(strIcon))
        m_pCopyPaste->setIcon(QIcon(strIcon));
    else
        m_pCopyPaste->setArrowType(Qt::DownArrow);
    m_pCopyPaste->setToolTip("Copy, paste or clear the tree information");
    pBottom->addWidget(m_pCopyPaste);
    pBottom->addStretch(1);
    QDialogButtonBox* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    pButtons->setObjectName("buttonBox");
    pBottom->addWidget(pButtons);
    pLayout->addLayout(pBottom);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // All five buttons share one slot, which tells them apart by the sender. A new choice button
    // needs an entry here and in the table of ChoiceButton.
    for (QToolButton* pButton :
         {m_pSpeciesChoice, m_pModelChoice, m_pBiomeChoice, m_pHeightChoice, m_pTagChoice})
        connect(pButton, &QToolButton::clicked, this, &CTreeInfoDialog::ChoiceButton);
    connect(m_pCopyPaste, &QToolButton::clicked, this, &CTreeInfoDialog::CopyPaste);
    // Must stay last, because SetInfo writes to the fields, the custom rows and the label created
    // above.
    SetInfo(mapInfo);
}

void CTreeInfoDialog::SetInfo(const TTreeInfo& mapInfo)
{
    QLineEdit* apFields[8] = {m_pNames, m_pScientific, m_pSpecies, m_pModels,
                              m_pBiome, m_pHeight,     m_pTags,    m_pAuthor};
    for (QLineEdit* pField : apFields)
        pField->clear();
    m_pDescription->clear();
    for (int i = 0; i < 5; ++i)
    {
        m_apCustomKeys[i]->clear();
        m_apCustomValues[i]->clear();
    }
    // Emptied along with the fields, since CollectInfo would otherwise add hidden items of the
    // previous tree to this one.
    m_mapHiddenCustom.clear();

    for (int i = 0; i < 8; ++i)
        if (auto it = mapInfo.find(s_apKnownKeys[i]); it != mapInfo.end())
            apFields[i]->setText(Text(it->second));
    if (auto it = mapInfo.find("Description"); it != mapInfo.end())
        m_pDescription->setPlainText(Text(it->second));

    // Custom items fill the rows in the order of the map. With seven of them, five appear in rows
    // and two go to the hidden map, and the label then says "2 more custom items are kept
    // unchanged" with their keys.
    int nRow = 0;
    for (const auto& [strKey, strValue] : mapInfo)
    {
        if (IsKnownKey(strKey))
            continue;
        if (nRow < 5)
        {
            m_apCustomKeys[nRow]->setText(Text(strKey));
            m_apCustomValues[nRow]->setText(Text(strValue));
            ++nRow;
        }
        else
            m_mapHiddenCustom[strKey] = strValue;
    }
    if (m_mapHiddenCustom.empty())
        m_pMoreCustom->hide();
    else
    {
        QStringList astrKeys;
        for (const auto& rEntry : m_mapHiddenCustom)
            astrKeys << Text(rEntry.first);
        m_pMoreCustom->setText(
            m_mapHiddenCustom.size() == 1
                ? QString("One more custom item is kept unchanged: %1").arg(astrKeys.front())
                : QString("%1 more custom items are kept unchanged: %2")
                      .arg(m_mapHiddenCustom.size())
                      .arg(astrKeys.join(", ")));
        m_pMoreCustom->show();
    }
}

void CTreeInfoDialog::CollectInfo(TTreeInfo& mapInfo) const
{
    // The items beyond the rows first, so that a row with the same key wins.
    for (const auto& rEntry : m_mapHiddenCustom)
        mapInfo[rEntry.first] = rEntry.second;
    const QLineEdit* apFields[8] = {m_pNames, m_pScientific, m_pSpecies, m_pModels,
                                    m_pBiome, m_pHeight,     m_pTags,    m_pAuthor};
    // An empty field writes no entry, so a known key whose text the user deletes is absent from
    // the result of GetInfo.
    for (int i = 0; i < 8; ++i)
        if (!apFields[i]->text().isEmpty())
            mapInfo[s_apKnownKeys[i]] = apFields[i]->text().toUtf8().toStdString();
    if (!m_pDescription->toPlainText().isEmpty())
        mapInfo["Description"] = m_pDescription->toPlainText().toUtf8().toStdString();
    // The rows are written last and from top to bottom, so for equal keys the later one wins: a
    // row with the key "Biome" replaces the text of the Biome field, and row 3 replaces row 1. A
    // row without a value is skipped even if it has a key.
    for (int i = 0; i < 5; ++i)
        if (!m_apCustomValues[i]->text().isEmpty())
            mapInfo[m_apCustomKeys[i]->text().toUtf8().toStdString()] =
                m_apCustomValues[i]->text().toUtf8().toStdString();
}

TTreeInfo CTreeInfoDialog::GetInfo() const
{
    TTreeInfo mapInfo;
    CollectInfo(mapInfo);
    return mapInfo;
}

// Writes one "key:value" line per item, the known keys first and then the custom ones in map
// order. Height "12" and a custom Source "survey" give "Height:12" and "Source:survey". An empty
// map gives an empty text.
QString CTreeInfoDialog::ClipboardText(const TTreeInfo& mapInfo)
{
    QString strText;
    for (const char* pKey : s_apKnownKeys)
        if (auto it = mapInfo.find(pKey); it != mapInfo.end())
            strText += QString(pKey) + ":" + Text(it->second) + "\n";
    for (const auto& [strKey, strValue] : mapInfo)
        if (!IsKnownKey(strKey))
            strText += Text(strKey) + ":" + Text(strValue) + "\n";
    return strText;
}

void CTreeInfoDialog::ChoiceButton()
{
    const QObject* pSender = sender();
    // Connects each button with its key in the choices file and the field that receives the chosen
    // entry. If the slot is called without a sender, no row matches and nothing opens.
    const struct
    {
        QToolButton* pButton;
        const char* pKey;
        QLineEdit* pField;
    } aChoices[] = {
        {m_pSpeciesChoice, "SpeciesChoices", m_pSpecies},
        {m_pModelChoice, "ModelChoices", m_pModels},
        {m_pBiomeChoice, "BiomeChoices", m_pBiome},
        {m_pHeightChoice, "HeightChoices", m_pHeight},
        {m_pTagChoice, "TagChoices", m_pTags},
    };
    for (const auto& rChoice : aChoices)
        if (pSender == rChoice.pButton)
            ShowTreeInfoChoices(m_strChoicesFile, rChoice.pKey, rChoice.pButton, rChoice.pField);
}

void CTreeInfoDialog::CopyPaste()
{
    QMenu cMenu(this);
    QAction* pCopy = cMenu.addAction("Copy");
    QAction* pPaste = cMenu.addAction("Paste");
    pPaste->setEnabled(!g_mapTreeInfoClipboard.empty());
    cMenu.addSeparator();
    QAction* pClear = cMenu.addAction("Clear");
    // Waits until the menu closes. Closing it without a choice returns null, which matches none of
    // the actions below, so the dialog stays as it is.
    const QAction* pChosen = cMenu.exec(m_pCopyPaste->mapToGlobal(m_pCopyPaste->rect().bottomLeft()));
    if (pChosen == pCopy)
    {
        CollectInfo(g_mapTreeInfoClipboard);
        const QString strText = ClipboardText(g_mapTreeInfoClipboard);
        // With nothing to copy, the system clipboard keeps its present content.
        if (!strText.isEmpty())
            QApplication::clipboard()->setText(strText);
    }
    else if (pChosen == pPaste)
    {
        SetInfo(TTreeInfo());
        SetInfo(g_mapTreeInfoClipboard);
    }
    else if (pChosen == pClear)
        SetInfo(TTreeInfo());
}

void ShowTreeInfoChoices(const QString& strChoicesFile, const QString& strKey, QToolButton* pButton,
                         QLineEdit* pField)
{
    QSettings cChoices(strChoicesFile, QSettings::IniFormat);
    // A file that can't be read or parsed opens no menu. QSettings does not count a missing file
    // as an error; the list of entries is then empty.
    if (cChoices.status() != QSettings::NoError)
        return;
    const QStringList astrEntries = cChoices.value(strKey).toStringList();
    QMenu cMenu(pButton);
    for (const QString& strEntry : astrEntries)
    {
        // A single & in a menu label marks a shortcut letter and would not be shown. "Oak & Elm"
        // therefore becomes "Oak && Elm" in the label, while the action's data keeps the plain
        // entry for the field.
        QString strLabel = strEntry;
        strLabel.replace("&", "&&");
        cMenu.addAction(strLabel)->setData(strEntry);
    }
    const QAction* pChosen = cMenu.exec(pButton->mapToGlobal(pButton->rect().bottomLeft()));
    if (pChosen == nullptr)
        return;
    // The choice is added to what the field holds: "Oak" followed by the choice "Pine" gives "Oak,
    // Pine". An empty field gets the entry without a comma, and an entry chosen twice appears
    // twice.
    QString strText = pField->text();
    if (!strText.isEmpty())
        strText += ", ";
    pField->setText(strText + pChosen->data().toString());
}
