// The filtering side of the property bar: the tab strip of the selection, the search field, the one
// active filter text, the tab remembered per object class, the reveal of a property changed outside
// the bar, and the favourites tab.
#include "editors/PropertyBar.h"
#include "editors/ScrollableToolbox.h"
#include "eye/EyePropertyContainer.h"
#include "eye/EyeSysApp.h"
#include "widgets/FlowLayout.h"
#include <QAbstractButton>
#include <QButtonGroup>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExp>
#include <QRegularExpression>

namespace
{
// A favourites list is names joined by "|"; empty entries are dropped.
std::vector<std::string> SplitNames(const std::string& strList)
{
    std::vector<std::string> vNames;
    size_t nFrom = 0;
    while (nFrom <= strList.size())
    {
        // A missing bar counts as one at the end of the list, so the last name is taken like the
        // others and nFrom then passes the size and ends the loop. For "A||B" the passes take A,
        // skip the empty entry at index 2 and take B.
        const size_t nBar = std::min(strList.find('|', nFrom), strList.size());
        if (nBar > nFrom)
            vNames.push_back(strList.substr(nFrom, nBar - nFrom));
        nFrom = nBar + 1;
    }
    return vNames;
}
} // namespace

// Makes the strip for the first edited object and restores the tab remembered for its class,
// setting m_strFilter, m_strCurrentTab and the search field to match. m_strClassName has to name
// the new selection's class before the call, or another class's tab is looked up.
void CPropertyBar::RebuildTabStrip()
{
    // "ALL" stands for no tab: while no tab carries that name, the search below finds nothing and
    // the " All " button stays chosen. The same happens when the remembered tab no longer exists.
    std::string strRemembered = "ALL";
    if (!m_strClassName.empty())
        if (auto it = m_mapLastTab.find(m_strClassName); it != m_mapLastTab.end())
            strRemembered = it->second;

    // With the group disconnected, the click() further down only checks a button. Otherwise it
    // would run FilterTabChanged, which writes the remembered tab and rebuilds the rows in the
    // middle of this method.
    disconnect(m_pTabGroup, &QButtonGroup::idClicked, this, &CPropertyBar::FilterTabChanged);
    m_vTabs.clear();
    for (QAbstractButton* pButton : m_pTabGroup->buttons())
    {
        m_pTabGroup->removeButton(pButton);
        m_pTabLayout->removeWidget(pButton);
        delete pButton;
    }
    m_setFavoriteNames.clear();
    m_strFavoritesFilter.clear();

    if (!m_vObjects.empty())
    {
        EyePropertyContainer* pFirst = m_vObjects.front();
        if (CGrovixBaseObject* pObject = dynamic_cast<CGrovixBaseObject*>(pFirst))
            pObject->GetPropertyTabs(m_vTabs, nullptr);
        const std::string strList = m_fnFavorites ? m_fnFavorites(pFirst->GetClassName()) : std::string();
        const std::vector<std::string> vNames = SplitNames(strList);
        if (!vNames.empty())
        {
            // The favourites tab matches its names exactly; as a pattern each name is escaped, so that
            // a name with "(" or "+" neither breaks the pattern nor matches other names.
            SPropertyTab sFavorites;
            sFavorites.m_strTabName = "Favorites";
            for (const std::string& strName : vNames)
            {
                m_setFavoriteNames.insert(strName);
                sFavorites.m_strFilter +=
                    (sFavorites.m_strFilter.empty() ? "" : "|") +
                    QRegularExpression::escape(QString::fromStdString(strName)).toStdString();
            }
            // PassesFilter recognises the favourites tab by comparing the active filter with this
            // copy, so both must stay the same text.
            m_strFavoritesFilter = sFavorites.m_strFilter;
            m_vTabs.push_back(sFavorites);
        }
    }

    const int nMode = g_pSysApp != nullptr ? g_pSysApp->GetEditMode() : 0;
    m_pGeneratorButton->setChecked(nMode == 0);
    m_pNodeButton->setChecked(nMode == 1);
    m_pFreehandButton->setChecked(nMode == 2);

    if (nMode == 2 || m_vTabs.empty())
    {
        // With the filter area hidden the user could neither see nor clear a filter, so none is
        // left active.
        m_pFilterArea->hide();
        m_strFilter.clear();
        m_strCurrentTab.clear();
    }
    else
    {
        auto makeButton = [&](const QString& strText, const QString& strIcon, const QString& strTip, int nId)
        {
            QPushButton* pButton = new QPushButton(strText, m_pFilterArea);
            if (!strIcon.isEmpty())
                pButton->setIcon(QIcon(strIcon));
            pButton->setToolTip(strTip);
            pButton->setCheckable(true);
            pButton->setFixedHeight(16);
            pButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            pButton->setObjectName("FilterButton");
            m_pTabGroup->addButton(pButton, nId);
            m_pTabLayout->addWidget(pButton);
            return pButton;
        };
        // Button id 0 is " All " and id k + 1 is m_vTabs[k]; FilterTabChanged and ShowProperty
        // count on this numbering.
        QPushButton* pChosen = makeButton(" All ", QString(), QString(), 0);
        m_strFilter.clear();
        m_strCurrentTab.clear();
        for (size_t k = 0; k < m_vTabs.size(); ++k)
        {
            const SPropertyTab& rTab = m_vTabs[k];
            QPushButton* pButton =
                makeButton(QString::fromStdString(rTab.m_strTabName), QString::fromStdString(rTab.m_strIcon),
                           QString::fromStdString(rTab.m_strToolTip), static_cast<int>(k) + 1);
            if (rTab.m_strTabName == strRemembered)
            {
                pChosen = pButton;
                m_strFilter = rTab.m_strFilter;
                m_strCurrentTab = rTab.m_strTabName;
            }
        }
        pChosen->click();
    }
    m_pFilterString->setText(QString::fromStdString(m_strFilter));
    connect(m_pTabGroup, &QButtonGroup::idClicked, this, &CPropertyBar::FilterTabChanged);
}

bool CPropertyBar::PassesFilter(const std::string& strKey, const QRegExp& cPattern) const
{
    if (m_strFilter.empty())
        return true;
    // The favourites tab shows its names and nothing else ("Skin:Radius" does not bring in
    // "Skin:Radius scale").
    if (!m_strFavoritesFilter.empty() && m_strFilter == m_strFavoritesFilter)
        return m_setFavoriteNames.count(strKey) != 0;
    // A key written out in the filter passes without the pattern, even where its characters mean
    // something in a pattern. The filter "Skin:Size (cm)" lets that very key through here, though
    // as a pattern it would look for "Skin:Size cm".
    if (m_strFilter.find(strKey) != std::string::npos)
        return true;
    return cPattern.isValid() && cPattern.indexIn(QString::fromStdString(strKey)) >= 0;
}

void CPropertyBar::FilterTabChanged(int iIndex)
{

    // Ids outside the strip are treated like " All ". With three tabs, id 3 selects m_vTabs[2] and
    // id 4 clears the filter.
    if (iIndex <= 0 || iIndex > static_cast<int>(m_vTabs.size()))
    {
        m_mapLastTab[m_strClassName] = "ALL";
        m_strFilter.clear();
        m_strCurrentTab.clear();
    }
    else
    {
        const SPropertyTab& rTab = m_vTabs[iIndex - 1];
        m_mapLastTab[m_strClassName] = rTab.m_strTabName;
        m_strFilter = rTab.m_strFilter;
        m_strCurrentTab = rTab.m_strTabName;
    }
    m_pFilterString->setText(QString::fromStdString(m_strFilter));
    m_pToolbox->ScrollToItem(nullptr, false);
    RebuildRows();
}

void CPropertyBar::SlotFilterChanged(QString strText)
{
    // Typed text belongs to no tab, so " All " is checked instead. Unlike click(), setChecked()
    // does not emit clicked, so FilterTabChanged does not run and wipe the text; blocking the
    // group also holds back its toggle signals.
    if (QAbstractButton* pAll = m_pTabGroup->button(0))
    {
        const bool bBlocked = m_pTabGroup->blockSignals(true);
        pAll->setChecked(true);
        m_pTabGroup->blockSignals(bBlocked);
    }
    m_mapLastTab[m_strClassName] = "ALL";
    m_strCurrentTab.clear();
    m_strFilter = strText.toStdString();
    m_pToolbox->ScrollToItem(nullptr, false);
    RebuildRows();
}

void CPropertyBar::ClearFilter()
{
    if (QAbstractButton* pAll = m_pTabGroup->button(0))
        pAll->click();
    m_mapLastTab[m_strClassName] = "ALL";
    m_strCurrentTab.clear();
    m_pFilterString->clear();
    m_strFilter.clear();
    RebuildRows();
}

void CPropertyBar::ApplyFilterText(const std::string& strText)
{
    // The chosen and remembered tabs are left alone, so this filter lasts only until a tab is
    // clicked, a search is made or the strip is rebuilt, each of which sets m_strFilter again.
    m_strFilter = strText;
    m_pToolbox->ScrollToItem(nullptr, false);
    RebuildRows();
}

void CPropertyBar::ShowProperty(const std::string& strName)
{
    if (strName.empty())
    {
        // An empty name only removes the highlight; m_strShownProperty keeps the last name shown.
        m_pToolbox->m_pHighlighted = nullptr;
        m_pToolbox->viewport()->update();
        return;
    }
    // The tabs are visited in order and every matching one is chosen, so the last match stays chosen.
    if (strName != m_strShownProperty && !m_pTabGroup->buttons().isEmpty() &&
        strName.find("Reserved:") == std::string::npos)
    {
        // Reached only for a name other than the last one shown, so repeated reveals of one
        // property do not pull the user off a tab chosen since. Each click runs FilterTabChanged,
        // which changes m_strFilter and rebuilds the rows before the next pass.
        for (size_t k = 0; k < m_vTabs.size(); ++k)
        {
            const QRegExp cPattern(QString::fromStdString(m_vTabs[k].m_strFilter), Qt::CaseSensitive);
            if (m_strFilter.empty() || cPattern.indexIn(QString::fromStdString(strName)) >= 0)
                if (QAbstractButton* pButton = m_pTabGroup->button(static_cast<int>(k) + 1))
                    pButton->click();
        }
    }
    m_pToolbox->ShowRow(QString::fromStdString(strName));
    m_strShownProperty = strName;
}

void CPropertyBar::RefreshFavorites()
{
    // A copy, because SetObjects takes a reference and would otherwise be handed the very member
    // it is there to set.
    const std::vector<EyePropertyContainer*> vObjects = m_vObjects;
    // A class without favourites left cannot stay on its favourites tab.
    if (m_strCurrentTab == "Favorites")
    {
        const std::string strList = (m_fnFavorites && !vObjects.empty())
                                        ? m_fnFavorites(vObjects.front()->GetClassName())
                                        : std::string();
        if (strList.empty())
        {
            m_pFilterString->clear();
            m_strFilter.clear();
            m_strCurrentTab.clear();
        }
    }
    SetObjects(vObjects, true);
}
