#pragma once
// Finding an entry of a list that holds each entry once.

#include <vector>

// The entry equal to value, looked for from both ends of the list at once; end() when there is none.
// Entries are often taken off at one end or the other (the oldest nodes when a tree thins out, the
// newest when a subtree is deleted), and each is then found in a few steps instead of after the whole
// list.
template <typename T, typename TValue>
typename std::vector<T>::iterator FindFromBothEnds(std::vector<T>& vList, const TValue& value)
{
    auto itFront = vList.begin();
    auto itBack = vList.end();
    while (itFront < itBack)
    {
        if (*itFront == value)
            return itFront;
        --itBack;
        if (*itBack == value)
            return itBack;
        ++itFront;
    }
    return vList.end();
}
