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
class QLabel;
class QToolButton;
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

// One tile of the pop-up: the template's picture as a button (carrying the file in its "filename"
// property, the description as tool tip) above its title, which wraps and is never clipped.
class CTemplateButton : public QWidget
{
    Q_OBJECT

  public:
    CTemplateButton(const STemplateEntry& rEntry, QWidget* pParent);

    QToolButton* GetButton() const { return m_pButton; }
    QLabel* GetLabel() const { return m_pLabel; }

  protected:
    void resizeEvent(QResizeEvent* pEvent) override;

  private:
    QToolButton* m_pButton = nullptr;
    QLabel* m_pLabel = nullptr;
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
    // Adds the template of the tile button that sent the click; the pop-up stays open.
    void AddTemplate();

  private:
    void BuildTiles(const std::vector<STemplateCategory>& vCategories);

    CGenerationEditor* m_pEditor = nullptr;
    QVBoxLayout* m_pListLayout = nullptr;
};
