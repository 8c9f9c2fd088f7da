#include "app/PathHelpers.h"
#include <QDir>
#include <QFontMetrics>
#include <QString>

QString ElideTextMiddle(const QString& strText, int nMaxWidth, const QFontMetrics& cMetrics)
{
    if (cMetrics.horizontalAdvance(strText) <= nMaxWidth)
        return strText;

    // The middle character goes at once; then one character from the end of the left part and one from
    // the start of the right part in turn, until the joined text is narrower than the limit.
    const int nHalf = strText.length() / 2;
    QString strLeft = strText.left(nHalf);
    QString strRight = strText.mid(nHalf + 1);
    if (strLeft.isEmpty())
        return strText;
    const QString strEllipsis = QStringLiteral("...");
    while (!strRight.isEmpty())
    {
        strLeft.chop(1);
        QString strCandidate = strLeft + strEllipsis + strRight;
        if (cMetrics.horizontalAdvance(strCandidate) < nMaxWidth)
            return strCandidate;
        strRight.remove(0, 1);
        strCandidate = strLeft + strEllipsis + strRight;
        if (cMetrics.horizontalAdvance(strCandidate) < nMaxWidth)
            return strCandidate;
        if (strLeft.isEmpty())
            break;
    }
    return strText;
}
