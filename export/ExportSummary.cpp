/*
 * Turns exported contexts into one tab-indented text and shows it in a modal dialog.
 * ShowExportSummary first decides whether a dialog may appear, then has BuildExportSummary write a
 * block per file, which in turn calls FormatExportSummary to descend through the object tree. They
 * all append to a single string through AppendIndentedLine and pass the depth along as a number of
 * tabs. The contexts are only read, but their object trees, texture lists and materials must still
 * exist at that point.
 */
#include "export/ExportSummary.h"

#include "export/ExportManager.h"
#include "export/context/ExportContext.h"
#include "eye/EyeSysApp.h"
#include "eye/NumberText.h"
#include "widgets/InputDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QIcon>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace
{
// Names and counts are appended as they are: a name may hold "%" or any other character.
std::string Counted(const char* szLabel, long long nCount)
{
    return std::string(szLabel) + FormatNumberWithCommas(nCount);
}
} // namespace

// The summary dialog's form: a read-only text above an OK button.
struct Ui_ExportSummaryDialog
{
    // The pointers are null until setupUi has run. The dialog owns the widgets and deletes them
    // with itself, so the pointers must not outlive it.
    QVBoxLayout* verticalLayout = nullptr;
    QPlainTextEdit* m_pText = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    void setupUi(QDialog* pDialog)
    {
        pDialog->setObjectName("ExportSummaryDialog");
        pDialog->resize(551, 565);
        pDialog->setWindowTitle("Export Summary");
        verticalLayout = new QVBoxLayout(pDialog);
        verticalLayout->setObjectName("verticalLayout");
        verticalLayout->setSpacing(5);
        verticalLayout->setContentsMargins(5, 5, 5, 5);
        m_pText = new QPlainTextEdit(pDialog);
        m_pText->setObjectName("m_pText");
        m_pText->setReadOnly(true);
        verticalLayout->addWidget(m_pText);
        buttonBox = new QDialogButtonBox(pDialog);
        buttonBox->setObjectName("buttonBox");
        buttonBox->setOrientation(Qt::Horizontal);
        buttonBox->setStandardButtons(QDialogButtonBox::Ok);
        verticalLayout->addWidget(buttonBox);
        // OK emits accepted, which closes the dialog and ends its exec().
        QObject::connect(buttonBox, &QDialogButtonBox::accepted, pDialog, &QDialog::accept);
        QObject::connect(buttonBox, &QDialogButtonBox::rejected, pDialog, &QDialog::reject);
    }
};

// A negative n counts as 0; cast to size_t unchecked, it would ask for an enormous string. Only
// the start of the line is indented, so a line that itself ends in a line break, such as "}\n",
// leaves an empty line behind it.
void AppendIndentedLine(const std::string& strLine, std::string& rstrText, int n)
{
    rstrText.append(static_cast<size_t>(std::max(n, 0)), '\t');
    rstrText += strLine;
    rstrText += '\n';
}

// Works depth first: name and braces stand at n, the counts at n + 1, the materials at n + 2, and
// each child repeats this from n + 1. An object without vertices, such as a pure group, gets no
// counts, but its children are still listed.
void FormatExportSummary(const SExportHierarchy& rObject, std::string& rstrText, int n)
{
    AppendIndentedLine(rObject.m_strName, rstrText, n);
    AppendIndentedLine("{", rstrText, n);
    if (!rObject.m_vVertices.empty())
    {
        // One draw call per material that has polygons. With three materials of which one is empty
        // this gives 2, although the list below still shows the empty one with its 0 polygons.
        long long nDrawCalls = 0;
        for (const auto& rEntry : rObject.m_mapPolygons)
            if (!rEntry.second.empty())
                ++nDrawCalls;
        AppendIndentedLine(Counted("Vertices: ", static_cast<long long>(rObject.m_vVertices.size())),
                           rstrText, n + 1);
        AppendIndentedLine(Counted("Polygons: ", static_cast<long long>(rObject.CountPolygons())), rstrText,
                           n + 1);
        AppendIndentedLine(Counted("Draw calls: ", nDrawCalls), rstrText, n + 1);
    }
    for (const auto& rEntry : rObject.m_mapPolygons)
        AppendIndentedLine("MaterialID " + std::to_string(rEntry.first) + " - " +
                               FormatNumberWithCommas(static_cast<long long>(rEntry.second.size())) +
                               " polygons",
                           rstrText, n + 2);
    if (!rObject.m_vChildren.empty())
    {
        AppendIndentedLine("", rstrText, n + 1);
        for (const SExportHierarchy* pChild : rObject.m_vChildren)
            FormatExportSummary(*pChild, rstrText, n + 1);
    }
    AppendIndentedLine("}\n", rstrText, n);
}

// Contexts and names are paired by index, and the shorter list sets the number of files, so
// surplus entries are ignored. Every paired context must be non-null.
std::string BuildExportSummary(const std::vector<CExportContext*>& vContexts,
                               const std::vector<std::string>& vNames, const QString& strFolder,
                               const QString& strExtension)
{
    std::string strText;
    const size_t uiFiles = std::min(vNames.size(), vContexts.size());
    for (size_t i = 0; i < uiFiles; ++i)
    {
        const CExportContext& rContext = *vContexts[i];
        AppendIndentedLine(strFolder.toStdString() + "/" + vNames[i] + strExtension.toStdString(), strText, 0);
        AppendIndentedLine("{", strText, 0);

        AppendIndentedLine("Geometry", strText, 1);
        AppendIndentedLine("{", strText, 1);
        // Without grouping the root itself carries the geometry: it is then the one object listed, so
        // that the counts of what was written are not lost.
        if (!rContext.m_sRoot.m_vVertices.empty())
            FormatExportSummary(rContext.m_sRoot, strText, 2);
        else
            for (const SExportHierarchy* pObject : rContext.m_sRoot.m_vChildren)
                FormatExportSummary(*pObject, strText, 2);
        AppendIndentedLine("}\n", strText, 1);

        AppendIndentedLine("Materials", strText, 1);
        AppendIndentedLine("{", strText, 1);
        // Pointers are sorted instead of the entries, which leaves the context's own order
        // untouched. They hold as long as m_vTextureFiles is not changed.
        std::vector<const SExportTextureMap*> vTextures;
        for (const SExportTextureMap& rTexture : rContext.m_vTextureFiles)
            vTextures.push_back(&rTexture);
        // Orders by material id, then by pixel area with the smallest first. Textures of 512x512
        // and 1024x256 tie and keep their recorded order, as the sort is stable. The area is
        // computed in long long because 65536x65536 does not fit in 32 bits.
        std::stable_sort(vTextures.begin(), vTextures.end(),
                         [](const SExportTextureMap* a, const SExportTextureMap* b)
                         {
                             if (a->m_nMaterialId != b->m_nMaterialId)
                                 return a->m_nMaterialId < b->m_nMaterialId;
                             return static_cast<long long>(a->m_nWidth) * a->m_nHeight <
                                    static_cast<long long>(b->m_nWidth) * b->m_nHeight;
                         });
        for (size_t j = 0; j < vTextures.size(); ++j)
        {
            const SExportTextureMap& rTexture = *vTextures[j];
            // A change of id closes the previous block and opens a new one, which relies on the
            // sort having put equal ids side by side. Ids 3, 3, 7 give two blocks: the first
            // closes when 7 arrives, the second after the loop.
            if (j == 0 || rTexture.m_nMaterialId != vTextures[j - 1]->m_nMaterialId)
            {
                if (j > 0)
                    AppendIndentedLine("}\n", strText, 2);
                // A texture whose material is not in the map is still listed, with nothing after
                // the dash.
                const auto itMaterial = rContext.m_mapMaterials.find(static_cast<int32_t>(rTexture.m_nMaterialId));
                const std::string strName =
                    itMaterial != rContext.m_mapMaterials.end() ? itMaterial->second.m_strName : std::string();
                AppendIndentedLine("ID " + std::to_string(rTexture.m_nMaterialId) + " - " + strName, strText, 2);
                AppendIndentedLine("{", strText, 2);
            }
            // canonicalFilePath gives an empty string for a file that does not exist, so such a
            // texture shows a blank line above its size and format.
            const QString strCanonical = QFileInfo(QString::fromStdString(rTexture.m_strFile)).canonicalFilePath();
            AppendIndentedLine(strCanonical.toLocal8Bit().toStdString(), strText, 3);
            AppendIndentedLine(std::to_string(rTexture.m_nWidth) + "x" + std::to_string(rTexture.m_nHeight),
                               strText, 4);
            AppendIndentedLine(rTexture.m_strFormat, strText, 4);
        }
        // Closes the last material's block; without textures none was opened.
        if (!vTextures.empty())
            AppendIndentedLine("}\n", strText, 2);
        AppendIndentedLine("}\n", strText, 1);

        AppendIndentedLine("Other", strText, 1);
        AppendIndentedLine("{", strText, 1);
        AppendIndentedLine(Counted("Bones: ", static_cast<long long>(rContext.m_mapBones.size())), strText, 2);
        AppendIndentedLine(
            Counted("Collision objects: ", static_cast<long long>(rContext.m_vCollisionObjects.size())),
            strText, 2);
        AppendIndentedLine("}\n", strText, 1);
        AppendIndentedLine("}\n", strText, 0);
    }
    return strText;
}

// The options of the first context decide for the whole export whether a summary appears.
void CExportManager::ShowExportSummary(const std::vector<CExportContext*>& vContexts,
                                       const std::vector<std::string>& vNames, const QString& strFolder,
                                       const QString& strExtension)
{
    // The order of the tests matters: the list must be known to be non-empty, and its first entry
    // non-null, before the options are read.
    if (g_pSysApp == nullptr || g_pSysApp->IsBatchMode() || vContexts.empty() || vContexts[0] == nullptr ||
        !vContexts[0]->m_sOptions.m_bShowSummary)
        return;
    // Widgets need a QApplication. The cast also gives null when the process runs with a plain
    // QCoreApplication or with no application object.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    const std::string strSummary = BuildExportSummary(vContexts, vNames, strFolder, strExtension);
    InputDialog<Ui_ExportSummaryDialog> cDialog(FindMainWindow(), Qt::Dialog | Qt::WindowTitleHint |
                                                                      Qt::WindowSystemMenuHint);
    cDialog.setWindowIcon(QIcon(":/APP_ICON"));
    // The distance is in pixels; it keeps the deeply nested lines from drifting far to the right.
    cDialog.m_sForm.m_pText->setTabStopDistance(25);
    cDialog.m_sForm.m_pText->setPlainText(QString::fromStdString(strSummary));
    // Blocks until the user closes the window, so the caller continues only after that.
    cDialog.exec();
}
