#pragma once

#include <QFlags>

// How a grid cell is painted: selected, holding the focus, in the fixed area.
enum class TGridDrawState
{
    gdSelected = 0x1,
    gdFocused = 0x2,
    gdFixed = 0x4,
};
Q_DECLARE_FLAGS(TGridDrawStates, TGridDrawState)
Q_DECLARE_OPERATORS_FOR_FLAGS(TGridDrawStates)
