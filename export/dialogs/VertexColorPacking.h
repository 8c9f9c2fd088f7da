#pragma once
// CVertexColorPacking: the popup of the game export dialog that chooses the source of each vertex
// colour channel. Each of its four choices lists the same sources, by index: 0 "0.0", 1 "1.0",
// 2 "Red", 3 "Green", 4 "Blue", 5 "Blend", 6 "AO", 7 "Red * AO", 8 "Green * AO", 9 "Blue * AO".

#include <QFrame>

class QComboBox;

class CVertexColorPacking : public QFrame
{
    Q_OBJECT

  public:
    explicit CVertexColorPacking(QWidget* pParent);
    // Shows the popup with its top-left corner at the given screen point.
    void ShowAt(const QPoint& cScreen);

    QComboBox* m_pRed = nullptr;
    QComboBox* m_pGreen = nullptr;
    QComboBox* m_pBlue = nullptr;
    QComboBox* m_pAlpha = nullptr;
};

// The short name of a channel source in the dialog's button caption ("R", "G*AO" ...).
const char* VertexColorSourceShortName(int nSource);
