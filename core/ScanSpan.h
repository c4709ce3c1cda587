#pragma once
// A run of scans of a video's analog data: count scans from scan first.
struct ScanSpan {
    int first = 0;
    int count = 0;
};
