/*
 * Stores a node's name and parent; derived classes fill the values.
 */
#include "binding/TLayerAndComps.h"

TLayerAndComps::TLayerAndComps(TLayerAndComps* aParent, const QString& aNameOfRecord)
    : FNameOfRecord(aNameOfRecord), FParent(aParent)
{
}

TLayerAndComps::~TLayerAndComps() = default;
