#include "eye/EyeGuid.h"

#include <QUuid>

EyeGuid EyeGuid::CreateRandom()
{
    const QUuid uuid = QUuid::createUuid();
    EyeGuid guid;
    guid.m_uData1 = uuid.data1;
    guid.m_uData2 = uuid.data2;
    guid.m_uData3 = uuid.data3;
    for (int i = 0; i < 8; ++i)
        guid.m_aData4[i] = uuid.data4[i];
    return guid;
}
