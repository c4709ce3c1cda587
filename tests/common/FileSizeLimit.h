#pragma once
// A nearly full disk for the writes of one step: files may not grow past the given size while f runs,
// and what would go further is refused, as a full disk refuses it.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

template <class F>
void withFileSizeLimit(rlim_t bytes, F f)
{
    rlimit previous {};
    getrlimit(RLIMIT_FSIZE, &previous);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = bytes;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    f();
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
}
