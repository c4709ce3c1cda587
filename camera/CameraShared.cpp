/*
 * Converts the colour matrix between nine row-major floats, the colour library's Matrix and three
 * row arrays, runs white balance and channel scaling through the library, and keeps a camera's
 * lock file. GrayBalance and AdjustChannels each load m into a guarded library instance, apply the
 * change, then write the result into both the rows and m. CameraLockFile keeps one descriptor, and
 * Acquire releases any held one first, so a second Acquire moves the lock to the new path.
 */
#include "camera/CameraShared.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace camshared {

colorlib::Matrix MatrixOf(const float* m)
{
    colorlib::Matrix out;
    for (int i = 0; i < 9; ++i)
        out[size_t(i / 3)][size_t(i % 3)] = m[i];
    return out;
}

void ToRows(const float* m, float r[3], float g[3], float b[3])
{
    // r takes m[0..2], g takes m[3..5] and b takes m[6..8].
    for (int i = 0; i < 3; ++i) {
        r[i] = m[i];
        g[i] = m[3 + i];
        b[i] = m[6 + i];
    }
}

void ToRows(const colorlib::Matrix& m, float r[3], float g[3], float b[3])
{
    for (int i = 0; i < 3; ++i) {
        r[i] = m[0][size_t(i)];
        g[i] = m[1][size_t(i)];
        b[i] = m[2][size_t(i)];
    }
}

void FromRows(const float r[3], const float g[3], const float b[3], float* m)
{
    for (int i = 0; i < 3; ++i) {
        m[i] = r[i];
        m[3 + i] = g[i];
        m[6 + i] = b[i];
    }
}

void GrayBalance(float* m, int red, int green, int blue, float r[3], float g[3], float b[3])
{
    colorlib::ColorLibGuard lib;
    lib->SetColorMatrix(MatrixOf(m));
    lib->SetWhiteBalance(red, green, blue);
    // The white balance result is read from the user matrix, while AdjustChannels reads the colour
    // matrix back.
    ToRows(lib->GetUserMatrix(), r, g, b);
    FromRows(r, g, b, m);
}

void AdjustChannels(float* m, int red, int green, int blue, float r[3], float g[3], float b[3])
{
    colorlib::ColorLibGuard lib;
    lib->SetColorMatrix(MatrixOf(m));
    // Percent to fraction: 25 becomes 0.25.
    lib->AdjustChannels(red * 0.01f, green * 0.01f, blue * 0.01f);
    ToRows(lib->GetColorMatrix(), r, g, b);
    FromRows(r, g, b, m);
}

CameraLockFile::Result CameraLockFile::Acquire(const QString& path)
{
    Release();
    const QString folder = QFileInfo(path).absolutePath();
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    // O_CLOEXEC keeps the descriptor, and with it the lock, from passing into a program this
    // process runs.
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return Result::Failed;
    // Per open file: a second open of the same file in this process is refused as well.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        // The descriptor is closed when another holder has the lock, so a refused Acquire leaves
        // nothing held.
        Release();
        return Result::Taken;
    }
    return Result::Ok;
}

void CameraLockFile::Release()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        // -1 marks no file, so a second Release or the destructor's does nothing.
        m_fd = -1;
    }
}

} // namespace camshared
