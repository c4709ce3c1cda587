// The launcher's font configuration thread alone in a process that, like the launcher, links Qt
// Core only: nothing else here asks fontconfig for its configuration. Prints "joined" once the
// thread is done; what fontconfig traces (FC_DEBUG) comes before it.
#include "platform/util/FontConfigWarmUp.h"

#include <cstdio>

int main()
{
    {
        const fw::FontConfigWarmUp warmUp;
    }
    std::printf("joined\n");
    return 0;
}
