#pragma once
// Single JPEG frames for image sequences: the format of a file, its pixels as a bottom-up frame
// with rows padded to 4 bytes (grey, or blue-green-red), and frames written as JPEG files with the
// player's comment and no chroma subsampling. A damaged file makes a call answer false; nothing
// here shows a message (the callers report).
#include "platform/avi/BitmapInfo.h"
#include "tavro/Version.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// The comment every written frame carries (a COM marker, without a terminating zero).
inline constexpr char kJpegComment[] = "Tavro Player " TAVRO_VERSION " / Brevan, Inc.";

// Fills a 40-byte frame header: positive height (bottom-up), bit count 8 x channels, image size 0,
// 256 colours for grey. Grey and three-channel colour files only.
bool ReadJpegParams(const QString& path, BitmapInfoHeader& header);
bool ReadJpegParamsFromMemory(const uint8_t* data, size_t size, BitmapInfoHeader& header);

// Decodes into `pixels`, which must hold padded row bytes x height (false otherwise).
bool ReadJpegImage(const QString& path, void* pixels, int64_t pixelBytes);
bool ReadJpegImageFromMemory(const uint8_t* data, size_t size, void* pixels, int64_t pixelBytes);

// Encodes a frame of 8 (grey), 24 or 32 bits (the fourth byte is dropped) with the given quality
// (1..100). Rows are bottom-up for a positive header height, top-down for a negative one. The file
// is replaced only when the whole image was written.
bool WriteJpegImage(const QString& path, const BitmapInfoHeader& header, const void* pixels, int quality);
bool EncodeJpegImage(const BitmapInfoHeader& header, const void* pixels, int quality, QByteArray& out);
