#pragma once
// What the camera implementations share beyond the abstract camera: the colour matrix as nine
// floats handed to and taken from the colour library, and the lock file that keeps a second user
// off a camera.
#include "video/ColorLib.h"

#include <QString>

namespace camshared {

colorlib::Matrix MatrixOf(const float* m);
void ToRows(const float* m, float r[3], float g[3], float b[3]);
void ToRows(const colorlib::Matrix& m, float r[3], float g[3], float b[3]);
void FromRows(const float r[3], const float g[3], const float b[3], float* m);
// Under the colour library's lock: m with a white balance from three levels, or with its channels
// scaled by (1 + percent / 100); m and the rows receive the result.
void GrayBalance(float* m, int red, int green, int blue, float r[3], float g[3], float b[3]);
void AdjustChannels(float* m, int red, int green, int blue, float r[3], float g[3], float b[3]);

// An exclusive lock on a camera's file (0600, in a folder only this user may enter), held in this
// process or another until released.
class CameraLockFile {
public:
    enum class Result { Ok, Taken, Failed };
    CameraLockFile() = default;
    ~CameraLockFile() { Release(); }
    CameraLockFile(const CameraLockFile&) = delete;
    CameraLockFile& operator=(const CameraLockFile&) = delete;
    Result Acquire(const QString& path);
    void Release();

private:
    int m_fd = -1;
};

} // namespace camshared
