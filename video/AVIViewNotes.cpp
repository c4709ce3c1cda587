// The notes window of the video.
#include "video/AVIView.h"

void CAVIView::ShowNotesWindow() {}

void CAVIView::OpenNotesWindow(const QString&) {}

void CAVIView::RefreshNotesWindow() {}

void CAVIView::StoreNotesEdits() {}
