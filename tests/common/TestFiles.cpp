/*
 * Carries out the file helpers: the folder is removed on destruction unless the running test has
 * failed, and whole-file reads and writes throw std::runtime_error when they fail.
 */
#include "TestFiles.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <stdexcept>

TestDir::TestDir() { m_dir.setAutoRemove(true); }

TestDir::~TestDir()
{
    // Outside a running test this is null, and the folder is removed.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (info && info->result() && info->result()->Failed()) {
        m_dir.setAutoRemove(false);
        fprintf(stderr, "kept test folder %s\n", qPrintable(m_dir.path()));
    }
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return f.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A short write fails as an open failure does.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QByteArray hexBytes(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

QString OpenpyxlPython()
{
    // The system's python3 is preferred over the first one on PATH.
    const QString python = QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3")
                                                               : QStandardPaths::findExecutable("python3");
    // Empty when no python3 is found or importing openpyxl exits nonzero.
    return python.isEmpty() || QProcess::execute(python, {"-c", "import openpyxl"}) != 0 ? QString() : python;
}
