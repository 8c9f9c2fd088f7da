#pragma once
// A dialog built from a form class: the form's widgets are set up on the dialog at construction and
// stay reachable through m_sForm.

#include <QDialog>

template <class TForm>
class InputDialog : public QDialog
{
  public:
    explicit InputDialog(QWidget* pParent = nullptr, Qt::WindowFlags eFlags = Qt::WindowFlags())
        : QDialog(pParent, eFlags)
    {
        m_sForm.setupUi(this);
    }

    TForm m_sForm;
};
