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
    int i = 0;
    // Four entries fetched before any is stored: the fetches overlap.
    for (; i + 4 <= count; i += 4) {
        const QRgb a = table[values[i]], b = table[values[i + 1]], c = table[values[i + 2]], d = table[values[i + 3]];
        out[i] = a;
        out[i + 1] = b;
        out[i + 2] = c;
        out[i + 3] = d;
    }
    for (; i < count; ++i)
        out[i] = table[values[i]];
}

#ifdef TV_GATHER
// Eight byte values widened to 32-bit indexes, signed or not as their type.
template <class T> __attribute__((target("avx2"))) inline __m256i eightIndexes(const T* values)
{
    if constexpr (std::is_same_v<T, std::uint8_t>)
        return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(values)));
    else
        return _mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(values)));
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

// Sixteen byte values widened to 32-bit indexes.
template <class T> __attribute__((target("avx512f"))) inline __m512i sixteenIndexes(const T* values)
{
    if constexpr (std::is_same_v<T, std::uint8_t>)
        return _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(values)));
    else
        return _mm512_cvtepi8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(values)));
}

template <class T>
__attribute__((target("avx512f"))) void mapGathered16(const T* values, int count, const QRgb* table, QRgb* out)
{
    int i = 0;
    for (; i + 16 <= count; i += 16)
        _mm512_storeu_si512(out + i, _mm512_i32gather_epi32(sixteenIndexes(values + i), table, 4));
    mapEach(values + i, count - i, table, out + i);
}

// Which byte of 64 grey levels each byte of 16 screen pixels takes, per quarter of the 64: blue, green and red the
// pixel's own level (alpha is set apart).
struct Spread {
    alignas(64) std::uint8_t bytes[4][64];
    Spread()
    {
        for (int quarter = 0; quarter < 4; ++quarter)
            for (int i = 0; i < 64; ++i)
                bytes[quarter][i] = std::uint8_t(quarter * 16 + i / 4);
    }
};

// A byte type's rectangle through its grey table: each value's level looked up 64 at a time among the 256 of the
// type, then spread to screen pixels; several times the pixels per second of fetching table entries.
template <class T>
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void mapBytes(
    const T* values, int stride, QSize size, const QRgb* table, QRgb* out, int outStride)
{
    alignas(64) std::uint8_t levelOf[256];
    for (int byte = 0; byte < 256; ++byte)
        levelOf[byte] = std::uint8_t(table[T(byte)]);
    __m512i levels[4];
    for (int i = 0; i < 4; ++i)
        levels[i] = _mm512_load_si512(levelOf + 64 * i);
    static const Spread spread;
    const __m512i alpha = _mm512_set1_epi32(int(0xff000000u));
    const int count = size.width();
    for (int y = 0; y < size.height(); ++y) {
        const T* from = values + ptrdiff_t(y) * stride;
        QRgb* to = out + ptrdiff_t(y) * outStride;
        int i = 0;
        for (; i + 64 <= count; i += 64) {
            const __m512i v = _mm512_loadu_si512(from + i);
            const __m512i low = _mm512_permutex2var_epi8(levels[0], v, levels[1]);
            const __m512i high = _mm512_permutex2var_epi8(levels[2], v, levels[3]);
            const __m512i grey = _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), low, high);
            for (int quarter = 0; quarter < 4; ++quarter) {
                const __m512i pixels = _mm512_permutexvar_epi8(_mm512_load_si512(spread.bytes[quarter]), grey);
                _mm512_storeu_si512(to + i + 16 * quarter, _mm512_or_si512(pixels, alpha));
            }
        }
        mapEach(from + i, count - i, table, to + i);
    }
}
#endif

template <class T> void map(const T* values, int count, const QRgb* table, QRgb* out)
{
#ifdef TV_GATHER
    // A two-byte type's table is too large for gathers to gain: its entries come quicker four in flight.
    if constexpr (sizeof(T) == 1) {
        static const int lanes = __builtin_cpu_supports("avx512f") ? 16 : __builtin_cpu_supports("avx2") ? 8 : 1;
        if (lanes == 16)
            return mapGathered16(values, count, table, out);
        if (lanes == 8)
            return mapGathered8(values, count, table, out);
    }
#endif
    mapEach(values, count, table, out);
}

template <class T> void mapBlock(const T* values, int stride, QSize size, const QRgb* table, QRgb* out, int outStride)
{
#ifdef TV_GATHER
    if constexpr (sizeof(T) == 1) {
        static const bool byteLookups = __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
        if (byteLookups)
            return mapBytes(values, stride, size, table, out, outStride);
    }
#endif
    for (int y = 0; y < size.height(); ++y)
        map(values + ptrdiff_t(y) * stride, size.width(), table, out + ptrdiff_t(y) * outStride);
}

}

void mapThroughTable(const std::uint8_t* values, int stride, QSize size, const QRgb* table, QRgb* out, int outStride)
{
    mapBlock(values, stride, size, table, out, outStride);
}

void mapThroughTable(const std::int8_t* values, int stride, QSize size, const QRgb* table, QRgb* out, int outStride)
{
    mapBlock(values, stride, size, table, out, outStride);
}

void mapThroughTable(const std::uint16_t* values, int stride, QSize size, const QRgb* table, QRgb* out, int outStride)
{
    mapBlock(values, stride, size, table, out, outStride);
}

void mapThroughTable(const std::int16_t* values, int stride, QSize size, const QRgb* table, QRgb* out, int outStride)
{
    mapBlock(values, stride, size, table, out, outStride);
}
