#pragma once
// CLineEditWithClear: a line edit with a clear button at its right end. While it holds text it is
// tinted light blue and shows the button; a click on the button empties it.

#include <QLineEdit>

class QToolButton;

class CLineEditWithClear : public QLineEdit
{
    Q_OBJECT

  public:
    explicit CLineEditWithClear(QWidget* pParent = nullptr);

    QToolButton* GetClearButton() const { return m_pClearButton; }

  public slots:
    // Empty text: no tint, button hidden; otherwise tinted, button shown.
    void UpdateCloseButton(const QString& strText);

  protected:
    void resizeEvent(QResizeEvent* pEvent) override;

  private:
    QToolButton* m_pClearButton = nullptr;
};
