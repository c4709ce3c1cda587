#pragma once
// One reference to an AVI stream or file, given back when the holder goes: every exit path of
// the code that holds it releases it, and no path releases it twice. Move-only; a holder that
// needs a second reference asks for one with share().
#include "platform/avi/AviFile.h"

#include <utility>

namespace avi {

template <class T, uint32_t (*AddRefFn)(T*), uint32_t (*ReleaseFn)(T*)>
class AviRef {
public:
    AviRef() = default;
    // Takes over the reference p came with (none for null).
    explicit AviRef(T* p) : m_p(p) {}
    // Adds a reference of its own to p.
    static AviRef share(T* p)
    {
        AddRefFn(p);
        return AviRef(p);
    }
    AviRef(AviRef&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    AviRef& operator=(AviRef&& other) noexcept
    {
        reset(std::exchange(other.m_p, nullptr));
        return *this;
    }
    AviRef(const AviRef&) = delete;
    AviRef& operator=(const AviRef&) = delete;
    ~AviRef() { reset(); }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    // Gives back the reference held, then holds p's.
    void reset(T* p = nullptr)
    {
        T* old = std::exchange(m_p, p);
        if (old)
            ReleaseFn(old);
    }
    // Hands the reference on to a caller that releases it.
    [[nodiscard]] T* release() { return std::exchange(m_p, nullptr); }
    // For the library calls that answer a new reference through an out parameter: what was held
    // is given back first.
    T** put()
    {
        reset();
        return &m_p;
    }

private:
    T* m_p = nullptr;
};

using StreamRef = AviRef<IAVIStream, &AVIStreamAddRef, &AVIStreamRelease>;
using FileRef = AviRef<AviFileObject, &AVIFileAddRef, &AVIFileRelease>;

} // namespace avi
