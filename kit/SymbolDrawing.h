#pragma once

#include "kit/Symbols.h"

class QPainter;

// Draws a symbol that the icon theme lacks into a 24 × 24 box in the painter's
// current pen colour; parts cut out of a filled shape are cleared. False when
// the symbol has no drawing of its own.
bool drawSymbol(QPainter& painter, Symbol symbol);
