// The drawing half of the GDI subset on the X display, through FLTK: offscreen pixmaps for
// bitmaps, the drawing target of a device context, fills, text, copies and pixel reads.
// Without a display every drawing call does nothing and text is measured from the font size.
#pragma once

#include <functional>
#include <string>

#include "gdi_objects.h"

namespace zrt::ui::gdi::display {

bool Available();

// Pixmaps of bitmaps.
void EnsurePixmap(Bitmap& bitmap);  // with a display: makes the pixmap from the pixels
void FreePixmap(unsigned long pixmap);

// Runs draw with the DC's drawing target current and clipped, and the offset from the DC's
// logical coordinates (viewport origin included) to the target's pixels. False (draw not
// called) when the DC has no target now: no display, a window DC outside its painting.
bool Draw(DeviceContext& dc, const std::function<void(int dx, int dy)>& draw);

// Primitives, inside Draw only (target pixels). A clip narrows the current one.
void PushClip(int x, int y, int width, int height);
void PopClip();
void FillRect(int x, int y, int width, int height, COLORREF colour);
void CopyPixmap(unsigned long source, int sourceX, int sourceY, int width, int height, int x,
                int y);
// Draws one line of text with its baseline at y; angle in degrees (counter-clockwise).
void DrawString(const std::string& ansiText, int x, int y, COLORREF colour, int angle,
                bool underline);

// Text metrics of a font (also without a display: estimated from the size).
struct FontMetrics {
  int height;   // line height
  int ascent;
  int averageWidth;
};
void UseFont(const LOGFONTA& font);  // for the metrics and drawing calls that follow
FontMetrics Metrics();
int TextWidth(const std::string& ansiText);

// Pixels as shown: a point of the screen, or of a bitmap's pixmap. CLR_INVALID when out of
// range or without a display.
COLORREF ScreenPixel(int x, int y);
COLORREF PixmapPixel(const Bitmap& bitmap, int x, int y);

// The mouse cursor of the application's windows (FLTK cursor numbers).
void ShowCursorShape(int systemCursorId);

}  // namespace zrt::ui::gdi::display
