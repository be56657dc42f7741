#include "viewer/ops/WindowTable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>
#if defined(__x86_64__) && defined(__GNUC__)
#if !defined(__clang__)
// GCC 12 takes the deliberately undefined start of its own widening intrinsics for an uninitialised value.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#define TV_GATHER 1
#endif

namespace {

struct Table {
    int typeLowest = 0, typeHighest = -1;
    double level = 0, width = 0;
    bool invert = false;
    unsigned lastUse = 0;
    std::vector<QRgb> pixels;

    bool is(int lowest, int highest, double l, double w, bool inv) const
    {
        return typeLowest == lowest && typeHighest == highest && level == l && width == w && invert == inv;
    }
};

QRgb greyPixel(int level)
{
    return 0xff000000u | (uint(level) * 0x010101u);
}

void fill(Table& table)
{
    // Values up to the window's lower border are the low end, above its upper border the high end, and the ramp
    // between truncates as the toolkit does; MONOCHROME1 swaps the ends.
    const double width1 = std::max(1.0, table.width) - 1;
    const double leftBorder = table.level - 0.5 - width1 / 2, rightBorder = table.level - 0.5 + width1 / 2;
    const double low = table.invert ? 255 : 0, high = table.invert ? 0 : 255;
    const double range = high - low;
    const double offset = width1 == 0 ? 0 : high - ((table.level - 0.5) / width1 + 0.5) * range;
    const double gradient = width1 == 0 ? 0 : range / width1;

    const int lowest = table.typeLowest, highest = table.typeHighest;
    const int rampStart = int(std::clamp(std::floor(leftBorder) + 1, double(lowest), highest + 1.0));
    const int rampEnd = int(std::clamp(std::floor(rightBorder) + 1, double(rampStart), highest + 1.0));
    table.pixels.resize(size_t(highest - lowest + 1));
    QRgb* const at = table.pixels.data() - lowest;
    std::fill(at + lowest, at + rampStart, greyPixel(int(low)));
    for (int value = rampStart; value < rampEnd; ++value)
        at[value] = greyPixel(int(std::clamp(offset + value * gradient, 0.0, 255.0)));
    std::fill(at + rampEnd, at + highest + 1, greyPixel(int(high)));
}

}

const QRgb* windowTable(int typeLowest, int typeHighest, double level, double width, bool invert)
{
    static std::array<Table, 4> kept;
    static unsigned uses = 0;
    ++uses;
    auto found = std::find_if(
        kept.begin(), kept.end(), [&](const Table& t) { return t.is(typeLowest, typeHighest, level, width, invert); });
    if (found == kept.end()) {
        found = std::min_element(
            kept.begin(), kept.end(), [](const Table& a, const Table& b) { return a.lastUse < b.lastUse; });
        *found = Table {typeLowest, typeHighest, level, width, invert, 0, std::move(found->pixels)};
        fill(*found);
    }
    found->lastUse = uses;
    return found->pixels.data() - typeLowest;
}

namespace {

template <class T> void mapEach(const T* values, int count, const QRgb* table, QRgb* out)
{
    for (int i = 0; i < count; ++i)
        out[i] = table[values[i]];
}

#ifdef TV_GATHER
// Eight values widened to 32-bit indexes, signed or not as their type.
template <class T> __attribute__((target("avx2"))) inline __m256i eightIndexes(const T* values)
{
    if constexpr (std::is_same_v<T, std::uint8_t>)
        return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(values)));
    else if constexpr (std::is_same_v<T, std::int8_t>)
        return _mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(values)));
    else if constexpr (std::is_same_v<T, std::uint16_t>)
        return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(values)));
    else
        return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(values)));
}

// Table entries fetched eight or sixteen at once: about twice the pixels per second of one by one.
template <class T>
__attribute__((target("avx2"))) void mapGathered8(const T* values, int count, const QRgb* table, QRgb* out)
{
    const auto* entries = reinterpret_cast<const int*>(table);
    int i = 0;
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(out + i), _mm256_i32gather_epi32(entries, eightIndexes(values + i), 4));
    mapEach(values + i, count - i, table, out + i);
}

// Sixteen values widened to 32-bit indexes.
template <class T> __attribute__((target("avx512f"))) inline __m512i sixteenIndexes(const T* values)
{
    if constexpr (std::is_same_v<T, std::uint8_t>)
        return _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(values)));
    else if constexpr (std::is_same_v<T, std::int8_t>)
        return _mm512_cvtepi8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(values)));
    else if constexpr (std::is_same_v<T, std::uint16_t>)
        return _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(values)));
    else
        return _mm512_cvtepi16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(values)));
}

template <class T>
__attribute__((target("avx512f"))) void mapGathered16(const T* values, int count, const QRgb* table, QRgb* out)
{
    int i = 0;
    for (; i + 16 <= count; i += 16)
        _mm512_storeu_si512(out + i, _mm512_i32gather_epi32(sixteenIndexes(values + i), table, 4));
    mapEach(values + i, count - i, table, out + i);
}
#endif

template <class T> void map(const T* values, int count, const QRgb* table, QRgb* out)
{
#ifdef TV_GATHER
    static const int lanes = __builtin_cpu_supports("avx512f") ? 16 : __builtin_cpu_supports("avx2") ? 8 : 1;
    if (lanes == 16)
        return mapGathered16(values, count, table, out);
    if (lanes == 8)
        return mapGathered8(values, count, table, out);
#endif
    mapEach(values, count, table, out);
}

}

void mapThroughTable(const std::uint8_t* values, int count, const QRgb* table, QRgb* out)
{
    map(values, count, table, out);
}

void mapThroughTable(const std::int8_t* values, int count, const QRgb* table, QRgb* out)
{
    map(values, count, table, out);
}

void mapThroughTable(const std::uint16_t* values, int count, const QRgb* table, QRgb* out)
{
    map(values, count, table, out);
}

void mapThroughTable(const std::int16_t* values, int count, const QRgb* table, QRgb* out)
{
    map(values, count, table, out);
}
