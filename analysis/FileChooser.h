#pragma once
// The open and save dialogs of the tracking windows, behind one call a test can replace.
#include "platform/widgets/FileDialogs.h"

#include <functional>

// The chosen path; empty on Cancel.
using FileChooser = std::function<QString(const FileRequest&)>;

// The program's file dialog over parent.
FileChooser DialogFileChooser(QWidget* parent);
