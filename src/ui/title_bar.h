#pragma once
// The title bar of the design: the caption only.
class QWidget;

namespace langset {

// Qt tells an X11 window manager only which functions the window offers
// (_MOTIF_WM_HINTS functions); managers that read the hint then still draw an
// icon and minimise, maximise and close boxes. This adds the decorations:
// title and border only. Does nothing off X11. Call it once the window is shown.
void ShowCaptionOnly(QWidget* window);

}  // namespace langset
