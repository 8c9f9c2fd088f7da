#pragma once
// CAddTemplateDialog: the "Add Geometry" pop-up. Every template file of the "templates" folder and of
// its sub-folders is a tile (picture, title, description as tool tip), one group per folder headed by
// the folder's name; a click adds the template under the selection, and the pop-up stays open for the
// next one. It hides when its window loses the activation.

#include "widgets/ClickAwayDialog.h"
#include <QIcon>
#include <QString>

#include <vector>

class CGenerationEditor;
class QListWidgetItem;
class QVBoxLayout;

struct STemplateEntry
{
    QString m_strTitle;
    QString m_strFilename;
    QString m_strDescription;
    QIcon m_cIcon;
};

struct STemplateCategory
{
    // The sub-folder's name; empty for the templates folder itself.
    QString m_strName;
    std::vector<STemplateEntry> m_vTemplates;
};

class CAddTemplateDialog : public CClickAwayDialog
{
    Q_OBJECT

  public:
    CAddTemplateDialog(QWidget* pParent, CGenerationEditor* pEditor);

    // The catalogue of a templates folder: the folder itself first, then each sub-folder.
    static std::vector<STemplateCategory> ScanTemplates(const QString& strRoot, const QString& strAppIcon);
    // Moves the top-left corner to the point (kept 20 pixels inside the screen) and shows the pop-up.
    void ShowAt(const QPoint& cGlobal);

  public slots:
    void AddTemplate(QListWidgetItem* pItem);

  private:
    void BuildTiles(const std::vector<STemplateCategory>& vCategories);

    CGenerationEditor* m_pEditor = nullptr;
    QVBoxLayout* m_pListLayout = nullptr;
};
