// The context menu of the video and its display commands.
#include "video/AVIView.h"
