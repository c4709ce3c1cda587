// Mouse, reticle, zoom region and the video's magnifier windows.
#include "video/AVIView.h"

void CAVIView::OnSelectZoomRegion() {}

void CAVIView::MoveZoomRegion(QPoint) {}

void CAVIView::RedrawMagnifiers() {}
