#pragma once
// What the main window's export commands compute without a window: the file-dialog filter
// entries, the proposed file name, the game dialog's title and the comparison of atlas adjustments.

#include "export/context/ExportOptions.h"
#include "model/tree/TimelineData.h"

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CTreeGeometryExporter;
class CTreeModel;
class EyeXMLInterface;
class QWidget;

// The settings keys of the filter last chosen by the mesh export and by the game export.
extern const char* const c_szMeshExportFilterKey;
extern const char* const c_szGameExportFilterKey;
// The filters preselected when none was stored (or the stored one is not offered).
extern const char* const c_szMeshExportDefaultFilter;
extern const char* const c_szGameExportDefaultFilter;

// The entries of a filter text ("A (*.a);;B (*.b)"); an empty text has none.
QStringList SplitExportFilter(const QString& strFilter);
// The extension of a filter entry: the text from two characters after its first "(" up to the next
// ")" (".fbx" for "Autodesk FBX (*.fbx)"); empty without both brackets.
QString ExportFilterExtension(const QString& strEntry);
// The filter to preselect: the stored one when it is an entry, else the default when it is one, else
// the first entry (empty without entries).
QString ChooseExportFilter(const QStringList& astrEntries, const QString& strStored,
                           const QString& strDefault);
// The proposed target name (without extension): the model file's name after its last "/" or "\", cut
// before its last "."; the document's name when that is empty (an untitled tree).
QString ProposedExportName(const QString& strModelPath, const QString& strDocumentName);
// The game dialog's title from the action's text: words with an upper-case first letter, joined by
// single blanks, the last three characters ("...") removed.
QString GameExportDialogTitle(const QString& strActionText);
// Two maps of atlas adjustments of equal size are equal when, walked in key order, the names are equal
// and the five values differ by less than 0.00001 (the applied flag does not count).
bool AtlasAdjustmentsEqual(const std::map<std::string, SAtlasAdjustment>& a,
                           const std::map<std::string, SAtlasAdjustment>& b);

// The models of a game export: the open trees in window order, the active tree's model changing places
// with the first one.
std::vector<CTreeModel*> GameExportModels(const std::vector<CTreeModel*>& vOpen, CTreeModel* pActive);
// The file names (without folder and extension) of a combined game export: with sequential names the
// target's complete base name for the first model and that name followed by "_n" for the model at
// position n (counting from 1); else each model's own name, a name equal to an earlier one (letter
// case ignored) followed by the first "_n" (n from 2) that no earlier name bears.
std::vector<std::string> CombinedExportNames(const QString& strTarget,
                                             const std::vector<std::string>& vModelNames, bool bSequential);
// The options of a command-line export: the remembered settings of the extension, then the keys of the
// option file when one is named. A mesh export reads them without any widget; a game export builds its
// dialog without showing it. Game exports are marked as such and take the engine grouping the exporter
// asks for.
SExportOptions CommandLineExportOptions(QWidget* pParent, CTreeModel* pModel,
                                        CTreeGeometryExporter* pExporter, const std::string& strFile,
                                        const std::string& strOptionsFile, bool bGame);

// A game format made for one wind family (its exporter's wind mode 0 to 3) reads the wind fields of its
// vertices and tables in that family's layout. The window's export and the command-line export both
// set each exported tree that is set to another family to the format's family here, for the export
// only: Restore, or the end of the scope, gives every tree its wind settings back and marks it for a
// full compute, so that neither the tree nor its model file keeps the change.
class CExportWindFamily
{
  public:
    CExportWindFamily();
    ~CExportWindFamily();
    CExportWindFamily(const CExportWindFamily&) = delete;
    CExportWindFamily& operator=(const CExportWindFamily&) = delete;

    // Sets the tree's wind object to the family nFormatWind when it is set to another one, prints a
    // warning naming both and what is written, and marks the tree for a full compute (the caller
    // computes it). Set to the legacy family, a style without wind ("No wind") becomes "Best", so that
    // the file carries legacy wind. False when nothing changed: no wind object, a format without a
    // family of its own, or the family already set.
    bool Convert(CTreeModel& rModel, int nFormatWind);
    // Every converted tree gets back the wind settings it had before Convert.
    void Restore();

  private:
    std::vector<std::pair<CTreeModel*, std::unique_ptr<EyeXMLInterface>>> m_vKept;
};
