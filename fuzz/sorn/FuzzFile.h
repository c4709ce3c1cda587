/*
 * Writes each fuzz input over one temporary file, created once per process by mkstemp, and returns
 * that file's path for readers that only open by name.
 */
#pragma once
// The fuzzer's bytes as a file the library opens by name.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

inline std::string fuzzFile(const std::uint8_t* data, std::size_t size, const char* stem)
{
    static std::string path;
    if (path.empty()) {
        std::string pattern = std::string("/tmp/") + stem + "_XXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd >= 0)
            close(fd);
        path = pattern;
    }
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        // An empty input skips the write, so opening with "wb" leaves the file truncated to zero
        // bytes.
        if (size)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}
