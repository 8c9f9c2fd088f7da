/*
 * Works out what an export needs before it runs: filter entries, file names, the order of the
 * models, the options and the wind family. The functions on filters, names and atlas adjustments
 * depend on their arguments alone, and CommandLineExportOptions returns plain options.
 * CExportWindFamily does change the models: Convert stores a tree's wind properties before
 * altering them, and Restore, also run by the destructor, reads them back. Its object must
 * therefore live until the export has ended, and the converted models must outlive it.
 */
#include "app/ExportCommands.h"
#include "export/TreeGeometryExporter.h"
#include "export/dialogs/ExportMeshDialogGame.h"
#include "export/dialogs/ExportMeshSettings.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "model/tree/TreeModel.h"
#include "model/tree/WindState.h"
#include "scene/Fan.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

const char* const c_szMeshExportFilterKey = "ExportMeshDialog/Filter";
const char* const c_szGameExportFilterKey = "ExportMeshDialogGame/Filter";
// ChooseExportFilter compares whole entries, so these texts must match an offered entry character
// for character; otherwise the first entry is preselected.
const char* const c_szMeshExportDefaultFilter = "Autodesk FBX (*.fbx)";
const char* const c_szGameExportDefaultFilter = "UE4 / Tessary3D (*.gx)";

QStringList SplitExportFilter(const QString& strFilter)
{
    QStringList astrEntries;
    for (const QString& strEntry : strFilter.split(";;"))
        if (!strEntry.isEmpty())
            astrEntries << strEntry;
    return astrEntries;
}

QString ExportFilterExtension(const QString& strEntry)
{
    const int nOpen = strEntry.indexOf('(');
    if (nOpen < 0)
        return QString();
    const int nClose = strEntry.indexOf(')', nOpen);
    // Rejects "()", whose length would come out as -1, which mid reads as "up to the end". For
    // "Autodesk FBX (*.fbx)" the brackets stand at 13 and 19, so mid(15, 4) gives ".fbx".
    if (nClose < 0 || nClose < nOpen + 2)
        return QString();
    return strEntry.mid(nOpen + 2, nClose - nOpen - 2);
}

QString ChooseExportFilter(const QStringList& astrEntries, const QString& strStored,
                           const QString& strDefault)
{
    if (!strStored.isEmpty() && astrEntries.contains(strStored))
        return strStored;
    if (astrEntries.contains(strDefault))
        return strDefault;
    return astrEntries.value(0);
}

QString ProposedExportName(const QString& strModelPath, const QString& strDocumentName)
{
    // The folder is cut off first, so that a dot in a folder name is not taken for the start of
    // the extension. "C:\my.trees\oak.v2.gxm" gives "oak.v2"; a file named ".gxm" leaves nothing
    // and yields the document's name.
    const int nSlash = std::max(strModelPath.lastIndexOf('/'), strModelPath.lastIndexOf('\\'));
    QString strName = strModelPath.mid(nSlash + 1);
    const int nDot = strName.lastIndexOf('.');
    if (nDot >= 0)
        strName.truncate(nDot);
    return strName.isEmpty() ? strDocumentName : strName;
}

QString GameExportDialogTitle(const QString& strActionText)
{
    QStringList astrWords;
    for (QString strWord : strActionText.split(' '))
    {
        // Adjacent blanks produce empty words, which have no first letter to change.
        if (strWord.isEmpty())
            continue;
        strWord[0] = strWord[0].toUpper();
        astrWords << strWord;
    }
    const QString strJoined = astrWords.join(' ');
    // "Export to game..." becomes "Export To Game...", 17 characters, of which the first 14 stay.
    // The lower bound 0 matters because left with a negative count returns the whole text.
    return strJoined.left(std::max(0, strJoined.size() - 3));
}

bool AtlasAdjustmentsEqual(const std::map<std::string, SAtlasAdjustment>& a,
                           const std::map<std::string, SAtlasAdjustment>& b)
{
    if (a.size() != b.size())
        return false;
    auto itB = b.begin();
    for (auto itA = a.begin(); itA != a.end(); ++itA, ++itB)
    {
        if (itA->first != itB->first)
            return false;
        const SAtlasAdjustment& x = itA->second;
        const SAtlasAdjustment& y = itB->second;
        const float afX[5] = {x.m_fX, x.m_fY, x.m_fScaleX, x.m_fScaleY, x.m_fRotation};
        const float afY[5] = {y.m_fX, y.m_fY, y.m_fScaleX, y.m_fScaleY, y.m_fRotation};
        // The negated comparison also makes a NaN count as a difference, which a test with ">="
        // would let pass.
        for (int i = 0; i < 5; ++i)
            if (!(std::fabs(afX[i] - afY[i]) < 0.00001f))
                return false;
    }
    return true;
}

std::vector<CTreeModel*> GameExportModels(const std::vector<CTreeModel*>& vOpen, CTreeModel* pActive)
{
    std::vector<CTreeModel*> vModels;
    for (CTreeModel* pModel : vOpen)
    {
        vModels.push_back(pModel);
        // With C active, [A, B, C] becomes [C, B, A]. When the active model is not among the open
        // ones, the window order stays.
        if (pModel == pActive)
            std::swap(vModels.front(), vModels.back());
    }
    return vModels;
}

std::vector<std::string> CombinedExportNames(const QString& strTarget,
                                             const std::vector<std::string>& vModelNames, bool bSequential)
{
    if (!bSequential)
    {
        // Equal tree names would write one file over the other: a later one gets the first free "_n"
        // suffix (letter case ignored, as file systems may).
        std::vector<std::string> vNames;
        QStringList astrTaken;
        for (const std::string& strOwn : vModelNames)
        {
            const QString strName = QString::fromStdString(strOwn);
            QString strUnique = strName;
            // "oak", "Oak", "oak" become "oak", "Oak_2", "oak_3": for the third, "oak_2" counts as
            // taken by "Oak_2".
            for (int n = 2; astrTaken.contains(strUnique, Qt::CaseInsensitive); ++n)
                strUnique = QString("%1_%2").arg(strName).arg(n);
            astrTaken << strUnique;
            vNames.push_back(strUnique.toStdString());
        }
        return vNames;
    }
    // Only the last extension is cut: "forest.v1.gx" with three models gives "forest.v1",
    // "forest.v1_2" and "forest.v1_3".
    const QString strBase = QFileInfo(strTarget).completeBaseName();
    std::vector<std::string> vNames;
    for (size_t i = 0; i < vModelNames.size(); ++i)
        vNames.push_back(i == 0 ? strBase.toStdString()
                                : QString("%1_%2").arg(strBase).arg(i + 1).toStdString());
    return vNames;
}

SExportOptions CommandLineExportOptions(QWidget* pParent, CTreeModel* pModel,
                                        CTreeGeometryExporter* pExporter, const std::string& strFile,
                                        const std::string& strOptionsFile, bool bGame)
{
    SExportOptions sOptions;
    if (bGame)
    {
        CExportMeshDialogGame cDialog(pParent);
        // The format adapts the dialog first, as on the menu, so that what it forces holds here too.
        if (pExporter != nullptr)
            pExporter->SetupGameDialog(cDialog);
        cDialog.Setup({pModel}, pExporter, strFile, false);
        // Loaded after Setup, so that the keys of the file have the last word over the settings
        // already in the dialog; GetOptions must come after both.
        if (!strOptionsFile.empty())
            LoadExportOptionsFile(cDialog, strOptionsFile);
        sOptions = cDialog.GetOptions();
        // Applied to the finished options, so the options file cannot change the grouping of such
        // a format.
        if (pExporter != nullptr && pExporter->UsesEngineGrouping())
            sOptions.m_eGrouping = 3;
    }
    else
        sOptions = CommandLineMeshExportOptions(pModel, strFile, strOptionsFile);
    sOptions.m_bGame = bGame;
    sOptions.m_bSelectedOnly = false;
    return sOptions;
}

CExportWindFamily::CExportWindFamily() = default;

CExportWindFamily::~CExportWindFamily()
{
    Restore();
}

bool CExportWindFamily::Convert(CTreeModel& rModel, int nFormatWind)
{
    CFan* pFan = rModel.m_pFan;
    // The range test relies on the family constants running from eModeVisualEffects up to
    // eModeLumberyard; a format without a family of its own passes a value outside them.
    if (pFan == nullptr || nFormatWind < CFan::eModeVisualEffects || nFormatWind > CFan::eModeLumberyard ||
        pFan->GetMode() == nFormatWind)
        return false;
    EyeProperty* pMode = pFan->FindProperty("Settings:Mode");
    if (pMode == nullptr)
        return false;
    // The copy is taken before the first change. If saving fails, the tree is left as it was,
    // since it could not be restored later.
    auto pKept = std::make_unique<EyeXMLInterface>();
    pKept->NewDocument("Wind", std::string());
    if (!pFan->SaveProperties(pKept.get()))
        return false;

    auto WindName = [](int nMode)
    {
        return nMode == CFan::eModeVisualEffects ? "Visual Effects"
               : nMode == CFan::eModeGames       ? "Games"
               : nMode == CFan::eModeLegacy      ? "Legacy UE4/Tessary"
                                                 : "Lumberyard";
    };
    // Read before SetInt, because the warning names the family the tree had.
    const int nTreeWind = pFan->GetMode();
    pMode->SetInt(nFormatWind);
    const char* szStyle = "";
    if (EyeProperty* pStyle = pFan->FindProperty("Presets:Style");
        pStyle != nullptr && nFormatWind == CFan::eModeLegacy && pFan->GetWindMode() == c_nWindModeOff)
    {
        pStyle->SetInt(256);
        szStyle = " in the style 'Best'";
    }
    EyePrintf(
        g_pSysApp,
        "<warning> The tree is set to the '%s' wind algorithm, not the '%s' one this format expects: it "
        "is exported with '%s' wind%s.\n",
        WindName(nTreeWind), WindName(nFormatWind), WindName(nFormatWind), szStyle);
    pFan->Update();
    rModel.MarkAllDirty();
    m_vKept.emplace_back(&rModel, std::move(pKept));
    return true;
}

void CExportWindFamily::Restore()
{
    for (auto& [pModel, pKept] : m_vKept)
    {
        CFan* pFan = pModel->m_pFan;
        // A tree without a wind object by now has nothing to load the settings into.
        if (pFan == nullptr)
            continue;
        // The first read brings the family and the style back, and with them the style's switches; the
        // second puts back the switches as they were.
        for (int nPass = 0; nPass < 2; ++nPass)
        {
            pKept->GoToBase();
            pFan->LoadProperties(pKept.get());
        }
        pFan->Update();
        pModel->MarkAllDirty();
    }
    // Emptying the list makes a second call, such as the destructor's after an explicit Restore,
    // do nothing.
    m_vKept.clear();
}
