#pragma once
// A receiver of colour notifications for the picker tests: remembers every colour it was given.
#include <QColor>
#include <QObject>
#include <vector>

class CColorReceiver : public QObject
{
    Q_OBJECT

  public:
    std::vector<QColor> m_vColors;

  public slots:
    void Receive(QColor cColor) { m_vColors.push_back(cColor); }
};
