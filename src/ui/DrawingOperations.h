#pragma once
// The shape drawing operations that a device context carries out and a
// canvas hands on to its device context, listed once as
// X(Name, Parameters, Arguments) so both declare the same set and the canvas
// forwards each alike. GDI rules hold: lines leave out their last pixel,
// rectangles and ellipses exclude their right and bottom edges, a clear pen
// makes filled shapes one pixel smaller. FillRect uses the brush only, no
// pen; FrameRect draws a one-pixel frame in the brush colour; DrawFocusRect
// draws a dotted frame by inversion, so drawing it twice removes it.
// FloodFill fills the area around (x, y): fsSurface while pixels have
// `color`, fsBorder up to pixels of `color` (image devices only).
#include <vector>

#include "ui/Colors.h"
#include "ui/DrawAttributes.h"
#include "ui/Geometry.h"

#define QM_DRAWING_OPERATIONS(X)                                                                               \
    X(LineTo, (int x, int y), (x, y))                                                                          \
    X(Rectangle, (int x1, int y1, int x2, int y2), (x1, y1, x2, y2))                                           \
    X(Ellipse, (int x1, int y1, int x2, int y2), (x1, y1, x2, y2))                                             \
    X(RoundRect, (int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight),                          \
      (x1, y1, x2, y2, cornerWidth, cornerHeight))                                                             \
    X(Arc, (int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4), (x1, y1, x2, y2, x3, y3, x4, y4)) \
    X(Chord, (int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4),                                 \
      (x1, y1, x2, y2, x3, y3, x4, y4))                                                                        \
    X(Pie, (int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4), (x1, y1, x2, y2, x3, y3, x4, y4)) \
    X(Polygon, (const std::vector<TPoint>& points), (points))                                                  \
    X(FillRect, (const TRect& r), (r))                                                                         \
    X(FrameRect, (const TRect& r), (r))                                                                        \
    X(DrawFocusRect, (const TRect& r), (r))                                                                    \
    X(FloodFill, (int x, int y, TColor color, TFillStyle style), (x, y, color, style))

#define QM_DECLARE_DRAWING_OPERATION(Name, Parameters, Arguments) void Name Parameters;
