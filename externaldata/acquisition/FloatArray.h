#pragma once
// An array of samples handed between the board and the graphs: up to three dimensions, owned
// (copied from a caller's buffer) or viewing an array someone else keeps.
#include <array>
#include <span>
#include <vector>

class FloatArray {
public:
    FloatArray() = default;
    // Dimensions are the leading sizes of at least 1 (the first below 1 ends them); the buffer's
    // first element-count floats are copied.
    FloatArray(const float* buffer, int size1, int size2 = 0, int size3 = 0)
    {
        for (int s : {size1, size2, size3}) {
            if (s < 1)
                break;
            m_dims[size_t(m_dimCount++)] = s;
        }
        if (m_dimCount > 0 && buffer)
            m_owned.assign(buffer, buffer + GetElementCount());
        else if (m_dimCount > 0)
            m_owned.assign(size_t(GetElementCount()), 0.0f);
        m_view = m_owned;
    }
    // Views data kept by its owner, one dimension.
    static FloatArray Attach(std::span<float> data)
    {
        FloatArray a;
        a.m_dims[0] = int(data.size());
        a.m_dimCount = data.empty() ? 0 : 1;
        a.m_view = data;
        return a;
    }
    FloatArray(const FloatArray&) = delete;
    FloatArray& operator=(const FloatArray&) = delete;
    FloatArray(FloatArray&& o) noexcept { *this = std::move(o); }
    FloatArray& operator=(FloatArray&& o) noexcept
    {
        const bool owned = o.m_view.data() == o.m_owned.data();
        m_owned = std::move(o.m_owned);
        m_view = owned ? std::span<float>(m_owned) : o.m_view;
        m_dims = o.m_dims;
        m_dimCount = o.m_dimCount;
        o.Clear();
        return *this;
    }

    // Forgets the data; an owned array is released, a viewed one is left to its owner.
    void Clear()
    {
        m_owned.clear();
        m_view = {};
        m_dims = {};
        m_dimCount = 0;
    }
    bool owns() const { return !m_owned.empty() && m_view.data() == m_owned.data(); }
    int GetDimensionCount() const { return m_dimCount; }
    // 1-based dimension; 0 outside.
    int GetDimensionSize(int dimension) const
    {
        return dimension >= 1 && dimension <= m_dimCount ? m_dims[size_t(dimension - 1)] : 0;
    }
    // The product of the dimension sizes; 1 with none.
    long long GetElementCount() const
    {
        long long n = 1;
        for (int d = 0; d < m_dimCount; ++d)
            n *= m_dims[size_t(d)];
        return n;
    }
    static constexpr int GetElementSize() { return int(sizeof(float)); }
    std::span<float> AccessData() { return m_view; }
    std::span<const float> AccessData() const { return m_view; }

private:
    std::vector<float> m_owned;
    std::span<float> m_view;
    std::array<int, 3> m_dims{};
    int m_dimCount = 0;
};
