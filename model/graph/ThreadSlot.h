#pragma once
// A value of one OpenMP worker on a cache line of its own, so that workers writing their own slots of
// one array never share a line.

template <typename T> struct alignas(64) SThreadSlot
{
    SThreadSlot() = default;
    SThreadSlot(const T& value) : m_value(value) {}
    T m_value{};
};
