#pragma once
// Long work on analog data (exports and imports of large files) under the frame's one progress
// window, which the user can cancel.
#include <QString>

#include <functional>

class FrameLink;

// Answers false to cancel; percent runs 0..100.
using WorkStep = std::function<bool(int percent)>;

// Runs work under the progress window (caption, text). work gets the step to report with; the
// answer is work's. cancelled, when given, tells whether the user stopped it. Without a frame, or
// while the window serves other work, the work runs without it and cannot be cancelled.
bool RunWithProgress(FrameLink* frame, const QString& caption, const QString& text,
                     const std::function<bool(const WorkStep& step)>& work, bool* cancelled = nullptr);
