// tavro: a second start with files hands them to the running copy and ends at once. Only then is
// the program itself (widgets, codecs, image and vision libraries) loaded: a hand-over links
// nothing but Qt Core.
#include "platform/handover/Sender.h"
#include "platform/util/FontConfigWarmUp.h"
#include "platform/util/HugePageHeap.h"
#include "shell/StartOptions.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

namespace {

// The program module lives beside this executable, wherever the two were put.
std::string programModulePath()
{
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = n > 0 ? std::string(self, size_t(n)) : std::string();
    const size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? std::string(".") : dir.substr(0, slash);
    return dir + "/libtavro_program.so";
}

} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const tavro::StartOptions options = tavro::parseStartOptions(arguments);

    if (!options.files.isEmpty() && handover::sendFiles(options.absoluteFiles(), QStringLiteral("quarvel")))
        return 0;

    // Before the program's libraries and windows fill the heap.
    fw::preferHugePagesForHeap();
    // Beside the loading of the program's module and its application object.
    const fw::FontConfigWarmUp fonts;
    const std::string module = programModulePath();
    // Lazy: a start resolves only the calls into other libraries that it makes.
    void* program = dlopen(module.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!program) {
        std::fprintf(stderr, "tavro: cannot load %s: %s\n", module.c_str(), dlerror());
        return 1;
    }
    using Run = int (*)(int, char**);
    const auto run = reinterpret_cast<Run>(dlsym(program, "tavro_run"));
    if (!run) {
        std::fprintf(stderr, "tavro: %s has no program in it\n", module.c_str());
        return 1;
    }
    return run(argc, argv);
}
