#pragma once
// Helpers for tests that work on files: a temporary folder kept only when the test failed, and
// whole-file reads and writes.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class TestDir {
public:
    TestDir();
    ~TestDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

QByteArray readAll(const QString& path);
void writeAll(const QString& path, const QByteArray& bytes);
// Bytes from a hex string such as "04 00 00 00 61"; spaces are ignored.
QByteArray hexBytes(const char* hex);
// python3 with openpyxl (the Debian package installs it for the system's python), the reader of
// workbooks we did not write; empty when there is none.
QString OpenpyxlPython();
