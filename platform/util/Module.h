#pragma once
// Code that alone needs a large library (sound output, image processing, workbook files) is built
// as a module of its own, bin/lib<name>.so, and loaded here on its first use: a start of the program
// loads none of those libraries. A module exports one C function, which makes the implementation of
// an interface of the layer that uses it.
#include <QString>

namespace fw {

// The exported function `symbol` of module `name` (without "lib" and ".so"), the module loaded by
// the first call and kept; null, with the reason for the user in *error, when the module or the
// function cannot be found. Thread-safe.
void* moduleFunction(const char* name, const char* symbol, QString* error);

} // namespace fw
