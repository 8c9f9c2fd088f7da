/*
 * Pulls version triples out of a reply by splitting its text, without a JSON parser, and puts such
 * triples in order.
 */
#include "app/UpdateCheck.h"
#include <QRegularExpression>
#include <QStringList>

std::vector<TVersion> ReadReplyVersions(const QString& strReply)
{
    static const QRegularExpression s_cSeparators(R"([\{\}\,\:\"])");
    const QStringList astrTokens = strReply.split(s_cSeparators, Qt::SkipEmptyParts);
    std::vector<TVersion> vVersions;
    for (int i = 0; i + 1 < astrTokens.size(); ++i)
    {
        if (astrTokens[i] != "ver")
            continue;
        // Empty parts are kept so that later numbers hold their place: "9..1" reads as 9, 0, 1.
        const QStringList astrNumbers = astrTokens[i + 1].split('.', Qt::KeepEmptyParts);
        TVersion aVersion = {0, 0, 0};
        for (int j = 0; j < 3 && j < astrNumbers.size(); ++j)
        {
            bool bNumber = false;
            const int nValue = astrNumbers[j].toInt(&bNumber, 10);
            aVersion[size_t(j)] = bNumber ? nValue : 0;
        }
        vVersions.push_back(aVersion);
    }
    return vVersions;
}

bool IsNewerVersion(const TVersion& a, const TVersion& b)
{
    // The arrays compare number by number, so 9.10.0 is newer than 9.3.9; equal versions give
    // false.
    return a > b;
}

TVersion GetProgramVersion()
{
    return {9, 3, 0};
}
