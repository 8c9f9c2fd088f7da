/*
 * Lets the user compose packed textures, one row of channel choices for each, and writes them as
 * an XML definition and a shader with the same base name in the user's data folder. The row layout
 * is itself the list of rows: adding, the row limit and the writing all read it. Accepting the
 * dialog only checks the name and asks about replacing; the files are written by WriteDefinition,
 * a separate call that uses the dialog's widgets and so needs the dialog alive. A row's position
 * numbers both its XML element and its shader output, so the two files have to be written from the
 * same row order.
 */
#include "export/dialogs/TexturePackingDialog.h"

#include "export/TexturePackingSources.h"
#include "eye/EyeXMLStreamWriter.h"
#include "widgets/NoWheelComboBox.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QTextStream>
#include <QToolButton>
#include <QVBoxLayout>

// Counts the rows built since a dialog was last constructed, not the rows present. Deleting a row
// does not lower it, so default suffixes are not handed out twice within one dialog.
int CTexturePackingTexture::s_nRowCounter = 0;

namespace
{
constexpr char c_szDocumentation[] = "https://docs.grovix.example/vurudiz/doku.php?id=texture_packing";
// These are the names stored in the definition, in the order of the type box's entries. The last
// one has no space although the box shows "Full Texture", so the shown text cannot be written in
// its place.
const char* const c_aszTypes[4] = {"Auto", "Color", "Texture", "FullTexture"};

// Maps a source box to its table entry, which works because the box is filled in table order. A
// box without a selection reports -1 and is clamped to the first source; the table must hold at
// least one entry.
const STexturePackingSource& Source(const QComboBox* pCombo)
{
    const int n = std::clamp(pCombo->currentIndex(), 0, static_cast<int>(g_asTexturePackingSources.size()) - 1);
    return g_asTexturePackingSources[static_cast<size_t>(n)];
}

void SetLayoutSpacing(QLayout* pLayout)
{
    pLayout->setSpacing(5);
    pLayout->setContentsMargins(5, 5, 5, 5);
}
} // namespace

// Row ----------------------------------------------------------------------------------------------------
CTexturePackingTexture::CTexturePackingTexture(QWidget* pParent) : QWidget(pParent)
{
    setObjectName("CTexturePackingTexture");
    resize(475, 207);
    QVBoxLayout* pOuter = new QVBoxLayout(this);
    SetLayoutSpacing(pOuter);
    m_pGroup = new QGroupBox(this);
    m_pGroup->setObjectName("m_pGroup");
    pOuter->addWidget(m_pGroup);
    QVBoxLayout* pLines = new QVBoxLayout(m_pGroup);
    SetLayoutSpacing(pLines);

    QHBoxLayout* pFirst = new QHBoxLayout;
    SetLayoutSpacing(pFirst);
    pFirst->addWidget(new QLabel("Suffix", m_pGroup));
    m_pSuffix = new QLineEdit(m_pGroup);
    m_pSuffix->setObjectName("m_pSuffix");
    pFirst->addWidget(m_pSuffix);
    m_pType = new QComboBox(m_pGroup);
    m_pType->setObjectName("m_pType");
    m_pType->addItems({"Auto", "Color", "Texture", "Full Texture"});
    pFirst->addWidget(m_pType);
    m_pSrgb = new QCheckBox("sRGB", m_pGroup);
    m_pSrgb->setObjectName("m_pSrgb");
    pFirst->addWidget(m_pSrgb);
    pFirst->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pLines->addLayout(pFirst);

    const char* const aszChannels[4] = {"R", "G", "B", "A"};
    // Addresses of the members, so that one loop can build the four channel lines and still fill
    // the named fields.
    CNoWheelComboBox** apFrom[4] = {&m_pFromR, &m_pFromG, &m_pFromB, &m_pFromA};
    QComboBox** apChannel[4] = {&m_pChannelR, &m_pChannelG, &m_pChannelB, &m_pChannelA};
    for (int c = 0; c < 4; ++c)
    {
        QHBoxLayout* pLine = new QHBoxLayout;
        SetLayoutSpacing(pLine);
        pLine->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
        pLine->addWidget(new QLabel(aszChannels[c], m_pGroup));
        CNoWheelComboBox* pFrom = new CNoWheelComboBox(m_pGroup);
        pFrom->setObjectName(QString("m_pFrom") + aszChannels[c]);
        // The position in this box is used as the index into the source table and passed on to the
        // shader and mip helpers, so the entries must not be sorted or filtered.
        for (const STexturePackingSource& s : g_asTexturePackingSources)
            pFrom->addItem(QString::fromStdString(s.m_strLabel));
        QComboBox* pChannel = new QComboBox(m_pGroup);
        pChannel->setObjectName(QString("m_pChannel") + aszChannels[c]);
        pChannel->addItems({"Red", "Green", "Blue", "Gray"});
        pLine->addWidget(pFrom, 3);
        pLine->addWidget(pChannel, 1);
        pLines->addLayout(pLine);
        *apFrom[c] = pFrom;
        *apChannel[c] = pChannel;
    }
    // The button belongs to the row but to no layout: it is placed by hand in the top left corner
    // and raised, or the group box would cover it.
    m_pDelete = new QToolButton(this);
    m_pDelete->setObjectName("m_pDelete");
    m_pDelete->setText("X");
    m_pDelete->move(0, 0);
    m_pDelete->raise();

    // The defaults are set before the signals are connected, so FixChannel does not run for them.
    // That is why sRGB is ticked explicitly here and EnableChannels is called at the end. The pick
    // values serve as positions in the channel boxes and must match the order Red, Green, Blue,
    // Gray.
    m_pChannelR->setCurrentIndex(ePickRed);
    m_pChannelG->setCurrentIndex(ePickGreen);
    m_pChannelB->setCurrentIndex(ePickBlue);
    m_pChannelA->setCurrentIndex(ePickGray);
    // Positions in the source table: color channels start on entry 2 and alpha on entry 3, so
    // reordering the table changes what a new row starts with.
    m_pFromR->setCurrentIndex(2);
    m_pFromG->setCurrentIndex(2);
    m_pFromB->setCurrentIndex(2);
    m_pFromA->setCurrentIndex(3);
    m_pSrgb->setChecked(true);
    m_pType->setCurrentIndex(0);
    // The first row keeps an empty suffix and the second gets "_tex2". If that one is deleted, the
    // next row added gets "_tex3".
    if (s_nRowCounter > 0)
        m_pSuffix->setText(QString("_tex%1").arg(s_nRowCounter + 1));
    ++s_nRowCounter;

    connect(m_pDelete, &QToolButton::clicked, this, &CTexturePackingTexture::Delete);
    for (CNoWheelComboBox* pFrom : {m_pFromR, m_pFromG, m_pFromB, m_pFromA})
        connect(pFrom, qOverload<int>(&QComboBox::currentIndexChanged), this, &CTexturePackingTexture::FixChannel);
    EnableChannels();
}

void CTexturePackingTexture::Delete()
{
    // Hidden at once, so that the dialog's row limit and the written rows no longer count it.
    hide();
    // Losing its parent also takes the row out of the dialog's row layout, so the remaining rows
    // are numbered without a gap.
    setParent(nullptr);
    // The call comes from the row's own button, so the object has to outlive the click signal; it
    // is destroyed once control is back in the event loop.
    deleteLater();
}

// Shared by the four source boxes, with sender() telling them apart. Only a new red source resets
// the sRGB box to that source's default, overriding the user's tick; changes to green, blue or
// alpha leave it as it is.
void CTexturePackingTexture::FixChannel(int)
{
    if (sender() == m_pFromR)
        m_pSrgb->setChecked(Source(m_pFromR).m_bSrgb);
    EnableChannels();
}

// A channel pick makes sense only for a source with several components. A disabled box keeps its
// selection, which is still passed on when the shader is written, and shows it again once a vector
// source is chosen.
void CTexturePackingTexture::EnableChannels()
{
    m_pChannelR->setEnabled(Source(m_pFromR).m_bVector);
    m_pChannelG->setEnabled(Source(m_pFromG).m_bVector);
    m_pChannelB->setEnabled(Source(m_pFromB).m_bVector);
    m_pChannelA->setEnabled(Source(m_pFromA).m_bVector);
}

// Builds the shader statements of one row: four channel assignments, then a clamp, then the
// optional sRGB conversion. For nIndex 0 the first line starts with "sOutput.m_vTexture0.r = ".
// The index has to be the one used for the row's XML element.
QString CTexturePackingTexture::ShaderLines(int nIndex) const
{
    const QString strOutput = QString("sOutput.m_vTexture%1").arg(nIndex);
    const QComboBox* apFrom[4] = {m_pFromR, m_pFromG, m_pFromB, m_pFromA};
    const QComboBox* apChannel[4] = {m_pChannelR, m_pChannelG, m_pChannelB, m_pChannelA};
    const char* const aszComponents[4] = {"r", "g", "b", "a"};
    QString strText;
    for (int c = 0; c < 4; ++c)
        strText += "\t" + strOutput + "." + aszComponents[c] + " = " +
                   QString::fromStdString(
                       GetTexturePackingChannelText(apFrom[c]->currentIndex(), apChannel[c]->currentIndex())) +
                   ";\n";
    // The clamp comes before the conversion so that LinearTosRgb receives values from 0 to 1. The
    // conversion touches only rgb; alpha stays linear.
    strText += "\t" + strOutput + " = saturate(" + strOutput + ");\n";
    if (m_pSrgb->isChecked())
        strText += "\t" + strOutput + ".rgb = LinearTosRgb(" + strOutput + ".rgb);\n";
    return strText;
}

// Only the red and alpha sources decide the flag. An empty result means that the definition gets
// no such attribute.
QString CTexturePackingTexture::MipGenerationFlag() const
{
    return QString::fromStdString(GetTexturePackingMipFlag(m_pFromR->currentIndex(), m_pFromA->currentIndex()));
}

QString CTexturePackingTexture::TypeName() const
{
    return c_aszTypes[std::clamp(m_pType->currentIndex(), 0, 3)];
}

// Dialog ---------------------------------------------------------------------------------------------------
CTexturePackingDialog::CTexturePackingDialog(QWidget* pParent) : QDialog(pParent)
{
    setObjectName("CTexturePackingDialog");
    setWindowTitle("Texture Packing Setup");
    resize(565, 412);
    QVBoxLayout* pMain = new QVBoxLayout(this);
    SetLayoutSpacing(pMain);

    m_pLabel = new QLabel(this);
    m_pLabel->setObjectName("label");
    m_pLabel->setAlignment(Qt::AlignCenter);
    m_pLabel->setWordWrap(true);
    // The link opens in the browser only with rich text and external links both switched on.
    m_pLabel->setTextFormat(Qt::RichText);
    m_pLabel->setOpenExternalLinks(true);
    m_pLabel->setText(QString("<p>More advanced handling can be achieved by editing the texture packing shaders "
                              "directly.</p><p>See <a href=\"%1\">the documentation</a> for more information.</p>")
                          .arg(c_szDocumentation));
    pMain->addWidget(m_pLabel);

    QGroupBox* pSettings = new QGroupBox("Settings", this);
    pSettings->setObjectName("groupBox");
    QHBoxLayout* pSettingsLayout = new QHBoxLayout(pSettings);
    SetLayoutSpacing(pSettingsLayout);
    QLabel* pNameLabel = new QLabel("Name", pSettings);
    pNameLabel->setObjectName("label_2");
    pSettingsLayout->addWidget(pNameLabel);
    m_pName = new QLineEdit("New Texture Packer", pSettings);
    m_pName->setObjectName("m_pName");
    pSettingsLayout->addWidget(m_pName, 1);
    pMain->addWidget(pSettings);

    m_pScrollArea = new QScrollArea(this);
    m_pScrollArea->setObjectName("m_pScrollArea");
    // Lets the row container follow the width of the view, which is needed because horizontal
    // scrolling is switched off.
    m_pScrollArea->setWidgetResizable(true);
    m_pScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent because setWidget below hands its ownership to the scroll area.
    m_pTextures = new QWidget;
    m_pTextures->setObjectName("m_pTextures");
    m_pRowLayout = new QVBoxLayout(m_pTextures);
    m_pRowLayout->setSpacing(0);
    m_pRowLayout->setContentsMargins(0, 0, 0, 0);
    // The expanding spacer keeps the rows packed at the top. It must stay the last item: Add
    // inserts in front of it and counts it in the limit.
    m_pRowLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_pScrollArea->setWidget(m_pTextures);
    pMain->addWidget(m_pScrollArea, 1);

    QHBoxLayout* pAddLine = new QHBoxLayout;
    SetLayoutSpacing(pAddLine);
    pAddLine->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_pAdd = new QPushButton("Add Texture", this);
    m_pAdd->setObjectName("m_pAdd");
    pAddLine->addWidget(m_pAdd);
    pAddLine->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pAddLine->setStretch(0, 1);
    pAddLine->setStretch(1, 2);
    pAddLine->setStretch(2, 1);
    pMain->addLayout(pAddLine);

    QDialogButtonBox* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pButtons->setObjectName("buttonBox");
    pMain->addWidget(pButtons);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CTexturePackingDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CTexturePackingDialog::reject);
    connect(m_pAdd, &QPushButton::clicked, this, &CTexturePackingDialog::Add);

    // The counter is shared by all rows, so it is reset before the first Add; otherwise the first
    // row of a second dialog would start with a numbered suffix.
    CTexturePackingTexture::s_nRowCounter = 0;
    Add();
}

// Gathers the rows from top to bottom. The spacer has no widget, so the cast gives null and it is
// skipped. The pointers stay owned by the row container.
QList<CTexturePackingTexture*> CTexturePackingDialog::Rows() const
{
    QList<CTexturePackingTexture*> vRows;
    for (int i = 0; i < m_pRowLayout->count(); ++i)
        if (auto* pRow = qobject_cast<CTexturePackingTexture*>(m_pRowLayout->itemAt(i)->widget()))
            vRows.push_back(pRow);
    return vRows;
}

void CTexturePackingDialog::Add()
{
    // At most sixteen rows and the spacer.
    if (m_pRowLayout->count() >= 17)
    {
        QMessageBox::warning(this, "", "There is a limit of 16 textures during texture packing", QMessageBox::Ok);
        return;
    }
    // The last position belongs to the spacer: with three rows the count is 4 and the new row goes
    // in at index 3, below the others.
    m_pRowLayout->insertWidget(m_pRowLayout->count() - 1, new CTexturePackingTexture(m_pTextures));
}

void CTexturePackingDialog::keyPressEvent(QKeyEvent* pEvent)
{
    // Typing a name and pressing Return must not close the dialog.
    if (pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter)
        return;
    // Other keys keep their usual effect, such as Escape rejecting the dialog.
    QDialog::keyPressEvent(pEvent);
}

// Gives the message to show, or an empty string for a usable name. The name becomes part of a file
// path, so separators are refused, and so is ".." anywhere, as in "a..b"; a single dot, as in
// "rock.v2", passes. Trimming serves the emptiness test only, and the name is used as typed.
QString CTexturePackingDialog::NameProblem(const QString& strName)
{
    if (strName.trimmed().isEmpty())
        return "The texture packer needs a name.";
    if (strName.contains('/') || strName.contains('\\') || strName.contains(".."))
        return QString("The name \"%1\" is not a plain name: it may hold no \"/\", \"\\\" or \"..\".").arg(strName);
    return QString();
}

// Ends in a slash, so callers append the name directly.
QString CTexturePackingDialog::UserFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/texture_packing/";
}

// Returning before the base class's accept keeps the dialog open with the rows intact, so the user
// can correct the name or decline the replacement.
void CTexturePackingDialog::accept()
{
    const QString strName = m_pName->text();
    const QString strProblem = NameProblem(strName);
    if (!strProblem.isEmpty())
    {
        QMessageBox::warning(this, "Texture Packer", strProblem, QMessageBox::Ok);
        return;
    }
    const QString strBase = UserFolder() + strName;
    // Writing replaces both files, so finding either one is enough to ask. No is the default
    // answer.
    if (QFileInfo::exists(strBase + ".xml") || QFileInfo::exists(strBase + ".fx"))
    {
        const int nAnswer = QMessageBox::question(
            this, "Texture Packer",
            QString("A texture packer named \"%1\" already exists. Do you want to replace it?").arg(strName),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (nAnswer != QMessageBox::Yes)
            return;
    }
    QDialog::accept();
}

// Writes both files and returns the packer's name, or an empty string when the name is unusable or
// a file cannot be opened or written. The name is checked again because this method does not
// depend on accept having run.
QString CTexturePackingDialog::WriteDefinition()
{
    const QString strName = m_pName->text();
    if (!NameProblem(strName).isEmpty())
        return QString();
    const QString strFolder = UserFolder();
    QDir().mkpath(strFolder);
    const QString strDefinition = strFolder + strName + ".xml";
    // Cuts only the ".xml" just added: "rock.v2.xml" gives "rock.v2", so the shader becomes
    // "rock.v2.fx", the same name the Shader attribute gets below.
    const QString strBase = strDefinition.left(strDefinition.lastIndexOf('.'));
    const QString strShaderPath = strBase + ".fx";

    EyeXMLStreamWriter cWriter;
    QFile cShader(strShaderPath);
    if (!cWriter.WriteHeader((strBase + ".xml").toStdString(), "Grovix Texture Packer", false))
        return QString();
    if (!cShader.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate))
    {
        // No definition without its shader.
        cWriter.EndAll();
        QFile::remove(strBase + ".xml");
        return QString();
    }
    QTextStream cText(&cShader);
    cWriter.BeginElement("GrovixTexturePacker");
    cWriter.WriteAttribute("Shader", (strName + ".fx").toStdString());
    // Opens the body of the shader function; the rows add their statements in the loop, and the
    // closing brace follows after it.
    cText << "void TexturePacking(STexturePackingInput sInput, inout STexturePackingOutput sOutput)\n{\n"
          << QString::fromStdString(g_strTexturePackingPrelude) << "\n";
    const QList<CTexturePackingTexture*> vRows = Rows();
    for (int i = 0; i < vRows.size(); ++i)
    {
        const CTexturePackingTexture* pRow = vRows[i];
        // The second row becomes element Texture1 and writes sOutput.m_vTexture1, whatever its
        // suffix says.
        cWriter.BeginElement(QString("Texture%1").arg(i).toStdString());
        cWriter.WriteAttribute("Suffix", pRow->m_pSuffix->text().toStdString());
        cWriter.WriteAttribute("Type", pRow->TypeName().toStdString());
        const QString strMip = pRow->MipGenerationFlag();
        if (!strMip.isEmpty())
            cWriter.WriteAttribute("MipGenerationFlag", strMip.toStdString());
        cWriter.EndElement();
        cText << pRow->ShaderLines(i) << "\n";
    }
    cText << "}\n";
    // The text stream buffers its output, so a write error can show in the file only after the
    // flush. The error is read before the file is closed.
    cText.flush();
    const bool bShaderWritten = cShader.error() == QFile::NoError;
    cShader.close();
    // The XML is ended before either result is tested, so a failed shader write does not leave its
    // elements open.
    const bool bDefinitionWritten = cWriter.EndAll();
    if (!bShaderWritten || !bDefinitionWritten)
        return QString();
    QMessageBox::information(this, "Texture Packer",
                             QString("New texture packer \"%1\" written to\n\n%2").arg(strName, strDefinition),
                             QMessageBox::Ok);
    return strName;
}
