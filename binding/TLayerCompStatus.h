#pragma once

// Kept on a layer for the layer's owner; the binding itself never reads it.
enum TLayerCompStatus
{
    stActive = 0,
    stNew = 1,
    stDeleted = 2
};
