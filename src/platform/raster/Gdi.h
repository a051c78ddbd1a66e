// Everything the engine and dialogs draw with: colours, bitmaps, surfaces and
// the raster operations, under their usual GDI names.
#pragma once

#include "platform/raster/Bitmap.h"
#include "platform/raster/Colour.h"
#include "platform/raster/RasterOps.h"
#include "platform/raster/Surface.h"
