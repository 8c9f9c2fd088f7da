// The growth wizard's form: the style group with its two explanations, the note about batched leaves
// and the OK / Cancel buttons.
#include "editors/GrowthWizardDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

// Builds the form in code and keeps pointers to just the two radio buttons, since the choice is
// read from them later. The other widgets and layouts need no cleanup: Qt's parent ownership ties
// them to the dialog or to one of its groups.
CGrowthWizardDialog::CGrowthWizardDialog(QWidget* pParent)
    : QDialog(pParent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    setObjectName("CGrowthWizardDialog");
    setWindowTitle("Growth Wizard");
    resize(400, 245);
    QVBoxLayout* pLayout = new QVBoxLayout(this);
    pLayout->setObjectName("verticalLayout_3");
    pLayout->setSpacing(5);
    pLayout->setContentsMargins(5, 5, 5, 5);

    QGroupBox* pStyle = new QGroupBox("Style", this);
    pStyle->setObjectName("groupBox");
    QGridLayout* pGrid = new QGridLayout(pStyle);
    pGrid->setObjectName("gridLayout");
    pGrid->setHorizontalSpacing(6);
    pGrid->setVerticalSpacing(3);
    pGrid->setContentsMargins(6, 0, 6, 0);
    // The column of explanations takes the spare width, so the wrapped texts widen with the dialog
    // while the buttons keep their size.
    pGrid->setColumnStretch(1, 1);
    // Both radio buttons have pStyle as parent, which makes Qt treat them as exclusive: checking
    // one clears the other. With different parents both could be on.
    m_pwGrow = new QRadioButton("Grow", pStyle);
    m_pwGrow->setObjectName("m_pwGrow");
    m_pwGrow->setChecked(true);
    QLabel* pGrowText =
        new QLabel("The model will develop into its final form gradually with branches and leaves "
                   "beginning to grow once their parents have started growing.",
                   pStyle);
    pGrowText->setObjectName("label");
    pGrowText->setWordWrap(true);
    m_pwReveal = new QRadioButton("Reveal  ", pStyle);
    m_pwReveal->setObjectName("m_pwReveal");
    QLabel* pRevealText =
        new QLabel("The model will appear to be traced out into its final form.  This style is "
                   "commonly used when branches grow around meshes (e.g., vines on a trellis).",
                   pStyle);
    pRevealText->setObjectName("label_2");
    pRevealText->setWordWrap(true);
    pGrid->addWidget(m_pwGrow, 0, 0);
    pGrid->addWidget(pGrowText, 0, 1);
    pGrid->addWidget(m_pwReveal, 2, 0);
    pGrid->addWidget(pRevealText, 2, 1);
    // Stretch 1 sends extra height to this group; the note and the button row are added without
    // stretch.
    pLayout->addWidget(pStyle, 1);

    QGroupBox* pNote = new QGroupBox("Note", this);
    pNote->setObjectName("groupBox_2");
    QVBoxLayout* pNoteLayout = new QVBoxLayout(pNote);
    pNoteLayout->setObjectName("verticalLayout_2");
    QLabel* pNoteText =
        new QLabel("\"Batched Leaf\" generators will be converted to \"Leaf Mesh\" generators.  This "
                   "may result in slight changes to the model and all node edits on these "
                   "generators will be lost.",
                   pNote);
    pNoteText->setObjectName("label_3");
    pNoteText->setWordWrap(true);
    pNoteLayout->addWidget(pNoteText);
    pLayout->addWidget(pNote);

    QDialogButtonBox* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pButtons->setObjectName("buttonBox");
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pLayout->addWidget(pButtons);
}

// Reads the live button, so it still answers after the dialog has closed, as long as the object
// exists. Cancel does not undo the choice, so a caller has to look at the dialog's result first.
bool CGrowthWizardDialog::IsReveal() const
{
    return m_pwReveal->isChecked();
}
