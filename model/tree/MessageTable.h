#pragma once
#include <cstdint>

// One entry of the generation message table. Nodes and generators raise a message by its position in
// the table; severity, list order and texts all come from here.
struct SMessageInfo
{
    int32_t m_nSeverity;          // 0 and 1 error, 2 warning, 3 note
    int32_t m_nSortOrder;         // messages are listed by ascending key, equal keys by position
    const char* m_strTitle;       // one line, the list entry
    const char* m_strDescription; // rich text (may hold <b>, <ul> and <li>)
};

// Positions 0 to 105 hold messages; position 106 is the empty entry a default message slot refers to.
constexpr int32_t c_nGenerationMessageCount = 107;
constexpr int32_t c_nEmptyGenerationMessage = 106;

// The entry at a position from 0 to 106, or null for any other position.
const SMessageInfo* GetGenerationMessage(int32_t nPosition);

// True when message a is listed before message b: lower sort key first, then lower position.
// Positions without an entry sort after every entry, by position.
bool GenerationMessageLess(int32_t nA, int32_t nB);
