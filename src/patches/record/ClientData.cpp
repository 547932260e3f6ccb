#include "ClientData.h"

int ClientData::getIndexFor (int type) const
{
    switch (type)
    {
        case 0:  return factoryIndex;
        case 1:  return masterIndex;
        case 2:  return favoriteIndex;
        case 3:
        case 7:  return setPatchIndex;
        case 5:  return favoriteHardwareIndex;
        case 6:  return rk4Index;
        default: return 0;
    }
}

bool ClientData::operator== (const ClientData& o) const
{
    return listType == o.listType && setIndex == o.setIndex && setPatchIndex == o.setPatchIndex
        && favoriteIndex == o.favoriteIndex && favoriteHardwareIndex == o.favoriteHardwareIndex
        && factoryIndex == o.factoryIndex && rk4Index == o.rk4Index && masterIndex == o.masterIndex
        && name == o.name;
}
