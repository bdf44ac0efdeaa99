// The math types: vectors, planes, rotators, coordinate systems, matrices,
// boxes, colours, curves and the geometric tests, with the global GMath.
#pragma once

#include "core/XnMathBase.h"
#include "core/XnVector.h"
#include "core/XnColor.h"
#include "core/XnCoords.h"
#include "core/XnGeometry.h"
#include "core/XnInterpCurve.h"
