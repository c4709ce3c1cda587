#pragma once
// Comparing pictures drawn by the video's windows with pictures built from the rules.
#include <QImage>
#include <QString>

#include <string>

inline QRgb inverted(QRgb c) { return qRgb(255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c)); }

// First differing pixel, or "" when the pictures are equal.
inline std::string diff(const QImage& got, const QImage& want)
{
    if (got.size() != want.size())
        return "size differs";
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            if ((got.pixel(x, y) & 0xFFFFFF) != (want.pixel(x, y) & 0xFFFFFF))
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + ": got " +
                       QString::number(got.pixel(x, y) & 0xFFFFFF, 16).toStdString() + " want " +
                       QString::number(want.pixel(x, y) & 0xFFFFFF, 16).toStdString();
    return {};
}
