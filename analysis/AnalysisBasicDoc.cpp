#include "analysis/AnalysisBasicDoc.h"
