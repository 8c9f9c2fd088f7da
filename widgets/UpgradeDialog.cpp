/*
 * Builds the whole form in the constructor and shows or hides the spine and leaf option groups by
 * the two flags. The getters keep no copy of the answers: they read the widgets at call time, so
 * the caller has to query them while the dialog object still exists. Accepting or rejecting leaves
 * the option widgets as they are, so the dialog result must be checked before the answers are
 * used.
 */
#include "widgets/UpgradeDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

UpgradeDialog::UpgradeDialog(bool bShowSpineOptions, bool bShowLeafOptions, QWidget* pParent)
    : QDialog(pParent)
{
    setObjectName("UpgradeDialog");
    setWindowTitle("Upgrade");
    setModal(true);
    QVBoxLayout* pLayout = new QVBoxLayout(this);

    QLabel* pIntro =
        new QLabel("Selected generators will be replaced with their equivalent, newer versions.", this);
    pIntro->setWordWrap(true);
    pLayout->addWidget(pIntro);
    QLabel* pWarning =
        new QLabel("<b>Warning:</b> the model will change. Node edits of the upgraded generators "
                   "are lost and the upgraded generators are randomized.",
                   this);
    pWarning->setWordWrap(true);
    pLayout->addWidget(pWarning);

    m_pSpineGroup = new QGroupBox("Spine Generators", this);
    QVBoxLayout* pSpine = new QVBoxLayout(m_pSpineGroup);
    m_pwCaps = new QCheckBox("Create caps", m_pSpineGroup);
    m_pwFronds = new QCheckBox("Create fronds", m_pSpineGroup);
    m_pwExtensions = new QCheckBox("Enable externsions (new feature)", m_pSpineGroup);
    // The three options start checked. Hiding the group does not change them, so their getters
    // return true when the user was not offered the choice.
    for (QCheckBox* pBox : {m_pwCaps, m_pwFronds, m_pwExtensions})
    {
        pBox->setChecked(true);
        pSpine->addWidget(pBox);
    }
    pLayout->addWidget(m_pSpineGroup);
    m_pSpineGroup->setVisible(bShowSpineOptions);

    m_pLeafGroup = new QGroupBox("Leaf Generators", this);
    QHBoxLayout* pLeaf = new QHBoxLayout(m_pLeafGroup);
    pLeaf->addWidget(new QLabel("Favor", m_pLeafGroup));
    m_pwLeaves = new QComboBox(m_pLeafGroup);
    m_pwLeaves->addItem("Faster computing");
    m_pwLeaves->addItem("Individual control & LOD");
    // Preselects the second entry, which also stands while the leaf group is hidden.
    // FavourIndividualLeaves() compares with index 1, so the order of the two addItem calls must
    // not change without it.
    m_pwLeaves->setCurrentIndex(1);
    pLeaf->addWidget(m_pwLeaves, 1);
    pLayout->addWidget(m_pLeafGroup);
    m_pLeafGroup->setVisible(bShowLeafOptions);

    QLabel* pPractice = new QLabel("Best practice: save a copy of the model before upgrading, then check the "
                                   "upgraded generators' settings.",
                                   this);
    pPractice->setWordWrap(true);
    pLayout->addWidget(pPractice);

    QDialogButtonBox* pButtons = new QDialogButtonBox(this);
    // The role, not the text, decides the signal: AcceptRole makes the box emit accepted,
    // RejectRole rejected.
    QPushButton* pUpgrade = pButtons->addButton("Upgrade now", QDialogButtonBox::AcceptRole);
    pButtons->addButton("Cancel", QDialogButtonBox::RejectRole);
    pUpgrade->setDefault(true);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pLayout->addWidget(pButtons);
}

bool UpgradeDialog::CreateCaps() const
{
    return m_pwCaps->isChecked();
}

bool UpgradeDialog::CreateFronds() const
{
    return m_pwFronds->isChecked();
}

bool UpgradeDialog::EnableExtensions() const
{
    return m_pwExtensions->isChecked();
}

bool UpgradeDialog::FavourIndividualLeaves() const
{
    return m_pwLeaves->currentIndex() == 1;
}
