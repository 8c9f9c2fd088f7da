#include "eye/NumberText.h"

std::string FormatNumberWithCommas(long long n)
{
    // Group the digits of the magnitude from the right; the sign stays in front. This keeps every
    // digit of counts of a billion or more, which a fixed millions/thousands/units split would drop.
    const bool bNegative = n < 0;
    const unsigned long long u =
        bNegative ? 0ull - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    const std::string strDigits = std::to_string(u);
    std::string strOut;
    strOut.reserve(strDigits.size() + strDigits.size() / 3 + 1);
    if (bNegative)
        strOut.push_back('-');
    for (size_t i = 0; i < strDigits.size(); ++i)
    {
        if (i > 0 && (strDigits.size() - i) % 3 == 0)
            strOut.push_back(',');
        strOut.push_back(strDigits[i]);
    }
    return strOut;
}
