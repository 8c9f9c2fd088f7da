#pragma once
// CFlowLayout: places its items left to right in rows and starts a new row when the next item would
// pass the right edge. A spacing of -1 takes the parent layout's spacing, else the style's default.

#include <QLayout>
#include <QList>
#include <QStyle>

class CFlowLayout : public QLayout
{
  public:
    CFlowLayout(QWidget* pParent, int nMargin, int nHSpacing, int nVSpacing);
    CFlowLayout(int nMargin, int nHSpacing, int nVSpacing);
    ~CFlowLayout() override;

    void addItem(QLayoutItem* pItem) override;
    int horizontalSpacing() const;
    int verticalSpacing() const;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int nWidth) const override;
    int count() const override;
    QLayoutItem* itemAt(int nIndex) const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rcArea) override;
    QSize sizeHint() const override;
    QLayoutItem* takeAt(int nIndex) override;

  private:
    // Lays the items out in rcArea (only measures with bTestOnly); answers the height used.
    int DoLayout(const QRect& rcArea, bool bTestOnly) const;
    int SmartSpacing(QStyle::PixelMetric ePixelMetric) const;

    QList<QLayoutItem*> m_lstItems;
    int m_nHSpacing;
    int m_nVSpacing;
};
